/*
 * Translates between Date values, whose months run from 1 to 12, and a GTK calendar widget, which
 * counts them from 0; the widget itself holds the selected date.
 */
#include "gui/calendar.h"

namespace dayleaf {

Calendar::Calendar(bool week_numbers) : calendar_(GRef<GtkWidget>::ref_sink(gtk_calendar_new())) {
    g_object_set(calendar_.get(), "show-week-numbers", week_numbers ? TRUE : FALSE, nullptr);
}

void Calendar::set_date(const Date& date) {
    gtk_calendar_select_day(widget(), 1);
    // GTK counts months from 0.
    gtk_calendar_select_month(widget(), static_cast<guint>(date.month - 1),
                              static_cast<guint>(date.year));
    gtk_calendar_select_day(widget(), static_cast<guint>(date.day));
}

Date Calendar::get_date() const {
    guint year = 0;
    guint month = 0;
    guint day = 0;
    gtk_calendar_get_date(widget(), &year, &month, &day);
    // The reverse shift: GTK reports May as 4, which becomes month 5.
    return Date{static_cast<int>(year), static_cast<int>(month) + 1, static_cast<int>(day)};
}

}  // namespace dayleaf
