// The tag pane inside the program's main window, driven through the real
// journal: filling it from a day, editing, deleting and adding rows, and what
// reaches the month file.
#include "gui/categories_tree_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/info.h"
#include "gui/main_window.h"
#include "gui/new_entry_dialog.h"
#include "journal/day.h"
#include "journal/month.h"
#include "journal/month_files.h"
#include "main_window_fixture.h"

namespace dayleaf {
namespace {

// A day with categories in mixed case, entries with markup, characters that
// mean something to Pango, a forced line break, constructs Pango cannot show,
// and a category holding an empty map.
constexpr const char* kMonth =
    "1:\n"
    "  text: May day\n"
    "  work:\n"
    "    Report: null\n"
    "    meeting: null\n"
    "    '**Bold** idea': null\n"
    "  Home: null\n"
    "  Weather:\n"
    "    sunny: null\n"
    "  Odd:\n"
    "    A &amp; B: null\n"
    "    a < b & c: null\n"
    "    '``<tt>``': null\n"
    "    '__under__': null\n"
    "    'two\\\\': null\n"
    "    see http://host/page: null\n"
    "    <b>raw</b>: null\n"
    "  Empty: {}\n"
    "10:\n"
    "  text: Lake\n";

using test::DialogAnswer;

class TagPaneTest : public test::MainWindowFixture {
  protected:
    // The canonical form of kMonth, as the program writes month files.
    std::string canonical_month() {
        return emit_month_content(parse_month_content(kMonth, 2024, 5, "2024-05.txt"));
    }

    // The journal with kMonth on 1 May 2024 in a 1024 x 700 window with the tag pane.
    void start_pane(const std::string& config = "rightDividerPosition=500\n") {
        tmp_.write("J/2024-05.txt", canonical_month());
        start(tmp_ / "J", "2024-05-01",
              "firstStart=0\nshowTagsPane=1\nmainFrameWidth=1024\nmainFrameHeight=700\n"
              "leftDividerPosition=250\n" +
                  config);
    }

    CategoriesTreeView& pane() { return *window().categories_tree_view; }
    GtkTreeView* tree() { return pane().tree_view(); }
    std::string month_file() { return dayleaf::testing::TempDir::read(tmp_ / "J/2024-05.txt"); }

    GtkTreeIter row(const std::string& path) {
        GtkTreeIter iter;
        EXPECT_TRUE(gtk_tree_model_get_iter_from_string(pane().model(), &iter, path.c_str()))
            << path;
        return iter;
    }
    std::string markup(const std::string& path) {
        GtkTreeIter iter = row(path);
        gchar* text = nullptr;
        gtk_tree_model_get(pane().model(), &iter, 0, &text, -1);
        GCharPtr owned(text);
        return to_string(owned);
    }
    // The rows' Quillmark texts in display order, entries indented.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        gtk_tree_model_foreach(
            pane().model(),
            [](GtkTreeModel*, GtkTreePath* path, GtkTreeIter* iter, gpointer data) -> gboolean {
                auto* self = static_cast<TagPaneTest*>(data);
                std::string indent(2 * std::size_t(gtk_tree_path_get_depth(path) - 1), ' ');
                self->collected_.push_back(indent + self->pane().get_iter_value(*iter));
                return FALSE;
            },
            this);
        out.swap(collected_);
        return out;
    }
    void select(const std::string& path) {
        GtkTreePath* p = gtk_tree_path_new_from_string(path.c_str());
        gtk_tree_view_set_cursor(tree(), p, nullptr, FALSE);
        gtk_tree_path_free(p);
    }
    void send_key(guint keyval) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(tree()))));
        event->key.keyval = keyval;
        event->key.send_event = TRUE;
        gdk_event_set_device(
            event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(GTK_WIDGET(tree()), event);
        gdk_event_free(event);
        test::pump_events();
    }
    // A press of `button` at a point of the rows' window.
    void send_click(guint button, int x, int y) {
        GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
        event->button.window = GDK_WINDOW(g_object_ref(gtk_tree_view_get_bin_window(tree())));
        event->button.button = button;
        event->button.x = x;
        event->button.y = y;
        event->button.send_event = TRUE;
        gdk_event_set_device(
            event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(GTK_WIDGET(tree()), event);
        event->type = GDK_BUTTON_RELEASE;
        gtk_widget_event(GTK_WIDGET(tree()), event);
        gdk_event_free(event);
        test::pump_events();
    }
    // Edits the row at `path` as the user does: F2's way into the edit
    // field, which offers the row's markup; `text` typed over it and Enter.
    // Answers what the edit field offered.
    std::string edit(const std::string& path, const std::string& text) {
        select(path);
        send_key(GDK_KEY_F2);
        GtkWidget* focus = gtk_window_get_focus(window().main_frame);
        EXPECT_TRUE(focus && GTK_IS_ENTRY(focus)) << "no edit field";
        if (!focus || !GTK_IS_ENTRY(focus)) {
            return "";
        }
        std::string offered = gtk_entry_get_text(GTK_ENTRY(focus));
        gtk_entry_set_text(GTK_ENTRY(focus), text.c_str());
        g_signal_emit_by_name(focus, "activate");
        test::pump_events();
        return offered;
    }
    bool action_sensitive(const char* path) {
        return gtk_action_is_sensitive(gtk_ui_manager_get_action(window().uimanager, path));
    }
    std::string error_shown() { return window().infobar->message_text(); }

    std::vector<std::string> collected_;
};

