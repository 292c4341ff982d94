#pragma once
// The kit's month calendar: pick one day between a first and a last allowed day, with the mouse or the
// keyboard (arrows move by a day or a week, Page Up and Page Down by a month). Weeks start on Sunday. The
// calendar keeps no selection: `onSelected` hears the picked day (held between `first` and `last`) and the
// owner passes it back with `setSelected`, which also brings the shown month along when it moves to another.
//
//   auto* calendar = new BrindleCalendar(session, today, today.addYears(2), today, parent);
//   calendar->setOnSelected([this](QDate day) { setSession(day); });
//
// Days are calendar days (`QDate`), never spans of 24 hours, so a change of daylight-saving time neither
// skips nor repeats one.
#include <QColor>
#include <QDate>
#include <QWidget>
#include <functional>
#include <vector>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

class QLabel;

namespace app {

class BrindleIconButton;

struct BrindleCalendarStyle {
  QColor fill, focusBorder;
  QColor weekday;
  QColor selectedFill, todayBorder;
  QColor selectedText, text, disabledText;
  double radius = 6;
  double border = 1.5;  // gold while the calendar has the focus, else transparent
  double inner = 6.5;   // inside the border on every side
  int cell = 36;
  double cellRadius = 6;
  int monthButton = 32;
  int monthIcon = 18;
  int gap = 4;  // between the header, the weekday row and the grid
  TextStyle month, weekdayLabel, day;
  BrindleWashStyle wash;

  static const BrindleCalendarStyle& standard();
};

// The same day number `months` months later (or earlier); a day the target month lacks runs over into
// the month after it (31 January plus one month is 3 March, or 2 March in a leap year).
QDate brindleSameDayMonthsLater(QDate day, int months);
// "Wednesday, March 4, 2026": what a day cell is announced as.
QString brindleCalendarDayName(QDate day);

class BrindleCalendar : public QWidget {
  Q_OBJECT

 public:
  BrindleCalendar(QDate selected, QDate first, QDate last, QDate today, QWidget* parent = nullptr,
                  const BrindleCalendarStyle& style = BrindleCalendarStyle::standard());

  void setOnSelected(std::function<void(QDate)> onSelected) { _onSelected = std::move(onSelected); }
  // The owner's selection; one in another month than the last brings the shown month there.
  void setSelected(QDate selected);
  QDate selected() const { return _selected; }
  void setRange(QDate first, QDate last);
  void setToday(QDate today);

  // The first day of the month on screen.
  QDate shownMonth() const { return _month; }
  void showPreviousMonth();
  void showNextMonth();
  // Holds `day` between `first` and `last` and tells `onSelected`.
  void pick(QDate day);

  BrindleIconButton* previousButton() const { return _previous; }
  BrindleIconButton* nextButton() const { return _next; }
  QLabel* monthLabel() const { return _label; }
  // The cell of `day` in the shown month, or none.
  BrindlePress* dayCell(QDate day) const;
  // The cells of the shown month, from its first day.
  const std::vector<BrindlePress*>& dayCells() const { return _cells; }
  // Whether the calendar or one of its buttons has the focus (the gold border).
  bool showsFocus() const { return _focused; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showMonth(QDate month);
  void rebuildCells();
  void refreshButtons();
  void layoutParts();
  int leadingBlanks() const;
  int rowCount() const;
  double content() const { return _style.border + _style.inner; }
  int gridTop() const;

  BrindleCalendarStyle _style;
  QDate _selected, _first, _last, _today;
  QDate _month;
  std::function<void(QDate)> _onSelected;
  BrindleIconButton* _previous = nullptr;
  BrindleIconButton* _next = nullptr;
  QLabel* _label = nullptr;
  std::vector<BrindlePress*> _cells;
  bool _focused = false;
};

}  // namespace app
