/*
 * Gives each day and template a text buffer and keeps the latest ones in recent_buffers_, ordered
 * from least to most recently used. Showing something goes through get_buffer(), which finds or
 * builds the buffer, and then hands it to the view. day_buffer_ holds a reference of its own
 * beside the cache's, so the shown day's text stays readable when its entry is dropped. Search
 * marks follow from idle callbacks, whose ids are kept so that the destructor can cancel them.
 */
#include "gui/day_editor.h"

#include <algorithm>
#include <vector>

#include "journal/day.h"
#include "journal/day_content.h"
#include "util/log.h"

namespace dayleaf {

namespace {

// Looked up once and shared by every buffer of every editor.
GtkSourceLanguage* shared_language = nullptr;
GtkSourceStyleScheme* shared_scheme = nullptr;

// The search path with `dir` in front, or nothing when it is there already.
std::optional<std::vector<std::string>> path_with_dir_first(const gchar* const* path,
                                                            const std::string& dir) {
    std::vector<std::string> dirs{dir};
    for (const gchar* const* p = path; p != nullptr && *p != nullptr; ++p) {
        if (dir == *p)
            return std::nullopt;
        dirs.emplace_back(*p);
    }
    return dirs;
}

// The pointers lead into the strings of `dirs`, which must stay alive and unchanged while the
// array is in use. The null at the end is how the toolkit finds its length.
std::vector<gchar*> as_strv(std::vector<std::string>& dirs) {
    std::vector<gchar*> strv;
    for (std::string& d : dirs)
        strv.push_back(d.data());
    strv.push_back(nullptr);
    return strv;
}

// What one queued callback needs. The text is a copy, so the callback works with the search as it
// was when the day was shown; the source's destroy notify deletes the struct.
struct IdleCall {
    DayEditor* editor;
    std::string text;
    std::list<unsigned>* sources;
    unsigned id = 0;
};

}  // namespace

DayEditor::DayEditor(GtkSourceView* view, std::string files_dir)
    : Editor(view), files_dir_(std::move(files_dir)) {}

DayEditor::~DayEditor() {
    // Removing a source runs its destroy notify, which edits idle_sources_.
    std::list<unsigned> sources = idle_sources_;
    for (unsigned id : sources)
        g_source_remove(id);
    for (Entry& entry : recent_buffers_)
        g_object_unref(entry.buffer);
    // This reference is separate from the cache's, so a buffer held by both is released twice,
    // once for each.
    if (day_buffer_ != nullptr)
        g_object_unref(day_buffer_);
}

// Only a successful lookup is remembered; after a failed one the next new buffer tries again.
GtkSourceLanguage* DayEditor::language() {
    if (shared_language != nullptr)
        return shared_language;
    GtkSourceLanguageManager* manager = gtk_source_language_manager_get_default();
    if (auto dirs =
            path_with_dir_first(gtk_source_language_manager_get_search_path(manager), files_dir_)) {
        std::vector<gchar*> strv = as_strv(*dirs);
        gtk_source_language_manager_set_search_path(manager, strv.data());
    }
    shared_language = gtk_source_language_manager_get_language(manager, "quillmark");
    // The manager owns what it returns; the extra reference keeps the shared pointer valid by
    // itself.
    if (shared_language != nullptr)
        g_object_ref(shared_language);
    return shared_language;
}

GtkSourceStyleScheme* DayEditor::style_scheme() {
    if (shared_scheme != nullptr)
        return shared_scheme;
    GtkSourceStyleSchemeManager* manager = gtk_source_style_scheme_manager_get_default();
    if (auto dirs = path_with_dir_first(gtk_source_style_scheme_manager_get_search_path(manager),
                                        files_dir_)) {
        std::vector<gchar*> strv = as_strv(*dirs);
        gtk_source_style_scheme_manager_set_search_path(manager, strv.data());
    }
    shared_scheme = gtk_source_style_scheme_manager_get_scheme(manager, "dayleaf");
    if (shared_scheme != nullptr)
        g_object_ref(shared_scheme);
    return shared_scheme;
}

GtkSourceBuffer* DayEditor::cached_buffer(const Key& key) const {
    for (const Entry& entry : recent_buffers_) {
        if (entry.key == key)
            return entry.buffer;
    }
    return nullptr;
}

// `text` counts only when the key has no buffer yet; a cached buffer comes back with whatever was
// typed into it.
GtkSourceBuffer* DayEditor::get_buffer(const Key& key, const std::string& text) {
    auto it = std::find_if(recent_buffers_.begin(), recent_buffers_.end(),
                           [&](const Entry& e) { return e.key == key; });
    if (it != recent_buffers_.end()) {
        // Moving the entry to the end marks it as the most recently used one.
        recent_buffers_.splice(recent_buffers_.end(), recent_buffers_, it);
        return recent_buffers_.back().buffer;
    }

    GtkSourceBuffer* buffer = gtk_source_buffer_new(nullptr);
    if (GtkSourceStyleScheme* scheme = style_scheme()) {
        gtk_source_buffer_set_style_scheme(buffer, scheme);
    }
    if (is_large_text(text)) {
        set_large(buffer);
    } else if (GtkSourceLanguage* lang = language()) {
        gtk_source_buffer_set_language(buffer, lang);
    }
    // Every buffer is made with a tag table of its own, so the tag has to be created anew for
    // each.
    gtk_text_buffer_create_tag(GTK_TEXT_BUFFER(buffer), "highlighter", "background", "#fce94f",
                               "foreground", "#2e3436", nullptr);
    // A fresh buffer starts with an empty undo history.
    gtk_source_buffer_begin_not_undoable_action(buffer);
    const std::string shown = shown_text(text);
    gtk_text_buffer_set_text(GTK_TEXT_BUFFER(buffer), shown.c_str(),
                             static_cast<int>(shown.size()));
    gtk_source_buffer_end_not_undoable_action(buffer);
    // Setting the text leaves the cursor at its end; a new buffer is to open at the top.
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(GTK_TEXT_BUFFER(buffer), &start);
    gtk_text_buffer_place_cursor(GTK_TEXT_BUFFER(buffer), &start);

    // The cache takes over the reference from the buffer's creation. With ten entries present, the
    // eleventh pushes out the one at the front; the new one is at the back and stays.
    recent_buffers_.push_back({key, buffer});
    while (recent_buffers_.size() > n_recent_buffers) {
        g_object_unref(recent_buffers_.front().buffer);
        recent_buffers_.pop_front();
    }
    return buffer;
}

void DayEditor::show_day(const Date& date, const std::string& text) {
    day_ = date;
    GtkSourceBuffer* buffer = get_buffer(date, text);
    g_object_ref(buffer);
    if (day_buffer_ != nullptr)
        g_object_unref(day_buffer_);
    day_buffer_ = buffer;
    replace_buffer(buffer);
    gtk_widget_grab_focus(GTK_WIDGET(day_text_view()));

    if (search_text().empty())
        return;
    // The day appears first; the marks of the running search follow.
    for (auto callback : {scroll_idle, highlight_idle}) {
        auto* call = new IdleCall{this, search_text(), &idle_sources_};
        // The destroy notify runs after the callback has finished as well as when the source is
        // removed early, so the call is freed exactly once either way. The id is filled in before
        // the main loop can get to run the callback.
        call->id = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, callback, call, [](gpointer data) {
            auto* c = static_cast<IdleCall*>(data);
            c->sources->remove(c->id);
            delete c;
        });
        idle_sources_.push_back(call->id);
    }
}

