#pragma once
// The homebrew a campaign uses: one row per linked homebrew ("Your homebrew" or "<name>'s homebrew", its
// entry count), "Stop using" on the user's own row and, for the GM, on every row, and for the GM whose own
// homebrew is not linked yet "Use your homebrew here". A change runs one at a time (everything but "Done" is
// disabled meanwhile); a failed one shows its problem under the rows and changes nothing.
//
//   co_await HomebrewLinksDialog::open(this, container, campaign);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"

class QVBoxLayout;

namespace app {

class BrindleButton;
class PanelProblem;

class HomebrewLinksDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 420;

  HomebrewLinksDialog(platform::ProviderContainer& container, Campaign campaign, BrindleButton* use,
                      QWidget* parent = nullptr);
  ~HomebrewLinksDialog() override;

  static QCoro::Task<> open(QWidget* context, platform::ProviderContainer& container, Campaign campaign);

  bool isBusy() const { return _busy; }

 private:
  void rebuild();
  QCoro::Task<> change(std::optional<QString> unlinkOwner);

  platform::ProviderContainer& _container;
  Campaign _campaign;
  BrindleButton* _use;
  QVBoxLayout* _rows = nullptr;
  PanelProblem* _error = nullptr;
  bool _busy = false;
  std::optional<QString> _errorLine;
  platform::Subscription _authSubscription;
  platform::Subscription _linksSubscription;
};

}  // namespace app
