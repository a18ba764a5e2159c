/*
 * Follows the word cloud from counted words to the HTML page. Days are counted by JournalCounts,
 * select_cloud_content applies a CloudFilter and a limit on tags, and cloud_page turns the chosen
 * items into links with font sizes. The steps are tested one by one, with expected lists in the
 * order the page would show them.
 */
#include "journal/word_cloud.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "journal/month.h"
#include "support/log_capture.h"

namespace dayleaf {
namespace {

using Strings = std::vector<std::string>;

// Keeps the order of the items, so a comparison checks the sorting as well as the choice.
Strings texts(const CloudItems& items) {
    Strings out;
    for (const CloudItem& item : items)
        out.push_back(item.text);
    return out;
}

TEST(WordCloud, FontSizes) {
    struct Case {
        std::vector<long> frequencies;
        std::vector<int> sizes;
    };
    // Sizes run in a straight line from 10 for the rarest to 40 for the most frequent. For {1, 4,
    // 5} the middle one is 10 + 30 * 3 / 4 = 32.5, expected as 32. When all frequencies are equal
    // the range is zero, and the result must be 10 rather than a division by zero.
    const Case cases[] = {
        {{1, 2, 3}, {10, 25, 40}},
        {{1, 4, 5}, {10, 32, 40}},
        {{7, 7}, {10, 10}},
        {{3}, {10}},
    };
    for (const Case& c : cases) {
        auto [lo, hi] = std::minmax_element(c.frequencies.begin(), c.frequencies.end());
        for (std::size_t i = 0; i < c.frequencies.size(); ++i)
            EXPECT_EQ(cloud_font_size(c.frequencies[i], *lo, *hi), c.sizes[i]);
    }
}

TEST(WordCloud, MostFrequentWords) {
    std::vector<std::string> names;
    std::vector<Counted> equal;
    // Builds "zw" down to "aw", the reverse of the sorted order, so that the test can tell the
    // order of input from the order of the result.
    for (char c = 'a'; c <= 'z'; ++c)
        names.push_back(std::string(1, 'z' - (c - 'a')) + "w");
    for (int i = 0; i < 5; ++i)
        names.push_back("x" + std::to_string(i));
    for (const std::string& name : names)
        equal.push_back({name, 2});
    CloudItems chosen = select_most_frequent_words(equal, CLOUD_WORDS);
    ASSERT_EQ(chosen.size(), 30u) << "31 candidates of equal frequency";
    EXPECT_EQ(chosen.front().text, "aw") << "sorted by their text";
    EXPECT_EQ(chosen.back().text, "zw");
    Strings shown = texts(chosen);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "x4"), 0) << "the last candidate is left out";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "x3"), 1);

    // Frequency chooses first, and a tie goes to the one that came earlier in the input. With room
    // for three, apple and kiwi are in, and pear takes the last place from fig; only then are the
    // three sorted by text.
    std::vector<Counted> mixed = {{"pear", 1}, {"apple", 3}, {"fig", 1}, {"kiwi", 2}};
    EXPECT_EQ(texts(select_most_frequent_words(mixed, 3)), (Strings{"apple", "kiwi", "pear"}))
        << "pear came before fig";
    // A limit of zero or below chooses nothing.
    EXPECT_TRUE(select_most_frequent_words(mixed, 0).empty());
    EXPECT_TRUE(select_most_frequent_words(mixed, -1).empty());
}

