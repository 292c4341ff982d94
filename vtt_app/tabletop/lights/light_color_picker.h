#pragma once
// Seven named colours for lights as 28 px swatches, 6 px apart, wrapping onto further rows. "White" stands
// for no colour. A swatch is picked when the picker is not mixed and its stored value is the current one;
// a tap hands the swatch's stored value to `onPicked`. The picker keeps nothing: the owner passes the new
// value back.
//
//   auto* colours = new LightColorPicker(light.color(), false, [&](std::optional<std::uint32_t> c) { ... });
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/ui/brindle_press.h"

namespace app {

struct LightColour {
  QString name;
  std::optional<std::uint32_t> stored;  // none: "White", no colour
  std::uint32_t shown;
};

// In the picker's order: White, Flame, Sunlight, Moonlight, Arcane, Verdant, Infernal.
const std::vector<LightColour>& lightColours();

class LightColorSwatch final : public BrindlePress {
  Q_OBJECT

 public:
  static constexpr int side = 28;

  LightColorSwatch(LightColour colour, QWidget* parent = nullptr);

  const LightColour& colour() const { return _colour; }
  void setPicked(bool picked);
  bool isPicked() const { return _picked; }

  QSize sizeHint() const override { return {side, side}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  void refreshSemantics();

  LightColour _colour;
  bool _picked = false;
};

class LightColorPicker final : public QWidget {
  Q_OBJECT

 public:
  using OnPicked = std::function<void(std::optional<std::uint32_t>)>;

  LightColorPicker(std::optional<std::uint32_t> value, bool mixed, OnPicked onPicked, QWidget* parent = nullptr);

  void setValue(std::optional<std::uint32_t> value, bool mixed);
  // "light-color-white", "light-color-flame", ...
  LightColorSwatch* swatch(const QString& name) const;
  const std::vector<LightColorSwatch*>& swatches() const { return _swatches; }

 private:
  std::vector<LightColorSwatch*> _swatches;
  OnPicked _onPicked;
};

}  // namespace app
