/*
 * Runs the text area in which a day is edited: loading and reading text, adding markup, marking
 * search hits, setting the font, checking spelling and turning dropped files into links. Methods
 * work on whichever buffer the view holds at that moment, so replace_buffer has to carry the undo
 * handlers and the spelling checker over to a new one. The checker is created on the first
 * successful enable and then kept. For the context menu, a button press notes the place, a first
 * handler records the existing items, gspell adds its own, and a last handler swaps those for the
 * editor's.
 */
#include "gui/editor.h"

#include <gspell/gspell.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "gui/gtk_helpers.h"
#include "journal/day_content.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/platform.h"
#include "util/unicode.h"
#include "util/urls.h"

namespace dayleaf {

namespace {

// One row of the format table: apply_format looks up name and puts left and right around the
// selection.
struct Markup {
    const char* name;
    const char* left;
    const char* right;
};
constexpr Markup kFormats[] = {
    {"bold", "**", "**"},      {"italic", "//", "//"},        {"monospace", "``", "``"},
    {"underline", "__", "__"}, {"strikethrough", "--", "--"},
};
// The newline at both ends puts each fence on a line of its own; apply_format drops the outer one
// where the text already has a line break or ends there.
constexpr const char* kVerbatimBlock = "\n```\n";
// Written in lower case and without the dot, because markup_for_dropped_item compares them with a
// lowered extension that has lost its dot.
constexpr const char* kPictureExtensions[] = {"png", "jpeg", "jpg", "gif", "eps", "bmp", "svg"};

GtkTextBuffer* text_buffer(GtkSourceView* view) {
    return gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
}

// The underline gspell puts on misspelled words, if the position has it: the
// only coloured underline in a day buffer (links are underlined in the text's
// colour).
GtkTextTag* misspelled_tag_at(const GtkTextIter& iter) {
    // The list belongs to this function but the tags in it do not, so only the list cells are
    // freed below and the returned tag is a borrowed pointer.
    GSList* tags = gtk_text_iter_get_tags(&iter);
    GtkTextTag* found = nullptr;
    for (GSList* l = tags; l != nullptr; l = l->next) {
        GtkTextTag* tag = GTK_TEXT_TAG(l->data);
        gboolean underline_set = FALSE;
        gboolean colour_set = FALSE;
        PangoUnderline underline = PANGO_UNDERLINE_NONE;
        g_object_get(tag, "underline-set", &underline_set, "underline", &underline,
                     "underline-rgba-set", &colour_set, nullptr);
        // The error style counts by itself, any other underline only with a colour of its own. The
        // loop does not stop at a hit: the list runs from low to high priority, so the highest
        // matching tag wins.
        if (underline_set && (underline == PANGO_UNDERLINE_ERROR ||
                              (colour_set && underline != PANGO_UNDERLINE_NONE))) {
            found = tag;
        }
    }
    g_slist_free(tags);
    return found;
}

// Data that a spelling menu item carries to its handler.
struct SpellingAction {
    // Both pointers are borrowed; the action holds no reference to either.
    GspellChecker* checker;
    GtkTextBuffer* buffer;
    // Character offsets rather than iterators, since an iterator would become invalid if the text
    // changed between opening the menu and choosing an item.
    int start;
    int end;
    std::string word;
    std::string replacement;
};

// GLib calls this when the signal closure goes away, which also happens when the menu item is
// destroyed without having been chosen.
void free_spelling_action(gpointer data, GClosure*) {
    delete static_cast<SpellingAction*>(data);
}

// Gives the item its own heap copy of the action, owned by the signal connection, and returns the
// item so that the call can be nested in an append.
GtkWidget* spelling_item(GtkWidget* item, SpellingAction action, GCallback callback) {
    g_signal_connect_data(item, "activate", callback, new SpellingAction(std::move(action)),
                          free_spelling_action, GConnectFlags(0));
    return item;
}

void on_suggestion_activate(GtkMenuItem*, gpointer data) {
    auto* a = static_cast<SpellingAction*>(data);
    GtkTextIter start, end;
    // The stored offsets become iterators only now, against the buffer as it is when the item is
    // chosen.
    gtk_text_buffer_get_iter_at_offset(a->buffer, &start, a->start);
    gtk_text_buffer_get_iter_at_offset(a->buffer, &end, a->end);
    // One undoable step, as if the user had typed the word.
    gtk_text_buffer_begin_user_action(a->buffer);
    // Deleting resets both iterators to the place where the word was, so start can be used at once
    // for the insertion.
    gtk_text_buffer_delete(a->buffer, &start, &end);
    gtk_text_buffer_insert(a->buffer, &start, a->replacement.c_str(), -1);
    gtk_text_buffer_end_user_action(a->buffer);
    // Tells the checker which replacement was chosen for the word; this does not touch the buffer.
    gspell_checker_set_correction(a->checker, a->word.c_str(), -1, a->replacement.c_str(), -1);
}

// The personal word list outlives the program, unlike the session list that on_ignore_all uses.
void on_add_to_dictionary(GtkMenuItem*, gpointer data) {
    auto* a = static_cast<SpellingAction*>(data);
    gspell_checker_add_word_to_personal(a->checker, a->word.c_str(), -1);
}

// The word is accepted for this checker's session only and nothing is stored permanently.
void on_ignore_all(GtkMenuItem*, gpointer data) {
    auto* a = static_cast<SpellingAction*>(data);
    gspell_checker_add_word_to_session(a->checker, a->word.c_str(), -1);
}

// Choosing a radio item emits the signal twice, once for the item that goes off and once for the
// one that comes on; only the latter may set the language.
void on_language_toggled(GtkCheckMenuItem* item, gpointer checker) {
    if (!gtk_check_menu_item_get_active(item))
        return;
    // add_spell_check_items stored this pointer on the item; the language object belongs to gspell
    // and is not freed here.
    auto* language = static_cast<const GspellLanguage*>(g_object_get_data(G_OBJECT(item), "lang"));
    gspell_checker_set_language(GSPELL_CHECKER(checker), language);
}

// Unlike printf, to_chars ignores the locale, so the number in the CSS has a decimal point even
// where the user's language writes a comma. It gives the fewest digits that read back as the same
// value: 16.0 becomes 16.
std::string shortest_decimal(double value) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars writes no terminating null, so the end pointer it returns sets the length.
    return std::string(buf, result.ptr);
}

}  // namespace

