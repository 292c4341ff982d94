#pragma once
// Draws the book's area pins in the table's overlay layer: a dark diamond carrying the area key, the
// section title in a pill beside it, both on soft shadows, at the same size on screen whatever the zoom.
// A pin the players cannot see is dimmed and tagged "Hidden"; the hovered pin gets a white ring. It draws
// `TablePins::shown()` every frame, so a dragged pin follows the pointer.
//
//   overlay.insert(std::make_unique<PinLayer>(game.tabletopCamera(), game.pins()));
//
// Text layouts are made once per key and per title, shadows once per shape, pens and paths once.
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QStaticText>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/game/component.h"
#include "platform/state/subscription.h"
#include "tabletop_core/map_pin.h"
#include "vtt_app/tabletop/edit/hidden_tag.h"

namespace app {

class TablePins;
class TabletopCamera;

class PinLayer final : public platform::Component {
 public:
  static constexpr int drawingPriority = 5;
  // Screen pixels.
  static constexpr double reach = 14;           // the diamond's half-diagonal
  static constexpr double ringReach = 16.5;     // the hover ring's
  static constexpr double keyMaxWidth = 20;     // a wider key is scaled down to this
  static constexpr double titleMaxWidth = 160;  // a longer title is cut with "…"
  static constexpr double shadowSigma = 7;
  static constexpr double shadowDrop = 4;
  static constexpr int hiddenAlpha = 0x8C;

  PinLayer(const TabletopCamera& camera, TablePins& pins);
  ~PinLayer() override;

  // What the last frame drew, for the tests.
  struct DrawnPin {
    std::string id;
    QString title;  // as shown, cut to fit; empty without a pill
    double titleWidth = 0;
    double keyWidth = 0;  // on screen, after any scaling
    bool hidden = false;  // dimmed and tagged
    bool ringed = false;
  };
  const std::vector<DrawnPin>& drawn() const { return _drawn; }
  // The layouts made so far, keys and titles together.
  std::size_t layoutCount() const { return _keys.size() + _titles.size(); }

  void render(QPainter& painter) override;
  void onRemove() override;

 private:
  // A shape's blurred shadow at one pixel ratio; `origin` is its top-left in screen pixels from the pin.
  struct Shadow {
    QImage image;
    QPointF origin;
  };
  struct Key {
    QStaticText text;
    QSizeF size;
  };
  struct Title {
    QStaticText text;
    QSizeF size;
    QPainterPath pill;
    std::optional<Shadow> shadow;
  };

  const Key& keyOf(const std::string& key);
  Title& titleOf(const std::string& title);
  const Shadow& shadowOf(Title& title, double ratio);
  // The pin itself, its centre at the painter's origin in screen pixels.
  void paintPin(QPainter& painter, const Key& key, Title* title, double ratio);
  // The pin drawn through a translucent layer.
  void paintDimmed(QPainter& painter, const Key& key, Title* title, double ratio);

  const TabletopCamera& _camera;
  TablePins& _pins;
  QPainterPath _diamond;
  QPainterPath _ring;
  QColor _fill;
  QPen _outline;
  QPen _ringPen;
  QColor _text;
  QFont _keyFont;
  QFont _titleFont;
  std::map<std::string, Key> _keys;
  std::map<std::string, Title> _titles;
  std::optional<Shadow> _diamondShadow;
  double _shadowRatio = 0;  // the pixel ratio the shadows were made at
  QImage _layer;            // a dimmed pin's picture, reused
  HiddenTag _hiddenTag;
  std::vector<DrawnPin> _drawn;
  // A change of the pins, the hovered pin or a drag asks for the next frame.
  platform::Subscription _pinsListening;
  platform::Subscription _hoverListening;
  platform::Subscription _dragListening;
};

}  // namespace app
