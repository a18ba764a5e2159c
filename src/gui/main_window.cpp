/*
 * Assembles the application's main window from its description and passes what happens in it
 * between the journal and the window's components. The constructor builds the parts in numbered
 * steps that lean on earlier ones, while web views and seldom used dialogs are built later. A day
 * comes in through set_date, which fills calendar, editor, tag list and preview, and its content
 * is read back through get_day_text and get_day_content. The flag preview_mode_ says whether
 * editor or preview is visible; a template being edited takes over the editor while the day's text
 * waits in its own buffer.
 */
#include "gui/main_window.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>

#include "app/application.h"
#include "app/journal.h"
#include "gui/custom_list_view.h"
#include "gui/export_assistant.h"
#include "gui/gtk_colors.h"
#include "gui/info.h"
#include "gui/main_calendar.h"
#include "gui/new_entry_dialog.h"
#include "gui/options.h"
#include "gui/statusbar.h"
#include "gui/toolbar_menu_button.h"
#include "gui/tray_icon.h"
#include "journal/day.h"
#include "journal/month.h"
#include "markup/markup.h"
#include "util/config.h"
#include "util/dates.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/platform.h"
#include "util/unicode.h"
#include "util/urls.h"
#include "util/utils.h"

namespace dayleaf {

namespace {

// The window's own look on top of the user's theme: room around the toolbar,
// a large heading with the shown date, quiet pane titles (the tag list's
// column header is the tag pane's title).
constexpr const char* kStyle = R"css(
.dayleaf-toolbar {
    padding: 4px 4px 4px 0;
    border-bottom: 1px solid alpha(currentColor, 0.12);
}
.dayleaf-toolbar toolbar {
    background: transparent;
    border: none;
    padding: 0;
}
.dayleaf-day-heading {
    background-color: @theme_base_color;
    font-size: 15pt;
    font-weight: bold;
    padding: 14px 16px 6px 16px;
}
.dayleaf-pane-title {
    font-weight: bold;
    opacity: 0.8;
}
.dayleaf-sidebar calendar {
    padding: 2px;
}
.dayleaf-sidebar treeview header button {
    color: alpha(@theme_fg_color, 0.8);
    padding: 4px 8px;
}
)css";

// Maps a handler name from the window description to its method, since C++ cannot look up a method
// by name at run time. Returns false when no branch matches, so a new clicked handler needs a
// branch here as well as a method.
bool handle_clicked(MainWindow* w, const char* handler) {
    if (!std::strcmp(handler, "on_back_one_day_button_clicked")) {
        w->on_back_one_day_button_clicked();
    } else if (!std::strcmp(handler, "on_today_button_clicked")) {
        w->on_today_button_clicked();
    } else if (!std::strcmp(handler, "on_forward_one_day_button_clicked")) {
        w->on_forward_one_day_button_clicked();
    } else if (!std::strcmp(handler, "on_preview_button_clicked")) {
        w->on_preview_button_clicked();
    } else if (!std::strcmp(handler, "on_edit_button_clicked")) {
        w->on_edit_button_clicked();
    } else if (!std::strcmp(handler, "on_add_new_entry_button_clicked")) {
        w->on_add_new_entry_button_clicked();
    } else {
        return false;
    }
    return true;
}

// The tag pane's width when no divider position is stored yet.
constexpr int TAG_PANE_WIDTH = 260;

}  // namespace

namespace {

// The objects of the window description built with the window: the window
// itself and the dialogs its parts set up at once.
const gchar* const kShownAtStart[] = {
    "accelgroup1", "mode_button_sizegroup", "main_frame",     "preview_image",
    "edit_image",  "stats_dialog",          "options_dialog", nullptr};

// The parts built the first time one of their objects is asked for: the file
// choosers (one of them with the label it shows), and the dialogs that are
// only fetched when they are shown.
const gchar* const kBuiltOnFirstUse[][3] = {
    {"dir_chooser", "dir_chooser_label", nullptr},
    {"picture_chooser", nullptr, nullptr},
    {"file_chooser", nullptr, nullptr},
    {"backup_dialog", nullptr, nullptr},
    {"save_error_dialog", nullptr, nullptr},
    {"new_entry_dialog", nullptr, nullptr},
    {"link_creator", nullptr, nullptr},
    {"about_dialog", nullptr, nullptr},
};

// Which top-level object of the description holds each object id.
std::map<std::string, std::string> read_top_levels(const std::string& ui_file) {
    // The parser callbacks share this record through the user data pointer. For an outermost
    // object "a" with an object "b" nested in it, tops ends up mapping a to a and b to a.
    struct State {
        std::map<std::string, std::string> tops;
        std::string top;
        int depth = 0;  // of <object> elements
    } state;
    GMarkupParser parser{};
    parser.start_element = [](GMarkupParseContext*, const gchar* element, const gchar** names,
                              const gchar** values, gpointer data, GError**) {
        // Other elements between the objects do not count as levels, so depth measures the nesting
        // of objects alone.
        if (std::strcmp(element, "object") != 0)
            return;
        auto* st = static_cast<State*>(data);
        for (int i = 0; names[i]; ++i) {
            if (std::strcmp(names[i], "id") != 0)
                continue;
            // At depth 0 the object is an outermost one and becomes the holder of the ids that
            // follow. This relies on depth being raised only after the attributes have been read.
            if (st->depth == 0)
                st->top = values[i];
            st->tops[values[i]] = st->top;
        }
        // Raised for an object without an id as well, because the end handler lowers it for such
        // an object too; otherwise nested objects would later pass for outermost ones.
        ++st->depth;
    };
    parser.end_element = [](GMarkupParseContext*, const gchar* element, gpointer data, GError**) {
        if (std::strcmp(element, "object") == 0)
            --static_cast<State*>(data)->depth;
    };
    gchar* text = nullptr;
    gsize length = 0;
    // A description that cannot be read leaves the map empty; object() then finds no holder for an
    // id and returns null.
    if (g_file_get_contents(ui_file.c_str(), &text, &length, nullptr)) {
        GMarkupParseContext* context =
            g_markup_parse_context_new(&parser, GMarkupParseFlags(0), &state, nullptr);
        g_markup_parse_context_parse(context, text, gssize(length), nullptr);
        g_markup_parse_context_free(context);
        g_free(text);
    }
    return state.tops;
}

}  // namespace

// Tries the objects already built, then finds the top-level object that holds the id and builds
// its row of kBuiltOnFirstUse. The first request for dir_chooser_label, for example, loads the
// whole dir_chooser row and then returns the label. Null means that the id is unknown, that its
// holder is in no row, or that loading failed, so callers must name ids the description really
// has.
GObject* MainWindow::object(const char* id) const {
    if (GObject* found = gtk_builder_get_object(builder, id))
        return found;
    // The description is parsed for this map on the first miss, and the map is kept for later
    // ones.
    if (!top_levels_)
        top_levels_ = read_top_levels(ui_file_);
    auto top = top_levels_->find(id);
    if (top == top_levels_->end())
        return nullptr;
    for (const auto& part : kBuiltOnFirstUse) {
        // The second entry of a row may be null and is tested first, because comparing a
        // std::string with a null pointer is undefined.
        if (top->second != part[0] && (!part[1] || top->second != part[1]))
            continue;
        GError* error = nullptr;
        if (!gtk_builder_add_objects_from_file(builder, ui_file_.c_str(), const_cast<gchar**>(part),
                                               &error)) {
            log::error("Cannot load " + top->second + " from " + ui_file_ + ": " +
                       (error ? error->message : "unknown error"));
            g_clear_error(&error);
            return nullptr;
        }
        // Handlers named in the description, as for the rest of the window.
        const_cast<MainWindow*>(this)->connect_handlers();
        // Asked again, because the id may be a nested object of the part just loaded and not the
        // part itself.
        return gtk_builder_get_object(builder, id);
    }
    return nullptr;
}

