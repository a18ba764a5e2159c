/*
 * Drives a DayEditor on a real GtkSourceView and checks what a user would notice: text, cursor,
 * selection, undo state, highlighting, menus and drops. The fixtures build the window and view
 * first and the editor on top, and a test then calls show_day and works on the buffer now on
 * screen. As show_day swaps buffers, the helpers ask the editor for the current one at each use.
 * Highlighting, spell checking and scrolling finish later in the main loop, so tests pump events
 * or wait for a condition before they look. Rules that need no widget are tested through static
 * functions of Editor.
 */
#include "gui/day_editor.h"

#include <gspell/gspell.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/gui_test_util.h"

namespace dayleaf {
namespace {

void pump() {
    test::pump_events();
}

// Counts the warnings and criticals logged in this process (any domain), so a
// test can tell that loading and highlighting stayed silent.
int warnings_logged = 0;
// Holds the text of the latest counted message and is never cleared, so it explains a failure only
// when the counter has grown as well.
std::string last_warning;

// The level is a bit mask, so it is tested with & and not compared. After counting, the message
// goes on to GLib's default writer, which keeps it visible in the test output.
GLogWriterOutput count_warnings(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
    if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
        ++warnings_logged;
        for (gsize i = 0; i < n; ++i) {
            // A negative length marks the value as a string ending in NUL. With any other length
            // the value is raw bytes without a promised terminator, and reading it as a C string
            // could run past its end.
            if (g_strcmp0(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0) {
                last_warning = static_cast<const char*>(fields[i].value);
            }
        }
    }
    return g_log_writer_default(level, fields, n, nullptr);
}

// The constructor of this global object runs before main, so the counter is in place before the
// first test. GLib takes a log writer only once per process, which is why this is not done in a
// fixture's SetUp.
struct InstallWarningCounter {
    InstallWarningCounter() { g_log_set_writer_func(count_warnings, nullptr, nullptr); }
} install_warning_counter;

// Reads the whole file in one go. A file that can't be opened gives an empty string and no error,
// so a wrong name shows up only in what the calling test expects of the text.
std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(DAYLEAF_FIXTURES) + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts from zero: day(0) is 1 May 2024 and day(3) is 4 May. The numbers 0 to 11 used in these
// tests all fall in May, which matters to the test that forgets a month.
Date day(int n) {
    return Date{2024, 5, 1}.add_days(n);
}

// A window with a source view under a DayEditor, as the main window has it.
class DayEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 700, 500);
        GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        view = GTK_SOURCE_VIEW(gtk_source_view_new());
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD);
        gtk_container_add(GTK_CONTAINER(scrolled), GTK_WIDGET(view));
        gtk_container_add(GTK_CONTAINER(window), scrolled);
        // The view must exist before the editor is made on it. The second argument is the
        // directory in which the language definition and the colour scheme are looked up.
        editor = std::make_unique<DayEditor>(view, std::string(DAYLEAF_SOURCE_DATA_DIR) + "/files");
        gtk_widget_show_all(window);
        pump();
    }
    // The editor goes first because it works on the view, which dies with the window. In the other
    // order the editor's destructor would run with a view that is already destroyed.
    void TearDown() override {
        editor.reset();
        gtk_widget_destroy(window);
        pump();
    }

    // Asks the editor anew at each call. A pointer or iterator kept from before a show_day would
    // still belong to the buffer of the previous day.
    GtkTextBuffer* buffer() { return GTK_TEXT_BUFFER(editor->day_text_buffer()); }
    bool can_undo() { return gtk_source_buffer_can_undo(editor->day_text_buffer()); }
    // Types text at the cursor as the user would (one undoable step).
    void type(const std::string& text) {
        // The interactive insert wraps the text in a user action, which is what makes it a single
        // undo step. TRUE is the editability assumed where no tag decides it.
        gtk_text_buffer_insert_interactive_at_cursor(buffer(), text.c_str(), -1, TRUE);
    }
    // Offsets count characters, so "€" is one although it takes three bytes. With start equal to
    // end this just places the cursor and leaves nothing selected.
    void select(int start, int end) {
        GtkTextIter a, b;
        gtk_text_buffer_get_iter_at_offset(buffer(), &a, start);
        gtk_text_buffer_get_iter_at_offset(buffer(), &b, end);
        gtk_text_buffer_select_range(buffer(), &b, &a);  // cursor at the end, bound at the start
    }
    std::pair<int, int> selection() {
        auto [a, b] = editor->get_selection_bounds();
        return {gtk_text_iter_get_offset(&a), gtk_text_iter_get_offset(&b)};
    }

    GtkWidget* window = nullptr;
    // Owned by the window through the scrolled window, so no reference is held here and the
    // pointer is stale once TearDown has destroyed the window.
    GtkSourceView* view = nullptr;
    std::unique_ptr<DayEditor> editor;
};

// The text handed to show_day counts only when the day has no cached buffer. On the way back to
// day(0) it is ignored, and the buffer returns with both the typed text and the undo step.
TEST_F(DayEditorTest, EditsSurviveMovingAwayAndBackWithTheirUndoHistory) {
    editor->show_day(day(0), "Record text");
    EXPECT_FALSE(can_undo()) << "a fresh buffer has nothing to undo";
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer(), &end);
    gtk_text_buffer_place_cursor(buffer(), &end);
    type(" typed");
    editor->show_day(day(1), "Other day");
    EXPECT_EQ(editor->get_text(), "Other day");

    // The record still says "Record text"; the cached buffer wins.
    editor->show_day(day(0), "Record text");
    EXPECT_EQ(editor->get_text(), "Record text typed");
    ASSERT_TRUE(can_undo());
    gtk_source_buffer_undo(editor->day_text_buffer());
    EXPECT_EQ(editor->get_text(), "Record text");
}

