/*
 * Runs a wizard of five pages that gathers export settings and then writes the journal, or a piece
 * of it, to a file. `run` refreshes the dates and tags and shows the first page; as the user moves
 * on, `on_prepare` fills the page about to appear from the answers on earlier ones, and `forward`
 * picks the next page. Reaching the summary copies the path, the format's flags and the tags into
 * members of ExportAssistant. `on_close` then hides the window and `export_` writes from those
 * members, while the dates, the selected text and the text/tags choice are still read from the
 * pages. The summary therefore has to be prepared before `export_` runs.
 */
#include "gui/export_assistant.h"

#include <pango/pango.h>

#include <cstring>

#include "app/journal.h"
#include "gui/custom_list_view.h"
#include "gui/main_window.h"
#include "journal/day.h"
#include "util/config.h"
#include "util/filesystem.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// A null group starts a new radio group; passing a button of an existing group joins it, so that
// activating one button releases the others. The box takes over the widget, and the returned
// pointer is not an owning one.
GtkToggleButton* radio(GtkBox* box, GtkToggleButton* group, const std::string& label) {
    GtkWidget* button = gtk_radio_button_new_with_label_from_widget(
        group ? GTK_RADIO_BUTTON(group) : nullptr, label.c_str());
    gtk_box_pack_start(box, button, FALSE, FALSE, 0);
    return GTK_TOGGLE_BUTTON(button);
}

bool active(GtkToggleButton* button) {
    return gtk_toggle_button_get_active(button);
}

// The text is escaped before the bold tags go around it, because a bare "&" or "<" in a
// translation would make the markup invalid.
GtkWidget* bold_label(const std::string& text) {
    GtkWidget* label = gtk_label_new(nullptr);
    GCharPtr escaped(g_markup_escape_text(text.c_str(), -1));
    gtk_label_set_markup(GTK_LABEL(label), ("<b>" + to_string(escaped) + "</b>").c_str());
    return label;
}

// The list cells show Pango markup, so tag names go in escaped and come back
// as the text they show.
std::string escaped(const std::string& text) {
    return to_string(GCharPtr(g_markup_escape_text(text.c_str(), -1)));
}

// Undoes `escaped`: a cell holding "R&amp;D" gives "R&D". Null gives an empty string, and a string
// that does not parse as markup is returned unchanged.
std::string shown_text(const char* markup) {
    char* text = nullptr;
    if (!markup || !pango_parse_markup(markup, -1, 0, nullptr, &text, nullptr, nullptr))
        return markup ? markup : "";
    // Pango allocates the plain text for the caller, so it is owned here to be freed on return.
    GCharPtr owned(text);
    return to_string(owned);
}

// Reads column 0 of each row from top to bottom and returns plain names, not markup. An empty
// store gives an empty vector, which `check_selection` relies on.
std::vector<std::string> rows(GtkListStore* store) {
    std::vector<std::string> out;
    GtkTreeModel* model = GTK_TREE_MODEL(store);
    GtkTreeIter iter;
    for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok;
         ok = gtk_tree_model_iter_next(model, &iter)) {
        gchar* markup = nullptr;
        // For a string column GTK hands out a fresh copy; the owner on the next line frees it in
        // each round of the loop.
        gtk_tree_model_get(model, &iter, 0, &markup, -1);
        GCharPtr owned(markup);
        out.push_back(shown_text(markup));
    }
    return out;
}

// Moves the selected row of `from` to the top of `to`; nothing without one.
void move_selected(CustomListView& from, CustomListView& to) {
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // GTK allows this call only when the list is in a selection mode with at most one selected
    // row, not in multiple mode.
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(from.widget()), &model,
                                         &iter)) {
        return;
    }
    // The name is copied out before its row is removed, since the iterator no longer refers to
    // that row afterwards. It stays in its escaped form, so it must not be escaped again on
    // insertion.
    gchar* markup = nullptr;
    gtk_tree_model_get(model, &iter, 0, &markup, -1);
    GCharPtr owned(markup);
    // The iterator belongs to the model that the tree view shows, yet it is used on the list
    // store. The view must therefore show the store itself, not a sorting or filtering model
    // around it.
    gtk_list_store_remove(from.list_store(), &iter);
    GtkTreeIter top;
    gtk_list_store_insert_with_values(to.list_store(), &top, 0, 0, markup, -1);
}

