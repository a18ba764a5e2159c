/*
 * Shows a day's categories as top-level rows with their entries as child rows, and turns the rows
 * back into day content. A row keeps its raw text, which is edited and read back, beside the Pango
 * markup made from it, which is drawn, sorted and searched. set_day_content fills the tree store,
 * the editing, deleting and adding methods change it in place, and get_day_content builds a new
 * DayContent from it, so between the two the store is the working copy. An open cell editor is
 * tracked in editable_ and is closed before the rows are cleared or refilled.
 */
#include "gui/categories_tree_view.h"

#include <algorithm>
#include <utility>

#include "app/journal.h"
#include "gui/main_window.h"
#include "gui/new_entry_dialog.h"
#include "journal/day.h"
#include "markup/pango_markup.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// The action names here must match the names registered in setup_context_menu, and the popup's
// name is the root of the paths that context_menu and set_row_actions_sensitive look up.
constexpr const char* kContextMenuUi =
    "<ui><popup name='ContextMenu'>"
    "<menuitem action='ChangeEntry'/><menuitem action='AddEntry'/><menuitem action='Delete'/>"
    "</popup></ui>";

// In pixels, and used only until a size-allocate gives the pane's real width.
constexpr int kInitialWrapWidth = 200;

bool is_valid_markup(const std::string& markup) {
    return pango_parse_markup(markup.c_str(), int(markup.size()), 0, nullptr, nullptr, nullptr,
                              nullptr);
}

// What a row shows for its Quillmark text. When the conversion gives up, it
// hands back the raw text, which may hold characters that mean something to
// Pango ("``<tt>``"): those are shown as they are, never interpreted. (A
// converted text never equals an input with angle brackets: it escapes them.)
std::string label_markup(const std::string& text) {
    std::string markup = markup::convert_to_pango(text);
    bool raw = markup == text && text.find_first_of("<>") != std::string::npos;
    // Raw text without angle brackets can still fail Pango's parse: "R & D" handed back unchanged
    // has a bare ampersand, so the second test sends it to the escaping too.
    if (raw || !is_valid_markup(markup)) {
        GCharPtr escaped(g_markup_escape_text(text.c_str(), -1));
        return to_string(escaped);
    }
    return markup;
}

// The text a label shows, without its markup.
std::string plain_text(const char* markup) {
    if (!markup) {
        return "";
    }
    char* text = nullptr;
    if (!pango_parse_markup(markup, -1, 0, nullptr, &text, nullptr, nullptr)) {
        return markup;
    }
    GCharPtr owned(text);
    return to_string(owned);
}

std::string folded(const std::string& text) {
    GCharPtr fold(g_utf8_casefold(text.c_str(), -1));
    return to_string(fold);
}

// Markup is removed first, then case is folded, then the key is made. Keys are compared byte by
// byte, yet give the order of the user's locale, where comparing the text's own bytes would put
// accented letters after z.
std::string collation_key(const char* markup) {
    std::string fold = folded(plain_text(markup));
    GCharPtr key(g_utf8_collate_key(fold.c_str(), -1));
    return to_string(key);
}

// Stable order ignoring case, as the day's categories are listed.
template <typename T, typename Key>
void sort_case_insensitive(std::vector<T>& items, Key key) {
    // Items that differ only in case keep the order they came in: "tea", "Apple", "Tea" becomes
    // "Apple", "tea", "Tea".
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        return unicode::lower(key(a)) < unicode::lower(key(b));
    });
}

}  // namespace