TEST_F(DayEditorTest, ElevenDaysEvictTheLeastRecentlyUsed) {
    for (int i = 0; i < 10; ++i)
        editor->show_day(day(i), "day " + std::to_string(i));
    // The loop ended on day 9, whose cursor stands at the start of its text, so this gives "edit
    // day 9". The end of the test looks for exactly that text.
    type("edit ");
    ASSERT_TRUE(can_undo());
    // Touching day 0 again makes day 1 the oldest.
    editor->show_day(day(0), "ignored");
    // From the oldest use to the latest the cache now holds days 1 to 9 and then 0. An eleventh
    // day therefore pushes out day 1, while day 0 stays although it was loaded first.
    editor->show_day(day(10), "day 10");
    EXPECT_EQ(editor->cached_buffer_count(), DayEditor::n_recent_buffers);
    EXPECT_NE(editor->cached_buffer(day(0)), nullptr);
    EXPECT_EQ(editor->cached_buffer(day(1)), nullptr);

    // The next eviction takes day 2; the evicted day 1 comes back from the
    // record with an empty history.
    editor->show_day(day(11), "day 11");
    EXPECT_EQ(editor->cached_buffer(day(2)), nullptr);
    // Day 1 needs a new buffer and pushes out day 3. That leaves days 4 to 9, 0, 10, 11 and 1,
    // which makes ten, so day 9 is still there for the last check.
    editor->show_day(day(1), "record of day 1");
    EXPECT_EQ(editor->get_text(), "record of day 1");
    EXPECT_FALSE(can_undo());
    EXPECT_EQ(editor->cached_buffer_count(), DayEditor::n_recent_buffers);

    // Day 9, edited, was in the cache all along.
    editor->show_day(day(9), "ignored");
    EXPECT_EQ(editor->get_text(), "edit day 9");
    EXPECT_TRUE(can_undo());
}

TEST_F(DayEditorTest, TemplatesAndDaysNeverShareABuffer) {
    editor->show_day(day(0), "day text");
    GtkSourceBuffer* day_buffer = editor->day_text_buffer();
    // The template gets the day's own date string as its name. A cache that used the bare string
    // as key for both kinds would hand out the day's buffer here.
    editor->show_template(day(0).iso(), "template text");
    EXPECT_NE(editor->day_text_buffer(), day_buffer);
    EXPECT_EQ(editor->get_text(), "template text");
    // The day's buffer stays reachable while the template is on screen.
    EXPECT_EQ(editor->day_buffer(), day_buffer);
    EXPECT_EQ(editor->get_day_buffer_text(), "day text");
    editor->show_day(day(0), "ignored");
    EXPECT_EQ(editor->get_text(), "day text");
}

// Clearing empties the cache but can't free the buffer on screen, since the view holds a reference
// to it. The next show_day finds no entry, even for the same day, and builds a buffer from the
// text it is given.
TEST_F(DayEditorTest, ClearBuffersRebuildsFromTheRecord) {
    editor->show_day(day(0), "old");
    type("typed ");
    editor->clear_buffers();
    EXPECT_EQ(editor->cached_buffer_count(), 0u);
    // Still on screen until the next show_day, and still the day's buffer.
    EXPECT_EQ(editor->get_day_buffer_text(), "typed old");
    editor->show_day(day(0), "replaced");
    EXPECT_EQ(editor->get_text(), "replaced");
    EXPECT_FALSE(can_undo());
}

// Another program changed the shown day: only what differs is replaced, so
// the cursor stays with the text around it.
TEST_F(DayEditorTest, ReplacingTheDayTextKeepsTheCursorWithItsText) {
    struct Case {
        const char* why;
        const char* before;
        int cursor;
        const char* after;
        int expected;
    };
    // Cursor positions are character offsets. In the second row the old text survives as the tail
    // of the new one and nine characters come in front, so 8 becomes 17. A cursor inside the
    // replaced part falls back to its start: "cat" begins at 4, so 5 becomes 4. GTK's cursor mark
    // moves along with text inserted right at it, so the rows that expect 0 and 3 to stay need the
    // cursor held back or put back.
    const Case cases[] = {
        {"change after the cursor", "Morning. Noon.", 3, "Morning. Noon. Night.", 3},
        {"change before the cursor", "Noon. Night.", 8, "Morning. Noon. Night.", 17},
        {"cursor inside the change: its start", "The cat sat", 5, "The dog sat", 4},
        {"a character removed before the cursor", "Mor ning", 5, "Morning", 4},
        {"cursor at the start of the change stays", "First", 0, "Changed outside", 0},
        {"cursor at the end, text added at the end", "Day", 3, "Day and night", 3},
        {"several-byte characters", "Grüße aus Köln", 14, "Grüße aus Bonn", 14},
        {"emptied outside", "gone", 2, "", 0},
    };
    for (const Case& c : cases) {
        // All rows use the same day. Without this, show_day would bring back the buffer of the
        // previous row and ignore the new text.
        editor->clear_buffers();
        editor->show_day(day(0), c.before);
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_offset(buffer(), &at, c.cursor);
        gtk_text_buffer_place_cursor(buffer(), &at);
        type("");

        editor->replace_day_text(c.after);

        EXPECT_EQ(editor->get_day_buffer_text(), c.after) << c.why;
        GtkTextIter cursor;
        gtk_text_buffer_get_iter_at_mark(buffer(), &cursor, gtk_text_buffer_get_insert(buffer()));
        EXPECT_EQ(gtk_text_iter_get_offset(&cursor), c.expected) << c.why;
        EXPECT_FALSE(can_undo()) << "no step of the user's: " << c.why;
    }
}

// Other days of a changed month must be read again from the record; the
// shown day's buffer stays (it is replaced in place), other months' too.
TEST_F(DayEditorTest, ForgettingAMonthKeepsTheShownDayAndOtherMonths) {
    Date june{2024, 6, 2};
    editor->show_day(june, "June");
    editor->show_day(day(3), "May 4");
    // Shown last, so day(0) is the day on screen when May is forgotten. Day(3) lies in the same
    // month but is merely cached, and June is cached in another month, so the three checks cover
    // the three situations.
    editor->show_day(day(0), "May 1");
    editor->forget_month(2024, 5);
    EXPECT_NE(editor->cached_buffer(day(0)), nullptr);
    EXPECT_EQ(editor->cached_buffer(day(3)), nullptr);
    EXPECT_NE(editor->cached_buffer(june), nullptr);
}

