#include "vtt_app/ui/brindle_divider.h"

#include <QPainter>
#include <QWidget>

#include "vtt_app/ui/palette.h"

namespace app {

namespace {

class BrindleDividerLine final : public QWidget {
 public:
  explicit BrindleDividerLine(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette::outlineVariant); }
};

}  // namespace

QWidget* brindleDivider(QWidget* parent) { return new BrindleDividerLine(parent); }

}  // namespace app
