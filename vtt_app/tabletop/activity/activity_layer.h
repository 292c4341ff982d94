#pragma once
// Draws the table activity in the overlay layer, in world coordinates: other users' drag ghosts (token
// components in ghost mode, children of this layer so they draw over its lines), the straight line or the
// move ruler from where each token stands to its dragged pose, one distance label per user, the user's
// name above their highest ghost, other users' measuring rulers, and every ping as three expanding rings
// and a fading dot. It runs the activity's clock with the frames.
//
// It runs every frame, so it reuses its ghost components and ruler overlays (re-posed only when their
// model changes), lays each label text out once, and sets its pens' colour and width per user.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QStaticText>
#include <map>
#include <string>
#include <utility>

#include "platform/game/component.h"
#include "vtt_app/tabletop/activity/table_activity.h"
#include "vtt_app/tabletop/tools/ruler_painter.h"

namespace app {

class AssetTextures;
class SceneStore;
class TabletopCamera;
class TokenComponent;
struct TokenImages;

class ActivityLayer final : public platform::Component {
 public:
  ActivityLayer(TableActivity& activity, AssetTextures& assetTextures, const TokenImages& tokenImages,
                const TabletopCamera& camera, const SceneStore& store);

  // The ghost shown for a user's token, or null.
  const TokenComponent* ghost(const std::string& userId, const std::string& tokenId) const;
  std::size_t ghostCount() const { return _ghosts.size(); }
  const RulerOverlay* rulerOverlay(const std::string& userId) const;
  // What the last frame drew, for the tests: the straight drag lines, the distance labels beside ghosts
  // and the name labels.
  struct Drawn {
    std::size_t lines = 0;
    std::size_t moveRulers = 0;
    std::vector<std::string> distanceLabels;
    std::vector<std::pair<std::string, tabletop::WorldPoint>> nameLabels;
  };
  const Drawn& drawn() const { return _drawn; }

  void update(double dt) override;
  void render(QPainter& painter) override;
  void onRemove() override;

 private:
  void syncGhosts();
  void syncRulers();
  const QImage& ringSprite(QRgb colour, int radius);
  void paintPing(QPainter& painter, const Ping& ping, double zoom);
  void paintLabel(QPainter& painter, tabletop::WorldPoint at, const std::string& text);

  TableActivity& _activity;
  AssetTextures& _assetTextures;
  const TokenImages& _tokenImages;
  const TabletopCamera& _camera;
  const SceneStore& _store;
  std::map<std::pair<std::string, std::string>, TokenComponent*> _ghosts;
  std::map<std::string, RulerOverlay*> _rulerOverlays;
  std::map<std::string, std::pair<tabletop::WorldPoint, std::string>> _moveRulerStarts;
  std::map<std::string, QStaticText> _labels;
  RulerPainter _rulerPainter;
  QPen _outlinePen;
  // Ring pictures by colour and radius in screen pixels.
  std::map<std::pair<QRgb, int>, QImage> _ringSprites;
  QPen _linePen;
  QColor _labelFill = QColor::fromRgba(0xCC000000);
  QFont _labelFont;
  Drawn _drawn;
};

}  // namespace app