TEST_F(DayEditorTest, SetTextCannotBeUndoneAndSignalsFollowSwaps) {
    int signals = 0;
    unsigned id = editor->connect_can_undo_redo_changed([&] { ++signals; });
    editor->show_day(day(0), "a");
    // Exactly one, although a swap brings in a new undo manager. After typing only a lower limit
    // is checked, as the undo manager may report more than one change for one edit.
    EXPECT_EQ(signals, 1) << "every swap emits once";
    type("b");
    EXPECT_GE(signals, 2) << "the undo manager's change is passed on";
    editor->set_text("replaced");
    EXPECT_EQ(editor->get_text(), "replaced");
    EXPECT_FALSE(can_undo());
    // The callback refers to a local variable, while the editor lives on until TearDown. It has to
    // be disconnected before the test body ends, or a later signal would write to a variable that
    // is gone.
    editor->disconnect_can_undo_redo_changed(id);
    int before = signals;
    // A swap emits whenever somebody is connected, as checked above, so an unchanged count shows
    // that the callback is really off.
    editor->show_day(day(1), "x");
    EXPECT_EQ(signals, before);
}

TEST_F(DayEditorTest, EveryBufferHasLanguageSchemeAndHighlighter) {
    // The counter covers the whole process and earlier tests may have raised it, so the check at
    // the end compares with this value and not with zero.
    int warnings_before = warnings_logged;
    ASSERT_NE(editor->language(), nullptr) << "quillmark.lang is found in files_dir";
    ASSERT_NE(editor->style_scheme(), nullptr) << "dayleaf.xml is found in files_dir";
    EXPECT_STREQ(gtk_source_language_get_id(editor->language()), "quillmark");
    EXPECT_STREQ(gtk_source_style_scheme_get_id(editor->style_scheme()), "dayleaf");
    editor->show_day(day(0), read_fixture("markup_day.txt"));
    GtkSourceBuffer* b = editor->day_text_buffer();
    EXPECT_EQ(gtk_source_buffer_get_language(b), editor->language());
    EXPECT_EQ(gtk_source_buffer_get_style_scheme(b), editor->style_scheme());
    EXPECT_NE(gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer()), "highlighter"),
              nullptr);
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer(), &start, &end);
    // GtkSourceView highlights bit by bit in idle time. Forcing the whole range makes the language
    // definition's rules run over the fixture now, so that a complaint about them is logged before
    // the counter is compared.
    gtk_source_buffer_ensure_highlight(b, &start, &end);
    pump();
    EXPECT_EQ(warnings_logged, warnings_before) << last_warning;
}

// What the highlighting shows at a place in a line: read off the text tags.
struct Look {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // True as soon as one tag at that place sets a foreground, whichever colour it is. The tests
    // thus don't depend on the palette of the scheme.
    bool coloured = false;
    // Stays 1.0 when no tag sets a scale. Where several do, the last one in the list counts, which
    // in GTK's order is the tag with the highest priority.
    double scale = 1.0;
};

class HighlightingTest : public DayEditorTest {
  protected:
    // Loads the text into a new buffer, highlights it at once and collects the tags at the first
    // character of the probe's first occurrence. For "a **bold** b" and "old" that is offset 5,
    // the "o" inside the marks. The probe has to occur in the text.
    Look look_at(const std::string& text, const std::string& probe) {
        editor->clear_buffers();
        editor->show_day(day(0), text);
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer(), &start, &end);
        gtk_source_buffer_ensure_highlight(editor->day_text_buffer(), &start, &end);
        const std::size_t at = text.find(probe);
        EXPECT_NE(at, std::string::npos) << probe;
        GtkTextIter iter;
        // std::string::find gives a byte position, whereas GTK's offset counts characters. The two
        // differ as soon as a character of several bytes stands before the probe, so the position
        // is converted.
        gtk_text_buffer_get_iter_at_offset(
            buffer(), &iter,
            static_cast<int>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + at)));
        Look look;
        GSList* tags = gtk_text_iter_get_tags(&iter);
        for (GSList* l = tags; l != nullptr; l = l->next) {
            // A tag reports a value for weight, style and the rest even when it doesn't set them.
            // The "-set" properties tell whether the tag really decides the attribute, so they are
            // checked before the values.
            gboolean weight_set, style_set, underline_set, strike_set, fg_set, scale_set;
            int weight;
            PangoStyle style;
            PangoUnderline underline;
            gboolean strike;
            double scale;
            // The names and pointers are variadic arguments that the compiler can't check against
            // each other. A new property needs a variable of exactly its type, and the list has to
            // end with nullptr.
            g_object_get(l->data, "weight-set", &weight_set, "weight", &weight, "style-set",
                         &style_set, "style", &style, "underline-set", &underline_set, "underline",
                         &underline, "strikethrough-set", &strike_set, "strikethrough", &strike,
                         "foreground-set", &fg_set, "scale-set", &scale_set, "scale", &scale,
                         nullptr);
            if (weight_set && weight >= PANGO_WEIGHT_BOLD)
                look.bold = true;
            if (style_set && style == PANGO_STYLE_ITALIC)
                look.italic = true;
            if (underline_set && underline == PANGO_UNDERLINE_SINGLE)
                look.underline = true;
            if (strike_set && strike)
                look.strike = true;
            if (fg_set)
                look.coloured = true;
            if (scale_set)
                look.scale = scale;
        }
        // Frees just the list. The tags in it belong to the buffer's tag table and must not be
        // released here.
        g_slist_free(tags);
        return look;
    }
    bool no_spell_check(const std::string& text, const std::string& probe) {
        // Called for its effect, not its result: it loads the text and forces the highlighting.
        // Context classes are known only after that, so the query below would otherwise miss them.
        look_at(text, probe);
        GtkTextIter iter;
        const std::size_t at = text.find(probe);
        gtk_text_buffer_get_iter_at_offset(
            buffer(), &iter,
            static_cast<int>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + at)));
        return gtk_source_buffer_iter_has_context_class(editor->day_text_buffer(), &iter,
                                                        "no-spell-check");
    }
};

