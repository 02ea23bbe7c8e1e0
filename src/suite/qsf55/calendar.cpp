// The calendar window: one month at a time, a button per day, "<" and ">" for the months around.
// A day button picks the day; "Aceptar" returns it, "Cancelar" or closing returns the date given.
#include <cstdlib>
#include <string>

#include "platform/core/date.h"
#include "platform/core/text.h"
#include "platform/os/clock.h"
#include "platform/ui/window.h"
#include "suite/qsf55/qsf55.h"

namespace qx::qsf55 {

namespace {

const char* const kMonths[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                               "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// Tries 31, 30 and 29 and leaves the leap year rule to validDate(): February 2024 stops at 29,
// while February 2023 fails all three and gets 28.
int daysIn(int year, int month) {
  for (int d = 31; d > 28; --d)
    if (validDate(year, month, d)) return d;
  return 28;
}

std::string dayButton(int d) { return "?Dia" + std::to_string(d); }

}  // namespace

std::int32_t O_CALENDAR(std::int32_t date, int flag) {
  (void)flag;
  // A date of zero or less opens the calendar on today, but result below starts from the date as
  // given, so cancelling still returns that original value.
  std::int32_t picked = date > 0 ? date : os::today();
  Ymd shown = ymdOf(picked);
  std::string monthText;
  std::int32_t pickedShown = picked;

  ui::Window win("Calendario");
  win.button("?Anterior", "<").tip("Mes anterior");
  win.string("?LOC:MES", "s20", ui::bindText(monthText));
  win.button("?Siguiente", ">").tip("Mes siguiente");
  for (const char* d : {"Do", "Lu", "Ma", "Mi", "Ju", "Vi", "Sa"}) win.prompt(std::string("?Sem") + d, d);
  for (int d = 1; d <= 31; ++d) win.button(dayButton(d), std::to_string(d));
  win.prompt("?LOC:FECHA:Prompt", "Fecha :");
  win.string("?LOC:FECHA", "D6.", ui::bindInt(pickedShown));
  win.button("?OK", "Aceptar").setDefault();
  win.button("?Cancel", "Cancelar");

  auto layMonth = [&] {
    monthText = std::string(kMonths[shown.month - 1]) + " " + std::to_string(shown.year);
    int n = daysIn(shown.year, shown.month);
    // All 31 buttons exist from the start and only their visibility changes; April has n = 30, so
    // button 31 is hidden.
    for (int d = 1; d <= 31; ++d) win.at(dayButton(d)).hide(d > n);
    win.at("?Anterior").disable(shown.year == 1801 && shown.month == 1);
    win.at("?Siguiente").disable(shown.year == 9999 && shown.month == 12);
    win.display();
  };
  layMonth();
  win.open();
  std::int32_t result = date;
  while (auto ev = win.accept()) {
    if (ev->accepted("?Anterior") && !(shown.year == 1801 && shown.month == 1)) {
      // Going back from January makes the month 0, which becomes December of the year before. Only
      // the shown month moves: a day already picked stays picked until another day button is
      // pressed.
      if (--shown.month == 0) shown = {shown.year - 1, 12, 1};
      layMonth();
    } else if (ev->accepted("?Siguiente") && !(shown.year == 9999 && shown.month == 12)) {
      if (++shown.month == 13) shown = {shown.year + 1, 1, 1};
      layMonth();
    } else if (ev->accepted("?OK")) {
      result = picked;
      win.close();
    } else if (ev->accepted("?Cancel")) {
      win.close();
    } else if (ev->kind == ui::EventKind::Accepted && upper(ev->control).rfind("?DIA", 0) == 0) {
      // Skips the four characters of "?Dia", so "?Dia17" gives 17. The test above compares in
      // upper case, whatever case the event's control name has.
      int d = std::atoi(ev->control.c_str() + 4);
      // Keeps dayNumber() from getting a day that the shown month lacks.
      if (d >= 1 && d <= daysIn(shown.year, shown.month)) {
        picked = dayNumber(shown.year, shown.month, d);
        pickedShown = picked;
        win.display();
      }
    }
  }
  return result;
}

}  // namespace qx::qsf55
