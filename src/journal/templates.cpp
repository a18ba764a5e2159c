/*
 * Keeps the rules for template titles, the default texts and the access to the template files. A
 * title becomes a path only through get_path, which throws for a title that check_template_title
 * refuses, so the methods that touch a single file share one gate. Listing and reading log disk
 * errors and carry on with an empty result, while write and exists let them through to the caller.
 * make_empty_template_files ties the parts together by storing the default texts under titles that
 * are still free.
 */
#include "journal/templates.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "util/addresses.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

constexpr std::string_view kExtension = ".txt";

// Monday first, as ISO numbers the weekdays.
constexpr const char* kWeekdays[7] = {N_("Monday"), N_("Tuesday"),  N_("Wednesday"), N_("Thursday"),
                                      N_("Friday"), N_("Saturday"), N_("Sunday")};

// Spelled out as ranges so that the locale has no say in what counts as a letter.
bool ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::optional<std::string> check_template_title(std::string_view title) {
    if (title.empty()) {
        return std::string(_("Please enter a name for the template."));
    }
    // The drive test needs a letter before the colon, so "C:notes" is refused while "1:1 talk" is
    // allowed. The same titles are refused on every platform.
    if (title == "." || title == ".." || title.find_first_of("/\\") != std::string_view::npos ||
        title.find('\0') != std::string_view::npos ||
        (title.size() >= 2 && ascii_letter(title[0]) && title[1] == ':')) {
        return std::string(
            _("A template name cannot be \".\" or \"..\" and cannot contain \"/\", \"\\\" or a "
              "drive letter: templates are files in the template directory."));
    }
    return std::nullopt;
}

bool is_weekday_title(std::string_view title) {
    // Exactly one digit counts: "8" and "12" are ordinary named templates.
    return title.size() == 1 && title[0] >= '1' && title[0] <= '7';
}

std::string weekday_name(int iso_weekday) {
    // The table holds untranslated names that are translated on each call. The clamp keeps the
    // index inside it, so 0 gives Monday and 9 gives Sunday.
    return _(kWeekdays[std::clamp(iso_weekday, 1, 7) - 1]);
}

std::string template_action_name(std::string_view title) {
    std::string name = "Edit";
    for (char c : title) {
        // Going byte by byte leaves UTF-8 intact, because the dropped characters are ASCII and
        // such bytes never occur inside a longer character.
        if (std::string_view("&<>'\"").find(c) == std::string_view::npos) {
            name += c;
        }
    }
    return name;
}

std::string replace_template_macros(std::string_view text, std::string_view date_format,
                                    const DateTime& now) {
    // Without the macro the date is not formatted at all, so the date format plays no part.
    if (text.find("$date$") == std::string_view::npos) {
        return std::string(text);
    }
    return unicode::replace_all(text, "$date$", format_date(date_format, now));
}

namespace template_texts {

std::string example() {
    // The raw string is the template's text exactly as stored, blank lines included. weekday()
    // searches it for the end of the first title, so a change to that line has to be matched
    // there.
    return std::string(R"(=== This is an example template ===

It has been created to show you what can be put into a template. You can edit it and save it with the buttons above the text.

Templates can contain any formatting or content that is also allowed in normal entries.

Your text can be:

- **bold**
- //italic//
- __underlined__
- --struck through--
- or some **//__combination__//**


**Images:** [""/path/to/your/picture"".jpg]

You can link to:

- a file: [My file ""/path/to/your/file.txt""]
- a directory: [My folder ""/path/to/your/folder""]
- a website: [Dayleaf website )") +
           HOMEPAGE_URL + R"(]


As you see, **bullet lists** are also supported. Remember to end a list with two empty lines.

Titles come in three levels:

= Huge =
== Big ==
=== Normal ===

Exports use level 1 titles for the dates of the days.

A line of twenty equals signs is a horizontal line:

====================

% Lines that start with a percent sign are comments.
% They are shown neither in the preview nor in exports.

**Macros:**

Every $date$ is replaced by the current date when the template is inserted. You can set the date format in the preferences.

Press Ctrl+H for the help, which tells more about the formatting.
)";
}

std::string weekday(int iso_weekday) {
    // Only the title line contains "template ===", so nothing else changes: for Monday it becomes
    // "=== This is an example template for Monday ===". The weekday is translated, the rest of the
    // text is not.
    return unicode::replace_all(
        example(), "template ===", "template for " + weekday_name(iso_weekday) + " ===");
}

std::string help(const std::string& template_dir) {
    std::string text =
        R"(Besides templates for weekdays you can also have arbitrary named templates.
For example you might want to have a template for "Meeting" or "Journey".
All templates must reside in the directory "%s".

The template button gives you the options to create a new template or to visit the templates directory.)";
    // The marker is filled in by text replacement, not by printf, so the help text is no format
    // string.
    return unicode::replace_all(text, "%s", template_dir);
}