// Takes its own reference on the view, which keeps the pointer valid until the destructor even if
// the widget is destroyed earlier.
Editor::Editor(GtkSourceView* view) : view_(GTK_SOURCE_VIEW(g_object_ref(view))) {
    listen_to_undo_manager(day_text_buffer());
    // Only the preferred language; enable_spell_check matches it against the installed
    // dictionaries. An empty value leads to the fallback there.
    spell_language_ = language_code().value_or("");
    // With no checker yet, this does no more than clear the wanted flag.
    enable_spell_check(false);

    // A connected handler runs before the view's own default handling of the drop, which is what
    // lets on_drag_data_received stop it.
    view_handlers_.push_back(
        g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this));
    // Lets the view accept drags that offer nothing but URIs, as file managers often do.
    gtk_drag_dest_add_uri_targets(GTK_WIDGET(view_));
    // Has to be connected before enable_spell_check brings in gspell, so that the recorded items
    // are those the menu had without it.
    view_handlers_.push_back(
        g_signal_connect(view_, "populate-popup", G_CALLBACK(on_populate_popup_first), this));
    view_handlers_.push_back(
        g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this));
    view_handlers_.push_back(g_signal_connect(view_, "popup-menu", G_CALLBACK(on_popup_key), this));
    // The divider of the main window may narrow the text area freely.
    gtk_widget_set_size_request(GTK_WIDGET(view_), 1, -1);

    // The font is only read and logged here; set_font is what changes the view.
    std::string font = default_font();
    PangoFontDescription* desc = pango_font_description_from_string(font.c_str());
    log::debug("Default font: " + font);
    log::debug("Default font size: " +
               std::to_string(pango_font_description_get_size(desc) / PANGO_SCALE));
    pango_font_description_free(desc);
}

Editor::~Editor() {
    // The manager is still alive here because listen_to_undo_manager took a reference on it,
    // whatever has happened to its buffer.
    for (gulong id : undo_handlers_)
        g_signal_handler_disconnect(undo_manager_, id);
    if (undo_manager_ != nullptr)
        g_object_unref(undo_manager_);
    // Destroying the view already dropped its handlers.
    for (gulong id : view_handlers_) {
        // Disconnecting an id that is already gone would make GLib print a warning.
        if (g_signal_handler_is_connected(view_, id))
            g_signal_handler_disconnect(view_, id);
    }
    // The style context holds its own reference to the provider, so it is removed there first and
    // then this object's reference is dropped.
    if (font_provider_ != nullptr) {
        gtk_style_context_remove_provider(gtk_widget_get_style_context(GTK_WIDGET(view_)),
                                          GTK_STYLE_PROVIDER(font_provider_));
        g_object_unref(font_provider_);
    }
    if (checker_ != nullptr) {
        // While the view is destroyed it swaps in a fresh buffer, and an inline
        // checker made for that one trips over the text layout (GTK 3.24).
        gspell_text_view_set_inline_spell_checking(
            gspell_text_view_get_from_gtk_text_view(GTK_TEXT_VIEW(view_)), FALSE);
        g_object_unref(checker_);
    }
    // Comes last because the steps above still use the view.
    g_object_unref(view_);
}

// Returns a borrowed pointer, which a later replace_buffer can leave dangling unless the caller
// holds a reference.
GtkSourceBuffer* Editor::day_text_buffer() const {
    return GTK_SOURCE_BUFFER(text_buffer(view_));
}