// Puts the child in a frame that takes all spare room and shows scroll bars when the content does
// not fit.
GtkWidget* scrolled(GtkWidget* child) {
    GtkWidget* window = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(window), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(window), child);
    gtk_widget_set_hexpand(window, TRUE);
    gtk_widget_set_vexpand(window, TRUE);
    return window;
}

}  // namespace

// --- DatePage ---

DatePage::DatePage(Journal& journal, MainWindow& main_window)
    : calendar1(journal.config().read("weekNumbers", 0).as_int() == 1),
      calendar2(journal.config().read("weekNumbers", 0).as_int() == 1),
      journal_(journal),
      main_window_(main_window) {
    all_days_button = radio(box(), nullptr, _("Export all days"));
    one_day_button = radio(box(), all_days_button, _("Export currently visible day"));
    // The label stays empty here because `prepare` sets it each time, its wording depending on
    // whether there is a usable selection.
    selected_text_button = radio(box(), all_days_button, "");
    sel_days_button = radio(box(), all_days_button, _("Export days in the selected time range"));
    gtk_toggle_button_set_active(all_days_button, TRUE);

    GtkWidget* columns = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 20);
    const std::pair<const char*, Calendar*> sides[] = {{_("From:"), &calendar1},
                                                       {_("To:"), &calendar2}};
    for (const auto& [label, calendar] : sides) {
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 5);
        gtk_box_pack_start(GTK_BOX(column), bold_label(label), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(calendar->widget()), FALSE, FALSE, 0);
        // Both calendars start disabled to match `select_days`, which is false until the time
        // range is chosen.
        gtk_widget_set_sensitive(GTK_WIDGET(calendar->widget()), FALSE);
        gtk_box_pack_start(GTK_BOX(columns), column, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(box(), columns, FALSE, FALSE, 0);

    // "toggled" fires when the button is released as well as when it is pressed, so the handler
    // reads the new state rather than assuming it. This keeps `select_days` and the calendars in
    // step with the button.
    connect<void(GtkToggleButton*)>(sel_days_button, "toggled", [this](GtkToggleButton* b) {
        select_days = active(b);
        gtk_widget_set_sensitive(GTK_WIDGET(calendar1.widget()), select_days);
        gtk_widget_set_sensitive(GTK_WIDGET(calendar2.widget()), select_days);
    });
}

bool DatePage::export_all_days() const {
    return active(all_days_button);
}

bool DatePage::export_selected_text() const {
    return active(selected_text_button);
}

std::pair<Date, Date> DatePage::get_date_range() const {
    if (select_days)
        return {calendar1.get_date(), calendar2.get_date()};
    // The same pair comes back for "all days", so callers have to ask `export_all_days` before
    // they treat equal dates as a single day. Without a current date in the journal, today stands
    // in.
    const Date current = journal_.date().value_or(Date::today());
    return {current, current};
}

void DatePage::refresh_dates() {
    calendar1.set_date(Date::today());
    calendar2.set_date(Date::today());
}

void DatePage::prepare() {
    // The text is taken when the page appears and kept in a member; `write_export` later uses this
    // copy and does not ask the editor again.
    selected_text = main_window_.day_text_field->get_selected_text();
    const bool sensitive = !selected_text.empty() && !main_window_.preview_mode();
    gtk_widget_set_sensitive(GTK_WIDGET(selected_text_button), sensitive);
    std::string label = _("Export currently selected text");
    // If the selected-text choice was active from an earlier visit but is now unavailable, the
    // page falls back to all days. Otherwise a disabled button would stay chosen, and `forward`
    // would still skip the contents page.
    if (!sensitive) {
        label += std::string(" ") + _("(Only available when text is selected in edit mode)");
        if (active(selected_text_button))
            gtk_toggle_button_set_active(all_days_button, TRUE);
    }
    gtk_button_set_label(GTK_BUTTON(selected_text_button), label.c_str());
}