TEST_F(TagPaneTest, FillsFromTheDayInCaseInsensitiveOrderAllExpanded) {
    start_pane();
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Empty", "Home", "Odd", "  <b>raw</b>", "  __under__",
                                        "  ``<tt>``", "  A &amp; B", "  a < b & c",
                                        "  see http://host/page", "  two\\\\", "Weather", "  sunny",
                                        "work", "  **Bold** idea", "  meeting", "  Report"}));
    for (const char* path : {"2", "3", "4"}) {
        GtkTreePath* p = gtk_tree_path_new_from_string(path);
        EXPECT_TRUE(gtk_tree_view_row_expanded(tree(), p)) << path;
        gtk_tree_path_free(p);
    }
    // What the rows show: formatting as Pango markup, everything else literally.
    const std::pair<const char*, const char*> shown[] = {
        {"2:0", "&lt;b&gt;raw&lt;/b&gt;"},  // markup typed as text stays text
        {"2:1", "__under__"},               // Pango has no underline class: raw
        {"2:2", "``&lt;tt&gt;``"},          // raw, and its "<" is no tag
        {"2:3", "A &amp; B"},
        {"2:4", "a &lt; b &amp; c"},
        {"2:5", "see http://host/page"},  // a link shows its text
        {"2:6", "two\n"},                 // a forced line break
        {"4:0", "<b>Bold</b> idea"},
    };
    for (const auto& [path, expected] : shown) {
        EXPECT_EQ(markup(path), expected) << path;
    }
    // The pane gives back what it was given.
    DayContent expected = journal_->day().content();
    expected.text.clear();
    EXPECT_TRUE(pane().get_day_content() == expected);
    EXPECT_FALSE(pane().empty());
    GtkTreeIter home = row("1");
    EXPECT_TRUE(pane().empty(&home));
    test::save_screenshot(GTK_WIDGET(window().main_frame), test::themed_name("tag_pane_1024x700"));
}

TEST_F(TagPaneTest, RowsNobodyEditedRoundTripToTheMonthFileByteForByte) {
    start_pane();
    const std::string before = month_file();
    ASSERT_EQ(before, canonical_month());
    // Away and back: the pane is read into the day and filled again.
    journal_->change_date(Date{2024, 5, 10});
    EXPECT_FALSE(journal_->month()->edited()) << "reading the pane back changed the day";
    gtk_text_buffer_insert_at_cursor(
        gtk_text_view_get_buffer(GTK_TEXT_VIEW(window().day_text_field->day_text_view())), "Calm ",
        -1);
    journal_->change_date(Date{2024, 5, 1});
    journal_->save_to_disk();
    std::string expected = before;
    expected.replace(expected.find("text: Lake"), 10, "text: Calm Lake");
    EXPECT_EQ(month_file(), expected);
}