// Ids come from a counter and are not reused after a disconnect, so an old id cannot remove a
// newer handler.
unsigned Editor::connect_can_undo_redo_changed(Handler handler) {
    unsigned id = next_handler_id_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

// An id that is not registered is ignored.
void Editor::disconnect_can_undo_redo_changed(unsigned id) {
    handlers_.erase(id);
}

void Editor::emit_can_undo_redo_changed() {
    // A handler may disconnect itself, so iterate over a copy.
    std::vector<Handler> handlers;
    // Because of the copy, a handler that is disconnected during this round is still called in it,
    // and one that is added waits for the next round.
    for (const auto& [id, handler] : handlers_)
        handlers.push_back(handler);
    for (const Handler& handler : handlers)
        handler();
}

void Editor::on_undo_manager_changed(GtkSourceUndoManager*, gpointer self) {
    static_cast<Editor*>(self)->emit_can_undo_redo_changed();
}

// Moves the two undo signals from the old manager to that of the given buffer. The old ids are
// valid only on the old manager, so they are disconnected before undo_manager_ changes. A null
// buffer just drops the old manager.
void Editor::listen_to_undo_manager(GtkSourceBuffer* buffer) {
    for (gulong id : undo_handlers_)
        g_signal_handler_disconnect(undo_manager_, id);
    undo_handlers_.clear();
    if (undo_manager_ != nullptr)
        g_object_unref(undo_manager_);
    undo_manager_ = nullptr;
    if (buffer == nullptr)
        return;
    GtkSourceUndoManager* manager = gtk_source_buffer_get_undo_manager(buffer);
    if (manager == nullptr)
        return;
    // The reference keeps the manager valid for disconnecting later, when the buffer it came from
    // may already have been freed.
    undo_manager_ = GTK_SOURCE_UNDO_MANAGER(g_object_ref(manager));
    undo_handlers_.push_back(
        g_signal_connect(manager, "can-undo-changed", G_CALLBACK(on_undo_manager_changed), this));
    undo_handlers_.push_back(
        g_signal_connect(manager, "can-redo-changed", G_CALLBACK(on_undo_manager_changed), this));
}

// Shows another buffer in the view. The order matters: the checker is attached before the buffer
// becomes visible, the old buffer outlives the cursor repair, and the undo handlers move last.
void Editor::replace_buffer(GtkSourceBuffer* buffer) {
    // The remembered click is an offset into the old text and means nothing in the new one.
    popup_offset_.reset();
    if (checker_ != nullptr)
        attach_spell_checker(GTK_TEXT_BUFFER(buffer));
    // gspell's inline checker finds the words of every line it looks at even
    // without a checker, and the toolkit keeps four bytes per character of a
    // line for that: 40 MB for a day of one 10 MB paragraph. A large buffer
    // is therefore never given to it: inline checking goes off before the
    // swap, and comes back after it for a buffer of ordinary size.
    if (is_large(GTK_TEXT_BUFFER(buffer)))
        set_inline_checking_for(GTK_TEXT_BUFFER(buffer));
    // The view drops its reference to the old buffer in the next call; this one keeps it alive
    // until the selection has been set.
    GtkTextBuffer* old = GTK_TEXT_BUFFER(g_object_ref(text_buffer(view_)));
    gtk_text_view_set_buffer(GTK_TEXT_VIEW(view_), GTK_TEXT_BUFFER(buffer));
    if (!is_large(GTK_TEXT_BUFFER(buffer)))
        set_inline_checking_for(GTK_TEXT_BUFFER(buffer));
    // GTK 3.24's text layout keeps pointing at the old buffer's cursor line
    // after a swap and crashes once that buffer is freed. Setting the new
    // buffer's selection (to what it is) while the old one still lives moves
    // that pointer into the new buffer.
    GtkTextIter insert, bound;
    GtkTextBuffer* text = GTK_TEXT_BUFFER(buffer);
    gtk_text_buffer_get_iter_at_mark(text, &insert, gtk_text_buffer_get_insert(text));
    gtk_text_buffer_get_iter_at_mark(text, &bound, gtk_text_buffer_get_selection_bound(text));
    gtk_text_buffer_select_range(text, &insert, &bound);
    g_object_unref(old);
    listen_to_undo_manager(buffer);
    // The new buffer may have a different undo state, and its manager sends no signal just for
    // being shown, so the listeners are told here.
    emit_can_undo_redo_changed();
}

// Replaces the whole text as a load, not as an edit: undo cannot take it back. The buffer gets the
// result of shown_text rather than the argument itself.
void Editor::set_text(const std::string& text) {
    GtkSourceBuffer* buffer = day_text_buffer();
    gtk_source_buffer_begin_not_undoable_action(buffer);
    const std::string shown = shown_text(text);
    // The length is in bytes of UTF-8, not in characters as in the iterator calls elsewhere.
    gtk_text_buffer_set_text(GTK_TEXT_BUFFER(buffer), shown.c_str(),
                             static_cast<int>(shown.size()));
    gtk_source_buffer_end_not_undoable_action(buffer);
}

std::string Editor::get_text() const {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(text_buffer(view_), &start, &end);
    return get_text(start, end);
}

std::string Editor::get_text(const GtkTextIter& start, const GtkTextIter& end) const {
    // TRUE includes characters that a tag makes invisible; without it hidden parts of the markup
    // would be missing from the returned text.
    return to_string(GCharPtr(gtk_text_buffer_get_text(text_buffer(view_), &start, &end, TRUE)));
}

// Inserts at the cursor or, with overwrite, replaces everything. Unlike set_text it leaves the
// change undoable and takes the text as it is.
void Editor::insert(const std::string& text, bool overwrite) {
    GtkTextBuffer* buffer = text_buffer(view_);
    if (overwrite) {
        gtk_text_buffer_set_text(buffer, "", 0);
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(buffer, &start);
        gtk_text_buffer_insert(buffer, &start, text.c_str(), static_cast<int>(text.size()));
        return;
    }
    gtk_text_buffer_insert_at_cursor(buffer, text.c_str(), static_cast<int>(text.size()));
}

// A null position means the cursor.
void Editor::insert(const std::string& text, GtkTextIter* position) {
    if (position == nullptr) {
        insert(text);
        return;
    }
    // The insertion moves the caller's iterator behind the new text, so repeated calls with the
    // same iterator add their texts in order, which drop_items relies on.
    gtk_text_buffer_insert(text_buffer(view_), position, text.c_str(),
                           static_cast<int>(text.size()));
}

// Inserts through a local iterator, so the caller sees no new position except through the mark
// itself, which moves according to its gravity.
void Editor::insert(const std::string& text, GtkTextMark* position) {
    if (position == nullptr) {
        insert(text);
        return;
    }
    GtkTextIter iter;
    gtk_text_buffer_get_iter_at_mark(text_buffer(view_), &iter, position);
    insert(text, &iter);
}

void Editor::replace_selection(const std::string& text) {
    GtkTextBuffer* buffer = text_buffer(view_);
    // Groups deletion and insertion, so that one undo brings the old selection's text back.
    gtk_text_buffer_begin_user_action(buffer);
    // Does nothing without a selection, and the text then simply goes in at the cursor.
    gtk_text_buffer_delete_selection(buffer, FALSE, TRUE);
    gtk_text_buffer_insert_at_cursor(buffer, text.c_str(), static_cast<int>(text.size()));
    gtk_text_buffer_end_user_action(buffer);
}

// Replaces the selection with the three parts and leaves only the middle one selected, so that the
// user can type over it or format it again.
void Editor::replace_selection_and_highlight(const std::string& prefix, const std::string& middle,
                                             const std::string& suffix) {
    replace_selection(prefix + middle + suffix);
    GtkTextBuffer* buffer = text_buffer(view_);
    GtkTextIter start, end;
    // After the insertion the cursor stands behind the suffix, and both ends are found by counting
    // back from there.
    gtk_text_buffer_get_iter_at_mark(buffer, &end, gtk_text_buffer_get_insert(buffer));
    start = end;
    // Iterators move by characters, so byte sizes would overshoot with accented letters. For a
    // suffix of 2 and a middle of 5 characters, start goes back 7 and end goes back 2.
    const int suffix_length = static_cast<int>(unicode::length(suffix));
    const int middle_length = static_cast<int>(unicode::length(middle));
    gtk_text_iter_backward_chars(&start, suffix_length + middle_length);
    gtk_text_iter_backward_chars(&end, suffix_length);
    gtk_text_buffer_select_range(buffer, &start, &end);
}

// Tags live in the buffer's tag table, so a newly shown buffer may not have this one yet. It is
// created on first use and found by its name afterwards.
GtkTextTag* Editor::highlighter_tag(GtkTextBuffer* buffer) {
    GtkTextTag* tag =
        gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer), "highlighter");
    if (tag == nullptr) {
        tag = gtk_text_buffer_create_tag(buffer, "highlighter", "background", "#fce94f",
                                         "foreground", "#2e3436", nullptr);
    }
    return tag;
}

