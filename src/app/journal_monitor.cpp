#include "app/journal_monitor.h"

#include "util/log.h"
#include "util/regex.h"

namespace dayleaf {

namespace {

// A month file's name; the journal's scratch and conflict names never match.
bool is_month_file(GFile* file) {
    static const Regex kMonthFile(R"([0-9]{4}-[0-9]{2}\.txt)");
    if (file == nullptr)
        return false;
    char* name = g_file_get_basename(file);
    bool month = name != nullptr && kMonthFile.fullmatch(name);
    g_free(name);
    return month;
}

}  // namespace

JournalMonitor::JournalMonitor(const std::string& directory, std::function<bool()> on_change)
    : on_change_(std::move(on_change)) {
    GFile* dir = g_file_new_for_path(directory.c_str());
    GError* error = nullptr;
    monitor_ = g_file_monitor_directory(dir, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    g_object_unref(dir);
    if (monitor_ == nullptr) {
        log::warning("Cannot watch " + directory + " for changes by other programs: " +
                     (error ? error->message : "unknown error"));
        g_clear_error(&error);
        return;
    }
    g_signal_connect(monitor_, "changed", G_CALLBACK(on_event), this);
}

JournalMonitor::~JournalMonitor() {
    if (timer_ != 0)
        g_source_remove(timer_);
    if (monitor_ != nullptr) {
        g_signal_handlers_disconnect_by_data(monitor_, this);
        g_file_monitor_cancel(monitor_);
        g_object_unref(monitor_);
    }
}

void JournalMonitor::on_event(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                              gpointer self) {
    switch (event) {
        case G_FILE_MONITOR_EVENT_CHANGED:
        case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
        case G_FILE_MONITOR_EVENT_CREATED:
        case G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED:
        case G_FILE_MONITOR_EVENT_MOVED_IN:
            if (is_month_file(file))
                static_cast<JournalMonitor*>(self)->schedule();
            break;
        case G_FILE_MONITOR_EVENT_RENAMED:
            // A scratch file renamed to a month file's name: the usual last
            // step of a careful writer.
            if (is_month_file(other))
                static_cast<JournalMonitor*>(self)->schedule();
            break;
        default:
            // A month file removed or moved away empties no month.
            break;
    }
}

void JournalMonitor::schedule() {
    std::int64_t now = g_get_monotonic_time();
    if (timer_ == 0) {
        first_event_ = now;
    } else if (now - first_event_ < kLongestDelayMicroseconds) {
        // Still busy: wait for the quiet after the last step.
        g_source_remove(timer_);
    } else {
        return;  // the call is due; it sees this change too
    }
    timer_ = g_timeout_add(kQuietMilliseconds, on_quiet, this);
}

gboolean JournalMonitor::on_quiet(gpointer data) {
    auto* self = static_cast<JournalMonitor*>(data);
    self->timer_ = 0;
    if (!self->on_change_()) {
        // The journal was busy (a save or a dialog of it): try again later.
        self->first_event_ = g_get_monotonic_time();
        self->timer_ = g_timeout_add(kQuietMilliseconds, on_quiet, self);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace dayleaf