TEST_F(TagPaneTest, EditingOffersTheMarkupAndStoresTheNewText) {
    start_pane();
    // Entry row "meeting" becomes bold, and back.
    EXPECT_EQ(edit("4:1", "**meeting**"), "meeting");
    EXPECT_EQ(markup("4:1"), "<b>meeting</b>");
    EXPECT_EQ(pane().get_iter_value(row("4:1")), "**meeting**");
    EXPECT_EQ(edit("4:1", "meeting"), "**meeting**");
    EXPECT_EQ(markup("4:1"), "meeting");

    // The edit field offers what was stored, not what Pango made of it.
    EXPECT_EQ(edit("2:3", "A &amp; B and C"), "A &amp; B");
    EXPECT_EQ(edit("2:1", "__under__ more"), "__under__");

    // A category renamed becomes the last category used and a known one.
    edit("1", "House");
    EXPECT_EQ(pane().last_category, "House");
    EXPECT_NE(std::find(pane().categories.begin(), pane().categories.end(), "House"),
              pane().categories.end());

    journal_->save_to_disk();
    std::string saved = month_file();
    EXPECT_NE(saved.find("  House: null\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Home"), std::string::npos) << saved;
    EXPECT_NE(saved.find("    A &amp; B and C: null\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("    __under__ more: null\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("    meeting: null\n"), std::string::npos) << saved;
}

TEST_F(TagPaneTest, ReservedAndEmptyTextsAreRefused) {
    start_pane();
    // "text" names the day's text: no category may take it.
    edit("1", "text");
    EXPECT_EQ(error_shown(), "\"text\" is a reserved keyword");
    EXPECT_EQ(pane().get_iter_value(row("1")), "Home");
    // Text with a capital is a category like any other; an entry may be "text".
    edit("4:1", "text");
    EXPECT_EQ(pane().get_iter_value(row("4:1")), "text");
    edit("1", "Text");
    EXPECT_EQ(pane().get_iter_value(row("1")), "Text");

    for (const char* empty : {"", "   "}) {
        edit("3:0", empty);
        EXPECT_EQ(error_shown(), "Empty entries are not allowed");
        EXPECT_EQ(pane().get_iter_value(row("3:0")), "sunny");
    }
    DayContent content = pane().get_day_content();
    EXPECT_FALSE(content.has("text"));
    EXPECT_TRUE(content.has("Text"));
}

TEST_F(TagPaneTest, ACategoryRenamedToAnotherKeepsTheEntriesOfBoth) {
    start_pane();
    edit("3", "work");
    // Two rows until the day is stored; then one key with every entry.
    EXPECT_EQ(pane().get_iter_value(row("3")), "work");
    EXPECT_EQ(pane().get_iter_value(row("4")), "work");
    DayContent content = pane().get_day_content();
    ASSERT_TRUE(content.has("work"));
    ASSERT_TRUE(content.find("work")->has_value());
    std::vector<std::string> entries = **content.find("work");
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"**Bold** idea", "Report", "meeting", "sunny"}));
    EXPECT_FALSE(content.has("Weather"));
}

TEST_F(TagPaneTest, AnEditInProgressIsStoredWhenTheDayChanges) {
    start_pane();
    select("4:2");
    send_key(GDK_KEY_F2);
    GtkWidget* focus = gtk_window_get_focus(window().main_frame);
    ASSERT_TRUE(focus && GTK_IS_ENTRY(focus));
    gtk_entry_set_text(GTK_ENTRY(focus), "Report done");
    journal_->change_date(Date{2024, 5, 10});
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 1}).get_entries("work"),
              (std::vector<std::string>{"**Bold** idea", "Report done", "meeting"}));
    EXPECT_TRUE(pane().empty()) << "day 10 has no categories";
}

