/*
 * Checks which days an export contains and what its documents look like. get_export_markup gathers
 * the chosen days into one markup text; get_export_string makes the finished document, which must
 * equal markup::convert applied to that text; write_export must leave a file equal to that
 * document. Days are passed as pointers from non_empty_days, so the MonthMap they point into has
 * to outlive them. The LaTeX tests at the end run pdflatex on the result.
 */
#include "app/exports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "journal/day.h"
#include "journal/example_content.h"
#include "journal/month_files.h"
#include "markup/markup.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "util/filesystem.h"
#include "util/unicode.h"

namespace dayleaf {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using Strings = std::vector<std::string>;

// A category is a tag name with its entries; nullopt in their place gives a tag without entries.
DayContent content(std::string text,
                   std::vector<std::pair<std::string, DayContent::Entries>> categories = {}) {
    return DayContent{std::move(text), std::move(categories)};
}

// Five days over two months. 2024-05-03 has tags but no text, 2024-05-05 text
// but no tags; 2024-05-04 is empty and never exported.
MonthMap small_journal() {
    // Day 4 holds blanks and a line feed, which shows that white space alone does not count as
    // text. Day 1 is tagged twice, by the hashtag in its text and by a category that has an entry.
    MonthMap months;
    months["2024-05"] = std::make_unique<Month>(
        2024, 5,
        MonthContent{
            {1, content("Day one #work", {{"Work & Play", Strings{"50% done"}}})},
            {2, content("Day two #family")},
            {3, content("", {{"Holiday", std::nullopt}})},
            {4, content("  \n")},
            {5, content("Day five")},
        });
    months["2024-06"] = std::make_unique<Month>(2024, 6, MonthContent{{1, content("June #work")}});
    return months;
}

// The ends are stored as given, even when start is the later one, so a reversed range reaches the
// export unchanged. The ISO date format lets the headings be compared with plain dates.
ExportChoice range(Date start, Date end) {
    ExportChoice c;
    c.export_all_days = false;
    c.start = start;
    c.end = end;
    c.date_format = "%Y-%m-%d";
    return c;
}

// Sets just the date format and relies on the defaults of ExportChoice for everything else.
ExportChoice all_days() {
    ExportChoice c;
    c.date_format = "%Y-%m-%d";
    return c;
}

// The day headings of an export, in order.
Strings headings(const std::string& markup) {
    Strings out;
    for (const std::string& line : unicode::split(markup, "\n")) {
        // The two markers take four characters, so "= 2024-05-01 =" gives "2024-05-01". The title
        // "== Tags ==" is passed over because its second character is not a space.
        if (line.starts_with("= ") && line.ends_with(" ="))
            out.push_back(line.substr(2, line.size() - 4));
    }
    return out;
}

class ExportTest : public ::testing::Test {
  protected:
    // Has to be declared before days_, which is initialised from it and holds pointers to its
    // days.
    MonthMap months_ = small_journal();
    std::vector<const Day*> days_ = non_empty_days(months_);
};

TEST_F(ExportTest, NonEmptyDaysInDateOrder) {
    Strings dates;
    for (const Day* d : days_)
        dates.push_back(d->str());
    EXPECT_EQ(dates,
              (Strings{"2024-05-01", "2024-05-02", "2024-05-03", "2024-05-05", "2024-06-01"}));
}

TEST_F(ExportTest, DaysByChoiceContentsAndFilter) {
    const Date may1{2024, 5, 1}, may2{2024, 5, 2}, may5{2024, 5, 5}, jun9{2024, 6, 9};
    struct Case {
        const char* why;
        ExportChoice choice;
        Strings days;
    };
    // Takes the choice by value, so each case changes a copy of its own.
    auto with = [](ExportChoice c, bool text, bool tags) {
        c.include_text = text;
        c.include_tags = tags;
        return c;
    };
    auto filtered = [](ExportChoice c, Strings tags) {
        c.is_filtered = true;
        c.exported_categories = std::move(tags);
        return c;
    };
    // A hashtag is matched by its name without the #: "work" finds 2024-05-01 and 2024-06-01.
    // "Work" finds nothing, although "Work & Play" begins with it. The filter with two tags joins
    // a hashtag and a category, and a day needs just one of them.
    const Case cases[] = {
        {"all days",
         all_days(),
         {"2024-05-01", "2024-05-02", "2024-05-03", "2024-05-05", "2024-06-01"}},
        {"a range includes both ends",
         range(may2, may5),
         {"2024-05-02", "2024-05-03", "2024-05-05"}},
        {"a reversed range is the same range",
         range(may5, may2),
         {"2024-05-02", "2024-05-03", "2024-05-05"}},
        {"the visible day is a range of one day", range(may2, may2), {"2024-05-02"}},
        {"a range without days", range(Date{2024, 6, 2}, jun9), {}},
        {"an empty day inside a range is left out", range(Date{2024, 5, 4}, Date{2024, 5, 4}), {}},
        {"tags only: a day without tags gives nothing",
         with(all_days(), false, true),
         {"2024-05-01", "2024-05-02", "2024-05-03", "2024-06-01"}},
        {"text only: a day without text keeps its heading",
         with(all_days(), true, false),
         {"2024-05-01", "2024-05-02", "2024-05-03", "2024-05-05", "2024-06-01"}},
        {"neither text nor tags: nothing", with(all_days(), false, false), {}},
        {"filter by a hashtag", filtered(all_days(), {"work"}), {"2024-05-01", "2024-06-01"}},
        {"filter by a category", filtered(all_days(), {"Work & Play"}), {"2024-05-01"}},
        {"filter by either of two tags",
         filtered(range(may1, jun9), {"family", "Holiday"}),
         {"2024-05-02", "2024-05-03"}},
        {"tag names compare exactly", filtered(all_days(), {"Work"}), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(headings(get_export_markup(days_, c.choice, "txt")), c.days) << c.why;
        // The document converts the days where they are: it is the document
        // of their markup gathered into one text.
        for (const char* target : {"html", "tex", "txt"}) {
            // The export makes no table of contents, so the document it is compared with has to be
            // converted with the contents turned off as well.
            markup::Options options{{"toc", "0"}};
            EXPECT_EQ(get_export_string(days_, c.choice, target, "/"),
                      markup::convert(get_export_markup(days_, c.choice, target), target, "/", {},
                                      options))
                << c.why << " " << target;
        }
    }
}

// What makes the export join its pieces (a quoted path, a byte that is not
// UTF-8) or load the formula script (a delimiter) is looked for in the
// markup made around the days as a whole and in each day's text: found in
// any of them, in the text or in a tag, the export is the document of the
// markup gathered into one text.
TEST(ExportPieces, JoinedOrNotAsTheGatheredMarkup) {
    struct Case {
        const char* why;
        std::string text;
        std::vector<std::pair<std::string, DayContent::Entries>> categories;
    };
    // The byte \xff does not occur in UTF-8 at all, \xc3 lacks the byte that should follow it, and
    // \xe2\x82 is a sequence of three bytes cut off after two. The case without a last line feed
    // checks the seam between a day's text and what comes after it.
    const Case cases[] = {
        {"nothing special", "plain words\n", {{"Tag", Strings{"entry"}}}},
        {"a formula in a day's text", "sum $$x^2$$ here", {}},
        {"a formula in a tag's entry", "text", {{"Maths", Strings{"\\(a+b\\)"}}}},
        {"a formula delimiter in a tag's name", "text", {{"\\[x\\]", std::nullopt}}},
        {"a quoted path in a day's text", "[\"\"pic\"\".png]", {}},
        {"a quoted path in a tag", "text", {{"Pics", Strings{"[\"\"a b\"\".jpg]"}}}},
        {"a byte that is not UTF-8 in a text", "bad \xff byte", {}},
        {"a byte that is not UTF-8 in a tag", "text", {{"Bad\xc3", Strings{"\xe2\x82"}}}},
        {"a text without a last line feed", "last line", {{"T", Strings{"e"}}}},
    };
    // Nine cases in three places, with and without text, for three formats make 162 comparisons.
    for (const Case& c : cases) {
        for (int place = 0; place < 3; ++place) {
            // The special day first, between two plain days, or last.
            MonthContent days;
            for (int d = 1; d <= 3; ++d) {
                // Places count from 0 and days from 1: place 0 makes day 1 the special one, place
                // 2 day 3.
                if (d == place + 1)
                    days[d] = content(c.text, c.categories);
                else
                    days[d] = content("plain #tag\n", {{"Other", Strings{"x"}}});
            }
            MonthMap months;
            months["2024-05"] = std::make_unique<Month>(2024, 5, std::move(days));
            const std::vector<const Day*> chosen = non_empty_days(months);
            // Without text, a special day that has no tags drops out of the export, so what its
            // text holds must then make no difference to the document.
            for (bool text : {true, false}) {
                ExportChoice choice = all_days();
                choice.include_text = text;
                for (const char* target : {"html", "tex", "txt"}) {
                    markup::Options options{{"toc", "0"}};
                    EXPECT_EQ(get_export_string(chosen, choice, target, "/"),
                              markup::convert(get_export_markup(chosen, choice, target), target,
                                              "/", {}, options))
                        << c.why << " " << target << " place " << place << " text " << text;
                }
            }
        }
    }
}

TEST_F(ExportTest, DayMarkupIsTheDayExportInOrder) {
    ExportChoice c = range(Date{2024, 5, 1}, Date{2024, 5, 2});
    // For html an anchor named after the date stands before each heading. The list under the title
    // holds categories and hashtags together, the latter without their #, and the entries of a
    // category are nested one level deeper.
    EXPECT_EQ(get_export_markup(days_, c, "html"),
              "''<span id=\"2024-05-01\"></span>''\n= 2024-05-01 =\n\nDay one #work\n\n\n"
              "== Tags ==\n- Work & Play\n  - 50% done\n- work\n\n\n\n\n\n"
              "''<span id=\"2024-05-02\"></span>''\n= 2024-05-02 =\n\nDay two #family\n\n\n"
              "== Tags ==\n- family\n\n\n\n\n\n");
}

TEST_F(ExportTest, FilteringExportsOnlyTheChosenTagsContents) {
    ExportChoice c = all_days();
    c.is_filtered = true;
    c.exported_categories = {"Work & Play"};
    // The text still shows #work, but the list leaves it out: the filter picks days by tag and
    // also limits the tags that are listed.
    EXPECT_EQ(get_export_markup(days_, c, "txt"),
              "= 2024-05-01 =\n\nDay one #work\n\n\n== Tags ==\n- Work & Play\n  - 50% done"
              "\n\n\n\n\n\n");
    // Tags only: the category list without its title.
    c.include_text = false;
    EXPECT_EQ(get_export_markup(days_, c, "txt"),
              "= 2024-05-01 =\n\n\n\n\n- Work & Play\n  - 50% done\n\n\n\n\n\n");
}

TEST_F(ExportTest, SelectedTextIsExportedAsSelected) {
    ExportChoice c = all_days();
    // The selection is returned as it stands, without a heading or an anchor. The filter names a
    // tag that no day has, so an export of the days would be empty; the result shows that the
    // filter is not applied to a selection.
    c.export_selected_text = true;
    c.selected_text = "**sel** #x\n- item";
    c.is_filtered = true;
    c.exported_categories = {"nothing"};
    EXPECT_EQ(get_export_markup(days_, c, "html"), "**sel** #x\n- item");
    // Nothing selected: the days are exported instead of an empty file.
    c.selected_text.clear();
    // The filter from above matches no day, so it has to be off for the five days to appear.
    c.is_filtered = false;
    EXPECT_EQ(headings(get_export_markup(days_, c, "txt")).size(), 5u);
}

TEST_F(ExportTest, DocumentsPerFormat) {
    const std::string html = get_export_string(days_, all_days(), "html", "/", "Serif");
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(html.find("font-family: Serif;"), std::string::npos);
    EXPECT_EQ(html.find("<nav>"), std::string::npos) << "no table of contents";
    // Each anchor must lie further on than the one before. Starting from 0 works for the first
    // too, because the document opens with its doctype.
    std::size_t last = 0;
    for (const char* date :
         {"2024-05-01", "2024-05-02", "2024-05-03", "2024-05-05", "2024-06-01"}) {
        // Looks from the start of the document each time, so a day out of order is found at a
        // smaller position and fails the comparison below.
        std::size_t at = html.find(std::string("<span id=\"") + date + "\"></span>");
        ASSERT_NE(at, std::string::npos) << date;
        EXPECT_GT(at, last) << date << " in date order";
        last = at;
    }
    // The ampersand in the tag name is escaped for the format: &amp; here and \& in the LaTeX
    // document below.
    EXPECT_NE(html.find("<li>Work &amp; Play"), std::string::npos);
    EXPECT_NE(html.find("<li>50% done"), std::string::npos);

    const std::string tex = get_export_string(days_, all_days(), "tex", "/");
    EXPECT_NE(tex.find("\\title{Dayleaf}"), std::string::npos);
    EXPECT_NE(tex.find("\\section*{2024-05-01}"), std::string::npos);
    EXPECT_NE(tex.find("Work \\& Play"), std::string::npos);
    EXPECT_EQ(tex.find("\\tableofcontents"), std::string::npos);

    const std::string txt = get_export_string(days_, all_days(), "txt", "/");
    // In plain text the heading loses its equals signs and is indented by two spaces.
    EXPECT_NE(txt.find("  2024-06-01"), std::string::npos);
    EXPECT_NE(txt.find("June #work"), std::string::npos);
}

// The file an export writes as it goes is the document made whole: for a
// journal whose document is handed over in many pieces, and for one whose
// conversion fails after pieces were written (the file then holds the
// failure's message, as the document would, and nothing of what came before).
TEST(WriteExport, TheFileIsTheDocument) {
    MonthMap months;
    std::string long_text;
    // Eighty lines of 51 or 52 bytes make 4150 bytes a day. Over 6 months of 28 days that is
    // 697200 bytes of text, well above the 1 << 19 (524288) asked for below.
    for (int i = 0; i < 80; ++i)
        long_text += "Words **and** marks, #tag and http://example.org/" + std::to_string(i) + "\n";
    for (int month = 1; month <= 6; ++month) {
        MonthContent content_of_month;
        for (int day = 1; day <= 28; ++day)
            content_of_month[day] = content(long_text, {{"Work", Strings{"one", "two"}}});
        // The key is the first seven characters of the ISO date, so January gives "2024-01".
        months[Date{2024, month, 1}.iso().substr(0, 7)] =
            std::make_unique<Month>(2024, month, std::move(content_of_month));
    }
    TempDir dir;
    // The order matters: the failing round changes the last day for good, so the round without a
    // failure has to come first.
    for (bool fails : {false, true}) {
        if (fails) {
            // A settings line that no document may hold, in the last day.
            months["2024-06"]->get_day(28).set_text(long_text + "%!target(html): txt\n");
        }
        // Gathered again in each round, after the last day may have been changed.
        const std::vector<const Day*> days = non_empty_days(months);
        ExportChoice choice = all_days();
        for (const char* target : {"html", "tex", "txt"}) {
            const std::string document = get_export_string(days, choice, target, "/");
            // A failed html export is just a short message, so the second round asks only for a
            // document that is not empty.
            ASSERT_GT(document.size(), fails ? 0u : 1u << 19);
            // The added line names html as its target, so the other two formats are still
            // converted in the failing round.
            EXPECT_EQ(document.starts_with("Error: "), fails && std::string(target) == "html");
            const std::string path = dir.path() + "/export." + target;
            // Both rounds write to the same paths, so in the second the short error message has to
            // replace the large html file of the first without leaving any of it behind.
            write_export(path, days, choice, target, "/");
            const std::string written = TempDir::read(path);
            // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not two
            // documents of half a megabyte.
            EXPECT_TRUE(written == document)
                << target << (fails ? ", failing" : "") << ": " << written.size()
                << " bytes written, " << document.size() << " made";
        }
    }
    // Nothing but the three exports may be left in the directory, so a helper file that stayed
    // behind would fail here.
    EXPECT_EQ(testing::list_names(dir.path()),
              (Strings{"export.html", "export.tex", "export.txt"}));
}

TEST(Exporters, FormatsInButtonOrder) {
    std::vector<std::unique_ptr<Exporter>> exporters = get_exporters();
    ASSERT_EQ(exporters.size(), 3u);
    // names and extensions are read with the same index as the exporters, so the three have to
    // keep the same order.
    const Strings names{"Plain Text", "HTML", "Latex"};
    const Strings extensions{"txt", "html", "tex"};
    for (std::size_t i = 0; i < 3; ++i) {
        const Exporter& e = *exporters[i];
        EXPECT_EQ(e.NAME, names[i]);
        EXPECT_EQ(e.EXTENSION, extensions[i]);
        EXPECT_EQ(e.FORMAT, extensions[i]);
        EXPECT_EQ(e.PATHTYPE, "NEWFILE");
        EXPECT_TRUE(e.DESCRIPTION.empty() && e.PATHTEXT.empty() && e.is_available());
        EXPECT_EQ(e.DEFAULTPATH("/home/ann"),
                  "/home/ann/Dayleaf-Export_" + Date::today().iso() + "." + extensions[i]);
    }
}

// --- LaTeX documents compile ---

// Runs pdflatex as a user would on the exported document, in `dir`; empty
// when it made a PDF, else the error lines of its log.
std::string pdflatex(const TempDir& dir, const std::string& tex) {
    testing::write_text(dir / "export.tex", tex);
    // Changing into the directory keeps the PDF, the log and the auxiliary files inside it, to be
    // removed with it. The two options keep pdflatex from stopping to ask for input, which would
    // hang the test. The path stands in single quotes, so it must not contain one.
    const std::string command = "cd '" + dir.path() +
                                "' && pdflatex -interaction=nonstopmode -halt-on-error export.tex "
                                ">/dev/null 2>&1";
    // Both are required, since a run can end without an error and still make no PDF.
    if (std::system(command.c_str()) == 0 && fs::exists(dir / "export.pdf"))
        return "";
    std::string errors;
    for (const std::string& line : unicode::split(read_file(dir / "export.log"), "\n")) {
        // In a TeX log an error message begins with "!", and the line beginning with "l." gives
        // the place in the source.
        if (line.starts_with("!") || line.starts_with("l."))
            errors += line + "\n";
    }
    // The fixed sentence keeps the result from being empty when the log has no such lines, so
    // callers that compare with "" still fail.
    return "pdflatex failed (is it installed? scripts/install-deps adds it):\n" + errors;
}

TEST(LatexExport, TheExampleJournalCompiles) {
    MonthMap months;
    auto month = std::make_unique<Month>(2024, 5);
    // The example contents become the days of May 2024 from the 1st on, in their own order.
    int number = 1;
    for (const DayContent& day : example_content())
        month->get_day(number++).set_content(day);
    months["2024-05"] = std::move(month);
    TempDir dir;
    ExportChoice all;
    EXPECT_EQ(pdflatex(dir, get_export_string(non_empty_days(months), all, "tex", dir.path())), "");
}

TEST(LatexExport, EveryConstructAndEverySpecialCharacterCompiles) {
    // Titles, lists, tables (one row wider than its first), quotes, areas,
    // links, pictures (one there, one missing), formulas, colours, and
    // # $ % & _ { } ~ ^ \ and text beyond ASCII in day texts, headings and
    // tags.
    const std::string journal = std::string(DAYLEAF_FIXTURES) + "/journal/every_construct";
    MonthMap months = load_all_months_from_disk(journal);
    TempDir dir;
    ExportChoice all;
    // The journal directory is passed as the base for pictures: pdflatex runs in another
    // directory, so a relative name would not be found from there.
    const std::string tex = get_export_string(non_empty_days(months), all, "tex", journal);
    // Checked before compiling, because a document without this title would compile without having
    // tested the special characters.
    ASSERT_NE(tex.find("\\section*{Title with \\# \\$ \\% \\& \\_"), std::string::npos);
    EXPECT_EQ(pdflatex(dir, tex), "");
    // The picture that is there is in the document.
    EXPECT_NE(tex.find("{\"" + journal + "/my pic\".png}"), std::string::npos);
}

}  // namespace
}  // namespace dayleaf
