// The template files: reusable pieces of day text, one plain UTF-8 file per
// template in the template directory, named after the template's title with
// ".txt" appended. The titles "1" to "7" are the weekday templates (ISO
// numbering, 1 = Monday); every other title is a named template.
//
// TemplateFiles knows the directory and nothing of windows. It lists only
// regular files (never a link, a directory or a pipe), reads them as day texts
// are read (invalid UTF-8 replaced) and writes them whole, like month files:
// a crash while saving leaves the old template or the new one, never a part.
// A title is refused (check_template_title) when its file would not be a
// plain name inside the template directory. Failures throw DiskError or
// TemplateTitleError; the window decides what the user sees.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "journal/disk.h"
#include "util/dates.h"

namespace dayleaf {

// A title whose file would not be a plain name inside the template directory.
class TemplateTitleError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Why `title` cannot name a template file (translated, for the user), or
// nothing when it can. Refused: the empty title, "." and "..", and titles
// with a "/", a "\", a NUL or a drive letter in front ("C:"), any of which
// could put the file elsewhere, on this system or on another.
std::optional<std::string> check_template_title(std::string_view title);

// Whether the title names a weekday template ("1" to "7").
bool is_weekday_title(std::string_view title);
// The translated name of the weekday `iso_weekday` (1 = Monday ... 7 = Sunday).
std::string weekday_name(int iso_weekday);

// The name of the template's menu action: "Edit" followed by the title
// without the characters & < > ' " (which the menu description cannot hold).
std::string template_action_name(std::string_view title);

// Every "$date$" of `text` replaced by `now` formatted with `date_format`
// (a strftime format; an invalid one gives "Incorrect date format").
std::string replace_template_macros(std::string_view text, std::string_view date_format,
                                    const DateTime& now);

// The default texts.
namespace template_texts {
// The untranslated tutorial template that new templates start with.
std::string example();
// example() with its title naming the weekday `iso_weekday` (1 = Monday).
std::string weekday(int iso_weekday);
// The help template, naming the template directory.
std::string help(const std::string& template_dir);
// The four named templates of a first start, (title, text), translated.
std::vector<std::pair<std::string, std::string>> named();
// Shown in place of a template that is empty or cannot be read.
std::string unreadable();
}  // namespace template_texts

class TemplateFiles {
  public:
    explicit TemplateFiles(std::string template_dir, Disk& disk = real_disk());

    const std::string& directory() const { return dir_; }

    // The template directory joined with the title and ".txt". Throws
    // TemplateTitleError for a title check_template_title refuses.
    std::string get_path(std::string_view title) const;
    // The full paths of the templates: the regular files in the directory
    // whose names end in ".txt" (case-sensitive) and whose titles are
    // allowed, in code-point order of their titles. A directory that cannot
    // be read lists nothing (logged).
    std::vector<std::string> get_available_template_files() const;
    // Their titles (file names without ".txt"), in the same order.
    std::vector<std::string> titles() const;
    // The template's text; nothing when the title is refused or the file is
    // missing, is no regular file or cannot be read (logged).
    std::optional<std::string> read(std::string_view title) const;
    // read(), with the unreadable() text in place of a missing, unreadable or
    // empty template.
    std::string get_text(std::string_view title) const;
    // Writes the template whole (see write_whole_file). Throws
    // TemplateTitleError or DiskError; a failure leaves the old file.
    void write(std::string_view title, std::string_view text) const;
    // Whether anything (a file, a link, a directory) has the template's name.
    bool exists(std::string_view title) const;
    // Writes the default templates that do not exist yet, so that a user's
    // edits are never overwritten: the seven weekday templates and Help at
    // every start (a deleted one comes back), the four named templates only
    // on the first start (a deleted one stays away). Goes on after a failure;
    // answers the failures' texts (empty when all went well).
    std::vector<std::string> make_empty_template_files(bool first_start) const;

  private:
    std::string dir_;
    Disk& disk_;
};

}  // namespace dayleaf
