#pragma once
// One ruler on the table, in the overlay layer: the measure tool's own (gold, no name) or another user's
// (their colour, their name before the end label). The ruler, the owner and the kept flag may change
// between frames; nothing is drawn while the store holds no scene.
#include <QColor>
#include <optional>
#include <string>

#include "platform/game/component.h"
#include "tabletop_core/ruler.h"
#include "vtt_app/tabletop/tools/ruler_painter.h"

namespace app {

class SceneStore;
class TabletopCamera;

class RulerOverlay final : public platform::Component {
 public:
  RulerOverlay(const TabletopCamera& camera, tabletop::Ruler ruler, const SceneStore& store,
               QColor colour = QColor::fromRgba(0xFFC9AA71), std::optional<std::string> owner = std::nullopt);

  const tabletop::Ruler& ruler() const { return _ruler; }
  void setRuler(tabletop::Ruler ruler);
  const std::optional<std::string>& owner() const { return _owner; }
  void setOwner(std::optional<std::string> owner);
  // A kept ruler stays after its drag and is drawn dashed.
  bool kept() const { return _kept; }
  void setKept(bool kept);
  const RulerPainter& painter() const { return _painter; }

  void render(QPainter& painter) override;
  void onRemove() override { _painter.dispose(); }

 private:
  const TabletopCamera& _camera;
  tabletop::Ruler _ruler;
  const SceneStore& _store;
  std::optional<std::string> _owner;
  bool _kept = false;
  RulerPainter _painter;
};

}  // namespace app