void Editor::highlight(const std::string& text) {
    // Stored even when empty, so the member holds the last requested search.
    search_text_ = text;
    GtkTextBuffer* buffer = text_buffer(view_);
    GtkTextTag* tag = highlighter_tag(buffer);
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    // Clears the marks of the previous search first; for an empty text that is all that happens.
    gtk_text_buffer_remove_tag(buffer, tag, &start, &end);
    if (text.empty())
        return;
    // Applying a tag changes no characters, so the iterators collected beforehand stay valid
    // throughout the loop.
    for (auto& [match_start, match_end] : iter_search_matches(text)) {
        gtk_text_buffer_apply_tag(buffer, tag, &match_start, &match_end);
    }
}

// Collects the matches from top to bottom, ignoring case and skipping invisible text. The
// iterators are good only until the text is next changed.
std::vector<std::pair<GtkTextIter, GtkTextIter>> Editor::iter_search_matches(
    const std::string& text) const {
    std::vector<std::pair<GtkTextIter, GtkTextIter>> matches;
    if (text.empty())
        return matches;
    GtkTextIter iter;
    gtk_text_buffer_get_start_iter(text_buffer(view_), &iter);
    const auto flags =
        GtkTextSearchFlags(GTK_TEXT_SEARCH_CASE_INSENSITIVE | GTK_TEXT_SEARCH_VISIBLE_ONLY);
    GtkTextIter start, end;
    while (gtk_text_iter_forward_search(&iter, text.c_str(), flags, &start, &end, nullptr)) {
        matches.emplace_back(start, end);
        // Going on from the end of the match guarantees progress and keeps matches from
        // overlapping: searching aa in aaaa gives 0 to 2 and 2 to 4, but not 1 to 3.
        iter = end;
    }
    return matches;
}

// Goes to the first match only and leaves cursor and selection alone; without a match the view
// stays where it is.
void Editor::scroll_to_text(const std::string& text) {
    auto matches = iter_search_matches(text);
    if (matches.empty())
        return;
    GtkTextBuffer* buffer = text_buffer(view_);
    // A mark is used because scrolling to it also works while the line heights of a freshly shown
    // text are still being computed.
    GtkTextMark* mark =
        gtk_text_buffer_create_mark(buffer, "highlight_query", &matches.front().first, FALSE);
    // With alignment off, the view scrolls just far enough to show the mark, and the last two
    // numbers have no effect.
    gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(view_), mark, 0.0, FALSE, 0.0, 0.0);
    gtk_text_buffer_delete_mark(buffer, mark);
}

std::string Editor::get_selected_text() const {
    GtkTextIter start, end;
    if (!gtk_text_buffer_get_selection_bounds(text_buffer(view_), &start, &end))
        return "";
    return get_text(start, end);
}

// Returns up to n characters before the selection, or before the cursor if nothing is selected.
// Near the start of the text the iterator stops at the beginning and the result is shorter.
std::string Editor::get_text_left_of_selection(int n) const {
    auto [start, end] = get_selection_bounds();
    GtkTextIter left = start;
    gtk_text_iter_backward_chars(&left, n);
    return get_text(left, start);
}

// Counterpart for the text after the selection; the result is shorter than n characters near the
// end of the text.
std::string Editor::get_text_right_of_selection(int n) const {
    auto [start, end] = get_selection_bounds();
    GtkTextIter right = end;
    gtk_text_iter_forward_chars(&right, n);
    return get_text(end, right);
}

// Gives the ends in text order, since the cursor is the earlier one when the user selected
// backwards. Without a selection both are at the cursor, so callers need no special case.
std::pair<GtkTextIter, GtkTextIter> Editor::get_selection_bounds() const {
    GtkTextBuffer* buffer = text_buffer(view_);
    GtkTextIter cursor, bound;
    gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
    gtk_text_buffer_get_iter_at_mark(buffer, &bound, gtk_text_buffer_get_selection_bound(buffer));
    auto sorted = sort_iters({cursor, bound});
    return {sorted[0], sorted[1]};
}

// Orders by character offset, which makes sense only for iterators of the same buffer.
std::vector<GtkTextIter> Editor::sort_iters(std::vector<GtkTextIter> iters) {
    std::stable_sort(iters.begin(), iters.end(), [](const GtkTextIter& a, const GtkTextIter& b) {
        return gtk_text_iter_get_offset(&a) < gtk_text_iter_get_offset(&b);
    });
    return iters;
}

