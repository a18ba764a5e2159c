/*
 * Builds the window's menu bar and carries out its commands. The constructor registers actions
 * with the window's shared UI manager, then loads an XML layout that refers to those actions by
 * name. An activated item reaches a member handler through a small template adapter that takes the
 * menu bar from the callback's user data. Most handlers hand on to a component of the main window,
 * while new, open and save-as share one path that asks for a directory, checks it and opens the
 * journal there. The insert and format menus must be set on the window before construction,
 * because their items are fetched once.
 */
#include "gui/main_menu_bar.h"

#include <map>
#include <vector>

#include "app/command_line.h"
#include "app/info.h"
#include "app/journal.h"
#include "gui/export_assistant.h"
#include "gui/main_window.h"
#include "gui/options.h"
#include "journal/disk.h"
#include "journal/help.h"
#include "journal/month_files.h"
#include "util/config.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/urls.h"
#include "util/utils.h"

namespace dayleaf {

namespace {

// The menus and their items; the insert and format menus take the items
// their own components offer.
std::string menu_bar_ui(const std::string& insert_items, const std::string& format_items) {
    // The two item strings are pasted in unescaped, so they must be well-formed UI elements; a
    // broken one makes the whole layout fail to parse. The actions InsertMenuBar and FormatMenuBar
    // are not in this file's group and have to come from other groups on the same UI manager.
    return "<ui><menubar name='MainMenuBar'>"
           "<menu action='Journal'>"
           "<menuitem action='New'/><menuitem action='Open'/><separator/>"
           "<menuitem action='Save'/><menuitem action='SaveAs'/><separator/>"
           "<menuitem action='Export'/><menuitem action='Backup'/>"
           "<menuitem action='Statistics'/><separator/>"
           "<menuitem action='Quit'/>"
           "</menu>"
           "<menu action='Edit'>"
           "<menuitem action='Undo'/><menuitem action='Redo'/><separator/>"
           "<menuitem action='Cut'/><menuitem action='Copy'/><menuitem action='Paste'/>"
           "<separator/><menuitem action='Fullscreen'/><separator/>"
           "<menuitem action='Find'/><separator/>"
           "<menuitem action='CheckSpelling'/><menuitem action='Options'/>"
           "</menu>"
           "<menu action='InsertMenuBar'>" +
           insert_items +
           "</menu>"
           "<menu action='FormatMenuBar'>" +
           format_items +
           "</menu>"
           "<menu action='HelpMenu'>"
           "<menuitem action='Help'/><separator/>"
           "<menuitem action='GiveFeedback'/><menuitem action='Donate'/>"
           "<menuitem action='Translate'/><menuitem action='ReportBug'/><separator/>"
           "<menuitem action='Info'/>"
           "</menu>"
           "</menubar></ui>";
}

// An action's "activate" handler calling a member of the menu bar.
template <void (MainMenuBar::*handler)(GtkAction*)>
void call(GtkAction* action, gpointer self) {
    (static_cast<MainMenuBar*>(self)->*handler)(action);
}

void open_project_page(const char* url) {
    open_url(url);
}

}  // namespace

// GTK receives `this` as plain user data for the callbacks, so the object must stay at the same
// address for as long as the actions can fire. Entries with a null callback, such as "Journal" and
// "Edit", only title a submenu.
MainMenuBar::MainMenuBar(MainWindow& main_window) : main_window_(main_window) {
    // Labels and tooltips are translated by the group's text domain.
    const GtkActionEntry entries[] = {
        {"Journal", nullptr, N_("_Journal"), nullptr, nullptr, nullptr},
        {"New", "document-new", N_("New"), "<Ctrl>n",
         N_("Create a new journal. The old one will be saved"),
         G_CALLBACK(&call<&MainMenuBar::on_new_journal_button_activate>)},
        {"Open", "document-open", N_("Open"), "<Ctrl>o",
         N_("Load an existing journal. The old journal will be saved"),
         G_CALLBACK(&call<&MainMenuBar::on_open_journal_button_activate>)},
        {"Save", "document-save", N_("Save"), "<Ctrl>s", nullptr,
         G_CALLBACK(&call<&MainMenuBar::on_save_button_clicked>)},
        {"SaveAs", "document-save-as", N_("Save As"), "<Ctrl><Shift>s",
         N_("Save journal at a new location. The old journal files will also be saved"),
         G_CALLBACK(&call<&MainMenuBar::on_save_as_menu_item_activate>)},
        {"Export", "document-send", N_("Export"), "<Ctrl>e", N_("Open the export assistant"),
         G_CALLBACK(&call<&MainMenuBar::on_export_menu_item_activate>)},
        {"Backup", "document-save", N_("_Backup"), nullptr,
         N_("Save all the data in a zip archive"),
         G_CALLBACK(&call<&MainMenuBar::on_backup_activate>)},
        {"Statistics", nullptr, N_("S_tatistics"), nullptr,
         N_("Show some statistics about the journal"),
         G_CALLBACK(&call<&MainMenuBar::on_statistics_menu_item_activate>)},
        {"Quit", "application-exit", N_("Quit"), "<Ctrl>q",
         N_("Shutdown Dayleaf. It will not be sent to the tray."),
         G_CALLBACK(&call<&MainMenuBar::on_quit_activate>)},
        {"Edit", nullptr, N_("_Edit"), nullptr, nullptr, nullptr},
        {"Undo", "edit-undo", N_("Undo"), "<Ctrl>z", N_("Undo text or tag edits"),
         G_CALLBACK(&call<&MainMenuBar::on_undo>)},
        {"Redo", "edit-redo", N_("Redo"), "<Ctrl>y", N_("Redo text or tag edits"),
         G_CALLBACK(&call<&MainMenuBar::on_redo>)},
        {"Cut", "edit-cut", N_("Cut"), "<Ctrl>x", nullptr, G_CALLBACK(&call<&MainMenuBar::on_cut>)},
        {"Copy", "edit-copy", N_("Copy"), "<Ctrl>c", nullptr,
         G_CALLBACK(&call<&MainMenuBar::on_copy>)},
        {"Paste", "edit-paste", N_("Paste"), "<Ctrl>v", nullptr,
         G_CALLBACK(&call<&MainMenuBar::on_paste>)},
        {"Fullscreen", "view-fullscreen", N_("Fullscreen"), "F11", nullptr,
         G_CALLBACK(&call<&MainMenuBar::on_fullscreen_menuitem_activate>)},
        {"Find", "edit-find", N_("Find"), "<Ctrl>f", nullptr,
         G_CALLBACK(&call<&MainMenuBar::on_find_menuitem_activate>)},
        {"Options", "preferences-system", N_("Preferences"), "<Ctrl><Alt>p", nullptr,
         G_CALLBACK(&call<&MainMenuBar::on_options_menuitem_activate>)},
        {"HelpMenu", nullptr, N_("_Help"), nullptr, nullptr, nullptr},
        {"Help", "help-contents", N_("Contents"), "<Ctrl>h", N_("Open the Dayleaf documentation"),
         G_CALLBACK(&call<&MainMenuBar::on_help_menu_item_activate>)},
        {"Donate", nullptr, N_("Donate"), nullptr, N_("Support Dayleaf with a donation"),
         G_CALLBACK(&call<&MainMenuBar::on_donate>)},
        {"Translate", nullptr, N_("Translate Dayleaf"), nullptr,
         N_("Help translate Dayleaf to your language"),
         G_CALLBACK(&call<&MainMenuBar::on_translate>)},
        {"ReportBug", nullptr, N_("Report a Problem"), nullptr,
         N_("Fill out a short form about the problem"),
         G_CALLBACK(&call<&MainMenuBar::on_report_bug>)},
        {"GiveFeedback", nullptr, N_("Give Feedback"), nullptr, N_("How can we improve Dayleaf?"),
         G_CALLBACK(&call<&MainMenuBar::on_give_feedback>)},
        {"Info", "help-about", N_("About"), nullptr, nullptr,
         G_CALLBACK(&call<&MainMenuBar::on_info_activate>)},
    };
    // The toggle handler takes a GtkToggleAction, which does not fit the `call` template, so a
    // captureless lambda adapts it; the unary plus turns it into the function pointer that
    // G_CALLBACK can cast. The final FALSE makes the item start unticked.
    const GtkToggleActionEntry toggles[] = {
        {"CheckSpelling", "tools-check-spelling", N_("Spell Check"), "F7",
         N_("Underline misspelled words"), G_CALLBACK(+[](GtkToggleAction* action, gpointer self) {
             static_cast<MainMenuBar*>(self)->on_checkspelling_menu_item_toggled(action);
         }),
         FALSE},
    };

    group_ = gtk_action_group_new("MainMenuActionGroup");
    // The domain has to be set before the actions are added, since labels and tooltips are
    // translated at the moment of adding.
    gtk_action_group_set_translation_domain(group_, TEXT_DOMAIN);
    gtk_action_group_add_actions(group_, entries, G_N_ELEMENTS(entries), this);
    gtk_action_group_add_toggle_actions(group_, toggles, G_N_ELEMENTS(toggles), this);
    // Position 0 puts this group first in the lookup, so its action wins if a later group has one
    // of the same name.
    gtk_ui_manager_insert_action_group(main_window_.uimanager, group_, 0);
    // The UI manager holds its own reference by now, so the one from creation is dropped. `group_`
    // stays usable only while the UI manager keeps the group.
    g_object_unref(group_);

    // A missing insert or format component gives an empty string, which leaves that menu without
    // items but keeps the layout valid.
    std::string insert_items =
        main_window_.insert_menu ? main_window_.insert_menu->get_menu_bar_ui() : "";
    std::string format_items =
        main_window_.format_menu ? main_window_.format_menu->get_menu_bar_ui() : "";
    GError* error = nullptr;
    // A return value of 0 means the layout was rejected. The program then runs on without a menu
    // bar, and get_menu_bar() has no widget to return.
    if (!gtk_ui_manager_add_ui_from_string(
            main_window_.uimanager, menu_bar_ui(insert_items, format_items).c_str(), -1, &error)) {
        log::error(std::string("The main menu could not be built: ") +
                   (error ? error->message : "unknown error"));
        g_clear_error(&error);
    }
}

// The path is the name attribute of the menubar element in menu_bar_ui(), so the two must change
// together. The widget belongs to the UI manager; callers that want to keep it need their own
// reference.
GtkWidget* MainMenuBar::get_menu_bar() const {
    return gtk_ui_manager_get_widget(main_window_.uimanager, "/MainMenuBar");
}

// --- journals ---

bool MainMenuBar::check_journal_dir(Flow flow, const std::optional<std::string>& directory) {
    // Without a directory there is nothing to complain about, so the flow ends with no message,
    // unlike the refusals below.
    if (!directory) {
        return false;
    }
    const std::string& dir = *directory;
    Journal& journal = main_window_.journal;
    // Shows the reason and returns false, so that a check can refuse and leave in one statement.
    auto refuse = [&](const std::string& message) {
        journal.show_message(message, _("Wrong directory"), true);
        return false;
    };
    auto cannot_use = [&] {
        return refuse(std::string(_("You cannot use this directory for your journal:")) + " " +
                      dir);
    };
    if (!journal.dirs().is_valid_journal_path(dir)) {
        return cannot_use();
    }
    try {
        // New and save-as need an empty directory, while open needs at least one journal file. A
        // directory that holds only unrelated files therefore fails all three flows, with the
        // "empty directory" message for the first two and "no journal files" for open.
        if ((flow == Flow::kNew || flow == Flow::kSaveAs) &&
            !journal.disk().list_directory(dir).empty()) {
            return refuse(_("Please select an empty directory."));
        }
        if (flow == Flow::kOpen && get_journal_files(dir, journal.disk()).empty()) {
            return refuse(std::string(_("This directory contains no journal files:")) + " " + dir);
        }
    } catch (const DiskError& e) {
        // The technical cause goes to the log only; the user sees the same message as for an
        // invalid path.
        log::error(std::string("Cannot look into the chosen directory: ") + e.what());
        return cannot_use();
    }
    return true;
}

// Common path of new, open and save-as. Once check_journal_dir() has returned true, `dir` is known
// to hold a value, which is why it is dereferenced below without another test.
void MainMenuBar::select_journal(Flow flow, const std::string& title, const std::string& message) {
    std::optional<std::string> dir = main_window_.get_new_journal_dir(title, message);
    if (!check_journal_dir(flow, dir)) {
        return;
    }
    Journal& journal = main_window_.journal;
    if (flow == Flow::kSaveAs) {
        // The old place is remembered and `data_dir` switched before saving, because the save is
        // meant to write to the new directory. Until it succeeds, the switch is provisional.
        std::string old_dir = journal.dirs().data_dir;
        journal.dirs().data_dir = *dir;
        journal.save_to_disk(false, false, true);
        // Moving from /a to /b, a failed save normally leaves `data_dir` at /b and it is put back
        // to /a. If the error dialog led to a save at /c instead, the comparison with /b fails and
        // /c stays. Either way the journal is not opened again here.
        if (journal.last_save_failed()) {
            // The journal stays where it was, with its edits in memory. (A
            // save as chosen from the save-error dialog may have moved it on
            // meanwhile; then that place holds.)
            if (journal.dirs().data_dir == *dir) {
                journal.dirs().data_dir = old_dir;
            }
            return;
        }
    }
    // New and open arrive here straight from the check; save-as arrives only after its save has
    // succeeded, so the files are in place when the directory is opened.
    journal.open_journal(*dir);
}

void MainMenuBar::on_new_journal_button_activate(GtkAction*) {
    select_journal(Flow::kNew, _("Select an empty folder for your new journal"),
                   std::string(_("Journals are saved in a directory, not in a single file.")) +
                       "\n" + _("The directory name will be the title of the new journal."));
}

void MainMenuBar::on_open_journal_button_activate(GtkAction*) {
    select_journal(Flow::kOpen, _("Select an existing journal directory"),
                   _("The directory should contain your journal's data files"));
}

void MainMenuBar::on_save_button_clicked(GtkAction*) {
    main_window_.journal.save_to_disk();
}

// A null action marks a call from the save-error dialog, a non-null one the menu item. The menu
// first saves at the current place, then asks for the new one.
void MainMenuBar::on_save_as_menu_item_activate(GtkAction* action) {
    // From the save-error dialog the old place just failed: no second try.
    if (action) {
        Journal& journal = main_window_.journal;
        std::string before = journal.dirs().data_dir;
        // This save can fail and show the dialog, which can call this same method with null and
        // finish a complete save-as before returning. If `before` is /a and `data_dir` is now /c,
        // the move is done, and going on would ask for a second directory.
        journal.save_to_disk();
        // That save failed and its dialog already moved the journal.
        if (journal.dirs().data_dir != before) {
            return;
        }
    }
    select_journal(Flow::kSaveAs, _("Select an empty folder for the new location of your journal"),
                   _("The directory name will be the new title of the journal"));
}

// --- other journal actions ---

void MainMenuBar::on_export_menu_item_activate(GtkAction*) {
    main_window_.journal.save_old_day();
    main_window_.export_assistant().run();
}

void MainMenuBar::on_backup_activate(GtkAction*) {
    // Without an archiver the item does nothing.
    if (Archiver* archiver = main_window_.journal.archiver())
        archiver->backup();
}

void MainMenuBar::on_statistics_menu_item_activate(GtkAction*) {
    main_window_.stats->show_dialog(main_window_.stats_dialog);
}

void MainMenuBar::on_quit_activate(GtkAction*) {
    main_window_.on_quit_activate();
}

// --- editing ---

void MainMenuBar::on_undo(GtkAction*) {
    GtkSourceBuffer* buffer = main_window_.day_text_field->day_text_buffer();
    // Nothing here disables the action when the history is empty, so Ctrl+Z can arrive at any
    // time; it is ignored when there is no buffer or nothing to undo.
    if (buffer && gtk_source_buffer_can_undo(buffer)) {
        gtk_source_buffer_undo(buffer);
    }
}

void MainMenuBar::on_redo(GtkAction*) {
    GtkSourceBuffer* buffer = main_window_.day_text_field->day_text_buffer();
    if (buffer && gtk_source_buffer_can_redo(buffer)) {
        gtk_source_buffer_redo(buffer);
    }
}

// A GTK window handles accelerators before the focused widget sees the key, so Ctrl+C lands here
// even while the user types in an entry. Passing the signal to the focused widget lets entries and
// text views act on their own selection. The lookup also covers parent types and skips widgets
// such as buttons, which lack the signal; emitting an unknown one would cause a GLib warning.
void MainMenuBar::forward_clipboard_signal(const char* signal) {
    GtkWidget* focus = gtk_window_get_focus(main_window_.main_frame);
    if (focus && g_signal_lookup(signal, G_OBJECT_TYPE(focus)) != 0) {
        g_signal_emit_by_name(focus, signal);
    }
}

void MainMenuBar::on_cut(GtkAction*) {
    forward_clipboard_signal("cut-clipboard");
}

void MainMenuBar::on_copy(GtkAction*) {
    // In preview mode the copy is taken from the HTML view directly, whatever has the focus. Cut
    // and paste have no such case and always go to the focused widget.
    if (main_window_.preview_mode() && main_window_.html_editor) {
        main_window_.html_editor->copy_to_clipboard();
        return;
    }
    forward_clipboard_signal("copy-clipboard");
}

void MainMenuBar::on_paste(GtkAction*) {
    forward_clipboard_signal("paste-clipboard");
}

void MainMenuBar::on_fullscreen_menuitem_activate(GtkAction*) {
    main_window_.toggle_fullscreen();
}

void MainMenuBar::on_find_menuitem_activate(GtkAction*) {
    if (main_window_.search_box) {
        if (GtkEntry* entry = main_window_.search_box->entry()) {
            gtk_widget_grab_focus(GTK_WIDGET(entry));
        }
    }
}

// Setting the item inside its own "toggled" handler can run the handler again. If the user ticks
// it and enabling fails, `enabled` is false and unticking causes a nested call with the item off.
// There the state already agrees, so no further signal follows and the recursion ends. The config
// thus stores what the editor really does, not what was asked for.
void MainMenuBar::on_checkspelling_menu_item_toggled(GtkToggleAction* action) {
    DayEditor& editor = *main_window_.day_text_field;
    editor.enable_spell_check(gtk_toggle_action_get_active(action));
    bool enabled = editor.is_spell_check_enabled();
    // A failed enabling (no dictionaries) unticks the item again.
    gtk_toggle_action_set_active(action, enabled);
    main_window_.journal.config().set("spellcheck", enabled ? 1 : 0);
}

void MainMenuBar::on_options_menuitem_activate(GtkAction*) {
    main_window_.options_manager->on_options_dialog();
}

// --- help ---

void MainMenuBar::on_help_menu_item_activate(GtkAction*) {
    Journal& journal = main_window_.journal;
    const std::string temp_dir = journal.dirs().temp_dir();
    // The page links to its own source by the relative name.
    std::string text = get_help_text(help_text("dayleaf"));
    // Source and page go into the same directory because the page's link is relative. A failed
    // write is only logged and the help still opens.
    if (!write_file(path_join(temp_dir, "source.txt"), text)) {
        log::error("The help document could not be written to " + temp_dir);
    }
    std::map<std::string, std::string> options{{"toc", "1"}};
    std::string html =
        journal.convert(text, "html", {get_help_title(), info::version, ""}, options);
    show_html_in_browser(html, path_join(temp_dir, "help.html"));
}

void MainMenuBar::on_donate(GtkAction*) {
    open_project_page(info::donation_url);
}

void MainMenuBar::on_translate(GtkAction*) {
    open_project_page(info::translation_url);
}

void MainMenuBar::on_report_bug(GtkAction*) {
    open_project_page(info::bug_url);
}

void MainMenuBar::on_give_feedback(GtkAction*) {
    open_project_page(info::discussion_url);
}

void MainMenuBar::on_info_activate(GtkAction*) {
    // The same dialog object is expected on each showing. Plain setters just replace their earlier
    // values, but anything that adds to the dialog needs a guard against repetition.
    auto* dialog = main_window_.get_object<GtkAboutDialog>("about_dialog");
    gtk_window_set_transient_for(GTK_WINDOW(dialog), main_window_.main_frame);
    gtk_about_dialog_set_program_name(dialog, info::program_name);
    gtk_about_dialog_set_version(dialog, info::version);
    gtk_about_dialog_set_copyright(dialog, info::legal_notice);
    gtk_about_dialog_set_comments(dialog, info::tagline().c_str());
    gtk_about_dialog_set_website(dialog, info::url);
    gtk_about_dialog_set_website_label(dialog, info::url);

    // `list` only borrows the characters of `names`. That is enough, since the argument lives
    // until the call ends and the GTK setters copy the strings.
    auto set_names = [](const std::vector<std::string>& names, auto setter, GtkAboutDialog* d) {
        std::vector<const char*> list;
        for (const std::string& name : names) {
            list.push_back(name.c_str());
        }
        // GTK finds the end of the array by a null pointer: two names are passed as three
        // elements, and an empty list as a single null.
        list.push_back(nullptr);
        setter(d, list.data());
    };
    set_names(info::developers(), gtk_about_dialog_set_authors, dialog);
    set_names(info::artists(), gtk_about_dialog_set_artists, dialog);
    // The dialog keeps every section added; the first showing adds the one.
    if (!g_object_get_data(G_OBJECT(dialog), "dayleaf-contributors")) {
        const char* contributors[] = {info::contributors_url, nullptr};
        gtk_about_dialog_add_credit_section(dialog, _("Contributors:"), contributors);
        // The marker is stored on the dialog, so it lasts exactly as long as the section it stands
        // for. Any non-null value would do, as only its presence is tested.
        g_object_set_data(G_OBJECT(dialog), "dayleaf-contributors", GINT_TO_POINTER(1));
    }
    // Translators put their names here.
    const char* translators = _("translator-credits");
    // gettext returns the key itself when the catalog has no translation. That case becomes null,
    // so the dialog shows no translator credits rather than the raw key.
    gtk_about_dialog_set_translator_credits(
        dialog, std::string(translators) == "translator-credits" ? nullptr : translators);

    std::string logo = path_join(main_window_.journal.dirs().frame_icon_dir, "dayleaf-128.png");
    // If the image cannot be loaded, the dialog keeps the logo it had. Otherwise it takes its own
    // reference, and ours is released.
    if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(logo.c_str(), nullptr)) {
        gtk_about_dialog_set_logo(dialog, pixbuf);
        g_object_unref(pixbuf);
    }
    gtk_about_dialog_set_license_type(dialog, GTK_LICENSE_GPL_2_0);

    gtk_dialog_run(GTK_DIALOG(dialog));
    // The run call blocks until the dialog is answered or closed. Hiding rather than destroying
    // keeps the object, with its contributors section and marker, for the next showing.
    gtk_widget_hide(GTK_WIDGET(dialog));
}

}  // namespace dayleaf
