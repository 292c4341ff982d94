#pragma once
// "Send feedback": the user writes a short report, says whether it is a bug, an idea or something else, and
// chooses whether the app details and the recent log go with it ("See what's sent" shows exactly that
// text). Everything typed goes straight into the shared draft, so closing the dialog keeps the report for
// the next opening; a send that fails says why inside the dialog and keeps it all. While a send runs, Esc
// and the barrier leave the dialog open; Cancel still closes it.
//
//   openFeedbackDialog(this, container, {.place = "hall"});
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <optional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/feedback/report_details.h"

class QLabel;
class QPlainTextEdit;

namespace app {

class BrindleButton;
class BrindleSegmented;
class BrindleToggleRow;
class LogBlock;
class Route;

inline constexpr int feedbackMessageMin = 10;
inline constexpr int feedbackMessageMax = 4000;
inline constexpr int feedbackCounterFrom = 3500;  // the counter shows past this many characters

// The error line of a failed send.
QString feedbackSendError(const std::exception_ptr& error);

class FeedbackDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int contentWidth = 472;

  FeedbackDialog(platform::ProviderContainer& container, ReportPlace place, QWidget* parent = nullptr);
  ~FeedbackDialog() override;

  const ReportPlace& place() const { return _place; }
  bool isSending() const { return _sending; }
  bool canSend() const;
  // Sends when `canSend` holds (the Send button, Ctrl+Enter).
  void send();

  BrindleButton* cancelButton() const { return _cancel; }
  BrindleButton* sendButton() const { return _send; }
  QPlainTextEdit* messageField() const { return _message; }

  // Always `contentWidth` wide: its height is that of its column at that width.
  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void render();
  void toggleDetails();
  QString buildDetails() const;
  void placeCounter();
  QCoro::Task<> sendTask();

  platform::ProviderContainer& _container;
  ReportPlace _place;
  bool _detailsShown = false;
  std::optional<QString> _builtDetails;
  bool _sending = false;
  std::optional<QString> _error;

  BrindleSegmented* _kind = nullptr;
  QPlainTextEdit* _message = nullptr;
  QLabel* _counter = nullptr;
  BrindleToggleRow* _include = nullptr;
  BrindleButton* _seeDetails = nullptr;
  LogBlock* _details = nullptr;
  QLabel* _errorLine = nullptr;
  BrindleButton* _cancel = nullptr;
  BrindleButton* _send = nullptr;
  platform::Subscription _draft;
};

// Pushes the dialog over the page stack around `context`; none when there is no stack.
Route* openFeedbackDialog(QWidget* context, platform::ProviderContainer& container, ReportPlace place);

// Completes when the dialog closes.
QCoro::Task<> showFeedbackDialog(QWidget* context, platform::ProviderContainer& container, ReportPlace place);

}  // namespace app
