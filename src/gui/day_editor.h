// DayEditor: the Editor of the main window's day text. Every day (and every
// template being edited) gets a GtkSourceBuffer of its own, with Quillmark
// highlighting and its own undo history. The buffers of the ten most recently
// shown days and templates stay cached, so switching back to one of them needs
// no new highlighting and keeps its undo history.
//
// While a day's buffer is cached it, not the Day record, holds the day's
// current text: whoever changes a day's text behind the editor's back must call
// clear_buffers() before the day is shown again.
#pragma once

#include <gtksourceview/gtksource.h>

#include <list>
#include <optional>
#include <string>
#include <variant>

#include "gui/editor.h"
#include "util/date.h"

namespace dayleaf {

class Day;

class DayEditor : public Editor {
  public:
    static constexpr std::size_t n_recent_buffers = 10;
    // Days longer than LARGE_DAY_SIZE bytes, or with a line longer than
    // LONG_LINE_SIZE bytes, are shown without highlighting and spell checking:
    // both would take minutes and gigabytes for them (see bench/editor_bench).
    static constexpr std::size_t LARGE_DAY_SIZE = 1000000;
    static constexpr std::size_t LONG_LINE_SIZE = 20000;
    static bool is_large_text(const std::string& text);
    // Whether the day shown last is shown without highlighting and spelling.
    bool day_is_large() const;

    // `files_dir` holds the language definition "quillmark" and the style
    // scheme "dayleaf"; it is put first in the toolkit's search paths.
    DayEditor(GtkSourceView* view, std::string files_dir);
    ~DayEditor() override;

    // Shows the day's buffer (made from `text` when the day has none cached),
    // focuses the view, and re-marks a running search from idle callbacks.
    void show_day(const Date& date, const std::string& text);
    void show_day(const Day& day);
    // Shows the template's buffer, made from `text` when none is cached.
    void show_template(const std::string& title, const std::string& text);
    void clear_buffers();
    // Drops the kept buffers of the month's days, except the shown day's.
    void forget_month(int year, int month);
    // Replaces the text of the day's own buffer by `text`, changing only the
    // part between what the two have in common at the start and at the end:
    // the cursor and the view stay where the text around them is unchanged.
    // The change cannot be undone (it is no step of the user's).
    void replace_day_text(const std::string& text);

    // The date of the day last shown, and its buffer (kept while a template
    // is shown and after clear_buffers()).
    const std::optional<Date>& day() const { return day_; }
    GtkSourceBuffer* day_buffer() const { return day_buffer_; }
    // The text of the day's own buffer, whatever is on screen.
    std::string get_day_buffer_text() const;

    // The cache, least recently used first (for tests and diagnostics).
    struct TemplateKey {
        std::string title;
        friend bool operator==(const TemplateKey&, const TemplateKey&) = default;
    };
    using Key = std::variant<Date, TemplateKey>;
    std::size_t cached_buffer_count() const { return recent_buffers_.size(); }
    GtkSourceBuffer* cached_buffer(const Key& key) const;

    // The shared highlighting language and style scheme, or nullptr when
    // their files are missing.
    GtkSourceLanguage* language();
    GtkSourceStyleScheme* style_scheme();

  private:
    struct Entry {
        Key key;
        GtkSourceBuffer* buffer;  // owned reference
    };
    GtkSourceBuffer* get_buffer(const Key& key, const std::string& text);
    static gboolean scroll_idle(gpointer self);
    static gboolean highlight_idle(gpointer self);

    std::string files_dir_;
    std::list<Entry> recent_buffers_;
    std::optional<Date> day_;
    GtkSourceBuffer* day_buffer_ = nullptr;  // owned reference
    std::list<unsigned> idle_sources_;
};

}  // namespace dayleaf