// The store's column types have to follow the numbering of kMarkup, kText and kEmptyMap: the first
// two are read as strings, the last as a boolean.
CategoriesTreeView::CategoriesTreeView(GtkTreeView* tree_view, MainWindow& main_window)
    : tree_view_(tree_view),
      main_window_(main_window),
      store_(gtk_tree_store_new(kColumns, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_BOOLEAN)) {
    gtk_tree_view_set_model(tree_view_, model());

    renderer_ = GTK_CELL_RENDERER_TEXT(gtk_cell_renderer_text_new());
    // Words first; a word longer than the pane breaks rather than running
    // out of sight.
    g_object_set(renderer_, "editable", TRUE, "wrap-mode", PANGO_WRAP_WORD_CHAR, "wrap-width",
                 kInitialWrapWidth, "ypad", 3, nullptr);
    column_ = gtk_tree_view_column_new();
    gtk_tree_view_column_pack_start(column_, GTK_CELL_RENDERER(renderer_), TRUE);
    gtk_tree_view_column_add_attribute(column_, GTK_CELL_RENDERER(renderer_), "markup", kMarkup);
    GtkWidget* header = gtk_label_new(nullptr);
    GCharPtr title(g_markup_printf_escaped("<b>%s</b>", _("Tags")));
    gtk_label_set_markup(GTK_LABEL(header), title.get());
    gtk_widget_show(header);
    gtk_tree_view_column_set_widget(column_, header);
    gtk_tree_view_column_set_expand(column_, TRUE);
    // Makes a click on the header sort by this column. Until then the rows keep the order in which
    // they were added.
    gtk_tree_view_column_set_sort_column_id(column_, kMarkup);
    gtk_tree_view_append_column(tree_view_, column_);
    gtk_tree_view_set_headers_visible(tree_view_, TRUE);
    gtk_tree_view_set_headers_clickable(tree_view_, TRUE);

    // Sorting and type-ahead search go by what the rows show, not by their
    // markup: <b>Zoo</b> sorts after Apple and is found by typing "zo".
    gtk_tree_sortable_set_sort_func(
        GTK_TREE_SORTABLE(store_.get()), kMarkup,
        [](GtkTreeModel* model, GtkTreeIter* a, GtkTreeIter* b, gpointer) -> gint {
            gchar* markup_a = nullptr;
            gchar* markup_b = nullptr;
            gtk_tree_model_get(model, a, kMarkup, &markup_a, -1);
            gtk_tree_model_get(model, b, kMarkup, &markup_b, -1);
            GCharPtr owned_a(markup_a);
            GCharPtr owned_b(markup_b);
            return collation_key(markup_a).compare(collation_key(markup_b));
        },
        nullptr, nullptr);
    gtk_tree_view_set_enable_search(tree_view_, TRUE);
    gtk_tree_view_set_search_column(tree_view_, kMarkup);
    gtk_tree_view_set_search_equal_func(
        tree_view_,
        [](GtkTreeModel* model, gint column, const gchar* key, GtkTreeIter* row,
           gpointer) -> gboolean {
            gchar* markup = nullptr;
            gtk_tree_model_get(model, row, column, &markup, -1);
            GCharPtr owned(markup);
            // FALSE means the row matches.
            return !unicode::starts_with(folded(plain_text(markup)), folded(key));
        },
        nullptr, nullptr);

    connections_.emplace_back(
        renderer_, connect<void(GtkCellRenderer*, GtkCellEditable*, const gchar*)>(
                       renderer_, "editing-started",
                       [this](GtkCellRenderer*, GtkCellEditable* editable, const gchar* path) {
                           on_editing_started(editable, path);
                       }));
    connections_.emplace_back(
        renderer_, connect<void(GtkCellRendererText*, const gchar*, const gchar*)>(
                       renderer_, "edited",
                       [this](GtkCellRendererText*, const gchar* path, const gchar* text) {
                           on_edited(path, text);
                       }));
    connections_.emplace_back(tree_view_, connect<gboolean(GtkWidget*, GdkEventKey*)>(
                                              tree_view_, "key-press-event",
                                              [this](GtkWidget*, GdkEventKey* event) -> gboolean {
                                                  return on_key_press(event);
                                              }));
    connections_.emplace_back(tree_view_,
                              connect<gboolean(GtkWidget*, GdkEventButton*)>(
                                  tree_view_, "button-press-event",
                                  [this](GtkWidget*, GdkEventButton* event) -> gboolean {
                                      return on_button_press(event);
                                  }));
    connections_.emplace_back(
        tree_view_,
        connect<gboolean(GtkWidget*)>(tree_view_, "popup-menu",
                                      [this](GtkWidget*) -> gboolean { return on_popup_menu(); }));
    connections_.emplace_back(
        tree_view_,
        connect<void(GtkWidget*, GtkAllocation*)>(
            tree_view_, "size-allocate",
            [this](GtkWidget*, GtkAllocation* allocation) { on_size_allocate(allocation); }, true));

    setup_context_menu();
}