std::vector<std::pair<std::string, std::string>> named() {
    // The titles become file names and stay untranslated, so the test for an existing default
    // finds the same file after a change of language. Only the texts are translated.
    return {
        {"Meeting", _("=== Meeting ===\n"
                      "\n"
                      "Purpose, date, and place\n"
                      "\n"
                      "**Present:**\n"
                      "+\n"
                      "+\n"
                      "+\n"
                      "\n"
                      "\n"
                      "**Agenda:**\n"
                      "+\n"
                      "+\n"
                      "+\n"
                      "\n"
                      "\n"
                      "**Discussion, Decisions, Assignments:**\n"
                      "+\n"
                      "+\n"
                      "+\n"
                      "==================================\n")},
        {"Journey", _("=== Journey ===\n"
                      "**Date:**\n"
                      "\n"
                      "**Location:**\n"
                      "\n"
                      "**Participants:**\n"
                      "\n"
                      "**The trip:**\n"
                      "First we went to xxxxx then we got to yyyyy ...\n"
                      "\n"
                      "**Pictures:** [Image folder \"\"/path/to/the/images/\"\"]\n")},
        {"Call", _("==================================\n"
                   "=== Phone Call ===\n"
                   "- **Person:**\n"
                   "- **Time:**\n"
                   "- **Topic:**\n"
                   "- **Outcome and Follow up:**\n"
                   "==================================\n")},
        {"Personal", _("=====================================\n"
                       "=== Personal ===\n"
                       "\n"
                       "+\n"
                       "+\n"
                       "+\n"
                       "========================\n"
                       "\n"
                       "**How was the Day?**\n"
                       "\n"
                       "\n"
                       "========================\n"
                       "**What needs to be changed?**\n"
                       "+\n"
                       "+\n"
                       "+\n"
                       "=====================================\n")},
    };
}

std::string unreadable() {
    return _("This template file contains no text or has unreadable content.");
}

}  // namespace template_texts

// Keeps a reference to the disk, which must therefore outlive this object. The directory itself is
// not looked at until a method needs it.
TemplateFiles::TemplateFiles(std::string template_dir, Disk& disk)
    : dir_(std::move(template_dir)), disk_(disk) {}

std::string TemplateFiles::get_path(std::string_view title) const {
    // The check answers with the reason for a refusal, so a value here means the title is bad.
    if (check_template_title(title)) {
        throw TemplateTitleError("Not a template name: \"" + std::string(title) + "\"");
    }
    return path_join(dir_, std::string(title) + std::string(kExtension));
}

std::vector<std::string> TemplateFiles::titles() const {
    std::vector<std::string> names;
    try {
        names = disk_.list_directory(dir_);
    } catch (const DiskError& e) {
        log::error(std::string("Cannot list the templates: ") + e.what());
        return {};
    }
    std::vector<std::string> result;
    for (const std::string& name : names) {
        // Skipping names no longer than the extension drops a bare ".txt", whose title would be
        // empty, and keeps the subtraction in the comparison from wrapping around.
        if (name.size() <= kExtension.size() ||
            name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0) {
            continue;
        }
        std::string title = name.substr(0, name.size() - kExtension.size());
        // A file may have a name whose title is refused: "...txt" would give the title "..".
        // Dropping it here means get_path cannot throw for a title from this list.
        if (check_template_title(title)) {
            continue;
        }
        try {
            // No info means that the file went away after the directory was listed. An error
            // concerns this one file, so the others are still listed.
            std::optional<FileInfo> info = disk_.stat(path_join(dir_, name));
            if (!info || info->kind != FileKind::kRegular) {
                log::info("Not a template, as it is no regular file: " + path_join(dir_, name));
                continue;
            }
        } catch (const DiskError& e) {
            log::warning(std::string("Cannot look at a template file: ") + e.what());
            continue;
        }
        result.push_back(std::move(title));
    }
    // Byte order of UTF-8 is code-point order.
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::string> TemplateFiles::get_available_template_files() const {
    std::vector<std::string> paths;
    for (const std::string& title : titles()) {
        paths.push_back(get_path(title));
    }
    return paths;
}

std::optional<std::string> TemplateFiles::read(std::string_view title) const {
    if (check_template_title(title)) {
        return std::nullopt;
    }
    const std::string path = get_path(title);
    try {
        // A missing file is an ordinary case and is not logged, unlike a DiskError from stat or
        // read_file.
        if (!disk_.stat(path)) {
            return std::nullopt;
        }
        return unicode::make_valid(disk_.read_file(path));
    } catch (const DiskError& e) {
        log::error(std::string("Cannot read the template: ") + e.what());
        return std::nullopt;
    }
}

std::string TemplateFiles::get_text(std::string_view title) const {
    std::optional<std::string> text = read(title);
    // An empty file and a failed read look alike to the caller here; read() tells them apart.
    if (!text || text->empty()) {
        return template_texts::unreadable();
    }
    return *text;
}

void TemplateFiles::write(std::string_view title, std::string_view text) const {
    // The path is made before write_whole_file runs, so a refused title throws with nothing
    // written. Invalid UTF-8 is replaced on the way out as it is in read().
    write_whole_file(get_path(title), unicode::make_valid(text), disk_);
}

bool TemplateFiles::exists(std::string_view title) const {
    // Unlike read(), this throws for a refused title and for a disk error, so "false" means that
    // nothing has the name.
    return disk_.stat(get_path(title)).has_value();
}

std::vector<std::string> TemplateFiles::make_empty_template_files(bool first_start) const {
    std::vector<std::pair<std::string, std::string>> defaults;
    for (int day = 1; day <= 7; ++day) {
        defaults.emplace_back(std::to_string(day), template_texts::weekday(day));
    }
    defaults.emplace_back("Help", template_texts::help(dir_));
    // A first start has twelve defaults, seven weekdays, Help and four named ones; a later start
    // has the first eight.
    if (first_start) {
        for (auto& named : template_texts::named()) {
            defaults.push_back(std::move(named));
        }
    }
    std::vector<std::string> failures;
    for (const auto& [title, text] : defaults) {
        // The try block sits inside the loop so that one failure does not cost the remaining
        // templates. If exists() itself fails, write() is not reached, and a file that may be
        // there is left alone.
        try {
            if (!exists(title)) {
                write(title, text);
            }
        } catch (const DiskError& e) {
            log::error(std::string("Cannot write the default template: ") + e.what());
            failures.emplace_back(e.what());
        }
    }
    return failures;
}

}  // namespace dayleaf