// Wraps the selection in a format's markup, leaving out a side that is already there. Selecting
// word and applying bold gives **word** with word still selected; applying bold again finds both
// sides and changes nothing, so this does not toggle.
void Editor::apply_format(const std::string& format) {
    const Markup* markup = nullptr;
    for (const Markup& m : kFormats) {
        if (format == m.name)
            markup = &m;
    }
    if (markup == nullptr) {
        log::warning("Unknown format: " + format);
        return;
    }
    const std::string selection = get_selected_text();
    std::string left = markup->left;
    std::string right = markup->right;
    if (format == "monospace" && selection.find('\n') != std::string::npos) {
        // Several lines become a verbatim block instead of inline code.
        left = right = kVerbatimBlock;
    }

    // Counted in characters, as the two neighbour lookups below expect.
    const int left_length = static_cast<int>(unicode::length(left));
    const int right_length = static_cast<int>(unicode::length(right));
    // The markup may stand just outside the selection or be selected along with the text; both
    // count as present. Each side is checked by itself, so half-finished markup is completed.
    if (get_text_left_of_selection(left_length) == left || unicode::starts_with(selection, left)) {
        left.clear();
    }
    if (get_text_right_of_selection(right_length) == right ||
        unicode::ends_with(selection, right)) {
        right.clear();
    }

    auto [start, end] = get_selection_bounds();
    // A verbatim fence needs only one line break before it. At the start of the text or after a
    // newline its own leading newline would leave an empty line, so it goes. Selecting a whole
    // text of two lines, a and b, thus gives four lines: fence, a, b, fence.
    if (!left.empty() && left.front() == '\n' &&
        (get_text_left_of_selection(1) == "\n" || gtk_text_iter_is_start(&start))) {
        left.erase(0, 1);
    }
    if (!right.empty() && right.back() == '\n' &&
        (get_text_right_of_selection(1) == "\n" || gtk_text_iter_is_end(&end))) {
        right.pop_back();
    }

    // With nothing selected a single space goes between the markers and ends up selected, so the
    // next typed character replaces it.
    replace_selection_and_highlight(left, selection.empty() ? " " : selection, right);
    // Choosing a format from a menu or toolbar can take the focus away; typing should go on in the
    // text.
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// Uses the desktop's font setting; the fixed name covers a missing settings object and an empty
// setting.
std::string Editor::default_font() {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings != nullptr) {
        char* name = nullptr;
        g_object_get(settings, "gtk-font-name", &name, nullptr);
        std::string font = to_string(GCharPtr(name));
        if (!font.empty())
            return font;
    }
    return "Ubuntu 10";
}

// Translates a Pango font name into a CSS rule. Ubuntu 12 has the family Ubuntu and 12 points, and
// gives: textview { font-family: 'Ubuntu'; font-size: 16px; }
std::string Editor::font_css(const std::string& font_name) {
    PangoFontDescription* desc = pango_font_description_from_string(font_name.c_str());
    const char* family_name = pango_font_description_get_family(desc);
    // Copied into a string because the name belongs to desc. Backslashes are then escaped before
    // quotes; the other way round, the backslash added for a quote would itself be doubled.
    std::string family = family_name != nullptr && *family_name ? family_name : "sans-serif";
    // The family goes between single quotes; keep it from closing them.
    family = unicode::replace_all(unicode::replace_all(family, "\\", "\\\\"), "'", "\\'");
    std::string css = "textview { font-family: '" + family + "';";
    // A name without a size gives no font-size rule, so the size from the theme stays in force.
    if (pango_font_description_get_set_fields(desc) & PANGO_FONT_MASK_SIZE) {
        double size = static_cast<double>(pango_font_description_get_size(desc)) / PANGO_SCALE;
        // Absolute sizes are already in pixels. Others are points, and at the 96 pixels per inch
        // of CSS one point is 4/3 of a pixel, so 12 becomes 16.
        if (!pango_font_description_get_size_is_absolute(desc))
            size *= 1.3333333333333333;
        css += " font-size: " + shortest_decimal(size) + "px;";
    }
    css += " }";
    pango_font_description_free(desc);
    return css;
}

void Editor::set_font(const std::string& font_name) {
    const std::string css = font_css(font_name);
    // The provider is created and attached once; loading new data into it replaces the former
    // rule, so repeated calls do not pile up styles.
    if (font_provider_ == nullptr) {
        font_provider_ = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(view_)),
                                       GTK_STYLE_PROVIDER(font_provider_),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    GError* error = nullptr;
    if (!gtk_css_provider_load_from_data(font_provider_, css.c_str(), -1, &error)) {
        log::error("Could not set the font " + font_name + ": " + error->message);
        g_error_free(error);
    }
}

// --- spell checking ---

bool Editor::can_spell_check() const {
    // gspell is linked in; Enchant may still lack dictionaries, which
    // enable_spell_check reports.
    return true;
}

// Tells what the user asked for, not what runs: it stays true while a large buffer is shown and
// inline checking is off.
bool Editor::is_spell_check_enabled() const {
    return checker_ != nullptr && spell_check_wanted_;
}

void Editor::set_inline_checking_for(GtkTextBuffer* buffer) {
    if (checker_ == nullptr)
        return;
    GspellTextView* spell_view = gspell_text_view_get_from_gtk_text_view(GTK_TEXT_VIEW(view_));
    // The only place that weighs the user's wish against the buffer's size. The buffer is a
    // parameter because replace_buffer asks about one that the view does not show yet.
    const gboolean on = spell_check_wanted_ && !is_large(buffer);
    if (gspell_text_view_get_inline_spell_checking(spell_view) != on)
        gspell_text_view_set_inline_spell_checking(spell_view, on);
}