// Made on the first call and kept, so later calls return the same assistant until the destructor
// releases it.
ExportAssistant& MainWindow::export_assistant() {
    if (!export_assistant_)
        export_assistant_ = std::make_unique<ExportAssistant>(*this);
    return *export_assistant_;
}

// Throws std::runtime_error when the description cannot be loaded. The order of the steps matters:
// components fetch widgets from the builder, and the handlers use components. No day may be shown
// before the end, because set_date can call change_mode, which needs the template manager of step
// 17.
MainWindow::MainWindow(Journal& journal_) : journal(journal_) {
    Config& config = journal.config();

    // 1. The widget tree; the source view type must be known before loading.
    g_type_ensure(GTK_SOURCE_TYPE_VIEW);
    builder = gtk_builder_new();
    gtk_builder_set_translation_domain(builder, TEXT_DOMAIN);
    ui_file_ = path_join(journal.dirs().files_dir, "main_window.glade");
    const std::string& ui_file = ui_file_;
    GError* error = nullptr;
    if (!gtk_builder_add_objects_from_file(builder, ui_file.c_str(),
                                           const_cast<gchar**>(kShownAtStart), &error)) {
        // The text is copied out before the GError that owns it is freed.
        std::string message = error ? error->message : "unknown error";
        g_clear_error(&error);
        // Released by hand, because a constructor that throws never gets its destructor run.
        g_object_unref(builder);
        throw std::runtime_error("Cannot load " + ui_file + ": " + message);
    }

    // 2. The window itself.
    main_frame = get_object<GtkWindow>("main_frame");
    // Attached, the window keeps the application running. An application
    // that never started (tests drive the journal directly) takes no windows.
    GtkApplication* app = journal.application().gtk();
    if (app && g_application_get_is_registered(G_APPLICATION(app))) {
        gtk_window_set_application(main_frame, app);
    }
    gtk_window_set_title(main_frame, "Dayleaf");
    std::string icon = path_join(journal.dirs().frame_icon_dir, "dayleaf-128.png");
    gtk_window_set_icon_from_file(main_frame, icon.c_str(), nullptr);
    is_fullscreen = false;
    uimanager = gtk_ui_manager_new();
    add_style();

    // 3. Menus; the menu bar goes to the top of the window.
    insert_menu = std::make_unique<InsertMenu>(*this);
    format_menu = std::make_unique<FormatMenu>(*this);
    menubar_manager = std::make_unique<MainMenuBar>(*this);
    if (GtkWidget* menubar = menubar_manager->get_menu_bar()) {
        GtkBox* vbox3 = get_object<GtkBox>("vbox3");
        gtk_box_pack_start(vbox3, menubar, FALSE, FALSE, 0);
        gtk_box_reorder_child(vbox3, menubar, 0);
        gtk_widget_show_all(menubar);
    }
    // Looked up once the menu bar has been made. The methods that switch undo and redo accept a
    // null action, so a missing menu item does no harm there.
    undo_action = gtk_ui_manager_get_action(uimanager, "/MainMenuBar/Edit/Undo");
    redo_action = gtk_ui_manager_get_action(uimanager, "/MainMenuBar/Edit/Redo");

    // 4.
    calendar = std::make_unique<MainCalendar>(journal, get_object<GtkCalendar>("calendar"));

    // 5. The day editor.
    day_text_field = std::make_unique<DayEditor>(get_object<GtkSourceView>("day_text_view"),
                                                 journal.dirs().files_dir);
    day_text_field->connect_can_undo_redo_changed([this] { update_undo_redo_buttons(); });
    // Called once by hand so that undo and redo start out matching the buffer's history, before a
    // first change has been reported.
    update_undo_redo_buttons();
    gtk_widget_grab_focus(GTK_WIDGET(day_text_field->day_text_view()));

    // 6. Spell checking, wished for and available.
    bool can_spell_check = day_text_field->can_spell_check();
    bool spell_check_wish = config.read("spellcheck").as_int() != 0;
    // This list belongs to the UI manager and must not be freed here.
    GList* groups = gtk_ui_manager_get_action_groups(uimanager);
    for (GList* l = groups; l; l = l->next) {
        GtkActionGroup* group = GTK_ACTION_GROUP(l->data);
        if (std::strcmp(gtk_action_group_get_name(group), "MainMenuActionGroup") != 0) {
            continue;
        }
        if (GtkAction* action = gtk_action_group_get_action(group, "CheckSpelling")) {
            // Without a spell checker the item is greyed out and unticked, whatever the stored
            // wish says.
            gtk_action_set_sensitive(action, can_spell_check);
            gtk_toggle_action_set_active(GTK_TOGGLE_ACTION(action),
                                         spell_check_wish && can_spell_check);
        }
    }
    day_text_field->enable_spell_check(spell_check_wish);

    // 7.
    statusbar = std::make_unique<Statusbar>(get_object<GtkStatusbar>("statusbar"));
    new_entry_dialog = std::make_unique<NewEntryDialog>(*this);
    categories_tree_view = std::make_unique<CategoriesTreeView>(
        get_object<GtkTreeView>("categories_tree_view"), *this);
    // The dialog is made before the tree view exists, so it gets the pointer afterwards. It does
    // not own the view, which is why the destructor releases the dialog first.
    new_entry_dialog->categories_tree_view = categories_tree_view.get();

    // 8.
    back_one_day_button = get_object<GtkButton>("back_one_day_button");
    today_button = get_object<GtkButton>("today_button");
    forward_one_day_button = get_object<GtkButton>("forward_one_day_button");
    edit_pane = get_object<GtkPaned>("edit_pane");
    text_vbox = get_object<GtkBox>("text_vbox");
    main_pane_ = get_object<GtkPaned>("main_pane");
    text_scrolledwindow_ = get_object<GtkWidget>("text_scrolledwindow");
    edit_button_ = get_object<GtkWidget>("edit_button");
    preview_button_ = get_object<GtkWidget>("preview_button");
    day_heading_label_ = get_object<GtkLabel>("day_heading_label");

    // 9. The preview: the web view inside the window, else the null object
    // and previews in the user's browser. Its web view and the cloud's are
    // made right after the first frame (see build_web_views).
    internal_preview_ = config.read("useInternalPreview", 1).as_int() != 0;
    if (!internal_preview_) {
        gtk_button_set_label(GTK_BUTTON(preview_button_), _("Preview in Browser"));
    }

    // The size group shares one width only while both buttons are shown;
    // one of them is always hidden, so fix the common width here once the
    // labels are final, and the toolbar does not shift when the mode changes.
    int mode_button_width = 0;
    // Both buttons get the larger natural width: with 70 and 90 pixels, each is requested at 90.
    // The height of -1 leaves that side to GTK.
    for (GtkWidget* button : {edit_button_, preview_button_}) {
        int natural = 0;
        gtk_widget_get_preferred_width(button, nullptr, &natural);
        mode_button_width = std::max(mode_button_width, natural);
    }
    for (GtkWidget* button : {edit_button_, preview_button_}) {
        gtk_widget_set_size_request(button, mode_button_width, -1);
    }

    // 10.
    preview_mode_ = false;
    // Without shrinking, the divider cannot push the text column below its minimum width.
    gtk_container_child_set(GTK_CONTAINER(edit_pane), GTK_WIDGET(text_vbox), "shrink", FALSE,
                            nullptr);

    // 11. The message bar right below the date heading.
    infobar = std::make_unique<Info>();
    gtk_box_pack_start(text_vbox, infobar->widget(), FALSE, FALSE, 0);
    // Position 1 is right after the heading at 0.
    gtk_box_reorder_child(text_vbox, infobar->widget(), 1);
    // The template bar above it, hidden until a template is edited.
    template_bar = std::make_unique<TemplateBar>();
    gtk_box_pack_start(text_vbox, template_bar->widget(), FALSE, FALSE, 0);
    // Also put at position 1, which moves the message bar to 2: heading, template bar, message bar
    // from top to bottom.
    gtk_box_reorder_child(text_vbox, template_bar->widget(), 1);

    // 12.
    load_values_from_config();

    // The first frame drawn lets the work wait for it begin (see
    // after_first_frame). Should the window not be drawn soon (started
    // minimized, on another workspace), the work begins all the same.
    connect<gboolean(GtkWidget*, cairo_t*)>(
        main_frame, "draw", [this](GtkWidget*, cairo_t*) -> gboolean {
            // The window may be drawn again before the idle call has run; the nonzero id keeps
            // that from adding a second one.
            if (!first_frame_drawn_ && first_frame_idle_ == 0) {
                // Once the frame is done, not in the middle of it.
                first_frame_idle_ = g_idle_add(
                    [](gpointer self) -> gboolean {
                        // Cleared before the work starts, because this source ends with the
                        // callback and the destructor must not remove an id that is gone.
                        static_cast<MainWindow*>(self)->first_frame_idle_ = 0;
                        static_cast<MainWindow*>(self)->run_after_first_frame();
                        return G_SOURCE_REMOVE;
                    },
                    this);
            }
            // FALSE lets GTK go on and draw the window.
            return FALSE;
        });
    // Whichever comes first, this timer or the idle call, does the work. The idle call cancels a
    // pending timer; if the timer wins, a later idle call finds first_frame_drawn_ set and does
    // nothing.
    first_frame_timeout_ = g_timeout_add_seconds(
        2,
        [](gpointer self) -> gboolean {
            static_cast<MainWindow*>(self)->first_frame_timeout_ = 0;
            static_cast<MainWindow*>(self)->run_after_first_frame();
            return G_SOURCE_REMOVE;
        },
        this);

    // 13.
    options_manager = std::make_unique<OptionsManager>(*this);
    stats = std::make_unique<Statistics>(*this);

    // 14.
    setup_search();

    // 15.
    connect_handlers();
    connect<gboolean(GtkWidget*, GdkEventFocus*)>(
        main_frame, "focus-in-event",
        [this](GtkWidget*, GdkEventFocus*) -> gboolean { return on_main_frame_focus_in_event(); });

    // 16.
    set_shortcuts();
    setup_stats_dialog();

    // 17.
    template_manager = std::make_unique<TemplateManager>(*this);
    template_manager->make_empty_template_files();
    setup_template_menu();

    // 18.
    set_tooltips();
    setup_tray_icon();

    // 19.
    gtk_widget_set_visible(get_object<GtkWidget>("annotations_pane"),
                           config.read("showTagsPane").as_int() != 0);
    // Shown at the very end, when stored size, handlers, menus and tooltips are in place, so the
    // user does not see the window being put together.
    gtk_widget_show(GTK_WIDGET(main_frame));
}

