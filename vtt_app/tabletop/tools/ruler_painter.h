#pragma once
// Paints measuring rulers on the table: the path through the ruler's points and its total distance in a
// label box; and `RulerOverlay`, the component that draws one ruler every frame. Sizes are screen pixels,
// divided by the zoom. The label texts are laid out once each and kept until `dispose`.
#include <QColor>
#include <QFont>
#include <QPen>
#include <QStaticText>
#include <map>
#include <optional>
#include <string>

#include "platform/game/component.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/ruler.h"
#include "tabletop_core/world_rect.h"

namespace app {

class SceneStore;
class TabletopCamera;

class RulerPainter {
 public:
  explicit RulerPainter(QColor colour = Qt::white);
  RulerPainter(const RulerPainter&) = delete;
  RulerPainter& operator=(const RulerPainter&) = delete;

  void setColour(QColor colour);
  // The path, ending at `arrowTo`'s edge when given, with the total beside its end; `owner` is named with it.
  void paint(QPainter& painter, const tabletop::Ruler& ruler, const tabletop::GridConfiguration& grid, double zoom,
             std::optional<tabletop::WorldRect> arrowTo = std::nullopt, double viewRight = 1e300,
             const std::optional<std::string>& owner = std::nullopt);
  // A distance label beside `beside`, on its left when it would pass the view's right edge.
  void paintEndLabel(QPainter& painter, const std::string& text, const tabletop::WorldRect& beside, double viewRight,
                     double zoom);
  void dispose() { _texts.clear(); }

 private:
  const QStaticText& laidOut(const std::string& text);

  QPen _pen;
  QFont _font;
  std::map<std::string, QStaticText> _texts;
};

// Draws one measuring ruler in its colour with its owner's name; nothing while the store holds no scene.
class RulerOverlay final : public platform::Component {
 public:
  RulerOverlay(const TabletopCamera& camera, tabletop::Ruler ruler, const SceneStore& store,
               QColor colour = QColor::fromRgba(0xFFC9AA71), std::optional<std::string> owner = std::nullopt);

  const tabletop::Ruler& ruler() const { return _ruler; }
  void setRuler(tabletop::Ruler ruler);
  void setOwner(std::optional<std::string> owner);

  void render(QPainter& painter) override;
  void onRemove() override { _painter.dispose(); }

 private:
  const TabletopCamera& _camera;
  tabletop::Ruler _ruler;
  const SceneStore& _store;
  std::optional<std::string> _owner;
  RulerPainter _painter;
};

}  // namespace app
