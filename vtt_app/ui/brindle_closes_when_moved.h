#pragma once
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace app {

// Calls `onMoved` when the window around the watched widget changes its size or pixel ratio, or when the
// nearest scroll area around it scrolls: what a menu or popover beside that widget closes on.
class BrindleClosesWhenMoved : public QObject {
 public:
  BrindleClosesWhenMoved(QObject* parent, std::function<void()> onMoved);

  // Watches the surroundings of `anchor` as they are now; none stops watching.
  void watch(QWidget* anchor);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> _onMoved;
  QPointer<QWidget> _window;
  std::vector<QMetaObject::Connection> _scrolls;
};

}  // namespace app
