#pragma once
// A campaign's members page: everyone sees the members with their roles; GMs also see the open invites and
// change roles, remove members, make, copy and revoke invites. Anyone but the owner may leave from here.
// The page reads the shared campaign, member and invite lists and keeps only its feedback: what was copied
// (for 2400 ms), how often a code was copied (each restarts the code's highlight) and the last failures.
//
//   MembersScreen::open(this, container, campaign.id(), QStringLiteral("Your campaigns"));
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "base/timestamp.h"
#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/membership.h"
#include "vtt_app/hall/menu_press.h"

class QLabel;
class QNetworkAccessManager;
class QStackedLayout;
class QTimer;
class QVBoxLayout;

namespace app {

class BrindleButton;
class BrindleMenuButton;
class MissingCampaignPage;
class PanelProblem;
class Route;
class TitleScreen;

// Writes a text to the system clipboard; throws when the clipboard did not take it.
using ClipboardWriter = std::function<void(const QString& text)>;
extern const platform::Provider<ClipboardWriter> clipboardWriterProvider;

// "Never expires", "Expires any moment", "Expires in 5 minutes", "… 2 hours", "… 3 days".
QString expiryOf(std::optional<base::Timestamp> expiresAt, base::Timestamp now);

// The choice of the new-invite dialog: none for an invite that never expires or has no use limit.
struct NewInviteChoice {
  std::optional<std::chrono::hours> lifetime;
  std::optional<int> maxUses;
};

// "New invite": how long it lasts and how many may use it; none when cancelled.
QCoro::Task<std::optional<NewInviteChoice>> askForNewInvite(QWidget* context);

// One member: the square avatar, the name over the role line, "You" on the user's own row, and the menu
// when the viewer may manage the member (a right click anywhere on the row opens it).
class MemberRow : public HallMenuPress {
  Q_OBJECT

 public:
  MemberRow(std::shared_ptr<QNetworkAccessManager> http, const CampaignMember& member, bool isYou, bool manage,
            bool removable, std::function<void(CampaignRole)> changeRole, std::function<void()> remove,
            QWidget* parent = nullptr);

  static QString roleLine(const CampaignMember& member);
  QLabel* roleLabel() const { return _role; }
  BrindleMenuButton* menu() const { return menuButton(); }

 private:
  QLabel* _role;
};

// The shown invite's code, briefly lit after each copy.
class InviteCode : public QWidget {
  Q_OBJECT

 public:
  static constexpr int flashMs = 900;

  explicit InviteCode(QWidget* parent = nullptr);

  void setCode(const QString& displayCode);
  QString code() const { return _code; }
  // Lights the code again when `flashes` differs from the last count it was given (and motion is not reduced).
  void setFlashes(int flashes);
  bool isFlashing() const { return _flash->state() == QAbstractAnimation::Running; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _code;
  int _flashes = 0;
  QVariantAnimation* _flash;
};

class MembersScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int copiedMs = 2400;

  // Pushes the page; it completes when the page is popped.
  static Route* open(QWidget* context, platform::ProviderContainer& container, QString campaignId, QString backLabel);

  MembersScreen(platform::ProviderContainer& container, QString campaignId, QString backLabel,
                QWidget* parent = nullptr);
  ~MembersScreen() override;

  QCoro::Task<> changeRole(CampaignMember member, CampaignRole role);
  QCoro::Task<> remove(CampaignMember member);
  QCoro::Task<> leave();
  QCoro::Task<> newInvite();
  QCoro::Task<> revoke(CampaignInvite invite);
  void copyCode(const CampaignInvite& invite);
  void copyLink(const CampaignInvite& invite);

  const std::optional<QString>& copied() const { return _copied; }
  const std::optional<QString>& inviteProblem() const { return _inviteProblem; }
  const std::optional<QString>& problem() const { return _problem; }
  int codeFlashes() const { return _codeFlashes; }
  InviteCode* code() const { return _code; }
  MissingCampaignPage* elsewhere() const { return _elsewhere; }

  // The reason appended to a failed action; "NOT_FOUND" also drops the member and invite lists,
  // "FORBIDDEN" the campaign list.
  QString why(const std::exception_ptr& error);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::optional<Campaign> campaign() const;
  std::optional<QString> userId() const;
  bool isGm() const;
  QCoro::Task<> tried(QString failure, std::function<QCoro::Task<>()> action);
  void copy(const QString& text, const QString& label, bool code);
  void rebuild();
  void rebuildLater();
  QWidget* inviteBlock(const Campaign& campaign);
  QWidget* inviteMenu(const CampaignInvite& invite, bool copies);
  QWidget* memberList(const Campaign& campaign);
  QWidget* inviteFacts(const CampaignInvite& invite) const;

  platform::ProviderContainer& _container;
  QString _campaignId;
  QString _backLabel;
  std::optional<QString> _copied;
  QTimer* _copiedTimer;
  int _codeFlashes = 0;
  std::optional<QString> _inviteProblem;
  std::optional<QString> _problem;
  bool _showOtherInvites = false;

  QStackedLayout* _pages;
  MissingCampaignPage* _elsewhere;
  TitleScreen* _page;
  QLabel* _heading;
  QLabel* _subtitle;
  QVBoxLayout* _body;  // the rebuilt part of the panel
  QWidget* _built = nullptr;
  InviteCode* _code;
  bool _rebuildQueued = false;
  platform::Subscription _campaigns;
  platform::Subscription _auth;
  platform::Subscription _members;
  platform::Subscription _invites;
  platform::Subscription _characters;
  platform::Subscription _session;  // the campaign's live session, which says when members come and go
};

}  // namespace app
