#pragma once
// Above every token in the overlay layer: the hovered token's white outline, the selected ones' gold
// outlines (a GM-only one tagged "Hidden"), the landing outlines and the move ruler of a running drag, and
// the GM's resize and rotate handles. The turn marker rings the token whose turn it is with a pulsing
// halo. Both only read the table.
#include <QPen>
#include <optional>
#include <string>
#include <vector>

#include "platform/game/component.h"
#include "platform/state/observable_value.h"
#include "tabletop_core/ruler.h"
#include "vtt_app/tabletop/edit/hidden_tag.h"
#include "vtt_app/tabletop/tools/ruler_painter.h"

namespace app {

class SceneStore;
class TabletopCamera;
class TokenInteractionController;
class ToolContext;

class TokenOverlay final : public platform::Component {
 public:
  TokenOverlay(ToolContext& context, TokenInteractionController& interaction);

  // The running move's ruler when it belongs to the scene shown; else none.
  std::optional<tabletop::Ruler> moveRuler() const;

  // What the last frame drew, for the tests.
  struct Drawn {
    std::optional<std::string> hovered;
    std::vector<std::string> selected;
    std::vector<tabletop::WorldPoint> hiddenTags;
    std::size_t landings = 0;
    bool ruler = false;
    bool handles = false;
  };
  const Drawn& drawn() const { return _drawn; }
  const RulerPainter& rulerPainter() const { return _ruler; }

  void render(QPainter& painter) override;
  void onRemove() override;

 private:
  ToolContext& _context;
  TokenInteractionController& _interaction;
  QPen _selectionPaint;
  QPen _hoverPaint;
  QPen _landingPaint;
  HiddenTag _hiddenTag;
  RulerPainter _ruler;
  Drawn _drawn;
};

class TurnMarker final : public platform::Component {
 public:
  TurnMarker(const TabletopCamera& camera, const SceneStore& store,
             const platform::ObservableValue<std::optional<std::string>>& turnTokenId);

  // The last frame's ring radius in world units; none when no ring was drawn.
  std::optional<double> drawnRadius() const { return _drawnRadius; }
  double seconds() const { return _seconds; }

  void update(double dt) override;
  void render(QPainter& painter) override;

 private:
  const TabletopCamera& _camera;
  const SceneStore& _store;
  const platform::ObservableValue<std::optional<std::string>>& _turnTokenId;
  double _seconds = 0;
  std::optional<double> _drawnRadius;
};

}  // namespace app