CategoriesTreeView::~CategoriesTreeView() {
    // GTK would otherwise write null into editable_ when the field is destroyed, which may be
    // after this object's memory is gone.
    if (editable_) {
        g_object_remove_weak_pointer(G_OBJECT(editable_), reinterpret_cast<gpointer*>(&editable_));
    }
    connections_.clear();
    if (ui_merge_id_) {
        gtk_ui_manager_remove_ui(main_window_.uimanager, ui_merge_id_);
    }
    if (action_group_) {
        gtk_ui_manager_remove_action_group(main_window_.uimanager, action_group_.get());
    }
}

void CategoriesTreeView::setup_context_menu() {
    action_group_ = GRef<GtkActionGroup>(gtk_action_group_new("ContextMenuActionGroup"));
    // The domain comes before the actions because the labels, only marked by N_, are translated as
    // they are added.
    gtk_action_group_set_translation_domain(action_group_.get(), TEXT_DOMAIN);
    // No accelerators: Delete and F2 act on the pane only while it has the
    // focus (the key handler), never on the text being written.
    const GtkActionEntry entries[] = {
        {"ChangeEntry", nullptr, N_("Change this text"), nullptr, nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer self) {
             static_cast<CategoriesTreeView*>(self)->edit_selected_node();
         })},
        {"AddEntry", nullptr, N_("Add a new entry"), nullptr, nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer self) {
             static_cast<CategoriesTreeView*>(self)->_on_add_entry_clicked();
         })},
        {"Delete", nullptr, N_("Delete this entry"), nullptr, nullptr,
         G_CALLBACK(+[](GtkAction*, gpointer self) {
             static_cast<CategoriesTreeView*>(self)->delete_selected_node();
         })},
    };
    gtk_action_group_add_actions(action_group_.get(), entries, G_N_ELEMENTS(entries), this);
    gtk_ui_manager_insert_action_group(main_window_.uimanager, action_group_.get(), -1);
    GError* error = nullptr;
    ui_merge_id_ =
        gtk_ui_manager_add_ui_from_string(main_window_.uimanager, kContextMenuUi, -1, &error);
    if (error) {
        log::error(std::string("The tag pane's context menu cannot be built: ") + error->message);
        g_error_free(error);
    }
}

GtkMenu* CategoriesTreeView::context_menu() const {
    GtkWidget* menu = gtk_ui_manager_get_widget(main_window_.uimanager, "/ContextMenu");
    return menu ? GTK_MENU(menu) : nullptr;
}

// --- filling and reading back ---

void CategoriesTreeView::clear() {
    // The editor reports its result by the row's path. After the clear that path would name no
    // row, or a different one once the store is refilled, so the edit is finished while its row
    // exists.
    finish_editing();
    gtk_tree_store_clear(store_.get());
}

// A null parent makes a category row. The new row's position is left in `row`, which callers pass
// on as the parent of the entries that follow.
void CategoriesTreeView::append_row(GtkTreeIter* row, GtkTreeIter* parent,
                                    const std::string& text) {
    gtk_tree_store_append(store_.get(), row, parent);
    set_iter_value(*row, shown_text(text));
}

