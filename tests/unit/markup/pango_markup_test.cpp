/*
 * Checks the conversion between entry markup and Pango markup in both directions: tables of single
 * cases, the messages logged on the way, and the round trip. convert_to_pango gives back the raw
 * entry when the converted text has tags Pango rejects or the conversion fails, and
 * convert_from_pango turns the markup of a label into entry text again. The log tests create their
 * LogCapture before the call and search the collected text afterwards.
 */
#include "markup/pango_markup.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace dayleaf::markup {
namespace {

using testing::LogCapture;

TEST(ConvertToPango, Cases) {
    const struct {
        const char* text;
        const char* expected;
        const char* why;
    } cases[] = {
        {"**work**", "<b>work</b>", "bold"},
        {"//x// and --y--", "<i>x</i> and <s>y</s>", "italic and strike-through"},
        {"A & B", "A &amp; B", "an ampersand is shown literally"},
        {"A &amp; B", "A &amp; B", "an entity is not escaped twice"},
        {"a < b", "a &lt; b", "angle brackets are shown literally"},
        {"see http://host/page", "see http://host/page", "a link shows its text"},
        {"[Home http://host/page]", "Home", "a named link shows its label"},
        {"__u__", "__u__", "Pango rejects the underline span: raw text"},
        {"``code``", "``code``", "Pango rejects <code>: raw text"},
        {"= Title =", "= Title =", "titles are shown raw"},
        {"line\\\\", "line\n", "a forced line break"},
        {"", "", "an empty entry"},
        {"Ünïcödé **ß**", "Ünïcödé <b>ß</b>", "non-ASCII text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert_to_pango(c.text), c.expected) << c.why;
    }
}

TEST(ConvertToPango, LogsTheConversionAndRejections) {
    LogCapture log;
    convert_to_pango("**a**");
    // Logged before the HTML tags become Pango tags.
    EXPECT_TRUE(log.contains(
        "Level 5  Converted \"**a**\" text to \"<strong>a</strong>\" quillmark markup"))
        << log.all();
    // Emptied so that the next check can be met only by what the second conversion logs.
    log.clear();
    convert_to_pango("__u__");
    EXPECT_TRUE(log.contains("There are unknown tags in the markup: <span class=\"underline\">"))
        << log.all();
}

TEST(ConvertToPango, ConverterErrorKeepsTheEntry) {
    LogCapture log;
    // A settings line that the html target forbids is a conversion error. Its
    // message would be valid Pango markup, but the pane reads entries back
    // from their labels: the entry must come back, not the message.
    const std::string entry = "%!target(html): txt";
    EXPECT_EQ(convert_to_pango(entry), entry);
    EXPECT_EQ(convert_from_pango(convert_to_pango(entry)), entry);
    EXPECT_TRUE(log.contains("ERROR    Error: You can't use (target)")) << log.all();
}

// The way back also knows <u>, while <tt> and &quot; pass through unchanged.
TEST(ConvertFromPango, Cases) {
    const struct {
        const char* markup;
        const char* expected;
    } cases[] = {
        {"<b>x</b> &amp; <i>y</i>", "**x** & //y//"},
        {"<s>gone</s> <u>under</u>", "--gone-- __under__"},
        {"a &lt; b &gt; c", "a < b > c"},
        {"line\n", "line\\\\"},
        {"<tt>kept</tt> &quot;", "<tt>kept</tt> &quot;"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert_from_pango(c.markup), c.expected) << c.markup;
}

TEST(ConvertFromPango, RoundTripOfFormattedEntries) {
    // Only entries whose markup keeps all they say can stand here. "A &amp; B" could not: it gives
    // the same markup as "A & B", and comes back with the bare ampersand. A named link would lose
    // its address, as just the label is shown.
    for (const char* entry : {"**work**", "//x// and --y--", "A & B", "a < b", "line\\\\"}) {
        EXPECT_EQ(convert_from_pango(convert_to_pango(entry)), entry) << entry;
    }
}

}  // namespace
}  // namespace dayleaf::markup
