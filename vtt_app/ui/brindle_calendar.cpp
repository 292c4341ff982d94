/*
 * Runs a one-month day grid whose owner holds the selection: clicks and keys both end in pick(),
 * which limits the date to the range and calls the owner's callback, and the selection changes
 * only when the owner answers through setSelected(). Day cells are child widgets with fixed state,
 * so a new selection, range, today or month replaces them all in rebuildCells(). _month holds the
 * first day of the shown month and is independent of _selected, so paging leaves the selection
 * alone. Cell placement, size hint and the painted weekday row use the same style measures and
 * have to agree.
 */
#include "vtt_app/ui/brindle_calendar.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QDate calendarFirstOfMonth(QDate day) { return QDate(day.year(), day.month(), 1); }

// One day of the grid: never a focus stop of its own; pressable only while it can be picked.
class BrindleCalendarDay : public BrindlePress {
 public:
  BrindleCalendarDay(QWidget* parent, const BrindleCalendarStyle& style, QDate date, bool selected, bool pickable,
                     bool today)
      : BrindlePress(parent), _style(style), _date(date), _selected(selected), _pickable(pickable), _today(today) {
    setObjectName(QStringLiteral("calendar.day.%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day()));
    setSemantics(BrindleSemantics{.label = brindleCalendarDayName(date), .selected = selected});
  }

  void setAction(std::function<void()> action) {
    setOnTap(std::move(action));
    // Set after the tap handler on every call, so the cell stays out of the Tab order whatever
    // installing a handler does to the policy.
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    const QRectF box(rect());
    const double radius = _style.cellRadius;
    // The selected fill takes the place of the wash, so a selected day looks the same in every
    // press state.
    const QColor fill = _selected ? _style.selectedFill : state.wash(_style.wash);
    if (fill.alpha() > 0) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill);
      painter.drawRoundedRect(box, radius, radius);
    }
    if (_today && !_selected) {
      painter.setPen(QPen(_style.todayBorder, 1));
      painter.setBrush(Qt::NoBrush);
      // A 1 px pen is centred on its path, so half a pixel of inset keeps the outline inside the
      // cell; the radius shrinks with it, from 6 to 5.5.
      painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    // Being out of range outranks being selected: such a day keeps the selected fill but gets the
    // disabled text colour.
    const QColor text = !_pickable ? _style.disabledText : _selected ? _style.selectedText : _style.text;
    painter.setFont(_style.day.font());
    painter.setPen(text);
    painter.drawText(box, Qt::AlignCenter, QString::number(_date.day()));
  }

 private:
  // Bound to the calendar's own copy of the style, so a cell must not be painted without its
  // calendar.
  const BrindleCalendarStyle& _style;
  QDate _date;
  bool _selected;
  bool _pickable;
  bool _today;
};

}  // namespace

const BrindleCalendarStyle& BrindleCalendarStyle::standard() {
  // Built on the first call and kept, so a theme changed after that is not picked up here.
  static const BrindleCalendarStyle style = [] {
    const TextTheme& text = appTheme().text;
    BrindleCalendarStyle s;
    s.fill = palette::secondaryContainer;
    s.focusBorder = palette::primary;
    s.weekday = palette::secondary;
    s.selectedFill = palette::primaryContainer;
    s.todayBorder = palette::outline;
    s.selectedText = palette::onPrimaryContainer;
    s.text = palette::onSurface;
    s.disabledText = palette::disabledContent;
    s.month = text.titleSmall.withColor(palette::onSurface);
    s.weekdayLabel = text.bodySmall.withColor(palette::secondary);
    s.day = text.bodyMedium;
    s.wash = BrindleWashStyle::standard();
    return s;
  }();
  return style;
}

QDate brindleSameDayMonthsLater(QDate day, int months) {
  // Stepping from the first avoids the capping in QDate::addMonths, which would turn 31 January
  // 2025 into 28 February. It also means that going back can stay in the same month: 31 March 2025
  // less one month is 1 February plus 30 days, 3 March.
  const QDate target = calendarFirstOfMonth(day).addMonths(months);
  // Counted in days from the first of the target month, so a missing day number runs over.
  return target.addDays(day.day() - 1);
}

// The locale is fixed, so the name does not change with the system language.
QString brindleCalendarDayName(QDate day) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("dddd, MMMM d, yyyy"));
}

