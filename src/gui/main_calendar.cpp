#include "gui/main_calendar.h"

#include <string>

#include "app/journal.h"
#include "journal/month.h"
#include "util/config.h"
#include "util/dates.h"
#include "util/log.h"

namespace dayleaf {

MainCalendar::MainCalendar(Journal& journal, GtkCalendar* calendar)
    : journal_(journal), calendar_(calendar) {
    if (journal_.config().read("weekNumbers", 0).as_int() != 0) {
        auto flags = gtk_calendar_get_display_options(calendar_);
        gtk_calendar_set_display_options(
            calendar_, GtkCalendarDisplayOptions(flags | GTK_CALENDAR_SHOW_WEEK_NUMBERS));
    }
    day_selected_ = Connection(
        calendar_, connect<void(GtkCalendar*)>(calendar_, "day-selected",
                                               [this](GtkCalendar*) { on_day_selected(); }));
}

void MainCalendar::on_day_selected() {
    journal_.change_date(get_date());
}

void MainCalendar::set_date(const Date& date) {
    if (get_date() == date) {
        return;
    }
    BlockGuard blocked(day_selected_);
    // Day 1 first: moving from the 31st to a month of 30 days must never ask
    // the calendar for a day the new month lacks.
    gtk_calendar_select_day(calendar_, 1);
    gtk_calendar_select_month(calendar_, guint(date.month - 1), guint(date.year));
    gtk_calendar_select_day(calendar_, guint(date.day));
}

Date MainCalendar::get_date() const {
    guint year = 0, month = 0, day = 0;
    gtk_calendar_get_date(calendar_, &year, &month, &day);
    return Date{int(year), int(month) + 1, int(day)};
}

void MainCalendar::set_month(const Month& month) {
    gtk_calendar_clear_marks(calendar_);
    for (const auto& [number, day] : month.days()) {
        if (!day->empty()) {
            set_day_edited(number, true);
        }
    }
}

void MainCalendar::set_day_edited(int day_number, bool edited) {
    guint year = 0, month = 0, day = 0;
    gtk_calendar_get_date(calendar_, &year, &month, &day);
    // The journal marks the old day after the calendar already shows the new
    // month (31 August after a click on 1 September).
    if (day_number < 1 || day_number > get_number_of_days(int(year), int(month) + 1)) {
        log::debug("Non-existent date in calendar: " + std::to_string(day_number) + "." +
                   std::to_string(month + 1) + "." + std::to_string(year));
        return;
    }
    if (edited) {
        gtk_calendar_mark_day(calendar_, guint(day_number));
    } else {
        gtk_calendar_unmark_day(calendar_, guint(day_number));
    }
}

}  // namespace dayleaf
