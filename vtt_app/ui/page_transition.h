#pragma once
// The frames of the page and dialog transitions and the effect that draws them. A transition is a function
// from the route's animation value t (0 to 1 while a page enters, 1 back to 0 while it leaves) to a frame:
// what lies under the page (a flat dark layer or the closing vignette) and how the page itself is drawn.
// A frame with nothing to do is settled; the effect is removed then, so a shown page costs no extra painting.
#include <QColor>
#include <QGraphicsEffect>
#include <QRectF>
#include <QSizeF>
#include <functional>

#include "vtt_app/ui/kept_picture.h"
#include "vtt_app/ui/palette.h"

namespace app {

// The dark of both page transitions.
inline constexpr QColor transitionDark = palette::dark;

enum class BrindleTransition { descend, dip };

struct TransitionFrame {
  enum class Underlay { none, dark, vignette };
  Underlay underlay = Underlay::none;
  double underlayValue = 0;  // the dark layer's opacity, or the vignette's progress
  double opacity = 1;
  double offsetY = 0;  // the page is drawn this much lower
  double scale = 1;    // about the page's centre

  bool isSettled() const { return underlay == Underlay::none && opacity >= 1 && offsetY == 0 && scale == 1; }
  friend bool operator==(const TransitionFrame&, const TransitionFrame&) = default;
};

// Where a route's animation stands: its value, whether it runs backwards (a pop), the route's size and
// whether the page stack asks for reduced motion.
struct TransitionState {
  double t = 1;
  bool reverse = false;
  QSizeF size;
  bool reduced = false;
};

using TransitionBuilder = std::function<TransitionFrame(const TransitionState&)>;

// The dip: the screen darkens over the first 40 %, then the page fades in while rising 8 px.
TransitionFrame dipFrame(double t);
// The descend: a vignette closes in over the first 42 %, the screen stays dark until 55 %, then the page
// fades in while settling from 103 % to its size.
TransitionFrame descendFrame(double t);
// The reduced form of every page change: the page faded by t, nothing else.
TransitionFrame fadeFrame(double t);
// The page transition of `transition`, or the plain fade when motion is reduced.
TransitionFrame brindleTransitionFrame(BrindleTransition transition, bool reduced, double t);

// The closing vignette's radial gradient over a view: its radius in pixels and its four colour stops
// (clear, clear, dark, dark).
struct VignetteGradient {
  double radius = 0;
  double clearUntil = 0;  // f
  double darkFrom = 0;    // g
};
VignetteGradient closingVignette(const QSizeF& size, double progress);
// Paints the vignette at `progress` over `rect`: full dark at 1, nothing on an empty rect.
void paintClosingVignette(QPainter& painter, const QRectF& rect, double progress);

// Draws its widget as the current frame: the underlay over the widget's rect, then the widget's pixels
// with the frame's opacity, offset and scale. The widget's picture is kept from frame to frame while the
// widget is unchanged: a page as large as the window was pictured afresh on every frame of its transition.
class TransitionEffect : public QGraphicsEffect {
  Q_OBJECT

 public:
  explicit TransitionEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

  void setFrame(const TransitionFrame& frame);
  const TransitionFrame& frame() const { return _frame; }
  // How often the widget was pictured afresh, for tests.
  int pictureCount() const { return _kept.pictureCount(); }

 protected:
  void draw(QPainter* painter) override;
  void sourceChanged(ChangeFlags flags) override;

 private:
  TransitionFrame _frame;
  KeptSourcePicture _kept;
};

}  // namespace app