MainWindow::~MainWindow() {
    // The pending sources hold a bare pointer to this window and would otherwise run on a
    // destroyed object.
    if (focus_idle_) {
        g_source_remove(focus_idle_);
    }
    if (first_frame_idle_) {
        g_source_remove(first_frame_idle_);
    }
    if (first_frame_timeout_) {
        g_source_remove(first_frame_timeout_);
    }
    // Components first: they hold widgets of the tree and handlers on them.
    tray_icon.reset();
    template_button.reset();
    template_manager.reset();
    template_bar.reset();
    stats.reset();
    export_assistant_.reset();
    options_manager.reset();
    search_box.reset();
    replace_box.reset();
    search_tree_view.reset();
    cloud.reset();
    overall_list.reset();
    day_list.reset();
    infobar.reset();
    html_editor.reset();
    new_entry_dialog.reset();
    categories_tree_view.reset();
    statusbar.reset();
    day_text_field.reset();
    calendar.reset();
    menubar_manager.reset();
    format_menu.reset();
    insert_menu.reset();

    // The window and the dialogs of the description are toplevels, which the
    // builder does not own.
    GSList* objects = gtk_builder_get_objects(builder);
    // The builder still holds references to its objects, so destroying one window leaves the other
    // entries of the list valid. It is therefore released only after the loop.
    for (GSList* l = objects; l; l = l->next) {
        if (GTK_IS_WINDOW(l->data) && gtk_widget_is_toplevel(GTK_WIDGET(l->data))) {
            gtk_widget_destroy(GTK_WIDGET(l->data));
        }
    }
    // Frees the list alone, not the objects in it.
    g_slist_free(objects);
    g_object_unref(builder);
    g_object_unref(uimanager);
}

// Runs the callback at once when the first-frame work has already begun; otherwise queues it, and
// queued callbacks run in the order they were added.
void MainWindow::after_first_frame(std::function<void()> callback) {
    if (first_frame_drawn_) {
        callback();
        return;
    }
    after_first_frame_.push_back(std::move(callback));
}

void MainWindow::run_after_first_frame() {
    if (first_frame_drawn_)
        return;
    // Set before the callbacks run, so that a callback which itself calls after_first_frame is
    // served at once and not put in a queue that nobody reads again.
    first_frame_drawn_ = true;
    // A nonzero id means the idle call got here first. The timer zeroes its own id before calling,
    // so it is not removed from inside its own callback.
    if (first_frame_timeout_) {
        g_source_remove(first_frame_timeout_);
        first_frame_timeout_ = 0;
    }
    // The queue is moved to a local vector first, so the loop does not depend on the member while
    // callbacks run. The clear() afterwards gives the moved-from member a defined, empty state.
    std::vector<std::function<void()>> waiting = std::move(after_first_frame_);
    after_first_frame_.clear();
    for (auto& callback : waiting)
        callback();
    // Comes after the waiting callbacks. If one of them has already switched to the internal
    // preview, change_mode has built the views and this call returns at once.
    build_web_views();
}

