#pragma once
// The component that draws one token, posed from its model: centred on its position, its size in cells
// times the cell size, turned by its rotation, drawn at priority `z`, at 0.55 opacity when only GMs see
// it. `apply` gives it a new model and cell size and poses it again. The game answers the callbacks anew
// whenever the token draws. While a gesture drags the token it shows the gesture's preview pose instead of
// the stored one, and a refused step shakes it for a moment.
#include <functional>
#include <optional>
#include <string>

#include "platform/game/component.h"
#include "tabletop_core/token_model.h"

namespace app {

struct TokenLook {
  std::function<bool(const std::string& id)> hidden = [](const std::string&) { return false; };
  std::function<bool(const tabletop::TokenModel&)> dimmed = [](const tabletop::TokenModel&) { return false; };
  // Overhead tokens only: the opacity they fade toward.
  std::function<double(const tabletop::TokenModel&)> fade = [](const tabletop::TokenModel&) { return 1.0; };
  std::function<bool()> fadeInstantly = [] { return false; };
  // Another user's drag: drawn at 0.55 opacity, never hidden, dimmed or faded.
  bool ghost = false;
};

class TokenComponent final : public platform::Component {
 public:
  static constexpr double ghostOpacity = 0.55;
  static constexpr double shakeSeconds = 0.08;

  TokenComponent(tabletop::TokenModel token, double cellSize, TokenLook look = {});

  const tabletop::TokenModel& token() const { return _token; }
  double cellSize() const { return _cellSize; }
  // The opacity of its pose: 0.55 for a GM-only token, else 1.
  double poseOpacity() const { return _poseOpacity; }
  void apply(tabletop::TokenModel token, double cellSize);

  // The token to show in place of the stored one (set and cleared by the gesture controller); none: the
  // stored one.
  std::function<tabletop::TokenModel(const tabletop::TokenModel&)> previewPose;
  // The preview as last posed.
  const std::optional<tabletop::TokenModel>& preview() const { return _preview; }
  // The preview, else the stored token: what is drawn and hit.
  const tabletop::TokenModel& shown() const { return _preview ? *_preview : _token; }
  // Poses it again after its preview was set or cleared.
  void showPose();
  // A refused step: the token shakes for `shakeSeconds`; a second refusal starts it again.
  void startShake();
  double shake() const { return _shake; }

  void update(double dt) override;
  void render(QPainter& painter) override;
  bool containsPoint(const platform::PointerPosition& at) const override;

 private:
  void pose();

  tabletop::TokenModel _token;
  double _cellSize;
  TokenLook _look;
  double _poseOpacity = 1;
  double _shake = 0;
  std::optional<tabletop::TokenModel> _preview;
};

}  // namespace app