// The data is the IdleCall, not the editor. Returning G_SOURCE_REMOVE ends the source, and its
// destroy notify then deletes the call.
gboolean DayEditor::scroll_idle(gpointer data) {
    auto* call = static_cast<IdleCall*>(data);
    call->editor->scroll_to_text(call->text);
    return G_SOURCE_REMOVE;
}

gboolean DayEditor::highlight_idle(gpointer data) {
    auto* call = static_cast<IdleCall*>(data);
    call->editor->highlight(call->text);
    return G_SOURCE_REMOVE;
}

void DayEditor::show_day(const Day& day) {
    show_day(day.date(), day.text());
}

// day_ and day_buffer_ stay as they are, so the day's text can still be read and replaced while a
// template is on screen.
void DayEditor::show_template(const std::string& title, const std::string& text) {
    replace_buffer(get_buffer(TemplateKey{title}, text));
    gtk_widget_grab_focus(GTK_WIDGET(day_text_view()));
}

// Drops only the cache's references: day_buffer_ goes on holding the old buffer until show_day()
// builds a new one from the text it is given. The undo histories of buffers held nowhere else are
// lost.
void DayEditor::clear_buffers() {
    for (Entry& entry : recent_buffers_)
        g_object_unref(entry.buffer);
    recent_buffers_.clear();
}

