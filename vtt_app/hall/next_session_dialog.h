#pragma once
// The "Next session" dialog: the GM picks a day on a calendar, types a time and sets AM or PM, in the
// computer's own zone; the moment is saved in UTC through the shared campaign list, or cleared. An
// unreadable time and a past one are refused before anything is sent; a failed save stays in the dialog.
//
//   co_await showNextSessionDialog(this, container, campaign);
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <QWidget>
#include <optional>

#include "base/timestamp.h"
#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/hall/hall_services.h"

class QLabel;
class QLineEdit;

namespace app {

class BrindleButton;
class BrindleCalendar;
class BrindleSegmented;

class NextSessionDialog : public QWidget {
  Q_OBJECT

 public:
  NextSessionDialog(platform::ProviderContainer& container, Campaign campaign, HallServices services,
                    QWidget* parent = nullptr);

  // The moment the form describes, or none when the time field does not read as a time.
  std::optional<base::Timestamp> picked() const;
  QDate day() const { return _day; }
  bool pm() const { return _pm; }
  bool isSaving() const { return _saving; }
  const std::optional<QString>& problem() const { return _problem; }

  BrindleCalendar* calendar() const { return _calendar; }
  QLineEdit* timeField() const { return _time; }
  BrindleSegmented* halfSwitch() const { return _half; }
  QLabel* summaryLine() const { return _summary; }
  // The actions, in order; "Clear" is none when the campaign has no next session.
  BrindleButton* clearButton() const { return _clear; }
  BrindleButton* cancelButton() const { return _cancel; }
  BrindleButton* saveButton() const { return _save; }

  void pickDay(QDate day);
  void setHalf(bool pm);
  // Saves the picked moment, or clears the next session.
  QCoro::Task<> save(bool clear);

 private:
  base::Timestamp momentOn(QDate day, int minutes) const;
  QDate dayOf(base::Timestamp time) const;
  void typed();
  void refresh();

  platform::ProviderContainer& _container;
  Campaign _campaign;
  HallServices _services;
  QDate _today;
  QDate _day;
  bool _pm = true;
  bool _saving = false;
  std::optional<QString> _problem;

  BrindleCalendar* _calendar = nullptr;
  QLineEdit* _time = nullptr;
  BrindleSegmented* _half = nullptr;
  QLabel* _summary = nullptr;
  QLabel* _problemLine = nullptr;
  BrindleButton* _clear = nullptr;
  BrindleButton* _cancel = nullptr;
  BrindleButton* _save = nullptr;
};

// Shows the dialog over `context`; completes when it closes. What was saved shows in the campaign list.
QCoro::Task<> showNextSessionDialog(QWidget* context, platform::ProviderContainer& container, Campaign campaign);

}  // namespace app
