#include "app/exports.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "journal/day.h"
#include "markup/markup.h"
#include "util/dates.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"

namespace dayleaf {

Exporter::Exporter(std::string name, std::string extension, std::string format)
    : NAME(std::move(name)), EXTENSION(std::move(extension)), FORMAT(std::move(format)) {}

std::string Exporter::DEFAULTPATH(const std::string& home) const {
    return path_join(home, "Dayleaf-Export_" + Date::today().iso() + "." + EXTENSION);
}

PlainTextExporter::PlainTextExporter() : Exporter(_("Plain Text"), "txt", "txt") {}

HtmlExporter::HtmlExporter() : Exporter("HTML", "html", "html") {}

LatexExporter::LatexExporter() : Exporter("Latex", "tex", "tex") {}

std::vector<std::unique_ptr<Exporter>> get_exporters() {
    std::vector<std::unique_ptr<Exporter>> exporters;
    exporters.push_back(std::make_unique<PlainTextExporter>());
    exporters.push_back(std::make_unique<HtmlExporter>());
    exporters.push_back(std::make_unique<LatexExporter>());
    return exporters;
}

std::vector<const Day*> non_empty_days(const MonthMap& months) {
    // Month keys (YYYY-MM) and day numbers both sort by date.
    std::vector<const Day*> days;
    for (const auto& [key, month] : months) {
        for (const auto& [number, day] : month->days()) {
            if (!day->empty())
                days.push_back(day.get());
        }
    }
    return days;
}

std::vector<const Day*> choose_days(const std::vector<const Day*>& days,
                                    const ExportChoice& choice) {
    if (choice.export_all_days)
        return days;
    const Date from = std::min(choice.start, choice.end);
    const Date to = std::max(choice.start, choice.end);
    // The days are in date order, so the range is one run of them.
    auto first = std::lower_bound(days.begin(), days.end(), from,
                                  [](const Day* d, const Date& date) { return d->date() < date; });
    auto last = std::upper_bound(first, days.end(), to,
                                 [](const Date& date, const Day* d) { return date < d->date(); });
    return std::vector<const Day*>(first, last);
}

namespace {

bool carries_one_of(const Day& day, const std::vector<std::string>& tags) {
    const std::vector<std::string> names = day.categories();
    return std::any_of(tags.begin(), tags.end(), [&](const std::string& tag) {
        return std::find(names.begin(), names.end(), tag) != names.end();
    });
}

bool exports_selected_text(const ExportChoice& choice) {
    return choice.export_selected_text && !choice.selected_text.empty();
}

// Each chosen and (when filtering) kept day with the categories to export
// and its heading: f(day, categories, date).
template <class F>
void for_each_exported_day(const std::vector<const Day*>& days, const ExportChoice& choice, F&& f) {
    // Unfiltered, every tag of every day is exported: that is all of the
    // journal's tag names, without comparing each day's tags against them.
    std::optional<std::vector<std::string>> categories;
    if (choice.is_filtered)
        categories = choice.exported_categories;
    for (const Day* day : choose_days(days, choice)) {
        if (choice.is_filtered && !carries_one_of(*day, choice.exported_categories))
            continue;
        f(*day, categories, format_date(choice.date_format, day->date()));
    }
}

}  // namespace

std::string get_export_markup(const std::vector<const Day*>& days, const ExportChoice& choice,
                              const std::string& target) {
    if (exports_selected_text(choice))
        return choice.selected_text;
    // Room for every text and a little more for each day's title and tags,
    // so that a long journal is not copied again and again as it grows.
    std::size_t size = 0;
    for (const Day* day : choose_days(days, choice))
        size += day->text().size() + 160;
    std::string markup;
    markup.reserve(size);
    for_each_exported_day(
        days, choice, [&](const Day& day, const auto& categories, const std::string& date) {
            markup::append_markup_for_day(markup, day, target, choice.include_text,
                                          choice.include_tags, categories, date);
        });
    return markup;
}

namespace {

markup::Options export_options(const std::string& font) {
    markup::Options options{{"toc", "0"}};
    if (!font.empty())
        options["font"] = font;
    return options;
}

// The days' texts are converted where they are, between the markup made
// around them: a journal's worth of text is not copied first.
markup::MarkupPieces export_pieces(const std::vector<const Day*>& days, const ExportChoice& choice,
                                   const std::string& target) {
    markup::MarkupPieces pieces;
    for_each_exported_day(days, choice,
                          [&](const Day& day, const auto& categories, const std::string& date) {
                              pieces.append_day(day, target, choice.include_text,
                                                choice.include_tags, categories, date);
                          });
    return pieces;
}

}  // namespace

std::string get_export_string(const std::vector<const Day*>& days, const ExportChoice& choice,
                              const std::string& target, const std::string& data_dir,
                              const std::string& font) {
    markup::Options options = export_options(font);
    if (exports_selected_text(choice))
        return markup::convert(choice.selected_text, target, data_dir, {}, options);
    markup::MarkupPieces pieces = export_pieces(days, choice, target);
    return markup::convert(pieces, target, data_dir, {}, options);
}

void write_export(const std::string& path, const std::vector<const Day*>& days,
                  const ExportChoice& choice, const std::string& target,
                  const std::string& data_dir, const std::string& font, Disk& disk) {
    if (exports_selected_text(choice)) {
        write_whole_file(path, get_export_string(days, choice, target, data_dir, font), disk);
        return;
    }
    markup::Options options = export_options(font);
    markup::MarkupPieces pieces = export_pieces(days, choice, target);
    write_whole_file(
        path,
        [&](FileWriter& out) { markup::convert_to(out, pieces, target, data_dir, {}, options); },
        disk);
}

}  // namespace dayleaf