// Follows the language chosen in the context menu, which spell_language_ does not; empty until a
// checker exists.
std::string Editor::spell_check_language() const {
    if (checker_ == nullptr)
        return "";
    const GspellLanguage* language = gspell_checker_get_language(checker_);
    return language != nullptr ? gspell_language_get_code(language) : "";
}

// For a large buffer the checker is set to null, so that gspell has nothing to check it with.
void Editor::attach_spell_checker(GtkTextBuffer* buffer) {
    gspell_text_buffer_set_spell_checker(gspell_text_buffer_get_from_gtk_text_buffer(buffer),
                                         is_large(buffer) ? nullptr : checker_);
}

// The mark is kept on the buffer object itself and travels with it. Set it before replace_buffer,
// which reads it to decide about the checker.
void Editor::set_large(GtkSourceBuffer* buffer) {
    g_object_set_data(G_OBJECT(buffer), "dayleaf-large", GINT_TO_POINTER(1));
}

bool Editor::is_large(GtkTextBuffer* buffer) {
    return g_object_get_data(G_OBJECT(buffer), "dayleaf-large") != nullptr;
}

// Picks the requested code, else en, else the first installed one; codes must match exactly. With
// de_DE and en installed, a request for sv gives en. There is no result only when nothing is
// installed.
std::optional<std::string> Editor::choose_spell_check_language(
    const std::string& requested, const std::vector<std::string>& installed) {
    if (installed.empty()) {
        log::warning("No spell checking dictionaries found.");
        return std::nullopt;
    }
    auto has = [&](const std::string& code) {
        return std::find(installed.begin(), installed.end(), code) != installed.end();
    };
    if (!requested.empty() && has(requested))
        return requested;
    const std::string fallback = has("en") ? "en" : installed.front();
    log::warning("No spell checking dictionary for \"" + requested + "\" found; using \"" +
                 fallback + "\"");
    return fallback;
}

// Switching off only hides the marks and keeps the checker, so switching on again is quick and
// keeps the chosen language. The checker and its menu handler are set up on the first successful
// switch-on.
void Editor::enable_spell_check(bool enable) {
    if (!enable) {
        spell_check_wanted_ = false;
        set_inline_checking_for(text_buffer(view_));
        return;
    }
    if (!can_spell_check())
        return;
    GspellTextView* spell_view = gspell_text_view_get_from_gtk_text_view(GTK_TEXT_VIEW(view_));
    if (checker_ != nullptr) {
        spell_check_wanted_ = true;
        set_inline_checking_for(text_buffer(view_));
        return;
    }

    std::vector<std::string> installed;
    // The list and its languages belong to gspell and are not freed.
    for (const GList* l = gspell_language_get_available(); l != nullptr; l = l->next) {
        installed.emplace_back(
            gspell_language_get_code(static_cast<const GspellLanguage*>(l->data)));
    }
    std::optional<std::string> code = choose_spell_check_language(spell_language_, installed);
    if (!code)
        return;
    const GspellLanguage* language = gspell_language_lookup(code->c_str());
    checker_ = gspell_checker_new(language);
    // checker_ stays null here and the wanted flag is untouched, so a later call tries again from
    // the start.
    if (checker_ == nullptr) {
        log::error(std::string("Spell checking could not be enabled. GspellChecker: ") +
                   "no checker for " + gspell_language_get_code(language));
        return;
    }
    attach_spell_checker(text_buffer(view_));
    // The language menu is ours (see add_spell_check_items).
    gspell_text_view_set_enable_language_menu(spell_view, FALSE);
    // Has to be set before the next call, which reads it.
    spell_check_wanted_ = true;
    set_inline_checking_for(text_buffer(view_));
    // Connected after gspell's own handler, so that ours runs last and can
    // replace gspell's menu items.
    view_handlers_.push_back(
        g_signal_connect_after(view_, "populate-popup", G_CALLBACK(on_populate_popup_last), this));
}

// Runs before gspell's handler and notes which items the menu has by then; on_populate_popup_last
// treats the others as gspell's.
void Editor::on_populate_popup_first(GtkTextView*, GtkWidget* popup, gpointer self) {
    auto* editor = static_cast<Editor*>(self);
    editor->menu_items_before_.clear();
    // For touch input GTK may pass a toolbar instead of a menu. The record has been cleared
    // already, so no stale items remain in it.
    if (!GTK_IS_MENU(popup))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(popup));
    for (GList* l = children; l != nullptr; l = l->next) {
        editor->menu_items_before_.push_back(GTK_WIDGET(l->data));
    }
    g_list_free(children);
}

void Editor::on_populate_popup_last(GtkTextView*, GtkWidget* popup, gpointer self) {
    auto* editor = static_cast<Editor*>(self);
    if (!GTK_IS_MENU(popup) || editor->checker_ == nullptr)
        return;
    // gspell's own items (between our two handlers) make way for ours.
    GList* children = gtk_container_get_children(GTK_CONTAINER(popup));
    // The list is a copy of the menu's children, so destroying a child does not disturb the loop.
    for (GList* l = children; l != nullptr; l = l->next) {
        auto* child = GTK_WIDGET(l->data);
        const auto& before = editor->menu_items_before_;
        // Only pointers are compared. An item added by another handler that ran between the two
        // would be removed as well.
        if (std::find(before.begin(), before.end(), child) == before.end()) {
            gtk_widget_destroy(child);
        }
    }
    g_list_free(children);
    // The clean-up above also applies while checking is switched off, since the checker still
    // exists then; the editor's own items appear only when it is on.
    if (editor->is_spell_check_enabled())
        editor->add_spell_check_items(GTK_MENU(popup));
}