TEST_F(TagPaneTest, ACloudRebuildLeavesAnEditInProgressAlone) {
    start_pane();
    select("4:2");
    send_key(GDK_KEY_F2);
    GtkWidget* field = gtk_window_get_focus(window().main_frame);
    ASSERT_TRUE(field && GTK_IS_ENTRY(field));
    gtk_entry_set_text(GTK_ENTRY(field), "Report do");
    // The rebuild the program runs whenever it is idle after opening or
    // saving the journal: it reads the shown day.
    window().cloud->rebuild();
    test::pump_events();
    EXPECT_EQ(gtk_window_get_focus(window().main_frame), field) << "the edit goes on";
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(field)), "Report do");
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 1}).get_entries("work"),
              (std::vector<std::string>{"**Bold** idea", "Report", "meeting"}))
        << "the row as it was until the edit ends";
    gtk_entry_set_text(GTK_ENTRY(field), "Report done");
    g_signal_emit_by_name(field, "activate");
    test::pump_events();
    journal_->save_to_disk();
    EXPECT_NE(month_file().find("Report done"), std::string::npos) << month_file();
}

TEST_F(TagPaneTest, DeleteKeyAndMenuRemoveTheSelectedRowWithItsChildren) {
    start_pane();
    // Nothing selected: nothing happens.
    gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(tree()));
    send_key(GDK_KEY_Delete);
    EXPECT_EQ(rows().size(), 16u);

    select("4:1");
    send_key(GDK_KEY_Delete);
    EXPECT_EQ(pane().get_day_content().find("work")->value(),
              (std::vector<std::string>{"**Bold** idea", "Report"}));

    select("2");
    gtk_action_activate(gtk_ui_manager_get_action(window().uimanager, "/ContextMenu/Delete"));
    EXPECT_FALSE(pane().get_day_content().has("Odd"));
    EXPECT_EQ(rows().size(), 7u) << "the category went with its entries";

    journal_->save_to_disk();
    std::string saved = month_file();
    EXPECT_EQ(saved.find("Odd"), std::string::npos);
    EXPECT_EQ(saved.find("meeting"), std::string::npos);
    EXPECT_NE(saved.find("Report"), std::string::npos);
}

TEST_F(TagPaneTest, MouseButtonsSelectClearAndOfferTheMenu) {
    start_pane();
    GdkRectangle first;
    GtkTreePath* p = gtk_tree_path_new_from_string("1");
    gtk_tree_view_get_cell_area(tree(), p, nullptr, &first);
    gtk_tree_path_free(p);
    GtkMenu* menu = pane().context_menu();
    ASSERT_NE(menu, nullptr);

    // A right click on a row selects it and offers every item.
    send_click(GDK_BUTTON_SECONDARY, first.x + 20, first.y + first.height / 2);
    ASSERT_TRUE(pane().get_selected_node());
    EXPECT_EQ(pane().get_iter_value(*pane().get_selected_node()), "Home");
    EXPECT_TRUE(action_sensitive("/ContextMenu/ChangeEntry"));
    EXPECT_TRUE(action_sensitive("/ContextMenu/Delete"));
    EXPECT_TRUE(action_sensitive("/ContextMenu/AddEntry"));
    gtk_menu_popdown(menu);

    // A right click below the rows clears the selection: only adding is left.
    GtkAllocation all;
    gtk_widget_get_allocation(GTK_WIDGET(tree()), &all);
    send_click(GDK_BUTTON_SECONDARY, 20, all.height - 30);
    EXPECT_FALSE(pane().get_selected_node());
    EXPECT_FALSE(action_sensitive("/ContextMenu/ChangeEntry"));
    EXPECT_FALSE(action_sensitive("/ContextMenu/Delete"));
    EXPECT_TRUE(action_sensitive("/ContextMenu/AddEntry"));
    gtk_menu_popdown(menu);

    // The menu's items, by their texts.
    std::vector<std::string> labels;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = items; l; l = l->next) {
        labels.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)));
    }
    g_list_free(items);
    EXPECT_EQ(labels, (std::vector<std::string>{"Change this text", "Add a new entry",
                                                "Delete this entry"}));

    // The menu key offers the menu for the selected row, or for none.
    for (bool selected : {true, false}) {
        if (selected) {
            select("1");
        } else {
            gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(tree()));
        }
        gboolean handled = FALSE;
        g_signal_emit_by_name(tree(), "popup-menu", &handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(action_sensitive("/ContextMenu/Delete"), selected);
        EXPECT_TRUE(action_sensitive("/ContextMenu/AddEntry"));
        gtk_menu_popdown(menu);
    }

    // "Change this text" edits the row clicked.
    p = gtk_tree_path_new_from_string("3:0");
    GdkRectangle sunny;
    gtk_tree_view_get_cell_area(tree(), p, nullptr, &sunny);
    gtk_tree_path_free(p);
    send_click(GDK_BUTTON_SECONDARY, sunny.x + 20, sunny.y + sunny.height / 2);
    gtk_menu_popdown(menu);
    gtk_action_activate(gtk_ui_manager_get_action(window().uimanager, "/ContextMenu/ChangeEntry"));
    GtkWidget* focus = gtk_window_get_focus(window().main_frame);
    ASSERT_TRUE(focus && GTK_IS_ENTRY(focus)) << (focus ? G_OBJECT_TYPE_NAME(focus) : "none");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(focus)), "sunny");
}

