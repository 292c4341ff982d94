/*
 * Gives the step a single-shot timer of its own, parented to the context so that both go together.
 */
#include "vtt_app/ui/next_pass.h"

#include <QTimer>
#include <utility>

namespace app {

void onNextPass(QObject* context, std::function<void()> step) {
  auto* timer = new QTimer(context);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, context, [timer, step = std::move(step)] {
    timer->deleteLater();
    step();
  });
  timer->start(0);
}

}  // namespace app
