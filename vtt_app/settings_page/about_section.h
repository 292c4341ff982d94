#pragma once
// The about section of the settings page: the product, the running version and the service's host, an
// update check on demand with its outcome, the line of the current update state (download an offered
// release, restart into a downloaded one), feedback while signed in, and the licence and legal pages.
// A check in progress and its outcome belong to the section and go with it; the update state outlives it.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace app {

class BrindleButton;

class AboutSection : public QWidget {
  Q_OBJECT

 public:
  explicit AboutSection(platform::ProviderContainer& container, QWidget* parent = nullptr);

  bool checking() const { return _checking; }
  const std::optional<QString>& message() const { return _message; }
  // Runs the check of "Check for updates"; done when its outcome shows.
  QCoro::Task<void> check();

 private:
  void refresh();

  platform::ProviderContainer& _container;
  bool _checking = false;
  std::optional<QString> _message;
  QLabel* _version;
  BrindleButton* _checkButton;
  QLabel* _updateText;
  BrindleButton* _downloadButton;
  BrindleButton* _restartButton;
  QLabel* _messageLabel;
  QWidget* _feedback;
  QWidget* _feedbackDivider;
  std::vector<platform::Subscription> _subscriptions;
};

}  // namespace app