// Appends below the rows already there and removes none, so clear has to come first when another
// day is shown.
void CategoriesTreeView::set_day_content(const Day& day) {
    finish_editing();
    std::vector<const std::pair<std::string, DayContent::Entries>*> rows;
    for (const auto& category : day.content().categories) {
        rows.push_back(&category);
    }
    sort_case_insensitive(rows, [](const auto* row) -> const std::string& { return row->first; });
    for (const auto* row : rows) {
        const auto& [category, entries] = *row;
        GtkTreeIter parent;
        append_row(&parent, nullptr, category);
        // A category with no entry map stays a lone row. Its kEmptyMap is not written and reads as
        // FALSE, which get_day_content turns back into null.
        if (!entries) {
            continue;
        }
        // An empty map reads back as an empty map, not as null.
        gtk_tree_store_set(store_.get(), &parent, kEmptyMap, entries->empty(), -1);
        std::vector<std::string> sorted = *entries;
        sort_case_insensitive(sorted, [](const std::string& s) -> const std::string& { return s; });
        for (const std::string& entry : sorted) {
            GtkTreeIter child;
            append_row(&child, &parent, entry);
        }
    }
    gtk_tree_view_expand_all(tree_view_);
}

// Rebuilds the content from the raw texts in the rows' current order. With kFinish an open editor
// is committed first, which can run on_edited with its messages and cloud update; otherwise the
// editor stays open and its row counts with the old text.
DayContent CategoriesTreeView::get_day_content(RowEdit edit) {
    // A row being edited counts with its new text: the day is stored now.
    if (edit == RowEdit::kFinish)
        finish_editing();
    DayContent content;
    GtkTreeModel* tree = model();
    GtkTreeIter row;
    for (bool more = gtk_tree_model_get_iter_first(tree, &row); more;
         more = gtk_tree_model_iter_next(tree, &row)) {
        std::string category = get_iter_value(row);
        DayContent::Entries entries;
        GtkTreeIter child;
        for (bool c = gtk_tree_model_iter_children(tree, &child, &row); c;
             c = gtk_tree_model_iter_next(tree, &child)) {
            if (!entries) {
                entries.emplace();
            }
            std::string entry = get_iter_value(child);
            if (std::find(entries->begin(), entries->end(), entry) == entries->end()) {
                entries->push_back(std::move(entry));
            }
        }
        // The flag matters only for a category without children. One loaded with an empty map
        // comes back with an empty map; one loaded with a single entry that was then deleted has
        // FALSE here and comes back as null.
        gboolean empty_map = FALSE;
        gtk_tree_model_get(tree, &row, kEmptyMap, &empty_map, -1);
        if (!entries && empty_map) {
            entries.emplace();
        }
        // Two rows of one name (a category renamed to another's name) become
        // one key that keeps the entries of both: nothing the user did not
        // delete is lost.
        DayContent::Entries* known = content.find(category);
        if (!known) {
            content.set(category, std::move(entries));
        } else if (entries) {
            // Rows "Ideas" with a, b and "Ideas" with c end as one "Ideas" with a, b, c. A later
            // row without entries changes nothing.
            for (std::string& entry : *entries) {
                content.add_entry(category, entry);
            }
        }
    }
    return content;
}

// With a null row GTK counts the top-level rows, so this then tells whether the whole pane is
// empty.
bool CategoriesTreeView::empty(const GtkTreeIter* row) const {
    return gtk_tree_model_iter_n_children(model(), const_cast<GtkTreeIter*>(row)) == 0;
}

// --- rows ---

std::string CategoriesTreeView::get_iter_value(const GtkTreeIter& row) const {
    gchar* text = nullptr;
    gtk_tree_model_get(model(), const_cast<GtkTreeIter*>(&row), kText, &text, -1);
    GCharPtr owned(text);
    return to_string(owned);
}

void CategoriesTreeView::set_iter_value(const GtkTreeIter& row, const std::string& text) {
    // Both columns are written in one call so that the shown markup stays in step with the raw
    // text.
    gtk_tree_store_set(store_.get(), const_cast<GtkTreeIter*>(&row), kMarkup,
                       label_markup(text).c_str(), kText, text.c_str(), -1);
}