// Builds the preview, when the internal one is chosen, and the cloud, then applies what was
// recorded while they did not exist: mode, font size, highlighted text, sensitivity and a wanted
// update. Later calls return at once, so code that needs html_editor with the internal preview
// simply calls this first.
void MainWindow::build_web_views() {
    if (web_views_built_)
        return;
    web_views_built_ = true;
    if (internal_preview_) {
        Browser::set_formula_script_file(
            local_mathjax_file(journal.dirs().app_dir).value_or(std::string()));
        // The preview converts text through the journal by way of this callback, so both the
        // journal and this window must still exist whenever it renders.
        html_editor = std::make_unique<Preview>([this](const std::string& text) {
            std::map<std::string, std::string> options;
            return journal.convert(text, "html", {}, options, true);
        });
        connect<gboolean(GtkWidget*, GdkEventButton*)>(
            html_editor->widget(), "button-press-event",
            [this](GtkWidget*, GdkEventButton* event) -> gboolean {
                return on_browser_clicked(event);
            });
        html_editor->set_link_handler([this](const std::string& uri) { navigate_to_uri(uri); });
        // Last in the column, below the editor's scrolled window.
        gtk_box_pack_start(text_vbox, html_editor->widget(), TRUE, TRUE, 0);
        webkit_web_view_set_editable(html_editor->web_view(), FALSE);
        // When change_mode calls here, preview_mode_ still holds the old mode. The new view then
        // starts hidden, and change_mode shows it a moment later.
        gtk_widget_set_visible(html_editor->widget(), preview_mode_);
        html_editor->set_font_size(font_points_);
        html_editor->highlight(highlighted_text_);
    }

    // The program is linked with the web view, so there is always a cloud.
    cloud = std::make_unique<Cloud>(*this);
    gtk_box_pack_end(get_object<GtkBox>("search_container"), cloud->widget(), TRUE, TRUE, 0);
    // Search results made meanwhile take the cloud's place.
    gtk_widget_set_visible(cloud->widget(), !gtk_widget_get_visible(search_scroll));
    gtk_widget_set_sensitive(cloud->widget(), cloud_sensitive_);
    if (cloud_update_wanted_)
        cloud->update(true);
}

