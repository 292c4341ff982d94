#pragma once
// Runs a callback once the event being handled now is over, before the next event reaches any object of
// this thread. Qt has no microtask queue: a zero-time timer or a queued call runs only after the input and
// network events already waiting, so an edit made by the next event could still count as part of this one.
// An application-wide event filter sees that next event first, whatever it is.
//
//   RunEnd runEnd;
//   runEnd.arm([this] { closeGesture(); });   // every callback armed before the end runs then, in order
//
// Without a Qt application there is no event loop to wait for: the callback runs at once. UI thread only.
#include <QObject>
#include <functional>
#include <vector>

namespace app {

class RunEnd final : public QObject {
 public:
  RunEnd() = default;
  ~RunEnd() override;
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

  void arm(std::function<void()> done);
  bool isArmed() const { return !_done.empty(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fire();

  std::vector<std::function<void()>> _done;
};

}  // namespace app