std::optional<GtkTreeIter> CategoriesTreeView::get_selected_node() const {
    GtkTreeIter row;
    // Works only while the selection allows a single row; GTK does not support this call in
    // multiple mode.
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(tree_view_), nullptr, &row)) {
        return std::nullopt;
    }
    return row;
}

bool CategoriesTreeView::node_on_top_level(const GtkTreeIter& row) const {
    return gtk_tree_store_iter_depth(store_.get(), const_cast<GtkTreeIter*>(&row)) == 0;
}

bool CategoriesTreeView::node_on_top_level(const std::string& path) const {
    GtkTreeIter row;
    // "2" names the third category and "2:0" its first entry. A path that leads to no row gives
    // false, the same answer as for an entry.
    if (!gtk_tree_model_get_iter_from_string(model(), &row, path.c_str())) {
        return false;
    }
    return node_on_top_level(row);
}

void CategoriesTreeView::delete_node(const std::optional<GtkTreeIter>& row) {
    if (!row) {
        return;
    }
    // Removing moves the iterator on to the next row, so a copy is spent and the caller's stays as
    // it was. Entries go with their category.
    GtkTreeIter doomed = *row;
    gtk_tree_store_remove(store_.get(), &doomed);
    update_cloud();
}

void CategoriesTreeView::delete_selected_node() {
    delete_node(get_selected_node());
}

void CategoriesTreeView::edit_selected_node() {
    std::optional<GtkTreeIter> row = get_selected_node();
    if (!row) {
        return;
    }
    GtkTreePath* path = gtk_tree_model_get_path(model(), &*row);
    // Focus comes first: with TRUE the next call opens the cell editor, which takes the focus, and
    // grabbing it afterwards would take it away from the field.
    gtk_widget_grab_focus(GTK_WIDGET(tree_view_));
    gtk_tree_view_set_cursor(tree_view_, path, column_, TRUE);
    gtk_tree_path_free(path);
}

// --- known categories and new entries ---

void CategoriesTreeView::add_category(const std::string& category) {
    if (category.empty()) {
        return;
    }
    last_category = category;
    if (std::find(categories.begin(), categories.end(), category) != categories.end()) {
        return;
    }
    categories.push_back(category);
    sort_case_insensitive(categories, [](const std::string& s) -> const std::string& { return s; });
}

// Reports whether the name may be used and tells the user when not. add_entry does not ask, so a
// caller has to check beforehand.
bool CategoriesTreeView::check_category(const std::string& category) {
    if (category == "text") {
        main_window_.journal.show_message("\"text\" is a reserved keyword", "", true);
        return false;
    }
    return true;
}

// Finds the category ignoring case, so an entry for "work" lands under an existing "Work" row;
// without such a row one is added. An entry whose markup converts to nothing adds the category
// alone.
void CategoriesTreeView::add_entry(const std::string& category, const std::string& entry) {
    add_category(category);
    GtkTreeModel* tree = model();
    std::string wanted = unicode::lower(category);
    GtkTreeIter parent;
    bool found = false;
    for (bool more = gtk_tree_model_get_iter_first(tree, &parent); more;
         more = gtk_tree_model_iter_next(tree, &parent)) {
        if (unicode::lower(get_iter_value(parent)) == wanted) {
            found = true;
            break;
        }
    }
    if (!found) {
        log::debug("Category not found: \"" + category + "\"");
        append_row(&parent, nullptr, category);
    }
    if (!markup::convert_to_pango(entry).empty()) {
        GtkTreeIter child;
        append_row(&child, &parent, entry);
    }
    gtk_tree_view_expand_all(tree_view_);
}

void CategoriesTreeView::_on_add_entry_clicked() {
    if (!main_window_.new_entry_dialog) {
        return;
    }
    std::string category;
    if (std::optional<GtkTreeIter> row = get_selected_node()) {
        GtkTreeIter parent;
        if (gtk_tree_model_iter_parent(model(), &parent, &*row)) {
            category = get_iter_value(parent);
        } else {
            category = get_iter_value(*row);
        }
    }
    main_window_.new_entry_dialog->show_dialog(category);
}