TEST_F(HighlightingTest, FollowsTheGrammar) {
    struct Case {
        const char* text;
        const char* probe;
        bool bold, italic, underline, strike;
        const char* why;
    };
    // Bold, italic, underline and strike are checked in each row, so a style too many fails as
    // well as one too few. In "**a** and **b**" the probe lands on the space behind the first
    // closing mark, at offset 5; a rule that ran on to the last mark would make that space bold.
    const Case cases[] = {
        {"a **bold** b", "old", true, false, false, false, "bold"},
        {"a ** bold** b", "old", false, false, false, false, "no space after the opening mark"},
        {"a **bold ** b", "old", false, false, false, false, "no space before the closing mark"},
        {"a **open and never closed", "open", false, false, false, false, "unclosed mark"},
        {"**a** and **b**", " and ", false, false, false, false, "two spans, not one"},
        {"x //it **both** it// y", "oth", true, true, false, false, "marks nest"},
        {"__under__", "nder", false, false, true, false, "underline"},
        {"--gone--", "one", false, false, false, true, "strike"},
        {"``**code**``", "code", false, false, false, false, "monospace is never formatted"},
        {"see http://example.org//x// here", "x//", false, false, true, false,
         "slashes of an address are part of the (underlined) link, no italic marks"},
        {"== Title ==", "Title", true, false, false, false, "a level-2 title"},
        {"== Title =", "Title", false, false, false, false, "marks must match"},
        {"======= Title =======", "Title", false, false, false, false, "at most five marks"},
        {"+ step", "step", false, false, false, false, "a numbered item is no title"},
        {": term", "term", true, false, false, false, "a definition term"},
        {"|| head | cell |", "head", true, false, false, false, "a table's title row"},
    };
    for (const Case& c : cases) {
        Look look = look_at(c.text, c.probe);
        EXPECT_EQ(look.bold, c.bold) << c.why << ": " << c.text;
        EXPECT_EQ(look.italic, c.italic) << c.why << ": " << c.text;
        EXPECT_EQ(look.underline, c.underline) << c.why << ": " << c.text;
        EXPECT_EQ(look.strike, c.strike) << c.why << ": " << c.text;
    }
    // Compares two title levels with each other and not with fixed numbers, so the sizes in the
    // scheme can change as long as a higher level stays larger.
    EXPECT_GT(look_at("= Big =", "Big").scale, look_at("=== Small ===", "Small").scale);
}

TEST_F(HighlightingTest, ColoursMarkupElements) {
    // Each of these is coloured; the text around it is not.
    const char* const coloured[][2] = {
        {"Go to #family now", "family"},
        {"Go to https://example.org/a now", "example"},
        {"write to anna@example.org now", "anna"},
        {"a [label some/file.pdf] b", "file.pdf"},
        {"a [album \"\"/home/a b/c\"\"] b", "home"},
        {"see [2024-05-01] now", "2024-05"},
        {"see [Party 2024-05-01] now", "2024-05"},
        {"a [pics/lake.JPG] b", "lake"},
        {"a [\"\"pics/my lake\"\".jpg?300] b", "my lake"},
        {"% a comment", "comment"},
        {"%!target: html", "target"},
        {"--------------------", "---"},
        {"- item", "-"},
        {"then \\(x^2\\) here", "x^2"},
        {"ends here\\\\", "\\\\"},
        {"```\nverbatim\n```", "verbatim"},
        {"\"\"\"\nraw\n\"\"\"", "raw"},
        {"'''\n<b>tagged</b>\n'''", "tagged"},
        {"%%%\nhidden\n%%%", "hidden"},
        {"``` one line", "one"},
        {"a ''<b>x</b>'' b", "<b>"},
    };
    for (const auto& c : coloured) {
        EXPECT_TRUE(look_at(c[0], c[1]).coloured) << c[0];
    }
    EXPECT_FALSE(look_at("color #ff0000 here", "ff0000").coloured) << "a colour is no hashtag";
    EXPECT_FALSE(look_at("a&#family", "family").coloured) << "an entity is no hashtag";
    // Both sides of the limit are tested by weight: a row of 20 sets bold, and one dash fewer must
    // not.
    EXPECT_TRUE(look_at("--------------------", "---").bold) << "20 dashes are a bar";
    EXPECT_FALSE(look_at("-------------------", "---").bold) << "19 dashes are no bar";
}

// The probes are mostly misspelled on purpose, the kind of word a checker would mark. The last
// line is the counter-check: a wrong word in plain text must not get the class, or spell checking
// would find nothing.
TEST_F(HighlightingTest, SpellCheckerSkipsAddressesCodeAndNumbers) {
    EXPECT_TRUE(no_spell_check("see https://exmple.org now", "exmple"));
    EXPECT_TRUE(no_spell_check("mail anna@exmple.org now", "exmple"));
    EXPECT_TRUE(no_spell_check("run ``sudo aptt`` now", "aptt"));
    EXPECT_TRUE(no_spell_check("it was 3rd and 2nd", "3rd"));
    EXPECT_TRUE(no_spell_check("edit .bashrc now", ".bashrc"));
    EXPECT_FALSE(no_spell_check("a plain wrd here", "wrd"));
}

TEST_F(DayEditorTest, FormatRules) {
    struct Case {
        const char* text;
        int start, end;  // selection, in characters
        const char* format;
        const char* result;
        int new_start, new_end;
        const char* why;
    };
    // Two marks in front move the selection by two, so 2 to 6 becomes 4 to 8. The result of the
    // first row is the input of the fourth, which means that applying bold twice adds nothing. For
    // the block inside a line, a line break, three backquotes and another line break come first,
    // five characters, so 2 to 9 becomes 7 to 14.
    const Case cases[] = {
        {"a word b", 2, 6, "bold", "a **word** b", 4, 8, "wraps the selection"},
        {"ab", 1, 1, "italic", "a// //b", 3, 4, "no selection: a selected space"},
        {"a **word** b", 2, 10, "bold", "a **word** b", 2, 10,
         "markup inside the selection's edges is not doubled"},
        {"a **word** b", 4, 8, "bold", "a **word** b", 4, 8,
         "markup just outside the selection is not doubled"},
        {"a **word b", 4, 8, "bold", "a **word** b", 4, 8, "only the missing side is added"},
        {"äö ü", 3, 4, "underline", "äö __ü__", 5, 6, "characters, not bytes"},
        {"x", 0, 1, "strikethrough", "--x--", 2, 3, "strikethrough"},
        {"a code b", 2, 6, "monospace", "a ``code`` b", 4, 8, "inline code"},
        {"one\ntwo", 0, 7, "monospace", "```\none\ntwo\n```", 4, 11,
         "lines at the buffer's edges: a block without blank lines around it"},
        {"x\none\ntwo\ny", 2, 9, "monospace", "x\n```\none\ntwo\n```\ny", 6, 13,
         "lines between line breaks: no doubled line breaks"},
        {"x one\ntwo y", 2, 9, "monospace", "x \n```\none\ntwo\n```\n y", 7, 14,
         "lines inside a line: the block on lines of its own"},
    };
    for (const Case& c : cases) {
        editor->clear_buffers();
        editor->show_day(day(0), c.text);
        select(c.start, c.end);
        editor->apply_format(c.format);
        EXPECT_EQ(editor->get_text(), c.result) << c.why;
        EXPECT_EQ(selection(), std::make_pair(c.new_start, c.new_end)) << c.why;
    }
}

