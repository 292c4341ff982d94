#include "vtt_app/packs/pack_row_steps.h"

#include <QTimer>
#include <utility>

namespace app {

void packOnNextPass(QObject* context, std::function<void()> step) {
  auto* timer = new QTimer(context);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, context, [timer, step = std::move(step)] {
    timer->deleteLater();
    step();
  });
  timer->start(0);
}

int packHeightAt(const QWidget& widget, int width) {
  const int height = widget.heightForWidth(width);
  return height >= 0 ? height : widget.sizeHint().height();
}

}  // namespace app