// The screen takes its own reference to the provider, so the local one may go when the method
// returns. The application priority places these rules above the theme's and below the user's own
// style sheet.
void MainWindow::add_style() {
    GRef<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), kStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(GTK_WIDGET(main_frame)),
                                              GTK_STYLE_PROVIDER(provider.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Connects the handlers named in the description to methods; object() calls it again after loading
// a later part. GTK drops the signals it has handed over, so a second call connects just the new
// part's. Clicked signals share one lambda that picks the method by name, while the window's
// events, with their different signatures, have a branch each.
void MainWindow::connect_handlers() {
    gtk_builder_connect_signals_full(
        builder,
        [](GtkBuilder*, GObject* object, const gchar* signal_name, const gchar* handler_name,
           GObject*, GConnectFlags, gpointer self) {
            auto* w = static_cast<MainWindow*>(self);
            // Copied, because the lambda outlives this call and must not depend on a string that
            // GTK owns.
            std::string handler = handler_name;
            if (!std::strcmp(signal_name, "clicked")) {
                connect<void(GtkButton*)>(object, signal_name, [w, handler](GtkButton*) {
                    handle_clicked(w, handler.c_str());
                });
            } else if (handler == "on_main_frame_configure_event") {
                connect<gboolean(GtkWidget*, GdkEventConfigure*)>(
                    object, signal_name, [w](GtkWidget*, GdkEventConfigure* event) -> gboolean {
                        return w->on_main_frame_configure_event(event);
                    });
            } else if (handler == "on_main_frame_window_state_event") {
                connect<gboolean(GtkWidget*, GdkEventWindowState*)>(
                    object, signal_name, [w](GtkWidget*, GdkEventWindowState* event) -> gboolean {
                        return w->on_main_frame_window_state_event(event);
                    });
            } else if (handler == "on_main_frame_delete_event") {
                connect<gboolean(GtkWidget*, GdkEvent*)>(object, signal_name,
                                                         [w](GtkWidget*, GdkEvent*) -> gboolean {
                                                             return w->on_main_frame_delete_event();
                                                         });
            } else {
                log::warning("Unknown handler in the window description: " + handler);
            }
        },
        this);
}

// --- showing days and reading them back ---

void MainWindow::set_date(Month& month, const Date& date, Day& new_day) {
    // The window keeps a bare pointer that month_reloaded later compares and reads, so the day has
    // to stay alive for as long as it is shown.
    day = &new_day;
    categories_tree_view->clear();
    calendar->set_date(date);
    calendar->set_month(month);
    // Has to come before day_is_large below, which asks about the text now in the editor.
    day_text_field->show_day(date, new_day.text());
    // Kept in a variable because the same title serves to show the message and to take it away
    // again on the next day of normal size.
    const std::string long_day = _("This day is very long");
    if (day_text_field->day_is_large()) {
        infobar->show_message(long_day,
                              _("Highlighting and spell checking are off while it is shown."),
                              MessageType::kInfo);
    } else {
        infobar->hide_message(long_day);
    }

    // GLib returns null for a date outside the years 1 to 9999. The heading then falls back to the
    // ISO form, as it also does when formatting fails.
    GDateTime* when = g_date_time_new_local(date.year, date.month, date.day, 0, 0, 0);
    if (when) {
        // Translators: the heading above the day's text; GLib date format.
        GCharPtr heading(g_date_time_format(when, _("%A, %-e %B %Y")));
        gtk_label_set_text(day_heading_label_, heading ? heading.get() : date.iso().c_str());
        g_date_time_unref(when);
    } else {
        gtk_label_set_text(day_heading_label_, date.iso().c_str());
    }

    categories_tree_view->set_day_content(new_day);
    if (editing_template()) {
        // The day was read anew under a template being edited: the template
        // stays on screen, the day waits in its buffer.
        template_manager->show_template_again();
        return;
    }
    // With autoSwitchMode on, a day with text is shown in the preview and an empty one in the
    // editor. When the mode already fits, change_mode is not called.
    if (journal.config().read("autoSwitchMode").as_int() != 0 && internal_preview()) {
        bool has_text = new_day.has_text();
        if (has_text && !preview_mode_) {
            change_mode(true);
        } else if (!has_text && preview_mode_) {
            change_mode(false);
        }
    }
    // Tests the mode after a possible switch above. html_editor is null while no internal preview
    // has been built.
    if (preview_mode_ && html_editor) {
        html_editor->show_day(new_day);
    }
}

// The null test covers the time before step 17 of the constructor and after the destructor has
// released the manager.
bool MainWindow::editing_template() const {
    return template_manager && template_manager->in_template_mode();
}

std::string MainWindow::get_day_text() {
    // Always the day's own buffer: while a template is on screen, the day's
    // text still lives there, and the template's must never become the day's.
    return day_text_field->get_day_buffer_text();
}

void MainWindow::set_day_text(const std::string& text) {
    if (editing_template()) {
        // The editor shows the template; the text is the day's.
        day_text_field->replace_day_text(text);
        return;
    }
    day_text_field->set_text(text);
}

// The text is stored as well as passed on, because the preview may not exist yet; build_web_views
// hands it over once it does.
void MainWindow::highlight_text(const std::string& text) {
    highlighted_text_ = text;
    if (html_editor) {
        html_editor->highlight(text);
    }
    day_text_field->highlight(text);
}

// Plain information goes to the status bar; a message of another type goes to the more visible bar
// above the text.
void MainWindow::show_message(const std::string& title, const std::string& message,
                              MessageType type) {
    if (type != MessageType::kInfo) {
        infobar->show_message(title, message, type);
    } else {
        statusbar->show_message(title, message, type);
    }
}

// Brings the window up to date after a month was read anew. The editor's state for that month is
// dropped even when another month is shown; the rest concerns only the day on screen. An ordinary
// text is replaced in the editor as it stands, while special cases go through set_date.
void MainWindow::month_reloaded(Month& month) {
    day_text_field->forget_month(month.year_number(), month.month_number());
    // Compares addresses, so it takes the very Month object that holds the shown day; a null day
    // means none is shown yet.
    if (day == nullptr || &day->month() != &month)
        return;
    const std::string& text = day->text();
    // is_large_text judges the new text and day_is_large the one still on screen. Either being
    // large calls for set_date, because highlighting then has to be switched off or back on, and
    // the message about it with it.
    if (text.find('\0') != std::string::npos || DayEditor::is_large_text(text) ||
        day_text_field->day_is_large()) {
        // A text the editor cannot hold as it is, or one that is shown
        // without highlighting (or was), takes the way every shown day takes.
        day_text_field->clear_buffers();
        set_date(month, day->date(), *day);
        return;
    }
    calendar->set_month(month);
    day_text_field->replace_day_text(text);
    categories_tree_view->clear();
    categories_tree_view->set_day_content(*day);
    // While a template is being edited the preview may be showing that template, so the day must
    // not replace it.
    if (preview_mode_ && html_editor && !editing_template()) {
        html_editor->show_day(*day);
    }
}

// Coming back to the window is when changes made meanwhile by other programs are looked for. FALSE
// lets GTK handle the focus as usual.
bool MainWindow::on_main_frame_focus_in_event() {
    journal.check_outside_changes();
    return FALSE;
}

void MainWindow::set_title(const std::string& title) {
    gtk_window_set_title(main_frame, title.c_str());
}

void MainWindow::present() {
    gtk_window_present(main_frame);
}

DayContent MainWindow::get_day_content(RowEdit edit) {
    return categories_tree_view->get_day_content(edit);
}

void MainWindow::set_categories(const std::vector<std::string>& categories) {
    categories_tree_view->categories = categories;
}

void MainWindow::set_day_edited(int day_number, bool edited) {
    calendar->set_day_edited(day_number, edited);
}

// Before the cloud exists, a forced update is remembered and an unforced one dropped. Several
// forced ones leave a single flag, so build_web_views catches up with one update.
void MainWindow::update_cloud(bool force_update) {
    if (cloud) {
        cloud->update(force_update);
    } else if (force_update) {
        cloud_update_wanted_ = true;
    }
}

void MainWindow::clear_search_entries() {
    search_box->clear();
}

void MainWindow::set_search_entries(const std::vector<std::string>& entries) {
    search_box->set_entries(entries);
}

void MainWindow::add_search_entry(const std::string& entry) {
    search_box->add_entry(entry);
}

void MainWindow::update_search_results() {
    search_box->update_search_results();
}

void MainWindow::clear_buffers() {
    day_text_field->clear_buffers();
}

std::pair<std::string, std::string> MainWindow::get_text_view_colors() {
    return get_gtk_colors(GTK_WIDGET(day_text_field->day_text_view()));
}

// Does nothing while no preview has been built, so the caller need not know which kind of preview
// is in use.
void MainWindow::show_day_in_preview(Day& shown_day) {
    if (html_editor) {
        html_editor->show_day(shown_day);
    }
}

// --- fonts, modes, undo ---

void MainWindow::set_font(const std::string& font_name) {
    day_text_field->set_font(font_name);
    PangoFontDescription* font = pango_font_description_from_string(font_name.c_str());
    // Pango keeps sizes in units of 1/1024 point: for "Sans 12" it returns 12288, and 12288 / 1024
    // is 12. Dividing as double keeps a size such as 10.5 exact.
    double points = double(pango_font_description_get_size(font)) / PANGO_SCALE;
    pango_font_description_free(font);
    // Kept for a preview that is built later, which takes its size from here.
    font_points_ = points;
    if (html_editor) {
        html_editor->set_font_size(points);
    }
}

void MainWindow::set_auto_indent() {
    bool on = journal.config().read("autoIndent").as_int() == 1;
    gtk_source_view_set_auto_indent(day_text_field->day_text_view(), on);
}

// A path that leads to no action is passed over.
void MainWindow::set_action_sensitive(const char* path, bool sensitive) {
    if (GtkAction* action = gtk_ui_manager_get_action(uimanager, path)) {
        gtk_action_set_sensitive(action, sensitive);
    }
}

// Swaps editor and preview and adjusts what can be used with them. Template, insert and format
// menus, cut, paste, undo and redo are off in preview mode, since the text they would change is
// hidden. It can run whether or not the mode really changes, but template_manager must exist.
void MainWindow::change_mode(bool preview) {
    // Has to come before preview_widget is fetched below, which would otherwise be null on the
    // first switch to the preview.
    if (preview && internal_preview_)
        build_web_views();
    GtkWidget* preview_widget = html_editor ? html_editor->widget() : nullptr;
    // Set before update_undo_redo_buttons is called below; with the old value still in place, that
    // method would switch undo and redo off on the way back to the editor.
    preview_mode_ = preview;
    if (preview) {
        gtk_widget_hide(text_scrolledwindow_);
        if (preview_widget) {
            gtk_widget_show(preview_widget);
        }
        gtk_widget_show(edit_button_);
        gtk_widget_hide(preview_button_);
        disable_undo_redo_buttons();
    } else {
        gtk_widget_show(text_scrolledwindow_);
        if (preview_widget) {
            gtk_widget_hide(preview_widget);
        }
        gtk_widget_show(preview_button_);
        gtk_widget_hide(edit_button_);
        update_undo_redo_buttons();
    }
    bool edit = !preview;
    template_manager->set_template_menu_sensitive(edit);
    for (GtkActionGroup* group : {insert_actiongroup, format_actiongroup}) {
        if (group) {
            gtk_action_group_set_sensitive(group, edit);
        }
    }
    for (ToolbarMenuButton* button : {insert_button, format_button}) {
        if (button) {
            gtk_widget_set_sensitive(GTK_WIDGET(button->widget()), edit);
        }
    }
    // The actions themselves, not only their menu items: their accelerators
    // would otherwise still reach the hidden day text. Copy stays: it copies
    // the preview's selection.
    set_action_sensitive("/MainMenuBar/Edit/Cut", edit);
    set_action_sensitive("/MainMenuBar/Edit/Paste", edit);
}

void MainWindow::update_undo_redo_buttons() {
    // The buffer may change under the preview (a day shown in preview mode);
    // its history must stay out of reach there.
    if (preview_mode_) {
        disable_undo_redo_buttons();
        return;
    }
    GtkSourceBuffer* buffer = day_text_field->day_text_buffer();
    if (undo_action) {
        // A missing buffer counts as one with nothing to undo, so the action is greyed out.
        gtk_action_set_sensitive(undo_action, buffer && gtk_source_buffer_can_undo(buffer));
    }
    if (redo_action) {
        gtk_action_set_sensitive(redo_action, buffer && gtk_source_buffer_can_redo(buffer));
    }
}

void MainWindow::disable_undo_redo_buttons() {
    for (GtkAction* action : {undo_action, redo_action}) {
        if (action) {
            gtk_action_set_sensitive(action, FALSE);
        }
    }
}

// --- handlers ---

void MainWindow::on_back_one_day_button_clicked() {
    journal.go_to_prev_day();
}

void MainWindow::on_today_button_clicked() {
    journal.change_date(Date::today());
}

void MainWindow::on_forward_one_day_button_clicked() {
    journal.go_to_next_day();
}

// Changes the mode at once but leaves the focus to an idle call, which runs after the click has
// been dealt with and the editor is visible again. A nonzero focus_idle_ means such a call is
// already waiting, so quick repeated clicks add no second one.
void MainWindow::on_edit_button_clicked() {
    change_mode(false);
    if (!focus_idle_) {
        focus_idle_ = g_idle_add(
            [](gpointer self) -> gboolean {
                auto* w = static_cast<MainWindow*>(self);
                // The source ends with this callback, so its id is forgotten here; otherwise the
                // next click would queue nothing and the destructor would remove a stale id.
                w->focus_idle_ = 0;
                gtk_widget_grab_focus(GTK_WIDGET(w->day_text_field->day_text_view()));
                return G_SOURCE_REMOVE;
            },
            this);
    }
}

void MainWindow::on_preview_button_clicked() {
    // Stores what has been typed first, because the preview is rendered from the Day object and
    // not from the editor.
    journal.save_old_day();
    if (editing_template()) {
        // What will be inserted: the template as edited so far.
        const std::string text = template_manager->template_text();
        if (internal_preview()) {
            // The click may come before the first-frame work is done; this call makes sure
            // html_editor exists before the next line uses it.
            build_web_views();
            html_editor->show_text(text);
            change_mode(true);
            return;
        }
        std::map<std::string, std::string> options{{"toc", "0"}};
        std::string html = journal.convert(
            text, "html", {gtk_label_get_text(day_heading_label_), "", ""}, options);
        show_html_in_browser(html, path_join(journal.dirs().temp_dir(), "day.html"));
        return;
    }
    if (internal_preview()) {
        build_web_views();
        // The content is set before the view is shown, so the switch does not first reveal the day
        // previewed last.
        html_editor->show_day(journal.day());
        change_mode(true);
        return;
    }
    // Without the preview inside the window the day opens in the browser.
    Day& shown = journal.day();
    std::string date_string =
        format_date(journal.config().read("exportDateFormat").as_string(), shown.date());
    std::string text = markup::get_markup_for_day(shown, "html");
    std::map<std::string, std::string> options{{"toc", "0"}};
    std::string html = journal.convert(text, "html", {date_string + " - Dayleaf", "", ""}, options);
    show_html_in_browser(html, path_join(journal.dirs().temp_dir(), "day.html"));
}

// A double click on the preview leads back to the editor. Returning true keeps the event from the
// web view, which is also how a press of the secondary button is swallowed; other clicks pass
// through, so links still work.
bool MainWindow::on_browser_clicked(GdkEventButton* event) {
    if (event->type == GDK_2BUTTON_PRESS) {
        change_mode(false);
        return true;
    }
    // The preview offers no context menu.
    return event->button == GDK_BUTTON_SECONDARY;
}

// Decides what a clicked link does. Links to days stay inside the program, web and mail addresses
// open at once, and a local file opens only after the user agrees. Whatever is left over is logged
// and goes nowhere.
void MainWindow::navigate_to_uri(const std::string& uri) {
    if (is_entry_reference_uri(uri)) {
        log::info("Navigating to URI \"" + uri + "\"");
        navigate_to_referenced_entry(uri);
        return;
    }
    // Only what a reader of a day expects a click to do: the scheme decides,
    // never the program a desktop would pick for some other scheme.
    std::string scheme;
    // Lowered because schemes ignore case, so "HTTPS" counts as "https". A text without a scheme
    // gives null here, leaves the string empty and ends at the warning below.
    if (GCharPtr parsed{g_uri_parse_scheme(uri.c_str())})
        scheme = unicode::lower(parsed.get());
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        log::info("Navigating to URI \"" + uri + "\"");
        open_url(uri);
        return;
    }
    if (scheme == "file" && uri.rfind("file:///#", 0) != 0) {
        char* host = nullptr;
        GCharPtr path{g_filename_from_uri(uri.c_str(), &host, nullptr)};
        GCharPtr host_holder{host};
        // A file on another machine is no local file.
        if (path && (!host || std::strcmp(host, "localhost") == 0)) {
            // When confirm_open_file is set, it answers in place of the modal dialog, which would
            // otherwise wait for a user.
            if (!(confirm_open_file ? confirm_open_file(path.get())
                                    : run_open_file_dialog(path.get()))) {
                log::info("Not opening \"" + uri + "\": the user declined");
                return;
            }
            log::info("Navigating to URI \"" + uri + "\"");
            open_url(uri);
            return;
        }
    }
    log::warning("Ignored a click on \"" + uri +
                 "\": only links to days, web pages, mail "
                 "addresses and local files are followed");
}

