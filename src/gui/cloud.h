// The word cloud: the journal's most used tags and its most frequent longer
// words in a web view, each sized by its frequency. A click on one searches
// for it; a right click offers to hide it for good (the ignore list of the
// configuration).
//
// The page changes only when a rebuild is forced (opening a journal, a save
// that wrote something, a replace that changed text, new lists from the
// preferences, a hidden item), never while the user types. A rebuild runs
// from an idle callback and counts only the days edited since the last one.
// Links are plain anchors whose clicks the web view's sandbox hands over
// (the page never navigates), so the cloud needs no page script.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "gui/html_view.h"
#include "journal/word_cloud.h"

namespace dayleaf {

class MainWindow;

class Cloud : public HtmlView {
  public:
    explicit Cloud(MainWindow& main_window);
    ~Cloud() override;

    // Re-reads cloudIgnoreList and cloudIncludeList from the configuration.
    void update_lists();
    // Queues a rebuild when `force_update` is set; otherwise nothing (the
    // tag pane asks after every edit, and the cloud waits for the save).
    void update(bool force_update = false);
    void show() { gtk_widget_show(widget()); }
    void hide() { gtk_widget_hide(widget()); }

    // Counts and shows the cloud now.
    void rebuild();
    // The item of a link address "/#search-N"; none for other addresses.
    const CloudItem* item_of_uri(const std::string& uri) const;
    // Hides an item for good: its escaped text joins the ignore list, the
    // configuration and the filter, and the cloud is rebuilt.
    void hide_item(const std::string& text);

    const CloudContent& content() const { return content_; }
    const CloudFilter& filter() const { return filter_; }

  private:
    // A click on one of the page's links: the search for its item.
    void on_link_clicked(const std::string& uri);
    bool on_context_menu(WebKitContextMenu* menu, WebKitHitTestResult* hit);

    MainWindow& main_window_;
    CloudFilter filter_;
    // `tags` then `words`: an item's link number is its place here.
    CloudContent content_;
    guint pending_ = 0;
};

}  // namespace dayleaf