TEST(WordCloud, ShownItems) {
    Month month(2024, 5);
    Day& a = month.get_day(1);
    // Mixes what the filter must tell apart: tags, words under five letters such as "mtv" and
    // "tiny", addresses, and numbers. "19.99" here and "19x99" on the second day differ only where
    // a regular expression's dot matches both.
    a.set_text(
        "#work #work meeting meeting meeting mtv play tiny file://x/y https://site.org "
        "price 19.99 19.99 Work work");
    Day& b = month.get_day(2);
    b.set_text("#work #garden meeting garden garden 19x99 19x99 19x99");
    JournalCounts counts;
    counts.update({&a, &b});

    struct Case {
        Strings ignore;
        Strings include;
        long max_tags;
        Strings tags;
        Strings words;
        const char* why;
    };
    // Words need five letters unless the include list names them, and the name of a shown tag is
    // not repeated as a word. With no tags shown, "garden" therefore returns to the words, while
    // "work" has only four letters and stays out until it is included.
    const Case cases[] = {
        {{},
         {},
         1000,
         {"#garden", "#work"},
         {"19.99", "19x99", "meeting", "price"},
         "tag names are not shown as words; short words and addresses stay out"},
        {{},
         {"mtv", "play"},
         1000,
         {"#garden", "#work"},
         {"19.99", "19x99", "meeting", "mtv", "play", "price"},
         "included short words"},
        {{},
         {},
         0,
         {},
         {"19.99", "19x99", "garden", "meeting", "price"},
         "no tags shown, so tag names are words again"},
        {{"work"},
         {},
         1000,
         {"#garden", "#work"},
         {"19.99", "19x99", "meeting", "price"},
         "an entry for a word does not hide the tag"},
        {{"#WORK"},
         {},
         1000,
         {"#garden"},
         {"19.99", "19x99", "meeting", "price"},
         "an upper-case entry hides the tag; its name is still no word (fewer than 5 letters)"},
        {{"#work"},
         {"work"},
         1000,
         {"#garden"},
         {"19.99", "19x99", "meeting", "price", "work"},
         "a hidden tag leaves its name to the words"},
        {{"meet"},
         {},
         1000,
         {"#garden", "#work"},
         {"19.99", "19x99", "meeting", "price"},
         "an entry matches whole words only"},
        {{".*"}, {}, 1000, {}, {}, "everything hidden"},
        {{"19.99"},
         {},
         1000,
         {"#garden", "#work"},
         {"meeting", "price"},
         "an unescaped dot matches any character"},
        {{"(", "price"},
         {},
         1000,
         {"#garden", "#work"},
         {"19.99", "19x99", "meeting"},
         "an invalid entry hides nothing"},
    };
    // Has to exist before the loop, since the message about the invalid entry "(" is logged while
    // the cases run.
    testing::LogCapture log;
    for (const Case& c : cases) {
        CloudFilter filter;
        filter.set_lists(c.ignore, c.include);
        CloudContent content = select_cloud_content(counts, filter, c.max_tags);
        EXPECT_EQ(texts(content.tags), c.tags) << c.why;
        EXPECT_EQ(texts(content.words), c.words) << c.why;
    }
    EXPECT_TRUE(log.contains("\"(\" is not a valid regular expression"));

    // Hiding a price hides that price alone.
    CloudFilter filter;
    filter.set_lists({}, {});
    // The entry is stored in its escaped form, so its dot stands for a dot and "19x99" stays
    // visible, unlike in the table above.
    filter.add_ignore(escape_cloud_entry("19.99"));
    EXPECT_EQ(filter.ignore_list(), Strings{"19\\.99"});
    EXPECT_EQ(texts(select_cloud_content(counts, filter, 1000).words),
              (Strings{"19x99", "meeting", "price"}));
}

TEST(WordCloud, EscapedEntries) {
    // Signs with a meaning in a pattern get a backslash, blanks and tabs too. Comma and semicolon
    // become hex codes, so the escaped entry holds neither sign. Letters beyond ASCII pass
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"9.99", "9\\.99"},
        {"(a)[b]{c}?*+-|^$\\&~#", "\\(a\\)\\[b\\]\\{c\\}\\?\\*\\+\\-\\|\\^\\$\\\\\\&\\~\\#"},
        {"a b\tc", "a\\ b\\\tc"},
        {"a,b;c", "a\\x2cb\\x3bc"},
        {"grüße", "grüße"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(escape_cloud_entry(text), escaped);
        Regex pattern = compile_cloud_entry(escape_cloud_entry(text));
        // Comparing the escaped text alone would not show that the pattern still works. In
        // "a\x2cb", for example, the b must be read as a letter and not as part of the code.
        EXPECT_TRUE(pattern.match(text)) << text << " matches its own entry";
    }
}

TEST(WordCloud, Page) {
    CloudStyle style{"Serif", "rgb(0,0,0)", "rgb(255,255,255)"};
    // Without items the headings are left out as well, but the style still has to reach the page.
    std::string empty = cloud_page({}, style);
    EXPECT_EQ(empty.find("<h1>"), std::string::npos);
    EXPECT_EQ(empty.substr(0, 13), "<html><head>\n");
    EXPECT_NE(empty.find("</head>\n<body>\n</body></html>"), std::string::npos);
    EXPECT_NE(empty.find("--fgcolor: rgb(0,0,0)"), std::string::npos);
    EXPECT_NE(empty.find("font-family: Serif;"), std::string::npos);

    // Tags and words are scaled apart: the only word gets 10, although a frequency of 2 on the
    // tags' scale from 1 to 3 would give 25. The search numbers, however, run on across both
    // groups, so the word's link is number 2.
    CloudContent content{{{"#a&b", 1}, {"#c", 3}}, {{"<word>", 2}}};
    std::string page = cloud_page(content, style);
    EXPECT_NE(page.find("<h1>&#160;Tags</h1>\n"
                        "<a href=\"/#search-0\"><span style=\"font-size:10px\">#a&amp;b</span>"
                        "</a>&#160;\n"
                        "<a href=\"/#search-1\"><span style=\"font-size:40px\">#c</span></a>&#160;"
                        "\n\n<br />\n<br />\n<br />\n\n"
                        "<h1>&#160;Words</h1>\n"
                        "<a href=\"/#search-2\"><span style=\"font-size:10px\">&lt;word&gt;</span>"
                        "</a>&#160;\n</body></html>"),
              std::string::npos)
        << page;
}

}  // namespace
}  // namespace dayleaf