// Returns true only for the Open button; closing the dialog or pressing Escape counts as no.
// Cancel is the default, so a hasty Enter does not open the file.
bool MainWindow::run_open_file_dialog(const std::string& path) {
    GtkWidget* dialog =
        gtk_message_dialog_new(main_frame, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                               "%s", _("Open this file with its default application?"));
    // The path goes in as an argument of "%s", so a percent sign in a file name is not read as a
    // format.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", path.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), _("_Cancel"), GTK_RESPONSE_CANCEL, _("_Open"),
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    gtk_window_set_title(GTK_WINDOW(dialog), _("Open File"));
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_ACCEPT;
}

void MainWindow::navigate_to_referenced_entry(const std::string& uri) {
    // Takes what follows the first '#': "#2024-05-01" gives "2024-05-01". Without a '#', find
    // returns npos, npos + 1 wraps round to 0 and the whole text is tried as a date.
    std::string fragment = uri.substr(uri.find('#') + 1);
    std::optional<Date> date = get_date_from_date_string(fragment);
    if (!date) {
        log::error("Cannot show the day " + fragment + ": it is no valid date");
        return;
    }
    if (editing_template()) {
        // The day cannot change under a template being edited.
        journal.show_message(_("Close the template to go to another day."));
        return;
    }
    journal.change_date(*date);
}

void MainWindow::on_add_new_entry_button_clicked() {
    categories_tree_view->_on_add_entry_clicked();
}

// --- shortcuts, tooltips, left column, dialogs ---

void MainWindow::set_shortcuts() {
    accel_group = get_object<GtkAccelGroup>("accelgroup1");
    gtk_window_add_accel_group(main_frame, accel_group);
    connect<gboolean(GtkWidget*, GdkEventKey*)>(
        main_frame, "key-press-event",
        [this](GtkWidget*, GdkEventKey* event) -> gboolean { return on_key_press_event(event); });
    // These keys emit the buttons' clicked signal and so take the same way as the mouse. The
    // buttons must have been fetched in step 8 by now.
    const std::pair<GtkButton*, const char*> accelerators[] = {
        {back_one_day_button, "<Ctrl>Page_Up"},
        {today_button, "<Alt>Home"},
        {forward_one_day_button, "<Ctrl>Page_Down"},
    };
    for (const auto& [button, accelerator] : accelerators) {
        guint key = 0;
        GdkModifierType mods = GdkModifierType(0);
        // Splits the text into key and modifiers: "<Alt>Home" gives the Home key with the Alt
        // mask.
        gtk_accelerator_parse(accelerator, &key, &mods);
        gtk_widget_add_accelerator(GTK_WIDGET(button), "clicked", accel_group, key, mods,
                                   GTK_ACCEL_VISIBLE);
    }
}

// Runs ahead of the window's own key handling. Escape is claimed only in full screen, where it
// leads out again; other keys return false and reach the shortcuts and the focused widget.
bool MainWindow::on_key_press_event(GdkEventKey* event) {
    if (is_fullscreen && event->keyval == GDK_KEY_Escape) {
        toggle_fullscreen();
        return true;
    }
    return false;
}

