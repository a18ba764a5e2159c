/*
 * Splits the generated manual back into sections and checks their order, the shortcut table and
 * the pieces put in from elsewhere. Each test passes the output of get_help_text() to sections()
 * and then compares titles and bodies or picks a section with find(). The last test runs in a
 * fixture that compiles a small German catalogue and points gettext at it. That changes the
 * locale, the LANGUAGE variable and the text domain of the whole process, so the fixture puts them
 * back for the tests that follow.
 */
#include "journal/help.h"

#include <gtest/gtest.h>
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "journal/example_content.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace dayleaf {
namespace {

const char* const kCommandLineHelp =
    "usage: dayleaf [-h] [--version] [--date DATE] [journal]\n"
    "\n"
    "positional arguments:\n"
    "  journal      (optional) Specify the directory storing the journal data.\n";

// The anchor is empty when the title line has none. The body holds the lines after the title, each
// with its line break, and keeps level-3 title lines too, so a subsection title appears both in
// the body and in the list.
struct Section {
    std::string title;
    std::string anchor;
    std::string body;
    std::vector<std::string> subsections;  // level-3 titles
};

// The level-2 sections of the document, in order; title examples inside
// verbatim blocks are text.
std::vector<Section> sections(const std::string& doc) {
    // "== Clouds ==[clouds]" gives the title "Clouds" and the anchor "clouds". A level-3 line such
    // as "=== Linux ===" cannot match, because a blank must follow the first two signs.
    static const Regex title(R"(^== (.+?) ==(?:\[([\w-]+)\])?$)");
    static const Regex subtitle(R"(^=== (.+?) ===$)");
    std::vector<Section> out;
    bool verbatim = false;
    for (const std::string& line : unicode::split(doc, "\n")) {
        // Only a line made of the fence alone switches the state. The fence line then goes on to
        // the body below, so a test can compare a whole verbatim block with its fences.
        if (line == "```")
            verbatim = !verbatim;
        // Inside a verbatim block a title-like line fails this condition and becomes body text.
        // Lines before the first title belong to no section and are dropped.
        if (auto m = title.match(line); m && !verbatim) {
            out.push_back({m->str(1), m->str(2), "", {}});
        } else if (!out.empty()) {
            out.back().body += line + "\n";
            if (auto sub = subtitle.match(line); sub && !verbatim) {
                out.back().subsections.push_back(sub->str(1));
            }
        }
    }
    return out;
}

// The result points into the given vector, or is null when no title matches. It must not outlive
// that vector; a call on a temporary vector works only within the same full expression.
const Section* find(const std::vector<Section>& all, const std::string& title) {
    for (const Section& s : all) {
        if (s.title == title)
            return &s;
    }
    return nullptr;
}

TEST(HelpText, SectionsInOrderWithAnchors) {
    const std::string doc = get_help_text(kCommandLineHelp);
    EXPECT_EQ(doc.front(), '\n') << "the document starts with an empty line";
    const std::vector<Section> all = sections(doc);
    std::vector<std::string> titles;
    for (const Section& s : all)
        titles.push_back(s.title);
    const std::vector<std::string> expected = {
        "Layout",
        "Text",
        "Format",
        "Hashtags",
        "Images, Files and Links",
        "Entry references",
        "Templates",
        "Search",
        "Clouds",
        "Spellcheck",
        "Options",
        "Save",
        "Export",
        "Synchronize across multiple computers",
        "Portable mode",
        "Convert Latex output to PDF",
        "Keyboard shortcuts",
        "Encryption",
        "Dark Mode",
        "Appearance on Windows",
        "Tips",
        "Command line options",
        "Data format",
        "Questions",
        "Bugs",
    };
    EXPECT_EQ(titles, expected);
    for (const Section& s : all) {
        // Only two sections carry an anchor. The others must have an empty one, so an anchor added
        // to another section fails here until it is listed.
        const std::string anchor = s.title == "Clouds"                                  ? "clouds"
                                   : s.title == "Synchronize across multiple computers" ? "sync"
                                                                                        : "";
        EXPECT_EQ(s.anchor, anchor) << s.title;
        // Stripping first makes a section that holds only blank lines count as empty.
        EXPECT_FALSE(unicode::strip(s.body).empty()) << s.title;
    }
}

TEST(HelpText, SubsectionsWhereTheyBelong) {
    const std::vector<Section> all = sections(get_help_text(kCommandLineHelp));
    const struct {
        const char* section;
        std::vector<const char*> subsections;
    } cases[] = {
        {"Spellcheck", {"Adding custom dictionaries under Windows"}},
        {"Synchronize across multiple computers",
         {"Dropbox", "Directly save to remote FTP or SSH server",
          "External sync with remote server", "Dual boot"}},
        {"Convert Latex output to PDF", {"Linux", "Windows"}},
        {"Dark Mode",
         {"Linux (GNOME/GTK environments)", "Flatpak installations",
          "General method (all platforms)"}},
        {"Tips",
         {"Multiple entries", "Week numbers", "Language", "Titles", "Math Formulas",
          "Raw Formatting (export-only)", "Verbatim text (Preserve format)", "Unparsed text",
          "Comments", "List of all entries"}},
    };
    for (const auto& c : cases) {
        const Section* s = find(all, c.section);
        ASSERT_NE(s, nullptr) << c.section;
        // The table holds C strings, which would compare by address, so they are turned into
        // std::string before the comparison.
        EXPECT_EQ(s->subsections,
                  std::vector<std::string>(c.subsections.begin(), c.subsections.end()))
            << c.section;
    }
}

TEST(HelpText, KeyboardShortcutTable) {
    const std::vector<Section> all = sections(get_help_text(kCommandLineHelp));
    const Section* s = find(all, "Keyboard shortcuts");
    ASSERT_NE(s, nullptr);
    // The shortcuts must agree with the menus' accelerators.
    const char* const expected =
        "|| General ||\n"
        "| Show help | Ctrl+H |\n"
        "| Find | Ctrl+F |\n"
        "| Export | Ctrl+E |\n"
        "| Spellcheck | F7 |\n"
        "| Fullscreen | F11 |\n"
        "|| Navigation ||\n"
        "| Go back one day | Ctrl+PageUp |\n"
        "| Go forward one day | Ctrl+PageDown |\n"
        "| Go to today | Alt+Home |\n"
        "|| Insert ||\n"
        "| Insert link | Ctrl+L |\n"
        "| Insert date/time | Ctrl+D |\n"
        "| Insert line break | Ctrl+Return |\n"
        "| Title of level 1 to 5 | Ctrl+1 to Ctrl+5 |\n"
        "|| Format ||\n"
        "| Bold | Ctrl+B |\n"
        "| Italic | Ctrl+I |\n"
        "| Monospace | Ctrl+M |\n"
        "| Underline | Ctrl+U |\n"
        "| Strikethrough | Ctrl+K |\n"
        "| Remove format | Ctrl+R |\n"
        "\n";
    // The expected text ends with the empty line that closes the table, so a row added after the
    // last one fails the test. Text that follows the table is left open.
    EXPECT_TRUE(unicode::starts_with(s->body, expected)) << s->body;
}

TEST(HelpText, InsertedPieces) {
    // Braces, "%s" and doubled backslashes are what a formatting or unescaping step would change.
    // Finding them unaltered in the section shows that the help text is inserted literally.
    const std::string help = "usage: x\n  --odd {braces} and %s and \\\\ stay\n";
    const std::vector<Section> all = sections(get_help_text(help));

    // The command-line help, exactly as produced, in one verbatim block.
    const Section* cli = find(all, "Command line options");
    ASSERT_NE(cli, nullptr);
    EXPECT_EQ(cli->body, "```\n" + help + "```\n\n");
    // A help text without a final line break still closes the block on a line of its own.
    EXPECT_EQ(find(sections(get_help_text("usage: y")), "Command line options")->body,
              "```\nusage: y\n```\n\n");

    // The YAML example keeps the braces of its flow mappings.
    const Section* data = find(all, "Data format");
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->body.find("{text: "), std::string::npos);
    EXPECT_NE(data->body.find(": null}"), std::string::npos);

