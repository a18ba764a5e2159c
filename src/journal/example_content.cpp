/*
 * Assembles the text of two sample days from sentences passed through _. The functions in
 * example_text return single passages and can be called from elsewhere, while the helpers in the
 * unnamed namespace join them into whole days with headings and blank lines. example_content wraps
 * the two results as DayContent values.
 */
#include "journal/example_content.h"

#include "util/i18n.h"

namespace dayleaf {

namespace example_text {

std::string modes_sentence() {
    return _("There are two modes in Dayleaf, the __edit__ mode and the __preview__ mode.");
}

std::string preview_paragraph() {
    return modes_sentence() + " " + _("Click on Edit above to see the difference.");
}

std::string tags_paragraph() {
    // Starting from a std::string makes each + a string concatenation; two C strings could not be
    // added.
    return std::string(_("Tagging is easy.")) + " " + _("Just use #hashtags like on twitter.");
}

// The sentences come without line ends or separators, so the caller decides how to join them.
std::vector<std::string> save_sentences() {
    return {
        _("Everything you enter will be saved automatically at regular intervals and when you "
          "exit the program."),
        _("To avoid data loss you should backup your journal regularly."),
        _("\"Backup\" in the \"Journal\" menu saves all your entered data in a zip file."),
        _("In the \"Journal\" menu you also find the \"Export\" button."),
        _("Click on \"Export\" and export your diary to Plain Text, PDF, HTML or Latex."),
    };
}

std::string multiple_entries() {
    return _(
        "=== Multiple entries ===\n"
        "You can add multiple entries to a single day by using different titles like "
        "\"=== Work ===\" and \"=== Family ===\".");
}

}  // namespace example_text

namespace {

// Ends with one line break, so a caller that adds another gets a blank line before the next
// section: "Tags" gives "=== Tags ===", the paragraph, then the break.
std::string section(const std::string& title, const std::string& paragraph) {
    return "=== " + title + " ===\n" + paragraph + "\n";
}

std::string welcome_day() {
    std::string save;
    for (const std::string& sentence : example_text::save_sentences())
        save += sentence + "\n";
    // Drops the last line break, since section adds its own. The list is never empty, so there is
    // a character to remove.
    save.pop_back();

    return std::string(_("Hello!")) + " " +
           _("Some example text has been added to help you start and you can erase it whenever "
             "you like.") +
           " " +
           _("The example text and more documentation is available under \"Help\" -> "
             "\"Contents\".") +
           "\n\n" + section(_("Preview"), example_text::preview_paragraph()) + "\n" +
           section(_("Tags"), example_text::tags_paragraph()) + "\n" +
           section(_("Save and Export"), save) + "\n" +
           _("If you encounter any errors, please drop me a note so I can fix them.") + "\n" +
           _("Any feedback is appreciated.") + "\n\n" + _("Have a nice day!");
}

std::string multiple_entries_day() {
    const std::string bar(20, '=');
    return example_text::multiple_entries() + "\n\n" + bar + "\n\n" +
           _("=== Work ===\n"
             "Had a long meeting about the new #work project.\n"
             "\n"
             "====================\n"
             "\n"
             "=== Family ===\n"
             "Went to the zoo with the #family. The kids loved the elephants.");
}

}  // namespace

// Only the texts are filled in and the category lists stay empty; the tags of these days exist
// just as hashtags in the text. The welcome day comes first.
std::vector<DayContent> example_content() {
    DayContent welcome;
    welcome.text = welcome_day();
    DayContent entries;
    entries.text = multiple_entries_day();
    return {welcome, entries};
}

}  // namespace dayleaf
