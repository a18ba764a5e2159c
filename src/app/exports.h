// Export of journal days to one file in plain text, HTML or LaTeX, without
// any window: the export assistant and `dayleaf-cli export` share it.
//
// An export chooses days (all, a date range in either order, or the text
// selected in the editor), their contents (text, tags or both, optionally only
// the days and contents of chosen tags), gathers the days' markup with the
// day export of the markup front end, converts it with the journal's
// conversion and writes the file so that an interrupted export never leaves a
// half file under the chosen name.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/disk.h"
#include "journal/month.h"
#include "util/date.h"

namespace dayleaf {

class Day;

// One export format. The values are fixed per format.
class Exporter {
  public:
    virtual ~Exporter() = default;

    // The label of the format's radio button and the summary's "Format" line.
    std::string NAME;
    // Pango markup shown as tooltip and below the radio button; may be empty.
    std::string DESCRIPTION;
    // Header of the path page; may be empty.
    std::string PATHTEXT;
    // The kind of path to choose: "DIR", "FILE" or "NEWFILE".
    std::string PATHTYPE = "NEWFILE";
    // File name extension without the dot.
    std::string EXTENSION;
    // The conversion target.
    std::string FORMAT;

    bool is_available() const { return true; }
    // `home` joined with "Dayleaf-Export_", today as YYYY-MM-DD, "." and EXTENSION.
    std::string DEFAULTPATH(const std::string& home) const;

  protected:
    Exporter(std::string name, std::string extension, std::string format);
};

class PlainTextExporter : public Exporter {
  public:
    PlainTextExporter();
};

class HtmlExporter : public Exporter {
  public:
    HtmlExporter();
};

class LatexExporter : public Exporter {
  public:
    LatexExporter();
};

// One exporter of each format: plain text, HTML, LaTeX (the order of the
// assistant's radio buttons).
std::vector<std::unique_ptr<Exporter>> get_exporters();

// What an export holds.
struct ExportChoice {
    // All non-empty days; else the days from `start` to `end`, both included
    // and taken in either order (the visible day is that day twice).
    bool export_all_days = true;
    Date start;
    Date end;
    // Only `selected_text`, as selected: no date heading, no tags. Wins over
    // the day choice when the text is not empty.
    bool export_selected_text = false;
    std::string selected_text;
    bool include_text = true;
    bool include_tags = true;
    // Only days that carry one of `exported_categories` (category names and
    // hashtags, compared exactly), with only those tags' contents.
    bool is_filtered = false;
    std::vector<std::string> exported_categories;
    // strftime-style format of each day's heading.
    std::string date_format = "%A, %x";
};

// Every non-empty day of the months, in date order.
std::vector<const Day*> non_empty_days(const MonthMap& months);

// The chosen days of `days` (every non-empty day of the journal, in date
// order), in date order; tag filtering is not applied here.
std::vector<const Day*> choose_days(const std::vector<const Day*>& days,
                                    const ExportChoice& choice);

// The markup to convert for `target`: the selected text, or every chosen and
// (when filtering) kept day's export markup, one after the other.
std::string get_export_markup(const std::vector<const Day*>& days, const ExportChoice& choice,
                              const std::string& target);

// The finished document: the export markup converted to `target` without
// explicit headers and without a table of contents, with `font` as the HTML
// font (empty: the converter's default). Relative picture and file paths are
// resolved against `data_dir`.
std::string get_export_string(const std::vector<const Day*>& days, const ExportChoice& choice,
                              const std::string& target, const std::string& data_dir,
                              const std::string& font = "");

// The same document written to `path` as write_whole_file writes (a new copy,
// flushed, renamed over the old), made and written piece by piece: a long
// journal's document is never held whole. Throws DiskError as
// write_whole_file does, leaving `path` as it was.
void write_export(const std::string& path, const std::vector<const Day*>& days,
                  const ExportChoice& choice, const std::string& target,
                  const std::string& data_dir, const std::string& font = "",
                  Disk& disk = real_disk());

}  // namespace dayleaf