// Returns FALSE on each path, so that the view goes on to handle the click and open the menu.
gboolean Editor::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* editor = static_cast<Editor*>(self);
    GtkTextView* view = GTK_TEXT_VIEW(editor->view_);
    // Skips double clicks, ordinary clicks and presses outside the text itself, such as in the
    // line number margin.
    if (event->type != GDK_BUTTON_PRESS ||
        !gdk_event_triggers_context_menu(reinterpret_cast<GdkEvent*>(event)) ||
        event->window != gtk_text_view_get_window(view, GTK_TEXT_WINDOW_TEXT)) {
        return FALSE;
    }
    int bx = 0, by = 0;
    // The event counts from the visible corner of the window; buffer coordinates include how far
    // the text is scrolled.
    gtk_text_view_window_to_buffer_coords(view, GTK_TEXT_WINDOW_TEXT, static_cast<int>(event->x),
                                          static_cast<int>(event->y), &bx, &by);
    GtkTextIter clicked;
    gtk_text_view_get_iter_at_location(view, &clicked, bx, by);
    // The menu that this click opens is about the word under the pointer. The
    // view builds the menu only once the clipboard has answered, when the
    // click is no longer the current event, so the place is kept here.
    editor->popup_offset_ = gtk_text_iter_get_offset(&clicked);
    // As in other text editors the cursor moves there too, unless the click
    // is inside the selection, which stays for Cut and Copy.
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter start, end;
    // The range includes its start but not its end, so a click right behind the last selected
    // character moves the cursor and drops the selection.
    if (!gtk_text_buffer_get_selection_bounds(buffer, &start, &end) ||
        !gtk_text_iter_in_range(&clicked, &start, &end)) {
        gtk_text_buffer_place_cursor(buffer, &clicked);
    }
    return FALSE;
}

// Forgets an earlier click, which would otherwise decide the word; returning FALSE lets the view
// open the menu.
gboolean Editor::on_popup_key(GtkWidget*, gpointer self) {
    // A menu opened from the keyboard is about the word at the cursor.
    static_cast<Editor*>(self)->popup_offset_.reset();
    return FALSE;
}

// Needs an existing checker. Each part is put at the top, so they are built from the bottom up:
// the finished menu starts with Suggestions, then Languages, then the separator and the usual
// items.
void Editor::add_spell_check_items(GtkMenu* menu) {
    GtkTextBuffer* buffer = text_buffer(view_);
    GtkTextIter iter;
    if (popup_offset_) {
        gtk_text_buffer_get_iter_at_offset(buffer, &iter, *popup_offset_);
    } else {
        gtk_text_buffer_get_iter_at_mark(buffer, &iter, gtk_text_buffer_get_insert(buffer));
    }

    GtkMenuShell* shell = GTK_MENU_SHELL(menu);
    GtkWidget* separator = gtk_separator_menu_item_new();
    gtk_widget_show(separator);
    gtk_menu_shell_prepend(shell, separator);

    // Languages: one radio item per installed dictionary.
    GtkWidget* languages_item = gtk_menu_item_new_with_label(_("Languages"));
    GtkWidget* languages_menu = gtk_menu_new();
    const GspellLanguage* current = gspell_checker_get_language(checker_);
    GSList* group = nullptr;
    for (const GList* l = gspell_language_get_available(); l != nullptr; l = l->next) {
        auto* language = static_cast<const GspellLanguage*>(l->data);
        GtkWidget* item =
            gtk_radio_menu_item_new_with_label(group, gspell_language_get_name(language));
        // Fetched again for each item because joining the group changes the head of its list.
        group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(item));
        g_object_set_data(G_OBJECT(item), "lang", const_cast<GspellLanguage*>(language));
        if (current != nullptr && gspell_language_compare(language, current) == 0) {
            // Done before the handler is connected, so marking the current language does not count
            // as a choice by the user.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
        }
        g_signal_connect(item, "toggled", G_CALLBACK(on_language_toggled), checker_);
        gtk_menu_shell_append(GTK_MENU_SHELL(languages_menu), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(languages_item), languages_menu);
    gtk_widget_show_all(languages_item);
    gtk_menu_shell_prepend(shell, languages_item);

    GtkTextTag* misspelled = misspelled_tag_at(iter);
    // A correctly spelled word, or a place without one, gets the language menu only.
    if (misspelled == nullptr)
        return;
    GtkTextIter start = iter, end = iter;
    // At the first letter the iterator is already on the boundary, and searching backwards would
    // run on to an earlier word. For a word at 5 to 9, a click at 7 moves start to 5, while a
    // click at 5 leaves it there.
    if (!gtk_text_iter_starts_tag(&start, misspelled)) {
        gtk_text_iter_backward_to_tag_toggle(&start, misspelled);
    }
    gtk_text_iter_forward_to_tag_toggle(&end, misspelled);
    const std::string word = get_text(start, end);
    // Shared template for the items below; each item gets a copy, and only suggestions fill in the
    // replacement.
    SpellingAction base{
        checker_, buffer, gtk_text_iter_get_offset(&start), gtk_text_iter_get_offset(&end),
        word,     ""};

    GtkWidget* suggestions_item = gtk_menu_item_new_with_label(_("Suggestions"));
    GtkWidget* suggestions_menu = gtk_menu_new();
    // The list and its strings are owned here. The labels and actions hold copies, so everything
    // can be freed after the loop.
    GSList* suggestions = gspell_checker_get_suggestions(checker_, word.c_str(), -1);
    if (suggestions == nullptr) {
        GtkWidget* none = gtk_menu_item_new_with_label("");
        GCharPtr markup(g_markup_printf_escaped("<i>%s</i>", _("(no suggestions)")));
        gtk_label_set_markup(GTK_LABEL(gtk_bin_get_child(GTK_BIN(none))), markup.get());
        // The placeholder is shown greyed out and has no handler.
        gtk_widget_set_sensitive(none, FALSE);
        gtk_menu_shell_append(GTK_MENU_SHELL(suggestions_menu), none);
    }
    for (GSList* l = suggestions; l != nullptr; l = l->next) {
        auto* suggestion = static_cast<const char*>(l->data);
        GtkWidget* item = gtk_menu_item_new_with_label("");
        // Escaping makes a character such as an ampersand in the word appear as text instead of
        // breaking the markup.
        GCharPtr markup(g_markup_printf_escaped("<b>%s</b>", suggestion));
        gtk_label_set_markup(GTK_LABEL(gtk_bin_get_child(GTK_BIN(item))), markup.get());
        SpellingAction action = base;
        action.replacement = suggestion;
        spelling_item(item, std::move(action), G_CALLBACK(on_suggestion_activate));
        gtk_menu_shell_append(GTK_MENU_SHELL(suggestions_menu), item);
    }
    g_slist_free_full(suggestions, g_free);
    gtk_menu_shell_append(GTK_MENU_SHELL(suggestions_menu), gtk_separator_menu_item_new());
    // Offered even when there are no suggestions, as is Ignore All below.
    gtk_menu_shell_append(GTK_MENU_SHELL(suggestions_menu),
                          spelling_item(gtk_menu_item_new_with_label(_("Add to Dictionary")), base,
                                        G_CALLBACK(on_add_to_dictionary)));
    gtk_menu_shell_append(GTK_MENU_SHELL(suggestions_menu),
                          spelling_item(gtk_menu_item_new_with_label(_("Ignore All")), base,
                                        G_CALLBACK(on_ignore_all)));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(suggestions_item), suggestions_menu);
    gtk_widget_show_all(suggestions_item);
    gtk_menu_shell_prepend(shell, suggestions_item);
}