void MainWindow::set_tooltips() {
    // The group list and the proxy lists belong to GTK, while the list of actions is a fresh one
    // that has to be freed. Proxies are the widgets that represent an action, so the tooltip
    // reaches those that exist now; this is why the method runs after the menus are built.
    for (GList* g = gtk_ui_manager_get_action_groups(uimanager); g; g = g->next) {
        GList* actions = gtk_action_group_list_actions(GTK_ACTION_GROUP(g->data));
        for (GList* a = actions; a; a = a->next) {
            GtkAction* action = GTK_ACTION(a->data);
            const gchar* tooltip = gtk_action_get_tooltip(action);
            if (!tooltip || !*tooltip) {
                continue;
            }
            for (GSList* p = gtk_action_get_proxies(action); p; p = p->next) {
                gtk_widget_set_tooltip_markup(GTK_WIDGET(p->data), tooltip);
            }
        }
        g_list_free(actions);
    }
}

void MainWindow::setup_search() {
    // The cloud shows while there are no results (it is made after the
    // first frame, see build_web_views).
    const bool always_show_results = false;
    search_tree_view = std::make_unique<SearchTreeView>(*this, always_show_results);
    gtk_widget_show(GTK_WIDGET(search_tree_view->widget()));
    // Stays hidden at first, because always_show_results is false. build_web_views later reads
    // this visibility to decide whether the cloud appears.
    search_scroll = gtk_scrolled_window_new(nullptr, nullptr);
    // The snippets wrap at the list's width, which follows the column.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(search_scroll), GTK_POLICY_EXTERNAL,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(search_scroll), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(search_scroll), GTK_WIDGET(search_tree_view->widget()));
    if (always_show_results)
        gtk_widget_show(search_scroll);

    GtkWidget* combo = gtk_combo_box_new_with_entry();
    search_box = std::make_unique<SearchComboBox>(GTK_COMBO_BOX(combo), *this);
    gtk_widget_show_all(combo);
    replace_box = std::make_unique<ReplaceBox>(*this);

    GtkBox* container = get_object<GtkBox>("search_container");
    // From top to bottom come search field, replace box and results. The cloud joins the same box
    // later from its far end.
    gtk_box_pack_start(container, combo, FALSE, FALSE, 0);
    gtk_box_pack_start(container, replace_box->widget(), FALSE, TRUE, 0);
    gtk_box_pack_start(container, search_scroll, TRUE, TRUE, 0);
}

// The wish is stored too, because the cloud may be made only later and then has to start in the
// same state.
void MainWindow::set_search_sensitive(bool sensitive) {
    gtk_widget_set_sensitive(GTK_WIDGET(search_box->combo_box()), sensitive);
    gtk_widget_set_sensitive(GTK_WIDGET(search_tree_view->widget()), sensitive);
    gtk_widget_set_sensitive(replace_box->widget(), sensitive);
    cloud_sensitive_ = sensitive;
    if (cloud)
        gtk_widget_set_sensitive(cloud->widget(), sensitive);
}

void MainWindow::setup_stats_dialog() {
    stats_dialog = get_object<GtkDialog>("stats_dialog");
    gtk_window_set_transient_for(GTK_WINDOW(stats_dialog), main_frame);
    const std::vector<std::pair<std::string, GType>> columns = {{"1", G_TYPE_STRING},
                                                                {"2", G_TYPE_STRING}};
    // The headers are hidden below, so the names "1" and "2" do not appear on screen.
    overall_list = std::make_unique<CustomListView>(columns);
    day_list = std::make_unique<CustomListView>(columns);
    const std::pair<CustomListView*, const char*> places[] = {
        {overall_list.get(), "overall_box"},
        {day_list.get(), "day_stats_box"},
    };
    for (const auto& [list, box] : places) {
        gtk_tree_view_set_headers_visible(list->widget(), FALSE);
        gtk_box_pack_start(get_object<GtkBox>(box), GTK_WIDGET(list->widget()), TRUE, TRUE, 0);
    }
}

void MainWindow::setup_template_menu() {
    template_button = std::make_unique<ToolbarMenuButton>(
        "edit-paste", template_manager->get_menu(), _("_Template"));
    template_button->set_tooltip(
        _("Insert this weekday's template. Click the arrow on the right for more options"));
    // The menu lists the template files, which may change between clicks.
    template_button->set_menu_provider([this] { return template_manager->get_menu(); });
    GtkToolbar* toolbar = get_object<GtkToolbar>("edit_toolbar");
    gtk_toolbar_set_icon_size(toolbar, GTK_ICON_SIZE_SMALL_TOOLBAR);
    // Positions count from 0, so the button becomes the third item of the toolbar.
    gtk_toolbar_insert(toolbar, template_button->widget(), 2);
}

// Where there is no tray, tray_icon stays null, and closing the window then quits the program even
// with closeToTray set.
void MainWindow::setup_tray_icon() {
    if (!tray_available()) {
        return;
    }
    TrayIcon::Callbacks callbacks;
    callbacks.activate = [this] {
        if (gtk_widget_get_visible(GTK_WIDGET(main_frame))) {
            hide();
        } else {
            show();
        }
    };
    callbacks.show = [this] { show(); };
    callbacks.quit = [this] { on_quit_activate(); };
    tray_icon = std::make_unique<TrayIcon>(
        uimanager, path_join(journal.dirs().frame_icon_dir, "dayleaf-32.png"), callbacks);
    // The icon is made in either case and merely kept hidden when closeToTray is off.
    tray_icon->set_visible(journal.config().read("closeToTray").as_int() == 1);
}

// --- geometry ---

std::pair<int, int> MainWindow::screen_size() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // There may be no primary monitor, or none known. The fixed size then serves as the limit for
    // the stored window size and position.
    if (!monitor) {
        return {1024, 768};
    }
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    return {geometry.width, geometry.height};
}

namespace {

// A length in pixels from the configuration, which anyone may edit: a whole
// number from `least` to `most`. Anything else (a text, zero or less where a
// size belongs) gives the key's default, so that GTK never gets a size it
// refuses.
int stored_length(Config& config, const char* key, long long least, long long most) {
    ConfigValue value = config.read(key);
    // A value that is no whole number is turned into least - 1, so the test below sends it to the
    // default together with values that are too small.
    long long n = value.is_int() ? value.as_int() : least - 1;
    if (n < least)
        n = Config::defaults().at(key).as_int();
    // With least 1 and most 1920, a stored 5000 becomes 1920, while 0 or a text has become the
    // key's default, itself limited to 1920. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp does not allow.
    return int(std::clamp(n, least, std::max(least, most)));
}

}  // namespace