// --- editing ---

void CategoriesTreeView::on_editing_started(GtkCellEditable* editable, const char* path) {
    GtkTreeIter row;
    if (!GTK_IS_ENTRY(editable) || !gtk_tree_model_get_iter_from_string(model(), &row, path)) {
        return;
    }
    // The user edits the markup, not what Pango made of it.
    gtk_entry_set_text(GTK_ENTRY(editable), get_iter_value(row).c_str());
    editable_ = editable;
    // An edit cancelled by the user brings no edited signal. The weak pointer then sets editable_
    // to null when GTK destroys the field, so finish_editing does not touch a dead widget.
    g_object_add_weak_pointer(G_OBJECT(editable_), reinterpret_cast<gpointer*>(&editable_));
}

// Ends the edit as if the user had confirmed it: editing_done makes the renderer emit "edited",
// and on_edited handles the text before this returns. Nothing happens when no editor is open.
void CategoriesTreeView::finish_editing() {
    if (!editable_) {
        return;
    }
    // Ending the edit can release the field's last other reference; this one keeps it alive for
    // the parent test.
    GRef<GtkCellEditable> editable = GRef<GtkCellEditable>::ref(editable_);
    g_object_remove_weak_pointer(G_OBJECT(editable_), reinterpret_cast<gpointer*>(&editable_));
    // Cleared before the signal, so on_edited finds null and does not remove the weak pointer
    // twice, and a nested call returns at once.
    editable_ = nullptr;
    gtk_cell_editable_editing_done(editable.get());
    // The tree view usually takes the field away itself when the edit ends.
    if (gtk_widget_get_parent(GTK_WIDGET(editable.get()))) {
        gtk_cell_editable_remove_widget(editable.get());
    }
}

// Runs both for an edit the user confirms and for one ended by finish_editing; only in the first
// case is editable_ still set. A refused text leaves the row as it was, because the checks come
// before set_iter_value.
void CategoriesTreeView::on_edited(const char* path, const char* new_text) {
    if (editable_) {
        g_object_remove_weak_pointer(G_OBJECT(editable_), reinterpret_cast<gpointer*>(&editable_));
        editable_ = nullptr;
    }
    GtkTreeIter row;
    if (!gtk_tree_model_get_iter_from_string(model(), &row, path)) {
        return;
    }
    std::string text = new_text ? new_text : "";
    if (text == get_iter_value(row)) {
        return;
    }
    bool top_level = node_on_top_level(row);
    if (top_level && text == "text") {
        main_window_.journal.show_message("\"text\" is a reserved keyword", "", true);
        return;
    }
    // Blanks alone show as an empty row as well.
    if (unicode::strip(text).empty()) {
        main_window_.journal.show_message(_("Empty entries are not allowed"), "", true);
        return;
    }
    set_iter_value(row, text);
    if (top_level) {
        add_category(text);
    }
    update_cloud();
}

// --- keys, mouse, context menu ---

bool CategoriesTreeView::on_key_press(GdkEventKey* event) {
    const char* name = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
    if (!name) {
        return false;
    }
    std::string key = name;
    if (key == "Delete") {
        delete_selected_node();
    } else if (key == "F2") {
        edit_selected_node();
    }
    // False even for the keys acted on, so GTK's own handling of the key goes on.
    return false;
}

// "Add a new entry" stays usable without a row, since the dialog then opens with no category
// proposed.
void CategoriesTreeView::set_row_actions_sensitive(bool sensitive) {
    for (const char* path : {"/ContextMenu/ChangeEntry", "/ContextMenu/Delete"}) {
        if (GtkAction* action = gtk_ui_manager_get_action(main_window_.uimanager, path)) {
            gtk_action_set_sensitive(action, sensitive);
        }
    }
}

