#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "journal/day.h"
#include "journal/help.h"
#include "journal/month.h"
#include "markup/markup.h"
#include "support/log_capture.h"

namespace dayleaf::markup {
namespace {

// A day of May 2024 with the given content.
class DayMarkup : public ::testing::Test {
  protected:
    Day& day(const std::string& text,
             std::vector<std::pair<std::string, DayContent::Entries>> categories = {}) {
        DayContent content;
        content.text = text;
        content.categories = std::move(categories);
        month_.get_day(1).set_content(content);
        return month_.get_day(1);
    }
    Month month_{2024, 5};
};

TEST_F(DayMarkup, TextAndTags) {
    Day& d = day("Went to #work.", {{"Mood", std::vector<std::string>{"good"}}, {"todo", {}}});
    EXPECT_EQ(get_markup_for_day(d, "html"),
              "Went to #work.\n\n\n== Tags ==\n- Mood\n  - good\n- todo\n- work\n\n\n\n\n\n");
    // Without the text, the tags have no title.
    EXPECT_EQ(get_markup_for_day(d, "txt", false),
              "\n\n\n- Mood\n  - good\n- todo\n- work\n\n\n\n\n\n");
    // Only the named categories, compared in lower case.
    const std::vector<std::string> wanted = {"MOOD"};
    EXPECT_EQ(get_markup_for_day(d, "txt", true, true, wanted),
              "Went to #work.\n\n\n== Tags ==\n- Mood\n  - good\n\n\n\n\n\n");
    // An empty list keeps no category, just as no tags at all.
    const std::vector<std::string> none;
    EXPECT_EQ(get_markup_for_day(d, "txt", true, true, none), "Went to #work.\n\n\n\n\n");
    EXPECT_EQ(get_markup_for_day(d, "txt", true, false), "Went to #work.\n\n\n\n\n");
    EXPECT_EQ(get_markup_for_day(d, "txt", false, false), "");
}

TEST_F(DayMarkup, EmptyDay) {
    Day& d = day("");
    EXPECT_EQ(get_markup_for_day(d, "html"), "\n\n\n\n\n");
    EXPECT_EQ(get_markup_for_day(d, "html", false, false), "");
    EXPECT_EQ(get_markup_for_day(d, "html", false, true), "");
}

TEST_F(DayMarkup, ExportDate) {
    Day& d = day("Text");
    EXPECT_EQ(get_markup_for_day(d, "html", true, true, std::nullopt, "Monday, 1 May"),
              "''<span id=\"2024-05-01\"></span>''\n= Monday, 1 May =\n\nText\n\n\n\n\n");
    EXPECT_EQ(get_markup_for_day(d, "tex", true, true, std::nullopt, "Monday, 1 May"),
              "= Monday, 1 May =\n\nText\n\n\n\n\n");
    // The anchor makes links to the day work inside an exported page.
    const std::string html =
        convert(get_markup_for_day(d, "html", true, true, std::nullopt, "Monday, 1 May") +
                    "[Back 2024-05-01]",
                "html", "/");
    EXPECT_NE(html.find("<span id=\"2024-05-01\"></span>"), std::string::npos) << html;
    EXPECT_NE(html.find("<a href=\"#2024-05-01\">Back</a>"), std::string::npos) << html;
}

TEST(HelpDocument, ConvertsToHtmlWithContentsAndAnchors) {
    testing::LogCapture log;
    Options options = {{"toc", "1"}};
    const std::string html = convert(get_help_text("usage: dayleaf [-h]\n"), "html", "/",
                                     {get_help_title(), "2.42", ""}, options);
    EXPECT_EQ(html.find("Error"), std::string::npos);
    EXPECT_EQ(html.find("ERROR"), std::string::npos);
    EXPECT_FALSE(log.contains("ERROR")) << log.all();
    EXPECT_NE(html.find("<title>Dayleaf Documentation</title>"), std::string::npos);
    // The table of contents links to every section, the anchored ones by name.
    const std::size_t nav = html.find("<nav>");
    ASSERT_NE(nav, std::string::npos);
    const std::size_t nav_end = html.find("</nav>", nav);
    const std::string toc = html.substr(nav, nav_end - nav);
    EXPECT_NE(toc.find("href=\"#clouds\""), std::string::npos) << toc;
    EXPECT_NE(toc.find("href=\"#sync\""), std::string::npos) << toc;
    EXPECT_NE(html.find("<section id=\"clouds\">"), std::string::npos);
    EXPECT_NE(html.find("<section id=\"sync\">"), std::string::npos);
    // No marker word of the filters is left over.
    for (const char* marker : {"LINEBREAK", "XBEGINCOLORX", "WIDTH", "BEGINMATH", "vvv"}) {
        EXPECT_EQ(html.find(marker), std::string::npos) << marker;
    }
    // The keyboard shortcuts are a table, and the data-format example keeps its braces.
    EXPECT_NE(html.find("<td>Ctrl+PageDown</td>"), std::string::npos);
    EXPECT_NE(html.find("{text: "), std::string::npos);
}

}  // namespace
}  // namespace dayleaf::markup