TEST_F(DayEditorTest, FormattingIsOneUndoableStep) {
    editor->show_day(day(0), "a word b");
    select(2, 6);
    editor->apply_format("bold");
    // A format inserts marks at two places, before and after the word. One undo must take back
    // both, so the two inserts have to belong to the same user action.
    gtk_source_buffer_undo(editor->day_text_buffer());
    EXPECT_EQ(editor->get_text(), "a word b");
}

// The steps build on each other. The cursor between "b" and "€" is where the next text goes in,
// and the middle part left selected by that call is what replace_selection then overwrites.
TEST_F(DayEditorTest, SelectionHelpers) {
    editor->show_day(day(0), "ab€de");
    select(1, 3);
    EXPECT_EQ(editor->get_selected_text(), "b€");
    EXPECT_EQ(editor->get_text_left_of_selection(5), "a") << "fewer at the start";
    EXPECT_EQ(editor->get_text_right_of_selection(1), "d");
    EXPECT_EQ(editor->get_text_right_of_selection(9), "de") << "fewer at the end";
    select(2, 2);
    EXPECT_EQ(editor->get_selected_text(), "");
    EXPECT_EQ(selection(), std::make_pair(2, 2));

    editor->replace_selection_and_highlight("«", "mitte", "»");
    EXPECT_EQ(editor->get_text(), "ab«mitte»€de");
    EXPECT_EQ(editor->get_selected_text(), "mitte");

    editor->replace_selection("X");
    EXPECT_EQ(editor->get_text(), "ab«X»€de");
    // With true as second argument the whole text is replaced, not just the selection, so "!" is
    // all that remains.
    editor->insert("!", true);
    EXPECT_EQ(editor->get_text(), "!");
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer(), &start);
    // This overload takes the iterator by pointer. The next lines use it again after the buffer
    // has changed, so the test relies on insert leaving a valid iterator behind.
    editor->insert("<", &start);
    EXPECT_EQ(editor->get_text(), "<!");
    EXPECT_EQ(editor->get_text(start, start), "");
}

TEST_F(DayEditorTest, SearchMarks) {
    editor->show_day(day(0), "Lake lake LAKE aaa");
    auto matches = editor->iter_search_matches("lake");
    EXPECT_EQ(matches.size(), 3u) << "case is ignored";
    // The search goes on behind the match it has found: in "aaa" the first match takes two letters
    // and the one left over is too short for another.
    EXPECT_EQ(editor->iter_search_matches("aa").size(), 1u) << "matches never overlap";
    EXPECT_TRUE(editor->iter_search_matches("").empty());

    // A tag belongs to a tag table and another buffer may have another table. It is therefore
    // looked up again after each show_day below.
    GtkTextTag* tag =
        gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer()), "highlighter");
    // Counts the places where a marked range begins, so two matches with no gap between them would
    // count as one. It captures tag by reference and so follows the new lookups below. The loop
    // tests offset 0 before it moves, and it ends when the iterator reaches the end of the buffer,
    // where no range can begin.
    auto marked = [&] {
        int count = 0;
        GtkTextIter iter;
        gtk_text_buffer_get_start_iter(buffer(), &iter);
        do {
            if (gtk_text_iter_starts_tag(&iter, tag))
                ++count;
        } while (gtk_text_iter_forward_char(&iter));
        return count;
    };
    editor->highlight("lake");
    EXPECT_EQ(marked(), 3);
    editor->highlight("");
    EXPECT_EQ(marked(), 0) << "an empty search removes every mark";

    // A running search marks every day the user moves to, after it is shown.
    editor->highlight("lake");
    editor->show_day(day(1), "no match here, but a lake");
    tag = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer()), "highlighter");
    // The marks of a running search are set after the swap, from the main loop. Without this step
    // the count could be taken too early.
    pump();
    EXPECT_EQ(marked(), 1);
    editor->show_day(day(0), "ignored");
    tag = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer()), "highlighter");
    pump();
    EXPECT_EQ(marked(), 3);
}

TEST_F(DayEditorTest, ScrollsToTheFirstMatch) {
    std::string text;
    // Three hundred lines are far more than the 500 pixel high window can show, so the match at
    // the end can't be reached without scrolling.
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\n";
    text += "needle\n";
    editor->show_day(day(0), text);
    pump();
    GtkAdjustment* adjustment = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    EXPECT_EQ(gtk_adjustment_get_value(adjustment), 0.0);
    editor->scroll_to_text("NEEDLE");
    // GTK works out line heights in idle time and the view moves only as the main loop runs, so
    // the test waits for the movement instead of reading the value at once.
    EXPECT_TRUE(test::run_until([&] { return gtk_adjustment_get_value(adjustment) > 0; }));
    // The mark used for scrolling must be gone by now, since it would otherwise stay behind in a
    // buffer that is kept and shown again.
    EXPECT_EQ(gtk_text_buffer_get_mark(buffer(), "highlight_query"), nullptr);
    editor->scroll_to_text("no such text");  // nothing happens
}