// --- ContentsPage ---

ContentsPage::ContentsPage(Journal& journal, Assistant& assistant)
    : journal_(journal), assistant_(assistant) {
    text_and_tags_button = radio(box(), nullptr, _("Export text and tags"));
    text_only_button = radio(box(), text_and_tags_button, _("Export text only"));
    tags_only_button = radio(box(), text_and_tags_button, _("Export tags only"));
    gtk_toggle_button_set_active(text_and_tags_button, TRUE);
    gtk_box_pack_start(box(), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);

    filter_tags_button =
        GTK_TOGGLE_BUTTON(gtk_check_button_new_with_label(_("Filter days by tags")));
    gtk_box_pack_start(box(), GTK_WIDGET(filter_tags_button), FALSE, FALSE, 0);

    // Each list has one string column holding Pango markup; `escaped` is applied on the way in and
    // `rows` turns it back into plain names.
    available_categories = std::make_unique<CustomListView>(
        std::vector<std::pair<std::string, GType>>{{_("Available tags"), G_TYPE_STRING}});
    selected_categories = std::make_unique<CustomListView>(
        std::vector<std::pair<std::string, GType>>{{_("Selected tags"), G_TYPE_STRING}});
    select_button = gtk_button_new_with_label((std::string(_("Select")) + " >>").c_str());
    deselect_button = gtk_button_new_with_label(("<< " + std::string(_("Deselect"))).c_str());

    GtkWidget* lists = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 5);
    gtk_box_pack_start(GTK_BOX(lists), scrolled(GTK_WIDGET(available_categories->widget())), TRUE,
                       TRUE, 0);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 5);
    gtk_widget_set_valign(buttons, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(buttons), select_button, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(buttons), deselect_button, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(lists), buttons, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(lists), scrolled(GTK_WIDGET(selected_categories->widget())), TRUE,
                       TRUE, 0);
    gtk_box_pack_start(box(), lists, TRUE, TRUE, 0);

    error_label = GTK_LABEL(gtk_label_new(nullptr));
    gtk_widget_set_halign(GTK_WIDGET(error_label), GTK_ALIGN_START);
    gtk_box_pack_start(box(), GTK_WIDGET(error_label), FALSE, FALSE, 0);

    connect<void(GtkButton*)>(select_button, "clicked",
                              [this](GtkButton*) { on_select_clicked(); });
    connect<void(GtkButton*)>(deselect_button, "clicked",
                              [this](GtkButton*) { on_deselect_clicked(); });
    // `check_selection` is connected here but not called yet: it marks this page in the assistant,
    // which does not contain the page until ExportAssistant appends it.
    connect<void(GtkToggleButton*)>(filter_tags_button, "toggled",
                                    [this](GtkToggleButton*) { check_selection(); });
}

ContentsPage::~ContentsPage() = default;

bool ContentsPage::is_text_included() const {
    return active(text_only_button) || active(text_and_tags_button);
}

bool ContentsPage::is_tags_included() const {
    return active(tags_only_button) || active(text_and_tags_button);
}

bool ContentsPage::is_filtered() const {
    return active(filter_tags_button);
}

std::vector<std::string> ContentsPage::get_categories() const {
    if (!is_filtered())
        return journal_.categories();
    return rows(selected_categories->list_store());
}

// Brings the error text, the page's completeness and the sensitivity of the tag lists in line with
// the filter. Filter off: complete, lists disabled. Filter on with no tag selected: error shown
// and page incomplete, so the user cannot go forward. Filter on with one tag: complete again. It
// has to run after each change to the filter button or the selected list.
void ContentsPage::check_selection() {
    const bool filtering = is_filtered();
    const bool complete = !filtering || !rows(selected_categories->list_store()).empty();
    if (complete) {
        gtk_label_set_text(error_label, "");
    } else {
        gtk_label_set_markup(
            error_label,
            ("<b>" + escaped(_("When filtering by tags, you have to select at least one tag.")) +
             "</b>")
                .c_str());
    }
    gtk_assistant_set_page_complete(assistant_.assistant(), widget(), complete);
    for (GtkWidget* w :
         {GTK_WIDGET(available_categories->widget()), GTK_WIDGET(selected_categories->widget()),
          select_button, deselect_button}) {
        gtk_widget_set_sensitive(w, filtering);
    }
}

