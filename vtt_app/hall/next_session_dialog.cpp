/*
 * Turns a calendar day, a typed time and an AM/PM half into one UTC moment for a campaign's next
 * session. User input changes `_day`, `_pm` or `_problem`, and refresh() then sets the widgets
 * from that state. save() checks the moment, keeps `_saving` raised while the campaign list is
 * being updated, and then closes the dialog or shows the error. showNextSessionDialog() puts the
 * form on a route whose pop guard holds it open during a save.
 */
#include "vtt_app/hall/next_session_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <chrono>
#include <memory>

#include "platform/state/detached_task.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/hall/hall_dates.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_calendar.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int nextSessionWidth = 268;
constexpr std::int64_t microsPerMinute = 60'000'000;
constexpr std::int64_t microsPerDay = 1440 * microsPerMinute;
const QDate epochDay(1970, 1, 1);

// Added to a UTC moment this gives the local wall clock; subtracted from a wall clock it gives the
// moment. Two hours ahead of UTC is +7,200,000,000.
std::int64_t offsetMicros(const LocalZone& zone, base::Timestamp at) {
  return std::chrono::duration_cast<std::chrono::microseconds>(zone.offsetAt(at)).count();
}

// Minutes after local midnight of `time`.
int localMinutesOf(base::Timestamp time, const LocalZone& zone) {
  const std::int64_t wall = time.micros() + offsetMicros(zone, time);
  // C++ `%` keeps the sign of the dividend, so a wall time before 1970 needs the added day: one
  // minute before the epoch gives -1 minute, then 1439, which is 23:59.
  return static_cast<int>(((wall % microsPerDay) + microsPerDay) % microsPerDay / microsPerMinute);
}

}  // namespace