BrindleCalendar::BrindleCalendar(QDate selected, QDate first, QDate last, QDate today, QWidget* parent,
                                 const BrindleCalendarStyle& style)
    : QWidget(parent), _style(style), _selected(selected), _first(first), _last(last), _today(today) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  _previous = new BrindleIconButton(icons::back, this);
  _next = new BrindleIconButton(icons::chevronRight, this);
  for (BrindleIconButton* button : {_previous, _next}) {
    button->setIconSize(_style.monthIcon);
    button->setBoxSize(_style.monthButton);
  }
  _previous->setTooltip(QStringLiteral("Previous month"));
  _previous->setObjectName(QStringLiteral("calendar.previous"));
  _next->setTooltip(QStringLiteral("Next month"));
  _next->setObjectName(QStringLiteral("calendar.next"));
  _label = new QLabel(this);
  _label->setObjectName(QStringLiteral("calendar.month"));
  _label->setAlignment(Qt::AlignCenter);
  _label->setTextFormat(Qt::PlainText);
  _label->setFont(_style.month.font());
  QPalette colours = _label->palette();
  colours.setColor(QPalette::WindowText, _style.month.color);
  _label->setPalette(colours);
  // The border follows the focus into and out of the calendar's buttons too.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // `now` is null when the focus leaves the application's windows, which clears the border as
    // well.
    const bool focused = now && (now == this || isAncestorOf(now));
    if (focused == _focused) return;
    _focused = focused;
    update();
  });
  // Comes last because showMonth() writes to the label and both buttons. Without a valid selection
  // the calendar opens on today's month.
  showMonth(calendarFirstOfMonth(_selected.isValid() ? _selected : _today));
}

void BrindleCalendar::setSelected(QDate selected) {
  // Compared with the previous selection, not with the shown month: if the user has paged to April
  // and the selection moves from 3 to 20 March, April stays on screen. Clearing the selection also
  // leaves the month alone.
  const bool otherMonth =
      !_selected.isValid() || !selected.isValid() || calendarFirstOfMonth(selected) != calendarFirstOfMonth(_selected);
  _selected = selected;
  if (otherMonth && selected.isValid()) {
    showMonth(calendarFirstOfMonth(selected));
  } else {
    rebuildCells();
  }
}

void BrindleCalendar::setRange(QDate first, QDate last) {
  _first = first;
  _last = last;
  // The shown month does not move, even if it now lies outside the range; only its pickable days
  // and the two buttons change.
  rebuildCells();
  refreshButtons();
}

void BrindleCalendar::setToday(QDate today) {
  _today = today;
  rebuildCells();
}

void BrindleCalendar::showPreviousMonth() {
  // Compares whole months, so a range starting on 10 March still shows all of March but nothing
  // before it. refreshButtons() uses the same test, and the two must match.
  if (calendarFirstOfMonth(_first) < _month) showMonth(_month.addMonths(-1));
}

void BrindleCalendar::showNextMonth() {
  if (_month < calendarFirstOfMonth(_last)) showMonth(_month.addMonths(1));
}

// Clamps rather than refuses, so a key step past the end still reports the last day, even if that
// day is already selected. An invalid date reports nothing.
void BrindleCalendar::pick(QDate day) {
  if (!day.isValid()) return;
  if (day < _first) day = _first;
  if (day > _last) day = _last;
  if (_onSelected) {
    // A copy is called because the callback may replace _onSelected while it runs.
    const auto onSelected = _onSelected;
    onSelected(day);
  }
}

BrindlePress* BrindleCalendar::dayCell(QDate day) const {
  if (calendarFirstOfMonth(day) != _month) return nullptr;
  // Cell i holds day i + 1. An invalid day has number 0, and -1 wraps to a huge index that fails
  // the bounds check.
  const auto index = static_cast<std::size_t>(day.day() - 1);
  return index < _cells.size() ? _cells[index] : nullptr;
}

void BrindleCalendar::showMonth(QDate month) {
  _month = month;
  _label->setText(QLocale(QLocale::English).monthName(month.month(), QLocale::LongFormat) + QLatin1Char(' ') +
                  QString::number(month.year()));
  rebuildCells();
  refreshButtons();
  // Months take four to six rows, so the height can change: a surrounding layout is told, and a
  // calendar without one resizes itself.
  updateGeometry();
  resize(sizeHint());
  layoutParts();
  update();
}

void BrindleCalendar::refreshButtons() {
  const bool previous = calendarFirstOfMonth(_first) < _month;
  const bool next = _month < calendarFirstOfMonth(_last);
  // A button that gives out under the focus hands it to the calendar, so the keys keep working.
  for (auto [button, enabled] : {std::pair{_previous, previous}, std::pair{_next, next}}) {
    if (!enabled && button->hasFocus()) setFocus(Qt::OtherFocusReason);
  }
  // An empty handler is what disables a button at the end of the range.
  _previous->setOnPressed(previous ? std::function<void()>([this] { showPreviousMonth(); }) : nullptr);
  _next->setOnPressed(next ? std::function<void()>([this] { showNextMonth(); }) : nullptr);
}

