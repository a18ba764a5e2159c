// Calendar: a GTK calendar that is read and set with Date values.
#pragma once

#include <gtk/gtk.h>

#include "gui/gtk_helpers.h"
#include "util/date.h"

namespace dayleaf {

class Calendar {
  public:
    // Shows week numbers when `week_numbers` is set.
    explicit Calendar(bool week_numbers);
    Calendar(const Calendar&) = delete;
    Calendar& operator=(const Calendar&) = delete;

    GtkCalendar* widget() const { return GTK_CALENDAR(calendar_.get()); }
    // Selects the date. Day 1 is selected first, so that the day never
    // exceeds the new month's length on the way.
    void set_date(const Date& date);
    Date get_date() const;

  private:
    GRef<GtkWidget> calendar_;
};

}  // namespace dayleaf