bool CategoriesTreeView::on_button_press(GdkEventButton* event) {
    // A double click also sends a press of another type, which is skipped. Header clicks come from
    // a different window; only positions in the bin window fit what gtk_tree_view_get_path_at_pos
    // expects.
    if (event->type != GDK_BUTTON_PRESS ||
        event->window != gtk_tree_view_get_bin_window(tree_view_)) {
        return false;
    }
    GtkTreePath* path = nullptr;
    bool on_row = gtk_tree_view_get_path_at_pos(tree_view_, int(event->x), int(event->y), &path,
                                                nullptr, nullptr, nullptr);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(tree_view_);
    if (!on_row) {
        gtk_tree_selection_unselect_all(selection);
    }
    set_row_actions_sensitive(on_row);
    if (event->button == GDK_BUTTON_SECONDARY) {
        // The menu acts on the selected row: make it the one clicked.
        if (path) {
            gtk_tree_selection_select_path(selection, path);
            gtk_tree_view_set_cursor(tree_view_, path, nullptr, FALSE);
        }
        if (GtkMenu* menu = context_menu()) {
            gtk_menu_popup_at_pointer(menu, reinterpret_cast<GdkEvent*>(event));
        }
    }
    if (path) {
        gtk_tree_path_free(path);
    }
    return false;
}

// The keyboard's way to the menu. There is no pointer position, so the menu hangs below the
// selected cell, its top left corner at the cell's bottom left, or starts at the pane's corner
// when nothing is selected.
bool CategoriesTreeView::on_popup_menu() {
    GtkMenu* menu = context_menu();
    if (!menu) {
        return false;
    }
    std::optional<GtkTreeIter> row = get_selected_node();
    set_row_actions_sensitive(row.has_value());
    if (row) {
        GtkTreePath* path = gtk_tree_model_get_path(model(), &*row);
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(tree_view_, path, column_, &cell);
        gtk_tree_path_free(path);
        gtk_menu_popup_at_rect(menu, gtk_tree_view_get_bin_window(tree_view_), &cell,
                               GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    } else {
        gtk_menu_popup_at_widget(menu, GTK_WIDGET(tree_view_), GDK_GRAVITY_NORTH_WEST,
                                 GDK_GRAVITY_NORTH_WEST, nullptr);
    }
    return true;
}

// --- wrapping ---

void CategoriesTreeView::on_size_allocate(GtkAllocation* allocation) {
    // Leaves room for the separators and the expander: with an allocation of 300, a separator of 2
    // and an expander of 14, the wrap width is 300 - 4 - 42 = 254.
    gint separator = 0;
    gint expander = 0;
    gtk_widget_style_get(GTK_WIDGET(tree_view_), "horizontal-separator", &separator,
                         "expander-size", &expander, nullptr);
    int width = allocation->width - 2 * separator - 3 * expander;
    gint wrap_width = 0;
    g_object_get(renderer_, "wrap-width", &wrap_width, nullptr);
    // Setting a wrap width asks for another layout, which calls this again; an equal width ends
    // that cycle. Widths of 0 or less are skipped, as -1 would turn wrapping off.
    if (width == wrap_width || width <= 0) {
        return;
    }
    g_object_set(renderer_, "wrap-width", width, nullptr);
    // Every row is measured again at the new width, entries as well as
    // categories, or the rows keep the heights of the old width.
    gtk_tree_model_foreach(
        model(),
        [](GtkTreeModel* tree, GtkTreePath* path, GtkTreeIter* row, gpointer) -> gboolean {
            gtk_tree_model_row_changed(tree, path, row);
            return FALSE;
        },
        nullptr);
    gtk_widget_set_size_request(GTK_WIDGET(tree_view_), 0, -1);
    gtk_tree_view_column_queue_resize(column_);
}

void CategoriesTreeView::update_cloud() {
    if (main_window_.cloud) {
        main_window_.cloud->update();
    }
}

}  // namespace dayleaf