void ContentsPage::refresh_categories_list() {
    // Both lists are emptied first, so a tag left among the selected ones by an earlier run does
    // not show up twice.
    available_categories->clear();
    selected_categories->clear();
    for (const std::string& category : journal_.categories())
        available_categories->append({escaped(category)});
    // The filter button keeps its state between runs while the selected list is now empty, so a
    // page that was complete may have become incomplete.
    check_selection();
}

void ContentsPage::prepare(bool export_all_days, const Date& start, const Date& end) {
    // The dates are compared only when not all days are exported, because `get_date_range` returns
    // equal dates in that case too. A range from 3 May to 3 May counts as a single day and loses
    // the filter; 3 May to 4 May keeps it.
    if (!export_all_days && start == end) {
        // Releasing an active button emits "toggled", which runs `check_selection` and clears a
        // leftover error, so the page becomes complete.
        gtk_toggle_button_set_active(filter_tags_button, FALSE);
        gtk_widget_set_sensitive(GTK_WIDGET(filter_tags_button), FALSE);
    } else {
        gtk_widget_set_sensitive(GTK_WIDGET(filter_tags_button), TRUE);
    }
}

void ContentsPage::on_select_clicked() {
    // A moved row goes to the top, so choosing "a" and then "b" lists "b" before "a".
    // `get_categories` hands the tags on in that order.
    move_selected(*available_categories, *selected_categories);
    check_selection();
}

void ContentsPage::on_deselect_clicked() {
    move_selected(*selected_categories, *available_categories);
    // Taking away the last selected tag while filtering makes the page incomplete again.
    check_selection();
}

// --- SummaryPage ---

void SummaryPage::prepare() {
    set_header(_("You have selected the following settings:"));
    // The summary can be visited several times. Destroying the old labels also removes them from
    // the box, and the list is cleared afterwards so that no pointer to a destroyed label is used
    // on the next visit.
    for (GtkWidget* setting : settings)
        gtk_widget_destroy(setting);
    settings.clear();
}

void SummaryPage::add_setting(const std::string& name, const std::string& value) {
    GtkWidget* label = gtk_label_new(nullptr);
    // Name and value are both escaped, since a path or tag may contain "&" or "<".
    gtk_label_set_markup(GTK_LABEL(label),
                         ("<b>" + escaped(name) + ":</b> " + escaped(value)).c_str());
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
    gtk_box_pack_start(box(), label, FALSE, FALSE, 0);
    // The page's widgets were shown once in the ExportAssistant constructor; a label added later
    // stays invisible unless it is shown itself.
    gtk_widget_show(label);
    settings.push_back(label);
}

// --- ExportAssistant ---

