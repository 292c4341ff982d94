#pragma once
// The GM's tip beside the pointer over a light: "<name> · <action>", 14 px right of and below the pointer,
// naming the light by its preset ("Torch", "Light" when no preset has its radii, "Darkness") and what a
// click does to it. It lies over the whole map and never takes the pointer.
//
//   auto* hint = new LightHint(game, map);   // sized to the map by its owner
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/subscription.h"
#include "tabletop_core/vision/placed_light.h"

namespace app {

class TabletopGame;

class LightHint final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int offset = 14;

  explicit LightHint(TabletopGame& game, QWidget* parent = nullptr);
  ~LightHint() override;

  // What the tip says of the light; "Torch · click to put out".
  static QString textFor(const tabletop::PlacedLight& light);
  // The tip shown now; none while no light is hovered or the pointer is off the table.
  const std::optional<QString>& text() const { return _text; }
  // Where the box stands, in the widget.
  QRect box() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  TabletopGame& _game;
  std::optional<QString> _text;
  QPoint _pointer;
  platform::Subscription _lightListening;
  platform::Subscription _pointerListening;
};

}  // namespace app