// --- dropped files ---

std::string Editor::markup_for_dropped_item(const std::string& raw_item) {
    // Only the escapes are decoded; a "file://" prefix stays, as the converter
    // and the web view understand it.
    const std::string item = unquote_url(unicode::strip(raw_item));
    // Trailing slashes are cut so that a folder gets a name: /home/docs/ is labelled docs. The
    // loop leaves the last character, so a lone slash survives.
    std::string without_slash = item;
    while (without_slash.size() > 1 && without_slash.back() == '/')
        without_slash.pop_back();
    const std::size_t slash = without_slash.rfind('/');
    const std::string filename =
        slash == std::string::npos ? without_slash : without_slash.substr(slash + 1);

    // The extension starts at the last dot of the file name, unless only dots
    // precede it there (".bashrc" has none).
    std::string stem = item;
    std::string extension;
    const std::size_t sep = item.rfind('/');
    const std::size_t dot = item.rfind('.');
    const std::size_t name_start = sep == std::string::npos ? 0 : sep + 1;
    // The dot must lie in the last path part: in a.b/c it belongs to the folder and there is no
    // extension. For cat.old.JPG the last dot counts, giving the stem cat.old and the extension
    // .JPG.
    if (dot != std::string::npos && dot >= name_start &&
        item.find_first_not_of('.', name_start) < dot) {
        stem = item.substr(0, dot);
        extension = item.substr(dot);
    }
    // Lowered for the comparison only; the markup keeps the extension as it was written.
    const std::string ext_name = unicode::lower(extension.empty() ? "" : extension.substr(1));
    for (const char* picture : kPictureExtensions) {
        if (ext_name == picture)
            return "[\"\"" + stem + "\"\"" + extension + "]\n";
    }
    return "[" + filename + " \"\"" + item + "\"\"]\n";
}

void Editor::drop_items(const std::string& text, GtkTextIter* position) {
    // Splitting at whitespace suits URI lists, where a space inside a name is written as %20. This
    // happens before the escapes are decoded, so such names stay whole.
    const std::vector<std::string> items = unicode::split_whitespace(text);
    log::debug("Text: " + text);
    log::debug("URIs: " + unicode::join(items, " "));
    // Each insertion moves position behind its text, so the links appear in the order of the list,
    // one per line.
    for (const std::string& item : items)
        insert(markup_for_dropped_item(item), position);
}

void Editor::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                   GtkSelectionData* data, guint, guint time, gpointer self) {
    auto* editor = static_cast<Editor*>(self);
    // Text dragged within the editor is moved by the view itself; only what
    // comes from elsewhere (files above all) becomes markup.
    if (gtk_drag_get_source_widget(context) == widget)
        return;
    // Keeps the view's default handler from inserting the raw text next to the markup. That
    // handler would also have finished the drag, which is therefore done at the end here.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    int bx = 0, by = 0;
    // The drop point is relative to the whole widget, margins included, hence a different window
    // type than in on_button_press.
    gtk_text_view_window_to_buffer_coords(GTK_TEXT_VIEW(widget), GTK_TEXT_WINDOW_WIDGET, x, y, &bx,
                                          &by);
    GtkTextIter position;
    gtk_text_view_get_iter_at_location(GTK_TEXT_VIEW(widget), &position, bx, by);

    std::string text;
    if (data != nullptr) {
        // GTK returns newly allocated bytes, which the smart pointer frees; null means that the
        // data cannot be read as text.
        GCharPtr plain(reinterpret_cast<char*>(gtk_selection_data_get_text(data)));
        if (plain) {
            text = plain.get();
        } else if (char** uris = gtk_selection_data_get_uris(data)) {
            // File managers often offer only a URI list.
            for (char** uri = uris; *uri != nullptr; ++uri)
                text += std::string(*uri) + "\n";
            g_strfreev(uris);
        }
    }
    editor->drop_items(text, &position);
    // Reports success and, with FALSE, tells the source not to delete its data, so dropped files
    // stay where they are.
    gtk_drag_finish(context, TRUE, FALSE, time);
}

}  // namespace dayleaf