void BrindleCalendar::rebuildCells() {
  // A pick may come from a cell's own press, so the old cells go once their events are done.
  for (BrindlePress* cell : _cells) {
    // Hidden at once, since the old cells would otherwise lie under the new ones until they are
    // deleted.
    cell->hide();
    cell->deleteLater();
  }
  _cells.clear();
  const int days = _month.daysInMonth();
  for (int d = 1; d <= days; ++d) {
    const QDate date(_month.year(), _month.month(), d);
    // Both ends of the range can be picked.
    const bool pickable = !(date < _first) && !(date > _last);
    auto* cell = new BrindleCalendarDay(this, _style, date, date == _selected, pickable, date == _today);
    cell->setAction(pickable ? std::function<void()>([this, date] { pick(date); }) : nullptr);
    // A child added to a parent already on screen stays hidden until it is shown explicitly.
    cell->show();
    _cells.push_back(cell);
  }
  layoutParts();
}

int BrindleCalendar::leadingBlanks() const { return _month.dayOfWeek() % 7; }  // Sunday is 0

// Adding 6 rounds the division up: August 2026 has 6 blanks and 31 days, 43 / 7 = 6 rows, while
// February 2026 starts on a Sunday and fits in 34 / 7 = 4.
int BrindleCalendar::rowCount() const { return (leadingBlanks() + _month.daysInMonth() + 6) / 7; }

int BrindleCalendar::gridTop() const {
  const double weekdays = _style.weekdayLabel.lineHeight();
  // With the default measures this is 8 + 32 + 4 + the line height + 4. paintEvent() starts the
  // weekday row at the first three terms, so a change here has to be made there too.
  return static_cast<int>(std::lround(content() + _style.monthButton + _style.gap + weekdays + _style.gap));
}

QSize BrindleCalendar::sizeHint() const {
  const int side = static_cast<int>(std::lround(2 * content()));
  return QSize(7 * _style.cell + side, gridTop() + rowCount() * _style.cell + static_cast<int>(std::lround(content())));
}

// Uses style measures only, never the widget's current size, so no resize handler is needed.
void BrindleCalendar::layoutParts() {
  const int left = static_cast<int>(std::lround(content()));
  const int top = left;
  const int grid = 7 * _style.cell;
  const int button = _style.monthButton;
  _previous->setGeometry(left, top, button, button);
  _next->setGeometry(left + grid - button, top, button, button);
  _label->setGeometry(left + button, top, grid - 2 * button, button);
  const int blanks = leadingBlanks();
  for (std::size_t i = 0; i < _cells.size(); ++i) {
    // For August 2026, with 6 blanks, the 1st gets slot 6, the last column of row 0, and the 2nd
    // gets slot 7, the first column of row 1.
    const int slot = blanks + static_cast<int>(i);
    _cells[i]->setGeometry(left + (slot % 7) * _style.cell, gridTop() + (slot / 7) * _style.cell, _style.cell,
                           _style.cell);
  }
}

void BrindleCalendar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Half the pen width, 0.75 by default, keeps the whole border inside the widget. It applies
  // without focus too, so the fill does not shift when the border appears.
  const double inset = _style.border / 2;
  painter.setPen(_focused ? QPen(_style.focusBorder, _style.border) : QPen(Qt::NoPen));
  painter.setBrush(_style.fill);
  painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), _style.radius - inset,
                          _style.radius - inset);
  // The weekday initials, painted: they are not read out.
  static const char* const initials[] = {"S", "M", "T", "W", "T", "F", "S"};
  const double left = content();
  const double top = content() + _style.monthButton + _style.gap;
  painter.setFont(_style.weekdayLabel.font());
  painter.setPen(_style.weekday);
  for (int i = 0; i < 7; ++i) {
    painter.drawText(QRectF(left + i * _style.cell, top, _style.cell, _style.weekdayLabel.lineHeight()),
                     Qt::AlignCenter, QString::fromLatin1(initials[i]));
  }
}

void BrindleCalendar::keyPressEvent(QKeyEvent* event) {
  // Steps start from the selection even when another month is on screen.
  const QDate base = _selected.isValid() ? _selected : _today;
  QDate target;
  switch (event->key()) {
    case Qt::Key_Left:
      target = base.addDays(-1);
      break;
    case Qt::Key_Right:
      target = base.addDays(1);
      break;
    case Qt::Key_Up:
      target = base.addDays(-7);
      break;
    case Qt::Key_Down:
      target = base.addDays(7);
      break;
    case Qt::Key_PageUp:
      target = brindleSameDayMonthsLater(base, -1);
      break;
    case Qt::Key_PageDown:
      target = brindleSameDayMonthsLater(base, 1);
      break;
    default:
      // The base class ignores the key, so it travels on to the parent widget.
      QWidget::keyPressEvent(event);
      return;
  }
  // Accepted before the pick, so an arrow at the edge of the range does not leak to the parent.
  event->accept();
  pick(target);
}

}  // namespace app
