// The spelling menu driven with the real pointer, the way a person corrects a
// word: right click on it, point at "Suggestions", click a suggestion, save.
#include <gspell/gspell.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/day_editor.h"
#include "main_window_fixture.h"

namespace dayleaf {
namespace {

std::string label_of(GtkWidget* item) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
    return child != nullptr && GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : "";
}

GtkWidget* item_labelled(GtkWidget* menu, const std::string& label) {
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l != nullptr; l = l->next) {
        if (label_of(GTK_WIDGET(l->data)) == label)
            found = GTK_WIDGET(l->data);
    }
    g_list_free(children);
    return found;
}

// The pointer and keyboard are shared with every window on the display, so
// these run alone (the build runs Pointer* serially).
class PointerSpelling : public test::MainWindowFixture {
  protected:
    void SetUp() override {
        gchar* found = g_find_program_in_path("xdotool");
        if (found == nullptr)
            GTEST_SKIP() << "needs xdotool";
        g_free(found);
        if (gspell_language_lookup("en_US") == nullptr)
            GTEST_SKIP() << "needs the en_US dictionary";
    }
    GtkTextView* view() { return GTK_TEXT_VIEW(window().day_text_field->day_text_view()); }
    GtkTextBuffer* buffer() { return gtk_text_view_get_buffer(view()); }
    // Screen coordinates of the middle of the character at `offset`.
    std::pair<int, int> point_of_char(int offset) {
        GtkTextIter iter;
        gtk_text_buffer_get_iter_at_offset(buffer(), &iter, offset);
        GdkRectangle r;
        gtk_text_view_get_iter_location(view(), &iter, &r);
        int wx = 0, wy = 0;
        gtk_text_view_buffer_to_window_coords(view(), GTK_TEXT_WINDOW_TEXT, r.x + r.width / 2,
                                              r.y + r.height / 2, &wx, &wy);
        int ox = 0, oy = 0;
        gdk_window_get_origin(gtk_text_view_get_window(view(), GTK_TEXT_WINDOW_TEXT), &ox, &oy);
        return {ox + wx, oy + wy};
    }
    static std::string str(int n) { return std::to_string(n); }
    void move_to(std::pair<int, int> at) {
        ASSERT_TRUE(test::xdotool({"mousemove", str(at.first), str(at.second), "sleep", "0.3"}));
    }
    void click(std::pair<int, int> at, const char* button = "1") {
        ASSERT_TRUE(test::click_at(at, button));
    }
    bool misspelled_at(int offset) { return test::spelling_marked(buffer(), offset); }
    std::string month_file() { return dayleaf::testing::TempDir::read(tmp_ / "J/2024-05.txt"); }
};

TEST_F(PointerSpelling, RightClickCorrectsTheWordUnderThePointerNotTheOneAtTheCursor) {
    // Two misspelled words; the cursor rests in the first one.
    tmp_.write("J/2024-05.txt", test::month_file({{1, "Frist wrongg word"}}));
    start(tmp_ / "J", "2024-05-01",
          "firstStart=0\nspellcheck=1\nmainFrameWidth=900\nmainFrameHeight=600\n"
          "mainFrameX=0\nmainFrameY=0\n");
    window().day_text_field->set_spell_check_language("en_US");
    window().day_text_field->enable_spell_check(false);
    window().day_text_field->enable_spell_check(true);
    ASSERT_TRUE(window().day_text_field->is_spell_check_enabled());
    ASSERT_TRUE(test::run_until([&] { return misspelled_at(1) && misspelled_at(8); }));
    GtkTextIter at_start;
    gtk_text_buffer_get_iter_at_offset(buffer(), &at_start, 2);
    gtk_text_buffer_place_cursor(buffer(), &at_start);

    GtkWidget* popup = nullptr;
    gulong handler = g_signal_connect(view(), "populate-popup",
                                      G_CALLBACK(+[](GtkTextView*, GtkWidget* menu, gpointer out) {
                                          *static_cast<GtkWidget**>(out) = menu;
                                      }),
                                      &popup);
    click(point_of_char(9), "3");  // inside "wrongg"
    g_signal_handler_disconnect(view(), handler);
    ASSERT_TRUE(test::run_until([&] { return popup != nullptr && gtk_widget_get_mapped(popup); }));

    // The cursor followed the pointer, as in other editors.
    GtkTextIter cursor;
    gtk_text_buffer_get_iter_at_mark(buffer(), &cursor, gtk_text_buffer_get_insert(buffer()));
    EXPECT_GE(gtk_text_iter_get_offset(&cursor), 6);
    EXPECT_LE(gtk_text_iter_get_offset(&cursor), 12);

    GtkWidget* suggestions = item_labelled(popup, "Suggestions");
    ASSERT_NE(suggestions, nullptr);
    move_to(test::screen_centre(suggestions));
    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(suggestions));
    ASSERT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(submenu); }));
    EXPECT_EQ(item_labelled(submenu, "First"), nullptr) << "suggestions for the word at the cursor";
    test::run_until([] { return false; }, 200);
    // The whole screen: the menus are windows of their own.
    GdkWindow* root = gdk_get_default_root_window();
    if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, 1000, 700)) {
        std::string dir = std::string(DAYLEAF_BINARY_DIR) + "/screenshots";
        g_mkdir_with_parents(dir.c_str(), 0755);
        gdk_pixbuf_save(shot, (dir + "/spelling-menu.png").c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
    }
    GtkWidget* wrong = item_labelled(submenu, "wrong");
    ASSERT_NE(wrong, nullptr) << "no suggestion \"wrong\" for the word under the pointer";
    // Along the parent item into the submenu first, so that it stays open.
    std::pair<int, int> target = test::screen_centre(wrong);
    move_to({target.first, test::screen_centre(suggestions).second});
    click(target);
    EXPECT_EQ(window().day_text_field->get_text(), "Frist wrong word");

    // Saved with the keyboard and read back from the month file.
    gtk_widget_grab_focus(GTK_WIDGET(view()));
    ASSERT_TRUE(test::xdotool({"key", "ctrl+s"}));
    std::string saved = month_file();
    EXPECT_NE(saved.find("text: Frist wrong word"), std::string::npos) << saved;
}

}  // namespace
}  // namespace dayleaf
