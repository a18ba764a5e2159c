/*
 * Turns the journal's word counts into a page of numbered links and leads clicks on them back to
 * the items they stand for. An idle callback queued by update() runs rebuild(), which selects
 * content_ through filter_ and loads the page made from it. Clicks and right clicks look their
 * link up in that same content_, so content and page have to be replaced together. Hiding an item
 * changes filter_, stores its list and queues the next rebuild.
 */
#include "gui/cloud.h"

#include "app/journal.h"
#include "gui/main_window.h"
#include "gui/search.h"
#include "journal/word_counts.h"
#include "util/config.h"
#include "util/i18n.h"
#include "util/log.h"
#include "util/unicode.h"

namespace dayleaf {

namespace {

// The page's links "/#search-N" against its base address "file:///".
constexpr std::string_view kSearchLink = "file:///#search-";

std::string quoted_list(const std::vector<std::string>& list) {
    return "[" + unicode::join(list, ", ") + "]";
}

}  // namespace

Cloud::Cloud(MainWindow& main_window) : main_window_(main_window) {
    update_lists();
    // The sandbox hands every link click here and loads nothing.
    set_link_handler([this](const std::string& uri) { on_link_clicked(uri); });
    connect<gboolean(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*)>(
        web_view(), "context-menu",
        [this](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
               WebKitHitTestResult* hit) -> gboolean { return on_context_menu(menu, hit); });
}

Cloud::~Cloud() {
    // The idle callback holds a plain pointer to this object, so a queued one must not outlive it;
    // zero means none is queued.
    if (pending_)
        g_source_remove(pending_);
}

// Changes only the filter: the page keeps the old selection until the next rebuild.
void Cloud::update_lists() {
    Config& config = main_window_.journal.config();
    std::vector<std::string> ignore = config.read_list(
        "cloudIgnoreList", ConfigValue(_("filter, these, comma, separated, words, and, #tags")));
    std::vector<std::string> include =
        config.read_list("cloudIncludeList", ConfigValue(_("mtv, spam, work, job, play")));
    filter_.set_lists(std::move(ignore), std::move(include));
    log::info("Filtered tags and words: " + quoted_list(filter_.ignore_list()));
    log::info("Included words: " + quoted_list(filter_.include_list()));
    log::info("Special ignored words: [file://.*, https?://.*]");
}

void Cloud::update(bool force_update) {
    if (!force_update)
        return;
    // Every forced request recounts; requests that come before the rebuild
    // ran are one rebuild.
    if (pending_)
        return;
    pending_ = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Cloud*>(data);
            // Cleared before the rebuild, so that a forced request made while it runs queues
            // another one instead of being dropped.
            self->pending_ = 0;
            self->rebuild();
            return G_SOURCE_REMOVE;
        },
        this);
}

void Cloud::rebuild() {
    log::debug("Update the cloud");
    Journal& journal = main_window_.journal;
    // The shown day's edits count; a tag-pane row the user is editing stays
    // in edit (this runs whenever the program is idle, also mid-edit).
    std::vector<Day*> days = journal.days(RowEdit::kKeep);
    const JournalCounts& counts = journal.word_counts(days);
    content_ =
        select_cloud_content(counts, filter_, journal.config().read("cloudMaxTags").as_int());
    auto [background, foreground] = main_window_.get_text_view_colors();
    CloudStyle style{journal.config().read("previewFont").str(), foreground, background};
    load_html(cloud_page(content_, style));
    log::debug("Cloud updated");
}

// The number counts through the tags and then on through the words: with 3 tags and 5 words,
// #search-4 becomes 4 - 3 = 1, the second word, and #search-8 has no item. The pointer leads into
// content_ and holds only until the next rebuild.
const CloudItem* Cloud::item_of_uri(const std::string& uri) const {
    if (!uri.starts_with(kSearchLink))
        return nullptr;
    std::string number = uri.substr(kSearchLink.size());
    // Digits only, since stoul would also take a sign or leading blanks and throws on other text;
    // at most nine of them, so that the value cannot overflow.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number.size() > 9)
        return nullptr;
    std::size_t index = std::stoul(number);
    if (index < content_.tags.size())
        return &content_.tags[index];
    index -= content_.tags.size();
    if (index < content_.words.size())
        return &content_.words[index];
    return nullptr;
}

void Cloud::on_link_clicked(const std::string& uri) {
    const CloudItem* item = item_of_uri(uri);
    if (!item) {
        log::info("Ignored a click on \"" + uri + "\" in the cloud");
        return;
    }
    // Copied, as the item lies in content_, which a rebuild replaces.
    std::string text = item->text;
    log::info("Clicked cloud URI \"" + uri + "\"");
    main_window_.journal.save_old_day();
    main_window_.search_box->set_active_text(text);
    main_window_.search_box->search(text);
}

// Returning true keeps the menu from opening, which is the answer wherever there is no item to
// hide.
bool Cloud::on_context_menu(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
    webkit_context_menu_remove_all(menu);
    // Off a link the link address is null, and a std::string cannot be made from that.
    if (!webkit_hit_test_result_context_is_link(hit))
        return true;
    const CloudItem* item = item_of_uri(webkit_hit_test_result_get_link_uri(hit));
    if (!item)
        return true;
    std::string label = std::string(_("Hide ")) + "\"" + item->text + "\"" + _(" from clouds");
    GSimpleAction* action = g_simple_action_new("hide-from-clouds", nullptr);
    auto* text = new std::string(item->text);
    // The action owns the string and frees it when it goes away; the menu item keeps the action
    // alive after the unref below.
    g_object_set_data_full(G_OBJECT(action), "text", text,
                           [](gpointer p) { delete static_cast<std::string*>(p); });
    connect<void(GSimpleAction*, GVariant*)>(action, "activate",
                                             [this, text](GSimpleAction*, GVariant*) {
                                                 // Out of the menu's own handler first.
                                                 std::string hidden = *text;
                                                 hide_item(hidden);
                                             });
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action), label.c_str(), nullptr));
    g_object_unref(action);
    return false;
}

void Cloud::hide_item(const std::string& text) {
    std::string entry = escape_cloud_entry(text);
    log::info("\"" + entry + "\" will be hidden from clouds");
    filter_.add_ignore(entry);
    // The stored list is taken from the filter after the addition, so both hold the same entries.
    main_window_.journal.config().write_list("cloudIgnoreList", filter_.ignore_list());
    update(true);
}

}  // namespace dayleaf