ExportAssistant::ExportAssistant(MainWindow& main_window)
    : Assistant(main_window.journal),
      page2(main_window.journal, main_window),
      page3(main_window.journal, *this),
      page4(*this),
      exporters(get_exporters()),
      main_window_(main_window) {
    GtkWindow* window = GTK_WINDOW(assistant());
    set_title(_("Export Assistant"));
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_transient_for(window, main_window.main_frame);

    GtkWidget* welcome = gtk_label_new(
        (std::string(_("Welcome to the Export Assistant.")) + "\n" +
         _("This wizard will help you to export your journal to various formats.") + "\n" +
         _("You can select the days you want to export and where the output will be saved."))
            .c_str());
    gtk_box_pack_start(page1.box(), welcome, FALSE, FALSE, 0);
    gtk_box_pack_start(page1.box(), gtk_label_new(""), FALSE, FALSE, 0);
    // The page receives bare pointers, while `exporters` owns the objects. `exporter` later points
    // to one of them, so the vector must not drop its elements while the assistant is in use.
    for (const auto& e : exporters)
        page1.add_radio_option(e.get(), e->NAME, e->DESCRIPTION);
    gtk_box_pack_start(page1.box(), gtk_label_new(""), FALSE, FALSE, 0);
    GtkWidget* pdf = gtk_label_new(_("PDF: export to HTML, open in browser and print to PDF file"));
    gtk_widget_set_halign(pdf, GTK_ALIGN_START);
    gtk_box_pack_start(page1.box(), pdf, FALSE, FALSE, 0);

    // The order here fixes the page numbers, counted from 0, that `forward` uses. Adding or moving
    // a page means adjusting `forward` and the "/5" in the titles as well.
    const struct {
        AssistantPage* page;
        const char* title;
        GtkAssistantPageType type;
    } pages[] = {
        {&page1, _("Select Export Format"), GTK_ASSISTANT_PAGE_CONTENT},
        {&page2, _("Select Date Range"), GTK_ASSISTANT_PAGE_CONTENT},
        {&page3, _("Select Contents"), GTK_ASSISTANT_PAGE_CONTENT},
        {&page4, _("Select Export Path"), GTK_ASSISTANT_PAGE_CONTENT},
        {&page5, _("Summary"), GTK_ASSISTANT_PAGE_CONFIRM},
    };
    int number = 1;
    for (const auto& p : pages) {
        GtkWidget* w = p.page->widget();
        gtk_widget_show_all(w);
        gtk_assistant_append_page(assistant(), w);
        const std::string title = std::string(p.title) + " (" + std::to_string(number++) + "/5)";
        gtk_assistant_set_page_title(assistant(), w, title.c_str());
        gtk_assistant_set_page_type(assistant(), w, p.type);
        // GTK treats a newly added page as incomplete, which would block the way forward, so each
        // one is marked complete here.
        gtk_assistant_set_page_complete(assistant(), w, TRUE);
    }
    // Must come after the loop: the page has to be in the assistant before its completeness can be
    // set, and the loop would overwrite an earlier result.
    page3.check_selection();
    gtk_assistant_set_forward_page_func(assistant(), &ExportAssistant::forward, this, nullptr);
}

// Page numbers start at 0: 1 is the date page, 2 the contents and 3 the path. With selected text
// the step is 1 to 3, otherwise 1 to 2. GTK may also call this just to decide which buttons to
// show, so it should change nothing.
gint ExportAssistant::forward(gint current, gpointer self) {
    auto* a = static_cast<ExportAssistant*>(self);
    // The selected text is exported whole: no contents to choose.
    if (current == 1 && active(a->page2.selected_text_button))
        return 3;
    return current + 1;
}

// The lists and dates are refreshed before the window appears. If the time range was left chosen,
// it now runs from today to today and counts as a single day until the user changes a calendar.
void ExportAssistant::run() {
    page2.refresh_dates();
    page3.refresh_categories_list();
    gtk_assistant_set_current_page(assistant(), 0);
    gtk_widget_show(GTK_WIDGET(assistant()));
    gtk_window_present(GTK_WINDOW(assistant()));
}

// Called with the page about to be shown, so each page is refreshed from the choices made before
// it, also when the user goes back and changes something. The first page needs no preparation.
void ExportAssistant::on_prepare(GtkWidget* page) {
    if (page == page2.widget()) {
        exporter = page1.get_selected_object();
        page2.prepare();
    } else if (page == page3.widget()) {
        const auto [start, end] = page2.get_date_range();
        page3.prepare(page2.export_all_days(), start, end);
    } else if (page == page4.widget()) {
        // The format is read again right before it is dereferenced, so the path page matches the
        // choice on the first page.
        exporter = page1.get_selected_object();
        page4.prepare(*exporter);
    } else if (page == page5.widget()) {
        prepare_summary();
    }
}

