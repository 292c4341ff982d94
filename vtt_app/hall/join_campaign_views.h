#pragma once
// Joining a campaign with the code or link the GM sent: the join dialog the hall opens ("Join a campaign")
// and the inline form of the empty hall. Both read the pasted text with `parseInviteCode`, look it up
// ("Looking it up…"), show the campaign's name and, on Join (or Open for a member), accept the code and put
// the campaign into the shared list. A text that is no code never reaches the service.
//
//   std::optional<Campaign> joined = co_await showJoinCampaignDialog(this, container);
//   auto* form = new JoinCampaignForm(container, [=](const Campaign& c) { open(c); }, intro, hall);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/membership.h"

class QLabel;
class QLineEdit;

namespace app {

class BrindleButton;
class PanelProblem;

// The state both views share: the code field, the preview being confirmed, the last problem and the busy
// flag, with the look-up and the join as guarded runs. Each view shows that state its own way.
class JoinInviteFlow : public QWidget {
  Q_OBJECT

 public:
  static inline const QString notACode = QStringLiteral("That isn't an invite code or link. It looks like ABCD-EFGH.");

  QLineEdit* codeField() const { return _field; }
  const std::optional<InvitePreview>& preview() const { return _preview; }
  const std::optional<QString>& error() const { return _error; }
  bool isBusy() const { return _busy; }

  // Next, and Enter in the field.
  void lookUp();
  // Join or Open.
  void join();
  // Back, or "Use a different invite": entering again with the text kept.
  void backToEntering();

 protected:
  JoinInviteFlow(platform::ProviderContainer& container, QWidget* parent);

  // Shows the state after any change.
  virtual void render() = 0;
  virtual void joined(const Campaign& campaign) = 0;

  static QString memberLine(const InvitePreview& preview);

  QLineEdit* _field;

 private:
  QCoro::Task<> run(std::function<QCoro::Task<>()> step);

  platform::ProviderContainer& _container;
  std::optional<InvitePreview> _preview;
  std::optional<QString> _error;
  bool _busy = false;
};

// The empty hall's form: centred texts in a column of full width; the code field takes the focus after the
// form's first frame.
class JoinCampaignForm : public JoinInviteFlow {
  Q_OBJECT

 public:
  JoinCampaignForm(platform::ProviderContainer& container, std::function<void(const Campaign&)> onJoined,
                   QString intro, QWidget* parent = nullptr);

  BrindleButton* nextButton() const { return _next; }
  BrindleButton* confirmButton() const { return _confirm; }
  BrindleButton* differentInviteButton() const { return _different; }
  PanelProblem* problemLine() const { return _problem; }

 protected:
  void render() override;
  void joined(const Campaign& campaign) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void(const Campaign&)> _onJoined;
  QWidget* _entering;
  QWidget* _confirming;
  BrindleButton* _next;
  QLabel* _help;
  QLabel* _name;
  QLabel* _member;
  BrindleButton* _confirm;
  BrindleButton* _different;
  PanelProblem* _problem;
  bool _focused = false;
};

// The join dialog over `context`'s page stack: the joined campaign, or none when it was closed without
// joining. It cannot be dismissed while a look-up or a join runs.
QCoro::Task<std::optional<Campaign>> showJoinCampaignDialog(QWidget* context, platform::ProviderContainer& container);

}  // namespace app