TEST(EditorFont, StyleRule) {
    struct Case {
        const char* font;
        const char* css;
    };
    // Points become pixels at 96 per inch: 12 points times 96 / 72 is 16px, while a size already
    // in px is kept. A font without a size gives no font-size, and a size alone falls back to
    // sans-serif. Whole strings are compared, so the way a fraction is computed and printed
    // matters too.
    const Case cases[] = {
        {"Serif 12", "textview { font-family: 'Serif'; font-size: 16px; }"},
        {"Ubuntu 10", "textview { font-family: 'Ubuntu'; font-size: 13.333333333333332px; }"},
        {"Monospace", "textview { font-family: 'Monospace'; }"},
        {"12", "textview { font-family: 'sans-serif'; font-size: 16px; }"},
        {"Serif 20px", "textview { font-family: 'Serif'; font-size: 20px; }"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Editor::font_css(c.font), c.css) << c.font;
}

TEST_F(DayEditorTest, FontReachesTheView) {
    editor->set_font("Serif 12");
    editor->set_font("Monospace 15");  // the latest call wins
    pump();
    PangoFontDescription* desc = nullptr;
    // For the "font" property this hands out a description that belongs to the caller, hence the
    // free at the end. Its size is counted in Pango units, PANGO_SCALE to a point.
    gtk_style_context_get(gtk_widget_get_style_context(GTK_WIDGET(view)), GTK_STATE_FLAG_NORMAL,
                          "font", &desc, nullptr);
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(pango_font_description_get_family(desc), "Monospace");
    EXPECT_EQ(pango_font_description_get_size(desc), 15 * PANGO_SCALE);
    pango_font_description_free(desc);
}

TEST(EditorDrop, MarkupForDroppedItems) {
    struct Case {
        const char* item;
        const char* markup;
        const char* why;
    };
    // A picture is written as its path in doubled quotes with the extension outside them; anything
    // else gets its last path component as label. For "/home/u/Holidays/" the label ignores the
    // final slash but the path keeps it. In "/a.b/c" the dot belongs to a directory, so "c" has no
    // extension.
    const Case cases[] = {
        {"file:///home/u/My%20Trip.JPG", "[\"\"file:///home/u/My Trip\"\".JPG]\n",
         "scheme kept, escape decoded, extension case kept"},
        {"/tmp/a.PNG", "[\"\"/tmp/a\"\".PNG]\n", "a.PNG is a picture"},
        {"/tmp/x.svg ", "[\"\"/tmp/x\"\".svg]\n", "trimmed"},
        {"file:///home/u/notes.pdf", "[notes.pdf \"\"file:///home/u/notes.pdf\"\"]\n",
         "other files become named links"},
        {"/home/u/Holidays", "[Holidays \"\"/home/u/Holidays\"\"]\n", "a directory"},
        {"/home/u/Holidays/", "[Holidays \"\"/home/u/Holidays/\"\"]\n",
         "a directory with a final slash is still named after itself"},
        {"/home/u/.png", "[.png \"\"/home/u/.png\"\"]\n", "a dot file has no extension"},
        {"/a.b/c", "[c \"\"/a.b/c\"\"]\n", "dots of directories do not count"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Editor::markup_for_dropped_item(c.item), c.markup) << c.why;
}

TEST_F(DayEditorTest, DroppedItemsAppearInOrderAtTheDropPosition) {
    editor->show_day(day(0), "before\nafter");
    GtkTextIter position;
    gtk_text_buffer_get_iter_at_offset(buffer(), &position, 7);
    // Offset 7 is the start of "after", as "before" and its line break take 0 to 6. Items may end
    // in "\r\n" or "\n", and the final line break adds no empty third item. The second markup must
    // go in behind the first, so the insert position has to move on with each item.
    editor->drop_items("file:///a/x.png\r\nfile:///a/y.txt\n", &position);
    EXPECT_EQ(editor->get_text(),
              "before\n[\"\"file:///a/x\"\".png]\n[y.txt \"\"file:///a/y.txt\"\"]\nafter");
    gtk_text_buffer_get_iter_at_offset(buffer(), &position, 0);
    editor->drop_items("", &position);
    EXPECT_EQ(editor->get_text().substr(0, 6), "before") << "no text: no items";
}

// The labels of a menu's items, submenus in brackets.
std::string describe_menu(GtkWidget* menu) {
    std::string out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l != nullptr; l = l->next) {
        GtkWidget* item = GTK_WIDGET(l->data);
        if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
            out += "|";
            continue;
        }
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        // The text of a visible label inside the item takes precedence over the item's own label
        // property. If neither gives a text, the entry is written as "()".
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
        if (GTK_IS_LABEL(child))
            label = gtk_label_get_text(GTK_LABEL(child));
        out += std::string("(") + (label ? label : "") + ")";
        if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) {
            out += "[" + describe_menu(sub) + "]";
        }
    }
    g_list_free(children);
    return out;
}

