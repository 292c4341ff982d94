#pragma once
// One campaign of the hall as a card (key "hall.card.<id>"): its cover, name, a line on the user's role and
// the campaign's state, and a foot with the members' faces and the next session; "Players here" or
// "Players in <scene>" over the cover while players are online. Pressing it opens the campaign; its
// "Campaign actions" menu opens from its button, a right click, the context-menu key or Shift+F10.
//
//   auto* card = new CampaignCard(services, campaign, grid);
//   card->setOnOpen([=] { open(campaign); });
//   card->setOnAction([=](CampaignAction action) { act(campaign, action); });
//
// A card keeps its hover and focus highlights across `setCampaign`, so a grid that reuses cards by id keeps
// them across reorders.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/timestamp.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/campaign_actions.h"
#include "vtt_app/hall/hall_services.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/hall/menu_press.h"

class QTimer;

namespace app {

class BrindleMenuButton;
class CampaignCover;
class PersonAvatar;

// "Game Master" or "Player".
QString campaignRoleLabel(CampaignRole role);

// The next session's time: the clock glyph and its label, light when it is soon, else muted; the tooltip
// says how far away it is. The moment "now" is read once, when the tag is made.
class NextSessionTag : public QWidget {
 public:
  NextSessionTag(base::Timestamp time, const HallServices& services, QWidget* parent = nullptr);

  bool isSoon() const { return _soon; }
  const QString& text() const { return _text; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  bool _soon;
};

// The chip over the cover while players are online.
class CampaignPlayersTag : public QWidget {
 public:
  static constexpr int maxWidth = 150;

  explicit CampaignPlayersTag(std::optional<QString> sceneName, QWidget* parent = nullptr);

  const QString& text() const { return _text; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
};

// The card's last row: the first five faces, overlapping 16 apart, and "+k" for the members not shown, or
// "No players yet"; then the next session at the end.
class CampaignCardFoot : public QWidget {
 public:
  static constexpr int height = 22;
  static constexpr int shownFaces = 5;
  static constexpr int faceStep = 16;

  CampaignCardFoot(const HallServices& services, const Campaign& campaign, QColor ring, QWidget* parent = nullptr);

  const std::vector<PersonAvatar*>& faces() const { return _faces; }
  // "+3", or empty without a pill.
  const QString& pill() const { return _pill; }
  // "No players yet", or empty.
  const QString& note() const { return _note; }
  NextSessionTag* nextSession() const { return _next; }
  // The faces' box: 22 + 16 × (n − 1) wide, 0 without faces.
  int facesWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF pillBox() const;

  std::vector<PersonAvatar*> _faces;
  QString _pill;
  QString _note;
  NextSessionTag* _next = nullptr;
};

class CampaignCard : public HallMenuPress {
  Q_OBJECT

 public:
  static constexpr int coverHeight = 128;
  static constexpr int cardHeight = 236;
  static constexpr int letterSize = 40;
  static constexpr int nameTooltipDelay = 600;  // ms the pointer rests on the name

  CampaignCard(HallServices services, Campaign campaign, QWidget* parent = nullptr);

  // "Game Master · 3 scenes", "Player · in Crypt", ...
  static QString subline(const Campaign& campaign);
  // "Moonfall, Player, players in Crypt, next session Tonight 7 pm".
  static QString semanticLabel(const Campaign& campaign, base::Timestamp now, const LocalZone& zone);
  // The "Campaign actions" entries of a role.
  static std::vector<BrindleMenuEntry> menuEntries(CampaignRole role);

  const Campaign& campaign() const { return _campaign; }
  void setCampaign(Campaign campaign);
  void setOnOpen(std::function<void()> onOpen);
  void setOnAction(std::function<void(CampaignAction)> onAction) { _onAction = std::move(onAction); }


  CampaignCover* cover() const { return _cover; }
  CampaignPlayersTag* playersTag() const { return _playersTag; }
  CampaignCardFoot* foot() const { return _foot; }

  QSize sizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void rebuild();
  void place();
  QRectF nameBox() const;

  HallServices _services;
  Campaign _campaign;
  std::function<void()> _onOpen;
  std::function<void(CampaignAction)> _onAction;
  CampaignCover* _cover = nullptr;
  CampaignPlayersTag* _playersTag = nullptr;
  CampaignCardFoot* _foot = nullptr;
  BrindleMenuButton* _menu = nullptr;
  QTimer* _nameTip = nullptr;
};

}  // namespace app
