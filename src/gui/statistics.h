// Statistics: the dialog of the Journal menu's Statistics item, with the
// counts of the whole journal and of the day on screen (its edits included).
#pragma once

#include <gtk/gtk.h>

namespace dayleaf {

class MainWindow;

class Statistics {
  public:
    explicit Statistics(MainWindow& main_window) : main_window_(main_window) {}

    // Fills the window's two statistics lists and runs `dialog` modally.
    void show_dialog(GtkDialog* dialog);
    // Only fills the two lists.
    void fill_lists();

  private:
    MainWindow& main_window_;
};

}  // namespace dayleaf