TEST_F(DayEditorTest, SpellChecking) {
    // The result depends on the dictionaries installed on the machine. The list belongs to gspell
    // and is not freed here.
    if (gspell_language_get_available() == nullptr)
        GTEST_SKIP() << "no dictionaries installed";
    EXPECT_TRUE(editor->can_spell_check());
    EXPECT_FALSE(editor->is_spell_check_enabled());
    editor->enable_spell_check(false);  // no checker yet: nothing happens
    editor->set_spell_check_language("xx_NO_SUCH");
    editor->enable_spell_check();
    ASSERT_TRUE(editor->is_spell_check_enabled());
    EXPECT_FALSE(editor->spell_check_language().empty()) << "falls back to an installed dictionary";

    editor->show_day(day(0), "A wrongg word.\n");
    // In "A wrongg word." the wrong word covers offsets 2 to 7 and "word" covers 9 to 12. So 3
    // lies in the misspelled word and 10 in a correct one.
    auto misspelled_at = [&](int offset) { return test::spelling_marked(buffer(), offset); };
    EXPECT_TRUE(test::run_until([&] { return misspelled_at(3); }))
        << "the new buffer is checked after the swap";
    EXPECT_FALSE(misspelled_at(10));

    // The context menu on the misspelled word: our entries at the top.
    GtkTextIter in_word;
    gtk_text_buffer_get_iter_at_offset(buffer(), &in_word, 4);
    gtk_text_buffer_place_cursor(buffer(), &in_word);
    GtkWidget* menu = gtk_menu_new();
    // A new menu has a floating reference. Sinking it makes this test the owner, so the menu
    // survives the activation of its entries and needs the unref further down.
    g_object_ref_sink(menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label("Own item"));
    // Emits the signal that the text view sends before it shows its context menu, so the editor
    // fills a menu that never appears on screen. The word is found through the cursor, which was
    // placed inside it just before.
    g_signal_emit_by_name(view, "populate-popup", menu);
    std::string described = describe_menu(menu);
    EXPECT_EQ(described.rfind("(Suggestions)[", 0), 0u) << described;
    EXPECT_NE(described.find("(wrong)"), std::string::npos) << described;
    EXPECT_NE(described.find("|(Add to Dictionary)(Ignore All)](Languages)["), std::string::npos)
        << described;
    EXPECT_NE(described.find("]|(Own item)"), std::string::npos) << described;

    // Choosing a suggestion replaces the word as one undoable step.
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    // The first entry is "Suggestions", as checked above. The pointer stays good after the list is
    // freed because the menu owns the item.
    GtkWidget* suggestions = gtk_menu_item_get_submenu(GTK_MENU_ITEM(items->data));
    g_list_free(items);
    GList* sub_items = gtk_container_get_children(GTK_CONTAINER(suggestions));
    for (GList* l = sub_items; l != nullptr; l = l->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        if (GTK_IS_LABEL(child) && std::string(gtk_label_get_text(GTK_LABEL(child))) == "wrong") {
            gtk_menu_item_activate(GTK_MENU_ITEM(l->data));
        }
    }
    g_list_free(sub_items);
    g_object_unref(menu);
    EXPECT_EQ(editor->get_text(), "A wrong word.\n");
    // Besides checking the undo step, this puts the misspelled word back, and the rest of the test
    // needs it at the same offsets.
    gtk_source_buffer_undo(editor->day_text_buffer());
    EXPECT_EQ(editor->get_text(), "A wrongg word.\n");

    // Disabling removes the marks; enabling again rechecks.
    editor->enable_spell_check(false);
    EXPECT_FALSE(editor->is_spell_check_enabled());
    EXPECT_TRUE(test::run_until([&] { return !misspelled_at(3); }));
    editor->enable_spell_check(true);
    EXPECT_TRUE(test::run_until([&] { return misspelled_at(3); }));

    // The menu's other entries: another dictionary, and words ignored for
    // the session.
    auto menu_item = [&](GtkWidget* menu, const std::string& label) -> GtkWidget* {
        GtkWidget* found = nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* l = children; l != nullptr; l = l->next) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
            if (GTK_IS_LABEL(child) && label == gtk_label_get_text(GTK_LABEL(child))) {
                found = GTK_WIDGET(l->data);
            }
        }
        g_list_free(children);
        return found;
    };
    // The caller owns the returned menu and has to unref it after using its entries.
    auto open_menu = [&] {
        GtkWidget* popup = gtk_menu_new();
        g_object_ref_sink(popup);
        g_signal_emit_by_name(view, "populate-popup", popup);
        return popup;
    };
    const std::string language = editor->spell_check_language();
    menu = open_menu();
    GtkWidget* languages = gtk_menu_item_get_submenu(GTK_MENU_ITEM(menu_item(menu, "Languages")));
    GList* choices = gtk_container_get_children(GTK_CONTAINER(languages));
    for (GList* l = choices; l != nullptr; l = l->next) {
        // The active entry is the dictionary in use, so the first inactive one is a real change.
        // The loop stops there, since activating an entry changes the state being tested. With a
        // single dictionary nothing is chosen, which is why the check below depends on a second
        // one.
        if (!gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(l->data))) {
            gtk_menu_item_activate(GTK_MENU_ITEM(l->data));
            break;
        }
    }
    g_list_free(choices);
    g_object_unref(menu);
    if (gspell_language_get_available()->next != nullptr) {
        EXPECT_NE(editor->spell_check_language(), language) << "another dictionary was chosen";
    }

    // The word must be marked under the new dictionary before the menu is opened, because the
    // entry "Ignore All" is offered for a misspelled word.
    ASSERT_TRUE(test::run_until([&] { return misspelled_at(3); })) << "rechecked";
    gtk_text_buffer_get_iter_at_offset(buffer(), &in_word, 4);
    gtk_text_buffer_place_cursor(buffer(), &in_word);
    menu = open_menu();
    GtkWidget* suggestions_menu =
        gtk_menu_item_get_submenu(GTK_MENU_ITEM(menu_item(menu, "Suggestions")));
    ASSERT_NE(suggestions_menu, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(menu_item(suggestions_menu, "Ignore All")));
    g_object_unref(menu);
    EXPECT_TRUE(test::run_until([&] { return !misspelled_at(3); })) << "ignored from now on";
}

}  // namespace
}  // namespace dayleaf

namespace dayleaf {
namespace {

// A day full of markup, saved as a picture to look at (in the theme that
// GTK_THEME names, e.g. Adwaita:dark).
TEST_F(DayEditorTest, ScreenshotOfADayFullOfMarkup) {
    gtk_window_resize(GTK_WINDOW(window), 820, 760);
    editor->set_font("Sans 11");
    editor->show_day(day(0), read_fixture("markup_day.txt"));
    editor->highlight("lake");
    editor->set_spell_check_language("en_US");
    editor->enable_spell_check();
    // A condition that is never true makes run_until use up its whole limit. That gives
    // highlighting, search marks and spell checking time to appear in the picture.
    test::run_until([] { return false; }, 500);
    // Only checks that a result came back. The picture itself is not compared with anything.
    EXPECT_FALSE(test::save_screenshot(window, test::themed_name("editor")).empty());
}

}  // namespace
}  // namespace dayleaf

namespace dayleaf {
namespace {

TEST(EditorSpelling, DictionaryFallback) {
    struct Case {
        const char* requested;
        std::vector<std::string> installed;
        std::optional<std::string> chosen;
        const char* why;
    };
    // The second row shows that the order of the list doesn't decide while "en" is there: it wins
    // although "en_US" stands before it. Only when neither the requested language nor "en" is
    // installed does the first entry count. An empty list gives no value at all, not an empty
    // name.
    const Case cases[] = {
        {"de_DE", {"de_DE", "en", "en_US"}, "de_DE", "the locale's dictionary"},
        {"de_DE", {"en_US", "en", "fr"}, "en", "else English"},
        {"", {"en_US", "en"}, "en", "no locale language"},
        {"de_DE", {"fr", "it"}, "fr", "else the first installed one"},
        {"de_DE", {}, std::nullopt, "no dictionaries: no checker"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Editor::choose_spell_check_language(c.requested, c.installed), c.chosen) << c.why;
    }
}

}  // namespace
}  // namespace dayleaf