TEST_F(TagPaneTest, AddingThroughTheDialog) {
    start_pane();
    NewEntryDialog& dialog = *window().new_entry_dialog;
    // From a selected entry: its category is offered, the focus waits in the entry box.
    select("4:0");
    std::string offered;
    bool entry_focused = false;
    {
        DialogAnswer answer(dialog.dialog(), GTK_RESPONSE_OK, [&] {
            offered = dialog.category_combo_box().get_active_text();
            entry_focused = gtk_window_get_focus(GTK_WINDOW(dialog.dialog())) ==
                            GTK_WIDGET(dialog.entry_combo_box().entry());
            dialog.entry_combo_box().set_active_text("Lunch");
        });
        gtk_action_activate(gtk_ui_manager_get_action(window().uimanager, "/ContextMenu/AddEntry"));
    }
    EXPECT_EQ(offered, "work");
    EXPECT_TRUE(entry_focused);
    EXPECT_EQ(rows().back(), "  Lunch");

    // The category matches ignoring case; the same entry twice shows twice
    // and is stored once.
    pane().add_entry("WORK", "Lunch");
    EXPECT_EQ(rows().size(), 18u);
    EXPECT_EQ(rows().back(), "  Lunch");
    EXPECT_EQ(pane().get_day_content().find("work")->value().size(), 4u);

    // A new category goes to the end, without an entry when none is given.
    {
        DialogAnswer answer(dialog.dialog(), GTK_RESPONSE_OK,
                            [&] { dialog.category_combo_box().set_active_text("Garden"); });
        gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(tree()));
        window().on_add_new_entry_button_clicked();
    }
    EXPECT_EQ(rows().back(), "Garden");
    EXPECT_EQ(pane().last_category, "Garden");

    journal_->save_to_disk();
    std::string saved = month_file();
    EXPECT_NE(saved.find("  Garden: null\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("    Lunch: null\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Lunch"), saved.rfind("Lunch")) << saved;
}

TEST_F(TagPaneTest, KnownCategoriesStaySortedAndUnique) {
    start_pane();
    pane().categories = {"alpha", "Gamma"};
    pane().add_category("beta");
    pane().add_category("Gamma");
    pane().add_category("");
    EXPECT_EQ(pane().categories, (std::vector<std::string>{"alpha", "beta", "Gamma"}));
    EXPECT_EQ(pane().last_category, "Gamma");
    EXPECT_FALSE(pane().check_category("text"));
    EXPECT_TRUE(pane().check_category("Text"));
}

TEST_F(TagPaneTest, FormatOperationsWorkOnTheSelectedRow) {
    start_pane();
    EXPECT_FALSE(pane().get_selected_node());
    select("3:0");
    std::optional<GtkTreeIter> selected = pane().get_selected_node();
    ASSERT_TRUE(selected);
    EXPECT_FALSE(pane().node_on_top_level(*selected));
    EXPECT_TRUE(pane().node_on_top_level("3"));
    EXPECT_FALSE(pane().node_on_top_level("3:0"));
    pane().set_iter_value(*selected, "//" + pane().get_iter_value(*selected) + "//");
    EXPECT_EQ(markup("3:0"), "<i>sunny</i>");
    EXPECT_EQ(pane().get_day_content().find("Weather")->value(),
              std::vector<std::string>{"//sunny//"});
}

TEST_F(TagPaneTest, HeaderSortsAndTypingFindsARow) {
    start_pane();
    pane().add_entry("Alpha", "");
    EXPECT_EQ(rows().back(), "Alpha");
    GtkTreeViewColumn* column = gtk_tree_view_get_column(tree(), 0);
    gtk_tree_view_column_clicked(column);
    test::pump_events();
    std::vector<std::string> sorted = rows();
    EXPECT_EQ(sorted.front(), "Alpha");
    // Entries sort by what they show: "**Bold** idea" among the b's.
    std::vector<std::string> work(sorted.end() - 3, sorted.end());
    EXPECT_EQ(work, (std::vector<std::string>{"  **Bold** idea", "  meeting", "  Report"}));

    // Typing selects the first row that starts with the text.
    GtkWidget* search = gtk_entry_new();
    g_object_ref_sink(search);
    gtk_tree_view_set_search_entry(tree(), GTK_ENTRY(search));
    gtk_entry_set_text(GTK_ENTRY(search), "bol");
    test::pump_events();
    ASSERT_TRUE(pane().get_selected_node());
    EXPECT_EQ(pane().get_iter_value(*pane().get_selected_node()), "**Bold** idea");
    gtk_tree_view_set_search_entry(tree(), nullptr);
    g_object_unref(search);
}

TEST_F(TagPaneTest, WrapWidthFollowsThePane) {
    start_pane();
    auto wrap_width = [&] {
        gint width = 0;
        g_object_get(pane().renderer(), "wrap-width", &width, nullptr);
        return width;
    };
    auto expected = [&] {
        gint separator = 0, expander = 0;
        gtk_widget_style_get(GTK_WIDGET(tree()), "horizontal-separator", &separator,
                             "expander-size", &expander, nullptr);
        return gtk_widget_get_allocated_width(GTK_WIDGET(tree())) - 2 * separator - 3 * expander;
    };
    EXPECT_EQ(wrap_width(), expected());
    int before = wrap_width();
    int position = gtk_paned_get_position(window().edit_pane);
    gtk_paned_set_position(window().edit_pane, position - 120);
    EXPECT_TRUE(test::run_until([&] { return wrap_width() == before + 120; }));
    gtk_paned_set_position(window().edit_pane, position + 40);
    EXPECT_TRUE(test::run_until([&] { return wrap_width() == before - 40; }))
        << "the pane narrows again: the rows do not hold it wide";
    EXPECT_EQ(wrap_width(), expected());
}

TEST_F(TagPaneTest, LongEntriesWrapInsideThePane) {
    start_pane();
    pane().add_entry("Weather",
                     "Long walk along the **northern shore** of the lake before the rain came in "
                     "from the hills");
    select("3:1");
    test::run_until([] { return false; }, 200);
    GtkTreePath* p = gtk_tree_path_new_from_string("3:1");
    GdkRectangle cell;
    gtk_tree_view_get_cell_area(tree(), p, nullptr, &cell);
    gtk_tree_path_free(p);
    // Several lines high, and no wider than the list.
    EXPECT_GT(cell.height, 50);
    EXPECT_LE(cell.x + cell.width, gtk_widget_get_allocated_width(GTK_WIDGET(tree())));
    test::save_screenshot(GTK_WIDGET(window().main_frame),
                          test::themed_name("tag_pane_wrapped_1024x700"));
}

// The pane opens wide enough to use, whatever the stored divider says.
TEST_F(TagPaneTest, DividerLeavesThePaneAUsableWidth) {
    for (const char* config : {"", "rightDividerPosition=5000\n", "rightDividerPosition=740\n"}) {
        SCOPED_TRACE(config);
        start_pane(config);
        GtkWidget* pane_widget = window().get_object<GtkWidget>("annotations_pane");
        EXPECT_TRUE(test::run_until([&] {
            return gtk_widget_get_allocated_width(pane_widget) >= 180;
        })) << gtk_widget_get_allocated_width(pane_widget);
        int stored = int(journal_->config().get("rightDividerPosition").as_int());
        if (!*config) {
            // The default is stored, and leaves the pane its starting width.
            EXPECT_EQ(stored, 1024 - 250 - 260);
            EXPECT_GE(gtk_widget_get_allocated_width(pane_widget), 240);
        }
        journal_.reset();
        test::pump_events();
    }
}

// With the real pointer and keyboard. These share the display with every
// other window, so they run alone (the build runs Pointer* serially).
class PointerTagPane : public TagPaneTest {
  protected:
    void SetUp() override {
        gchar* found = g_find_program_in_path("xdotool");
        if (found == nullptr) {
            GTEST_SKIP() << "needs xdotool";
        }
        g_free(found);
    }
    // Screen coordinates of the middle of a row's text.
    std::pair<int, int> point_of(const std::string& path) {
        GtkTreePath* p = gtk_tree_path_new_from_string(path.c_str());
        GdkRectangle cell;
        gtk_tree_view_get_cell_area(tree(), p, nullptr, &cell);
        gtk_tree_path_free(p);
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_tree_view_get_bin_window(tree()), &x, &y);
        return {x + cell.x + 24, y + cell.y + cell.height / 2};
    }
    void click(std::pair<int, int> at, const char* button = "1") {
        ASSERT_TRUE(test::click_at(at, button));
    }
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args{"key", "--delay", "60"};
        args.insert(args.end(), names.begin(), names.end());
        ASSERT_TRUE(test::xdotool(args));
    }
    void type(const std::string& text) {
        ASSERT_TRUE(test::xdotool({"type", "--delay", "40", text}));
    }
};