NextSessionDialog::NextSessionDialog(platform::ProviderContainer& container, Campaign campaign, HallServices services,
                                     QWidget* parent)
    : QWidget(parent), _container(container), _campaign(std::move(campaign)), _services(std::move(services)) {
  const base::Timestamp now = _services.now();
  _today = dayOf(now);
  // Minutes after midnight: 1140 is 19:00, offered for tomorrow unless a coming session replaces
  // both values below.
  int minutes = 1140;
  _day = _today.addDays(1);
  // A stored session that is already past does not prefill the form, though it still brings the
  // "Clear" button further down.
  if (const auto& next = _campaign.nextSessionAt(); next && next->instant() > now) {
    _day = dayOf(next->instant());
    minutes = localMinutesOf(next->instant(), _services.zone);
  }
  // Noon is minute 720, so 12:00 counts as PM and 0:00 as AM.
  _pm = minutes >= 720;

  const TextTheme& text = appTheme().text;
  setFixedWidth(nextSessionWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(titleText(QStringLiteral("Everyone sees it in their own time zone."),
                              text.bodyMedium.withColor(palette::secondary), this, false));
  _calendar = new BrindleCalendar(_day, _today, _today.addYears(2), _today, this);
  _calendar->setObjectName(QStringLiteral("nextSession.calendar"));
  _calendar->setOnSelected([this](QDate day) { pickDay(day); });
  column->addWidget(_calendar, 0, Qt::AlignHCenter);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  auto* field = new QVBoxLayout;
  field->setSpacing(4);
  auto* label = new QLabel(QStringLiteral("Time"), this);
  label->setFont(text.labelMedium.font());
  field->addWidget(label);
  _time = new QLineEdit(clockFieldText(minutes), this);
  _time->setObjectName(QStringLiteral("nextSession.time"));
  _time->setPlaceholderText(QStringLiteral("7:30"));
  _time->setAccessibleName(QStringLiteral("Time"));
  // Connected after the initial text is set: typed() ends in refresh(), which uses the switch, the
  // summary and the buttons, and none of them exist yet.
  connect(_time, &QLineEdit::textChanged, this, [this] { typed(); });
  connect(_time, &QLineEdit::returnPressed, this, [this] {
    if (!_saving) platform::detach(save(false), "Saving the next session", AppLog::shared().failureSink("hall"));
  });
  field->addWidget(_time);
  row->addLayout(field, 1);
  _half = new BrindleSegmented({{.value = false, .label = QStringLiteral("AM"), .key = QStringLiteral("nextSession.am")},
                                {.value = true, .label = QStringLiteral("PM"), .key = QStringLiteral("nextSession.pm")}},
                               this);
  _half->setFixedWidth(104);
  row->addWidget(_half, 0, Qt::AlignBottom);
  column->addLayout(row);

  _summary = titleText({}, text.bodySmall, this, false);
  _summary->setObjectName(QStringLiteral("nextSession.summary"));
  column->addWidget(_summary);
  _problemLine = titleText({}, text.bodySmall.withColor(palette::error), this, false);
  // Error texts vary in length; the cap of three lines keeps a long one from stretching the
  // dialog.
  _problemLine->setMaximumHeight(3 * QFontMetrics(_problemLine->font()).lineSpacing());
  column->addWidget(_problemLine);

  if (_campaign.nextSessionAt()) {
    // The buttons get no parent here, because showNextSessionDialog() hands them to the
    // BrindleDialog as its actions.
    _clear = new BrindleButton(QStringLiteral("Clear"), BrindleButtonKind::text);
    _clear->setObjectName(QStringLiteral("nextSession.clear"));
  }
  _cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  _save = new BrindleButton(QStringLiteral("Save"), BrindleButtonKind::primary);
  _save->setObjectName(QStringLiteral("nextSession.save"));
  refresh();
}

// The day is the one in the user's zone, not the UTC one: 23:00 UTC seen from two hours ahead
// falls on the next day.
QDate NextSessionDialog::dayOf(base::Timestamp time) const {
  return epochDay.addDays(dayOnUtcCalendar(time, _services.zone).time_since_epoch().count());
}

// Inverse of dayOf() and localMinutesOf(). Two hours ahead of UTC, 19:30 on 2 January 1970 is wall
// minute 1440 + 1170 = 2610, less 120 gives 2490, which is 17:30 UTC that day.
base::Timestamp NextSessionDialog::momentOn(QDate day, int minutes) const {
  const std::int64_t wall = epochDay.daysTo(day) * microsPerDay + minutes * microsPerMinute;
  // The offset at the wall time read as UTC may differ from the one at the moment it names; once more
  // at the first guess settles it, as for a local midnight.
  auto guess = base::Timestamp::fromMicros(wall - offsetMicros(_services.zone, base::Timestamp::fromMicros(wall)));
  // Say the offset goes from +1 to +2 hours at 01:00 UTC and the wall time is 01:30. Read as UTC,
  // it gets +2 and a guess of 23:30 the day before; the offset there is +1, so the result is 00:30
  // UTC, the right moment. The guess alone would be an hour early.
  return base::Timestamp::fromMicros(wall - offsetMicros(_services.zone, guess));
}

// Only the text is judged here; a past moment is still returned, and save() refuses it.
std::optional<base::Timestamp> NextSessionDialog::picked() const {
  const std::optional<ClockText> clock = parseClock(_time->text(), _pm);
  if (!clock) return std::nullopt;
  return momentOn(_day, clock->minutes);
}

void NextSessionDialog::pickDay(QDate day) {
  // refresh() does not switch off the calendar during a save as it does the time field, so the
  // click is ignored here.
  if (_saving) return;
  _day = day;
  _problem.reset();
  refresh();
}

void NextSessionDialog::typed() {
  const std::optional<ClockText> clock = parseClock(_time->text(), _pm);
  _problem.reset();
  // A text that settles the half by itself, such as 19:30, moves the switch to PM; 7:30 leaves the
  // half as it was.
  if (clock && clock->pm) _pm = *clock->pm;
  refresh();
}

void NextSessionDialog::setHalf(bool pm) {
  // Parsed before `_pm` changes, so the minutes are those the field stood for until now.
  const std::optional<ClockText> clock = parseClock(_time->text(), _pm);
  _pm = pm;
  _problem.reset();
  // A text that fixed the half itself gives way to the switch: 19:30 becomes 7:30.
  if (clock && clock->pm) {
    // Without the blocker, setText() would run typed() in the middle of this change; the refresh()
    // below covers both the text and the switch.
    const QSignalBlocker quiet(_time);
    _time->setText(clockFieldText(clock->minutes));
  }
  refresh();
}

QCoro::Task<> NextSessionDialog::save(bool clear) {
  // The Enter key and the buttons share this coroutine, so a second call during a save ends here
  // without sending anything.
  if (_saving) co_return;
  std::optional<base::Timestamp> moment;
  if (!clear) {
    moment = picked();
    if (!moment) {
      _problem = QStringLiteral("Type a time, such as 7:30 or 19:30.");
      refresh();
      co_return;
    }
    // The clock is read anew, since the dialog may have been open for a while. The form has no
    // seconds, so 19:30 picked at 19:30:20 is already past and refused.
    if (*moment <= _services.now()) {
      _problem = QStringLiteral("That time has passed: pick a later one.");
      refresh();
      co_return;
    }
  }
  // The widget can be destroyed during the await below. After it, no member may be touched until
  // `self` has been checked.
  QPointer<NextSessionDialog> self = this;
  _saving = true;
  _problem.reset();
  refresh();
  std::exception_ptr failure;
  try {
    // Left empty when clearing: setNextSession() then receives no time at all.
    std::optional<RecordTime> at;
    if (moment) at = RecordTime::utc(*moment);
    co_await _container.read(campaignsProvider.notifier()).setNextSession(_campaign, at);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Lowered before closing, because the route's pop guard reads isSaving(). After a failure it
  // also lets the user try again.
  _saving = false;
  if (!failure) {
    closeBrindleDialog(this);
    co_return;
  }
  _problem = describeError(failure);
  refresh();
}

// Must follow every change of `_day`, `_pm`, `_problem` or `_saving`, as the handlers are replaced
// here along with the texts.
void NextSessionDialog::refresh() {
  _half->setSelected(_pm);
  if (_saving) {
    _half->setOnChanged({});
  } else {
    // A switch that reports no value keeps the current half.
    _half->setOnChanged([this](std::optional<QVariant> value) { setHalf(value ? value->toBool() : _pm); });
  }
  _time->setEnabled(!_saving);
  const std::optional<base::Timestamp> moment = picked();
  const LocalZone& zone = _services.zone;
  // With no readable time the zone is labelled as of the picked day's midnight, since a zone's
  // offset can differ between summer and winter.
  _summary->setText(moment ? longDateLabel(*moment, zone) + QStringLiteral(" at ") + clockLabel(*moment, zone) +
                                 QStringLiteral(", ") + zoneLabel(*moment, zone)
                           : QStringLiteral("Your time zone: ") + zoneLabel(momentOn(_day, 0), zone));
  _problemLine->setText(_problem.value_or(QString()));
  _problemLine->setVisible(_problem.has_value());
  // Gives the buttons an empty handler during a save, so neither a second save nor a cancel can
  // start from them.
  const auto idle = [this](std::function<void()> action) { return _saving ? std::function<void()>() : action; };
  if (_clear) {
    _clear->setOnPressed(idle([this] {
      platform::detach(save(true), "Clearing the next session", AppLog::shared().failureSink("hall"));
    }));
  }
  _cancel->setOnPressed(idle([this] { closeBrindleDialog(this); }));
  _save->setLabel(_saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
  _save->setOnPressed(idle([this] {
    platform::detach(save(false), "Saving the next session", AppLog::shared().failureSink("hall"));
  }));
}

QCoro::Task<> showNextSessionDialog(QWidget* context, platform::ProviderContainer& container, Campaign campaign) {
  auto* body = new NextSessionDialog(container, std::move(campaign), HallServices::of(container));
  std::vector<QWidget*> actions;
  if (body->clearButton()) actions.push_back(body->clearButton());
  actions.push_back(body->cancelButton());
  actions.push_back(body->saveButton());
  auto* dialog = new BrindleDialog(QStringLiteral("Next session"), body, actions);
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog), true, body->timeField());
  if (!route) co_return;
  // The guard function belongs to the route and may be called after the form is gone; a null
  // pointer then allows the pop.
  QPointer<NextSessionDialog> guard = body;
  route->setPopGuard([guard] { return !guard || !guard->isSaving(); });
  co_await route->result();
}

}  // namespace app