    // Pieces shared with the example days.
    EXPECT_NE(find(all, "Layout")->body.find(example_text::modes_sentence()), std::string::npos);
    EXPECT_NE(find(all, "Hashtags")->body.find(example_text::tags_paragraph()), std::string::npos);
    // Two sections share this list: the first three sentences stand in "Save" and the next two in
    // "Export", each on its own line and in this order. Reordering the list changes both.
    const std::vector<std::string> save = example_text::save_sentences();
    EXPECT_NE(find(all, "Save")->body.find(save[0] + "\n" + save[1] + "\n" + save[2] + "\n"),
              std::string::npos);
    EXPECT_NE(find(all, "Export")->body.find(save[3] + "\n" + save[4] + "\n"), std::string::npos);
    EXPECT_TRUE(
        unicode::starts_with(find(all, "Tips")->body, example_text::multiple_entries() + "\n"));
    // The format section links to the document's own source file.
    EXPECT_NE(find(all, "Format")->body.find(" source.txt]"), std::string::npos);
}

// With a catalogue installed, the marked pieces come out translated while the
// rest of the manual stays English.
class TranslatedHelp : public ::testing::Test {
  protected:
    // The catalogue goes to de/LC_MESSAGES/dayleaf.mo, the path gettext builds from the bound
    // directory, the language and the domain. A skip or a failed ASSERT returns from here without
    // running the test body, but TearDown() still runs, so it has to cope with a setup that
    // stopped halfway.
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/msgfmt"))
            GTEST_SKIP() << "msgfmt missing";
        // The process number keeps test runs that go on at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("dayleaf-help-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "de" / "LC_MESSAGES");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before msgfmt reads it.
        std::ofstream(dir_ / "de.po") << R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "Hello!"
msgstr "Hallo!"

msgid "Tagging is easy."
msgstr "Verschlagworten ist einfach."

msgid "Templates"
msgstr "Vorlagen"

msgid "Dayleaf supports templates."
msgstr "Dayleaf unterstützt Vorlagen."

msgid "Dayleaf Documentation"
msgstr "Dayleaf-Dokumentation"
)";
        const std::string cmd = "/usr/bin/msgfmt -o '" +
                                (dir_ / "de" / "LC_MESSAGES" / "dayleaf.mo").string() + "' '" +
                                (dir_ / "de.po").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // With a null argument setlocale() only reports the current locale. The string is copied
        // at once because a later call may overwrite the buffer it points to.
        old_locale_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "no German locale";
        // Copied before setenv() below, which may invalidate the pointer. The optional tells an
        // unset variable from an empty one, so that TearDown() can restore either state.
        const char* language = std::getenv("LANGUAGE");
        if (language)
            old_language_ = language;
        // GNU gettext prefers LANGUAGE to the locale's own language but ignores it in the "C"
        // locale, which is why the German locale has to be set first.
        setenv("LANGUAGE", "de", 1);
        // A null directory asks for the current binding without changing it. It has to be read
        // before the next line replaces it.
        old_binding_ = bindtextdomain("dayleaf", nullptr);
        bindtextdomain("dayleaf", dir_.c_str());
    }

    void TearDown() override {
        // The locale is stored only after msgfmt has succeeded. While it is empty, SetUp() has
        // changed nothing outside its directory and there is nothing to put back.
        if (!old_locale_.empty()) {
            bindtextdomain("dayleaf", old_binding_.c_str());
            if (old_language_) {
                setenv("LANGUAGE", old_language_->c_str(), 1);
            } else {
                unsetenv("LANGUAGE");
            }
            std::setlocale(LC_ALL, old_locale_.c_str());
        }
        // The overload with an error code reports a failed removal there instead of throwing, so
        // leftovers in the temporary directory do not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path dir_;
    std::string old_locale_;
    std::string old_binding_;
    std::optional<std::string> old_language_;
};

TEST_F(TranslatedHelp, MarkedPiecesAreTranslated) {
    // Only "Hello!" has an entry in the catalogue. For a message without one gettext returns the
    // message itself, so the sentence after it stays English.
    EXPECT_TRUE(unicode::starts_with(example_content()[0].text, "Hallo! Some example text"));
    EXPECT_EQ(get_help_title(), "Dayleaf-Dokumentation");

    const std::vector<Section> all = sections(get_help_text(kCommandLineHelp));
    // Stops here when the count is wrong, because the next lines use fixed positions. "Templates"
    // is the seventh title, index 6, and is checked by position since its title is translated;
    // "Hashtags" has no translation and can still be found by name.
    ASSERT_EQ(all.size(), 25u);
    EXPECT_EQ(all[0].title, "Layout");
    EXPECT_EQ(all[6].title, "Vorlagen");
    EXPECT_TRUE(unicode::starts_with(all[6].body, "Dayleaf unterstützt Vorlagen.\n"));
    EXPECT_TRUE(unicode::starts_with(find(all, "Hashtags")->body,
                                     "Verschlagworten ist einfach. Just use #hashtags"));
}

}  // namespace
}  // namespace dayleaf