namespace dayleaf {
namespace {

// The data of a drag source that offers two files, as a file manager does.
void offer_two_files(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint) {
    const char* uris[] = {"file:///tmp/My%20Trip.JPG", "file:///tmp/notes.pdf", nullptr};
    gtk_selection_data_set_uris(data, const_cast<char**>(uris));
}

// Drags with the real pointer: a button that offers two files as a file
// manager does, above a day editor. The pointer is shared by everything on
// the display, so these tests run alone (the build marks them RUN_SERIAL).
class PointerDrag : public ::testing::Test {
  protected:
    // GTEST_SKIP returns from here before a window exists, and TearDown still runs. That is why
    // window starts as null and is tested there.
    void SetUp() override {
        gchar* found = g_find_program_in_path("xdotool");
        if (found == nullptr)
            GTEST_SKIP() << "needs xdotool";
        g_free(found);
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 500, 300);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        source = gtk_button_new_with_label("Files");
        gtk_drag_source_set(source, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
        gtk_drag_source_add_uri_targets(source);
        g_signal_connect(source, "drag-data-get", G_CALLBACK(offer_two_files), nullptr);
        view = GTK_SOURCE_VIEW(gtk_source_view_new());
        gtk_box_pack_start(GTK_BOX(box), source, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        editor = std::make_unique<DayEditor>(view, std::string(DAYLEAF_SOURCE_DATA_DIR) + "/files");
        editor->set_font("Monospace 14");
        gtk_widget_show_all(window);
        gtk_window_move(GTK_WINDOW(window), 0, 0);
        // Waits out the whole limit so that the window is mapped and has reached its place. Screen
        // coordinates taken earlier could still change.
        test::run_until([] { return false; }, 300);
    }
    void TearDown() override {
        editor.reset();
        if (window != nullptr)
            gtk_widget_destroy(window);
        test::pump_events();
    }

    // Screen coordinates of the middle of a character of the text.
    std::pair<int, int> point_of(int offset) {
        GtkTextIter iter;
        gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), &iter,
                                           offset);
        GdkRectangle r;
        gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &iter, &r);
        int wx = 0, wy = 0;
        gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT,
                                              r.x + r.width / 2, r.y + r.height / 2, &wx, &wy);
        int ox = 0, oy = 0;
        gdk_window_get_origin(gtk_text_view_get_window(GTK_TEXT_VIEW(view), GTK_TEXT_WINDOW_TEXT),
                              &ox, &oy);
        return {ox + wx, oy + wy};
    }
    // A GtkButton draws on its parent's window, so its allocation has to be added to that window's
    // origin to reach the button itself.
    std::pair<int, int> point_of_source() {
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(source), &x, &y);
        GtkAllocation a;
        gtk_widget_get_allocation(source, &a);
        return {x + a.x + a.width / 2, y + a.y + a.height / 2};
    }
    // Presses the button, moves 20 pixels to get past the distance at which GTK starts a drag,
    // goes to the target and moves one more pixel so that the target sees a motion before the
    // release. The pauses give the programs time to react to each step. A failed ASSERT here
    // leaves this helper but not the calling test.
    void drag(std::pair<int, int> from, std::pair<int, int> to) {
        auto s = [](int n) { return std::to_string(n); };
        ASSERT_TRUE(test::xdotool({"mousemove",
                                   s(from.first),
                                   s(from.second),
                                   "sleep",
                                   "0.2",
                                   "mousedown",
                                   "1",
                                   "sleep",
                                   "0.2",
                                   "mousemove",
                                   s(from.first + 20),
                                   s(from.second),
                                   "sleep",
                                   "0.2",
                                   "mousemove",
                                   s(to.first),
                                   s(to.second),
                                   "sleep",
                                   "0.3",
                                   "mousemove",
                                   s(to.first + 1),
                                   s(to.second),
                                   "sleep",
                                   "0.3",
                                   "mouseup",
                                   "1"}));
    }

    GtkWidget* window = nullptr;
    GtkWidget* source = nullptr;
    GtkSourceView* view = nullptr;
    std::unique_ptr<DayEditor> editor;
};

TEST_F(PointerDrag, FilesDroppedFromElsewhereBecomeMarkupAtTheDropPosition) {
    editor->show_day(day(0), "first\nsecond\n");
    test::run_until([] { return false; }, 200);
    auto [x, y] = point_of(6);
    // Offset 6 is the "s" of "second". Four pixels left of its middle is still on that letter but
    // nearer to its left edge, so the drop position is the gap in front of it.
    drag(point_of_source(), {x - 4, y});
    EXPECT_EQ(
        editor->get_text(),
        "first\n[\"\"file:///tmp/My Trip\"\".JPG]\n[notes.pdf \"\"file:///tmp/notes.pdf\"\"]\n"
        "second\n");
}

TEST_F(PointerDrag, TextDraggedInsideTheEditorMoves) {
    editor->show_day(day(0), "hello world\nsecond line\n");
    test::run_until([] { return false; }, 200);
    GtkTextIter a, b;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_get_iter_at_offset(buffer, &a, 0);
    gtk_text_buffer_get_iter_at_offset(buffer, &b, 5);
    gtk_text_buffer_select_range(buffer, &b, &a);
    // Offset 2 lies inside the selected "hello", and pressing on a selection starts a drag instead
    // of a new selection. Offset 23 is the line break after "second line", so the text is dropped
    // at the end of that line.
    drag(point_of(2), point_of(23));
    const std::string text = editor->get_text();
    EXPECT_NE(text.rfind("hello", 0), 0u) << "the text left its place: " << text;
    EXPECT_EQ(text.find("hello"), text.rfind("hello")) << "moved, not copied: " << text;
    EXPECT_EQ(text.find("[\"\""), std::string::npos) << "moved text is no dropped file: " << text;
}

}  // namespace
}  // namespace dayleaf