TEST_F(PointerTagPane, EditingAndDeletingWithKeysAndClicksReachTheMonthFile) {
    start_pane("rightDividerPosition=500\nmainFrameX=0\nmainFrameY=0\n");
    // Click "meeting", F2, type over the offered text, Enter.
    click(point_of("4:1"));
    ASSERT_TRUE(pane().get_selected_node());
    EXPECT_EQ(pane().get_iter_value(*pane().get_selected_node()), "meeting");
    keys({"F2"});
    GtkWidget* field = gtk_window_get_focus(window().main_frame);
    ASSERT_TRUE(field && GTK_IS_ENTRY(field));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(field)), "meeting");
    keys({"ctrl+a"});
    type("**Team** meeting");
    keys({"Return"});
    EXPECT_EQ(pane().get_iter_value(row("4:1")), "**Team** meeting");
    EXPECT_EQ(markup("4:1"), "<b>Team</b> meeting");

    // Delete removes the row clicked, with its entries.
    click(point_of("2"));
    keys({"Delete"});
    EXPECT_EQ(pane().get_iter_value(row("2")), "Weather");

    // Right click on "sunny", then the menu's "Delete this entry".
    click(point_of("2:0"), "3");
    GtkWidget* item = gtk_ui_manager_get_widget(window().uimanager, "/ContextMenu/Delete");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(item); }));
    click(test::screen_centre(item));
    GtkTreeIter weather = row("2");
    EXPECT_TRUE(pane().empty(&weather));

    // Ctrl+S saves: the month file holds what the pane shows.
    gtk_widget_grab_focus(GTK_WIDGET(window().day_text_field->day_text_view()));
    keys({"ctrl+s"});
    std::string saved = month_file();
    EXPECT_NE(saved.find("    '**Team** meeting': null\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Odd"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("sunny"), std::string::npos) << saved;
    EXPECT_NE(saved.find("  Weather: null\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("    Report: null\n"), std::string::npos) << saved;
    EXPECT_EQ(journal_->get_day(Date{2024, 5, 1}).text(), "May day");
}

}  // namespace
}  // namespace dayleaf