// Both limits are exclusive and line ends do not count: a line of exactly 20000 bytes is still
// normal, one of 20001 makes the text large. Checking the total first also bounds the scan for
// long lines.
bool DayEditor::is_large_text(const std::string& text) {
    if (text.size() > LARGE_DAY_SIZE)
        return true;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end - start > LONG_LINE_SIZE)
            return true;
        start = end + 1;
    }
    return false;
}

bool DayEditor::day_is_large() const {
    return day_buffer_ != nullptr && is_large(GTK_TEXT_BUFFER(day_buffer_));
}

void DayEditor::forget_month(int year, int month) {
    for (auto it = recent_buffers_.begin(); it != recent_buffers_.end();) {
        // Null for a template's key, so templates are never dropped here.
        const Date* date = std::get_if<Date>(&it->key);
        if (date && date->year == year && date->month == month && (!day_ || *date != *day_)) {
            g_object_unref(it->buffer);
            it = recent_buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

// For old "one two three" and new "one 2 three" the common start is 4 and the common end 6
// characters, so first = 4, last = 13 - 6 = 7 and inserted = 1. A cursor at 9, in "three", moves
// to 9 + 4 + 1 - 7 = 7, the same letter; one at 5, inside "two", goes to 4.
void DayEditor::replace_day_text(const std::string& text) {
    if (day_buffer_ == nullptr)
        return;
    const std::string old = get_day_buffer_text();
    if (old == text)
        return;
    // The common start and end, in whole characters: the bytes there are the
    // same in both texts, so a character boundary in one is one in the other.
    auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    std::size_t shorter = std::min(old.size(), text.size());
    std::size_t prefix = 0;
    while (prefix < shorter && old[prefix] == text[prefix])
        ++prefix;
    // Two characters can share their first byte: "é" (C3 A9) and "è" (C3 A8) match for one byte,
    // and the prefix steps back to before the whole character.
    while (prefix > 0 && prefix < old.size() && continuation(old[prefix]))
        --prefix;
    std::size_t suffix = 0;
    // Bounded by what the prefix left over, so the two never overlap. From "aa" to "aaa" the
    // prefix takes 2 and leaves 0 for the suffix, and one "a" is inserted at the end.
    while (suffix < shorter - prefix &&
           old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    // The same at the other end: a suffix that begins with a continuation byte would cut a
    // character in two, so it shrinks to the next boundary.
    while (suffix > 0 && continuation(old[old.size() - suffix]))
        --suffix;

    GtkTextBuffer* buffer = GTK_TEXT_BUFFER(day_buffer_);
    // Text buffer offsets count characters, not bytes, so the byte lengths are converted.
    const int first = static_cast<int>(g_utf8_strlen(old.data(), static_cast<gssize>(prefix)));
    const int last =
        static_cast<int>(g_utf8_strlen(old.data(), static_cast<gssize>(old.size() - suffix)));
    const int inserted = static_cast<int>(
        g_utf8_strlen(text.data() + prefix, static_cast<gssize>(text.size() - prefix - suffix)));
    // Read before the change, since deleting and inserting would move the cursor themselves.
    GtkTextIter cursor;
    gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
    int at = gtk_text_iter_get_offset(&cursor);
    // Before the change (or right where it begins) the cursor keeps its
    // place, after it it moves with the text; inside it, it goes to where
    // the change begins.
    if (at > first && at >= last) {
        at += first + inserted - last;
    } else if (at > first) {
        at = first;
    }

    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, first);
    gtk_text_buffer_get_iter_at_offset(buffer, &end, last);
    gtk_source_buffer_begin_not_undoable_action(day_buffer_);
    // The deletion sets `start` to the place where the text was, so it can be used for the
    // insertion right after.
    gtk_text_buffer_delete(buffer, &start, &end);
    gtk_text_buffer_insert(buffer, &start, text.data() + prefix,
                           static_cast<int>(text.size() - prefix - suffix));
    gtk_source_buffer_end_not_undoable_action(day_buffer_);
    // The change made the old iterator invalid; `at` is already an offset in the new text.
    gtk_text_buffer_get_iter_at_offset(buffer, &cursor, at);
    gtk_text_buffer_place_cursor(buffer, &cursor);
}

std::string DayEditor::get_day_buffer_text() const {
    if (day_buffer_ == nullptr)
        return "";
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(GTK_TEXT_BUFFER(day_buffer_), &start, &end);
    // TRUE includes text that is hidden by tags, so nothing is missing from the result. The
    // returned string is a copy to be freed here.
    char* text = gtk_text_buffer_get_text(GTK_TEXT_BUFFER(day_buffer_), &start, &end, TRUE);
    std::string result(text);
    g_free(text);
    return result;
}

}  // namespace dayleaf
