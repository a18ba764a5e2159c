// Editor: everything the program does to the text of a GtkSourceView — reading
// and replacing it, inserting at the cursor or around the selection, wrapping
// the selection in format markup, marking and scrolling to search matches,
// the font, spell checking, dropped files, and telling listeners when undo or
// redo availability may have changed.
//
// The Editor keeps a reference to its view and disconnects from it when
// destroyed; it must be used on the GTK main thread only. Positions are
// GtkTextIters of the current buffer; lengths are in characters.
#pragma once

#include <gtksourceview/gtksource.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GspellChecker GspellChecker;

namespace dayleaf {

class Editor {
  public:
    // The view must have a GtkSourceBuffer.
    explicit Editor(GtkSourceView* view);
    virtual ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    GtkSourceView* day_text_view() const { return view_; }
    // The view's current buffer.
    GtkSourceBuffer* day_text_buffer() const;
    // The text last passed to highlight().
    const std::string& search_text() const { return search_text_; }

    // "can-undo-redo-changed": called whenever the current buffer's undo or redo
    // availability may have changed, and after every buffer swap.
    using Handler = std::function<void()>;
    unsigned connect_can_undo_redo_changed(Handler handler);
    void disconnect_can_undo_redo_changed(unsigned id);

    // Makes the buffer the view's buffer; the spell checker and the undo
    // listeners follow it.
    void replace_buffer(GtkSourceBuffer* buffer);
    // Replaces the whole text as one step that cannot be undone.
    void set_text(const std::string& text);
    // The whole text, or the text between two positions; hidden text included.
    std::string get_text() const;
    std::string get_text(const GtkTextIter& start, const GtkTextIter& end) const;
    // Inserts at the cursor; with overwrite, replaces the whole text instead.
    void insert(const std::string& text, bool overwrite = false);
    void insert(const std::string& text, GtkTextIter* position);
    void insert(const std::string& text, GtkTextMark* position);
    // Deletes the selection (also non-editable text) and inserts at the cursor,
    // as one undoable step.
    void replace_selection(const std::string& text);
    // Replaces the selection by prefix + middle + suffix and selects the middle.
    void replace_selection_and_highlight(const std::string& prefix, const std::string& middle,
                                         const std::string& suffix);
    // Marks every match of the text with the tag "highlighter" (none for "").
    void highlight(const std::string& text);
    // Every non-overlapping match, ignoring case and hidden text, in order.
    std::vector<std::pair<GtkTextIter, GtkTextIter>> iter_search_matches(
        const std::string& text) const;
    // Scrolls the first match into view; nothing when there is none.
    void scroll_to_text(const std::string& text);
    std::string get_selected_text() const;
    // The n characters before the selection's start / after its end (fewer at
    // the buffer's edges).
    std::string get_text_left_of_selection(int n) const;
    std::string get_text_right_of_selection(int n) const;
    // The cursor and the selection bound in text order (equal without selection).
    std::pair<GtkTextIter, GtkTextIter> get_selection_bounds() const;
    static std::vector<GtkTextIter> sort_iters(std::vector<GtkTextIter> iters);
    // Wraps the selection in the markup of "bold", "italic", "monospace",
    // "underline" or "strikethrough" without doubling markup already there.
    void apply_format(const std::string& format);
    // Sets the view's font from a Pango font description ("Serif 12").
    void set_font(const std::string& font_name);
    // The style rule that set_font gives the view: the family, and the size in
    // pixels (points times 4/3 unless the size is absolute).
    static std::string font_css(const std::string& font_name);
    // The toolkit's interface font, or "Ubuntu 10" when it has none.
    static std::string default_font();

    // Spell checking through gspell over Enchant.
    bool can_spell_check() const;
    bool is_spell_check_enabled() const;
    void enable_spell_check(bool enable = true);
    // The language code that a new spell checker asks for first (tests
    // override the locale's).
    void set_spell_check_language(std::string code) { spell_language_ = std::move(code); }
    // The dictionary a new checker uses: the requested language when it is
    // installed, else "en", else the first installed one; nothing (and a
    // warning) when no dictionary is installed.
    static std::optional<std::string> choose_spell_check_language(
        const std::string& requested, const std::vector<std::string>& installed);
    // The current dictionary's language code, or "" without a checker.
    std::string spell_check_language() const;

    // A large buffer is never spell checked (the owner also leaves it without
    // highlighting); the mark stays with the buffer. While one is shown the
    // view's inline checking is off as well, and is_spell_check_enabled still
    // tells the user's choice.
    static void set_large(GtkSourceBuffer* buffer);
    static bool is_large(GtkTextBuffer* buffer);

    // Inserts the markup for dropped items (white-space separated, percent
    // escaped) at the position, one per line, in their order.
    void drop_items(const std::string& text, GtkTextIter* position);
    // The markup line that a dropped item becomes: a picture or a named link.
    static std::string markup_for_dropped_item(const std::string& item);

  protected:
    void emit_can_undo_redo_changed();

  private:
    static void on_undo_manager_changed(GtkSourceUndoManager* manager, gpointer self);
    static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                      GtkSelectionData* data, guint info, guint time,
                                      gpointer self);
    static void on_populate_popup_first(GtkTextView* view, GtkWidget* popup, gpointer self);
    static void on_populate_popup_last(GtkTextView* view, GtkWidget* popup, gpointer self);
    static gboolean on_button_press(GtkWidget* view, GdkEventButton* event, gpointer self);
    static gboolean on_popup_key(GtkWidget* view, gpointer self);
    void listen_to_undo_manager(GtkSourceBuffer* buffer);
    void attach_spell_checker(GtkTextBuffer* buffer);
    // Inline checking on or off for `buffer` as the view's buffer.
    void set_inline_checking_for(GtkTextBuffer* buffer);
    void add_spell_check_items(GtkMenu* menu);
    GtkTextTag* highlighter_tag(GtkTextBuffer* buffer);

    GtkSourceView* view_;
    GtkSourceUndoManager* undo_manager_ = nullptr;
    std::vector<gulong> undo_handlers_;
    std::vector<gulong> view_handlers_;
    std::map<unsigned, Handler> handlers_;
    unsigned next_handler_id_ = 1;
    std::string search_text_;
    GtkCssProvider* font_provider_ = nullptr;

    GspellChecker* checker_ = nullptr;
    // The user's choice; the view checks inline when it holds and the shown
    // buffer is not large.
    bool spell_check_wanted_ = false;
    std::string spell_language_;
    // The context menu's items before gspell's handler ran, so that its items
    // can be told apart and replaced by ours.
    std::vector<GtkWidget*> menu_items_before_;
    // Where the last right click in the text was (a character offset), until
    // a menu is opened from the keyboard.
    std::optional<int> popup_offset_;
};

}  // namespace dayleaf