// Applies stored geometry and font. It runs in the constructor and again from show(), so it must
// also work on a window already in use, and the widgets it touches have to exist first.
void MainWindow::load_values_from_config() {
    Config& config = journal.config();
    auto [screen_width, screen_height] = screen_size();

    int width = stored_length(config, "mainFrameWidth", 1, screen_width);
    int height = stored_length(config, "mainFrameHeight", 1, screen_height);
    gtk_window_resize(main_frame, width, height);

    // A maximized window needs no position, and Wayland gives a program no means to place its own
    // windows, so moving is left to the remaining case.
    if (config.read("mainFrameMaximized").as_int() != 0) {
        gtk_window_maximize(main_frame);
    } else if (!is_wayland_session()) {
        ConfigValue x = config.read("mainFrameX");
        ConfigValue y = config.read("mainFrameY");
        // A corner beyond the screen, say x = 2500 stored with a larger monitor and now 1920
        // pixels wide, would put the window out of reach; it is centred instead.
        if (x.is_int() && y.is_int() && x.as_int() >= 0 && x.as_int() <= screen_width &&
            y.as_int() >= 0 && y.as_int() <= screen_height) {
            gtk_window_move(main_frame, int(x.as_int()), int(y.as_int()));
        } else {
            int current_width = 0, current_height = 0;
            gtk_window_get_size(main_frame, &current_width, &current_height);
            // Half of the free room goes to each side: a window of 800 by 600 on 1024 by 768 lands
            // at (112, 84).
            gtk_window_move(main_frame, (screen_width - current_width) / 2,
                            (screen_height - current_height) / 2);
        }
    }

    // Zero is allowed, as it merely closes the left column. The upper limit is what an int can
    // hold, since the result is converted to one.
    int left = stored_length(config, "leftDividerPosition", 0, std::numeric_limits<int>::max());
    gtk_paned_set_position(main_pane_, left);
    ConfigValue right = config.get("rightDividerPosition");
    if (!right.is_int() || right.as_int() < 0 || right.as_int() > std::numeric_limits<int>::max()) {
        // The tag pane starts wide enough to read its rows. A stored position
        // that would squeeze it is held off by the pane's own minimum width
        // (it may not shrink below it, see the window description).
        int text_width = width - left;
        // With a window 1000 wide and the left divider at 200, the text column has 800 pixels and
        // the divider goes to 800 - 260 = 540. In a narrow window the result would be negative and
        // is raised to 0.
        config.set("rightDividerPosition", std::max(0, text_width - TAG_PANE_WIDTH));
    }
    // Read back from the configuration, so a stored position and one just worked out take the same
    // way.
    gtk_paned_set_position(edit_pane, int(config.read("rightDividerPosition").as_int()));

    set_font(config.read("mainFont", DayEditor::default_font()).as_string());
    set_auto_indent();
}

// Stores divider positions and, outside Wayland, the window's place. Size and maximized state are
// missing here because the two event handlers below record them as they change.
void MainWindow::add_values_to_config() {
    Config& config = journal.config();
    config.set("leftDividerPosition", gtk_paned_get_position(main_pane_));
    config.set("rightDividerPosition", gtk_paned_get_position(edit_pane));
    if (!is_wayland_session()) {
        int x = 0, y = 0;
        gtk_window_get_position(main_frame, &x, &y);
        config.set("mainFrameX", x);
        config.set("mainFrameY", y);
    }
}

bool MainWindow::on_main_frame_configure_event(GdkEventConfigure*) {
    int width = 0, height = 0;
    // gtk_window_get_size gives the size that gtk_window_resize takes, so storing and restoring it
    // does not make the window grow or shrink by its frame.
    gtk_window_get_size(main_frame, &width, &height);
    journal.config().set("mainFrameWidth", width);
    journal.config().set("mainFrameHeight", height);
    return false;
}

bool MainWindow::on_main_frame_window_state_event(GdkEventWindowState* event) {
    // The event also reports other changes, such as focus or full screen. Testing the changed bits
    // keeps those from writing the setting.
    if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
        bool maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
        journal.config().set("mainFrameMaximized", maximized ? 1 : 0);
    }
    return false;
}

// --- closing, hiding, full screen ---

bool MainWindow::on_main_frame_delete_event() {
    log::debug("Main frame destroyed");
    // Both tests are needed: with no tray icon there would be nothing to click to bring the hidden
    // window back.
    if (journal.config().read("closeToTray").as_int() != 0 && tray_icon) {
        hide();
    } else {
        if (html_editor) {
            // The web view is shut down before the journal begins to exit, while the window and
            // its parts are still whole.
            html_editor->shutdown();
        }
        journal.exit();
    }
    // Journal quits the application; the toolkit never destroys the window.
    return true;
}

void MainWindow::on_quit_activate() {
    journal.exit();
}

void MainWindow::hide() {
    // Stored before hiding, because show() applies these values again when the window comes back.
    add_values_to_config();
    journal.save_to_disk();
    gtk_widget_hide(GTK_WIDGET(main_frame));
}

void MainWindow::show() {
    gtk_widget_show(GTK_WIDGET(main_frame));
    load_values_from_config();
}

// The flag follows the requests made here, not the window manager's reports. on_key_press_event
// relies on it for Escape.
void MainWindow::toggle_fullscreen() {
    if (is_fullscreen) {
        gtk_window_unfullscreen(main_frame);
    } else {
        gtk_window_fullscreen(main_frame);
    }
    is_fullscreen = !is_fullscreen;
}

// --- journal dialogs ---

std::optional<std::string> MainWindow::get_new_journal_dir(const std::string& title,
                                                           const std::string& message) {
    auto* chooser = get_object<GtkFileChooserDialog>("dir_chooser");
    gtk_window_set_transient_for(GTK_WINDOW(chooser), main_frame);
    gtk_window_set_title(GTK_WINDOW(chooser), title.c_str());
    // The label is set as markup, so characters such as '<' or '&' in the message have to be
    // escaped or GTK would refuse the text.
    GCharPtr escaped(g_markup_escape_text(message.c_str(), -1));
    gtk_label_set_markup(get_object<GtkLabel>("dir_chooser_label"),
                         ("<b>" + to_string(escaped) + "</b>").c_str());
    // Starts beside the open journal, in the parent of its directory.
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser),
                                        dirname(journal.dirs().data_dir).c_str());

    int response = gtk_dialog_run(GTK_DIALOG(chooser));
    // Hidden and not destroyed, because the builder keeps the chooser for the next call. The
    // chosen folder can still be read from it afterwards.
    gtk_widget_hide(GTK_WIDGET(chooser));
    if (response != GTK_RESPONSE_OK) {
        return std::nullopt;
    }
    GCharPtr folder(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)));
    // Choosing OK does not guarantee a folder with a local path. This case is reported, whereas a
    // cancelled dialog returns without a message.
    if (!folder) {
        journal.show_message(_("No directory selected."), "", true);
        return std::nullopt;
    }
    return to_string(folder);
}

// Blocks until the user closes the dialog. Both texts are passed through "%s", so percent signs in
// them are shown as they are.
void MainWindow::show_error_dialog(const std::string& title, const std::string& message) {
    GtkWidget* dialog = gtk_message_dialog_new(main_frame, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// Offers to save elsewhere after saving failed. The button for leaving without saving appears only
// when the program is about to exit; its response matches neither branch below, so the permission
// to exit is left as it was.
void MainWindow::show_save_error_dialog(bool exit_imminent) {
    auto* dialog = get_object<GtkDialog>("save_error_dialog");
    gtk_window_set_transient_for(GTK_WINDOW(dialog), main_frame);
    gtk_widget_set_visible(get_object<GtkWidget>("exit_without_save_button"), exit_imminent);

    int response = gtk_dialog_run(dialog);
    gtk_widget_hide(GTK_WIDGET(dialog));
    // Exit is held back first, so the program is still running while the user picks a new place.
    // The null action tells the handler not to try the failing place again.
    if (response == GTK_RESPONSE_OK) {
        journal.set_allowed_to_exit(false);
        menubar_manager->on_save_as_menu_item_activate(nullptr);
    } else if (exit_imminent &&
               (response == GTK_RESPONSE_CANCEL || response == GTK_RESPONSE_DELETE_EVENT)) {
        // Closing the dialog (its close button, Escape) is no decision to
        // throw the unsaved entries away: only the explicit button does that.
        journal.set_allowed_to_exit(false);
    }
}

}  // namespace dayleaf
