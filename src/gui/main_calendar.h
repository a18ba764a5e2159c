// The month calendar in the left column. Selecting a day moves the journal
// there; the days of the shown month that hold content are marked. Dates set
// by the program are never reported back as a user's choice.
#pragma once

#include <gtk/gtk.h>

#include "gui/gtk_helpers.h"
#include "util/date.h"

namespace dayleaf {

class Journal;
class Month;

class MainCalendar {
  public:
    // Shows week numbers when config `weekNumbers` is set (read once, here).
    MainCalendar(Journal& journal, GtkCalendar* calendar);
    MainCalendar(const MainCalendar&) = delete;
    MainCalendar& operator=(const MainCalendar&) = delete;

    GtkCalendar* widget() const { return calendar_; }
    // Selects the date without reporting it; nothing when it is already shown.
    void set_date(const Date& date);
    Date get_date() const;
    // Marks exactly the non-empty days of the month.
    void set_month(const Month& month);
    // Marks or unmarks one day of the displayed month; a day number that
    // month lacks is ignored (logged at debug level).
    void set_day_edited(int day_number, bool edited);

  private:
    void on_day_selected();

    Journal& journal_;
    GtkCalendar* calendar_;
    Connection day_selected_;
};

}  // namespace dayleaf
