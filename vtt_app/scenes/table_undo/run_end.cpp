#include "vtt_app/scenes/table_undo/run_end.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

namespace app {

RunEnd::~RunEnd() {
  if (!_done.empty() && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void RunEnd::arm(std::function<void()> done) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) {
    done();
    return;
  }
  _done.push_back(std::move(done));
  if (_done.size() > 1) return;
  application->installEventFilter(this);
  // Makes sure some event comes even when nothing else is waiting; the filter sees it before it runs.
  QTimer::singleShot(0, this, [this] { fire(); });
}

bool RunEnd::eventFilter(QObject* /*watched*/, QEvent* /*event*/) {
  fire();
  return false;
}

void RunEnd::fire() {
  if (_done.empty()) return;
  std::vector<std::function<void()>> done = std::exchange(_done, {});
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
  for (const auto& callback : done) callback();
}

}  // namespace app