void ExportAssistant::prepare_summary() {
    // From here on `export_` works with this copy of the path, so a summary that was not prepared
    // leaves the path of the previous run, or an empty one.
    path = page4.get_selected_path();
    page5.prepare();
    export_all_days = page2.export_all_days();
    export_selected_text = page2.export_selected_text();
    // With selected text the contents page was skipped, and its filter button may still be on from
    // an earlier pass; it must not count then.
    is_filtered = !export_selected_text && page3.is_filtered();
    exported_categories.clear();
    // Without the filter this holds all the journal's tag names, so a filled list does not by
    // itself mean that filtering is on; `is_filtered` tells that.
    if (!export_selected_text)
        exported_categories = page3.get_categories();

    page5.add_setting(_("Format"), exporter->NAME);
    page5.add_setting(_("Export all days"), yes_no(export_all_days));
    if (!export_all_days) {
        const auto [start, end] = page2.get_date_range();
        // Equal dates stand for the visible day, the selected text or a range of one day. 1 March
        // to 1 March gives one "Date" line; 1 March to 3 March gives a start and an end line.
        if (start == end) {
            page5.add_setting(_("Date"), start.iso());
            page5.add_setting(_("Export selected text only"), yes_no(export_selected_text));
        } else {
            page5.add_setting(_("Start date"), start.iso());
            page5.add_setting(_("End date"), end.iso());
        }
    }
    if (!export_selected_text) {
        page5.add_setting(_("Include text"), yes_no(page3.is_text_included()));
        page5.add_setting(_("Include tags"), yes_no(page3.is_tags_included()));
    }
    if (is_filtered)
        page5.add_setting(_("Filtered by tags"), unicode::join(exported_categories, ", "));
    page5.add_setting(_("Export path"), path);
}

std::string ExportAssistant::yes_no(bool flag) {
    return flag ? _("Yes") : _("No");
}

// Combines the members set by `prepare_summary` with values read directly from the pages, which
// keep their state while the window is hidden.
void ExportAssistant::write_export(const std::string& target) {
    ExportChoice choice;
    choice.export_all_days = export_all_days;
    std::tie(choice.start, choice.end) = page2.get_date_range();
    choice.export_selected_text = export_selected_text;
    choice.selected_text = page2.selected_text;
    choice.include_text = page3.is_text_included();
    choice.include_tags = page3.is_tags_included();
    choice.is_filtered = is_filtered;
    choice.exported_categories = exported_categories;
    choice.date_format = journal.config().read("exportDateFormat").as_string();

    // As on the command line: the days' texts are converted where they are
    // and the document goes to the file as it is made, never held whole.
    const std::vector<Day*> days = journal.days();
    // The namespace is spelled out because the plain name would find this member function instead.
    // A vector of `Day*` does not convert to one of `const Day*`, so the pointers, not the days,
    // are copied into a new vector.
    dayleaf::write_export(path, std::vector<const Day*>(days.begin(), days.end()), choice, target,
                          journal.dirs().data_dir, journal.config().read("previewFont").str());
}

void ExportAssistant::export_() {
    // Without a path nothing is opened or written, and the user sees an error message instead.
    if (path.empty()) {
        journal.show_message(_("No file was chosen, so nothing has been exported."), "", true);
        return;
    }
    try {
        write_export(exporter->FORMAT);
    } catch (const DiskError& e) {
        // Nothing was written under the chosen name: say so, never "exported".
        log::error("Exporting to \"" + path + "\" failed: " + e.what());
        // The path is put in by text replacement, not by a printf call, so a "%" in a file name is
        // not read as a format. The system's reason is appended from the error code.
        journal.show_message(
            unicode::replace_all(_("The content could not be exported to %s"), "%s", path) + ": " +
                std::strerror(e.code()),
            "", true);
        return;
    }
    // Reached only when writing raised no exception, since both failure branches return first.
    journal.show_message(unicode::replace_all(_("Content exported to %s"), "%s", path));
}

void ExportAssistant::on_close() {
    // Hiding rather than destroying keeps the pages and their choices, which `export_` still reads
    // and the next `run` shows again. The modal window is also out of the way before the result is
    // reported.
    gtk_widget_hide(GTK_WIDGET(assistant()));
    export_();
}

}  // namespace dayleaf
