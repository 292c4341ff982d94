/*
 * Draws a thin line in the middle of a strip whose breadth the theme fixes at construction and
 * whose length follows the layout.
 */
#include "vtt_app/ui/brindle_divider.h"

#include <QPainter>
#include <QWidget>

#include "vtt_app/ui/theme.h"

namespace app {

namespace {

class BrindleDividerLine final : public QWidget {
 public:
  BrindleDividerLine(QWidget* parent, Qt::Orientation orientation) : QWidget(parent), _orientation(orientation) {
    const int space = appTheme().divider.space;
    if (orientation == Qt::Horizontal) {
      setFixedHeight(space);
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
      setFixedWidth(space);
      setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const DividerStyle& divider = appTheme().divider;
    const bool across = _orientation == Qt::Horizontal;
    const int room = across ? height() : width();
    // Centres the line in the strip. With a space of 16 and a thickness of 1 it starts at (16 - 1)
    // / 2 = 7, leaving 7 pixels before it and 8 after.
    const int at = (room - divider.thickness) / 2;
    const QRect line = across ? QRect(0, at, width(), divider.thickness) : QRect(at, 0, divider.thickness, height());
    QPainter(this).fillRect(line, divider.color);
  }

 private:
  Qt::Orientation _orientation;
};

}  // namespace

QWidget* brindleDivider(QWidget* parent, Qt::Orientation orientation) {
  return new BrindleDividerLine(parent, orientation);
}

}  // namespace app
