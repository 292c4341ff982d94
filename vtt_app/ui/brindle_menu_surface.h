#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "vtt_app/ui/brindle_menu_style.h"

namespace app {

// The frame of a menu or popover: fill, border, rounded corners and shadow around one child, and the
// motion: opening, it unrolls from the edge next to its anchor while sliding 4 px into place and fading in
// twice as fast; closing, it fades out where it stands.
class BrindleMenuSurface : public QWidget {
  Q_OBJECT

 public:
  BrindleMenuSurface(QWidget* child, bool above, const BrindleMenuStyle& style = BrindleMenuStyle::standard());

  QWidget* child() const { return _child; }
  void setAbove(bool above);
  bool isAbove() const { return _above; }
  // The linear motion value and whether it is running backwards (closing).
  void setMotion(double value, bool closing);
  double motion() const { return _motion; }
  // The frame's size around a child of `childSize`, its shadow included.
  QSize sizeFor(const QSize& childSize) const;
  QMargins shadowMargins() const;
  // The box's rectangle, in this widget, at full motion.
  QRect boxRect() const;
  // Where the surface stands at full motion, in its parent; the motion moves and clips it from there.
  void setRestingGeometry(const QRect& rect);
  QRect restingGeometry() const { return _resting; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();

  BrindleMenuStyle _style;
  QWidget* _frame = nullptr;  // the full box; this widget clips it while unrolling
  QWidget* _child = nullptr;
  QRect _resting;
  bool _above = false;
  double _motion = 1;
  bool _closing = false;
};

}  // namespace app
