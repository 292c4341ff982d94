#pragma once
// A clock for Qt's animations that moves only when the test moves it, so a test can look at a motion part
// way through however loaded the machine is. It drives every animation of this thread while it lives.
//
//   testing_support::AnimationClock clock;
//   toggle->setValue(true);
//   clock.advance(40);   // 40 ms into the motion
#include <QAnimationDriver>
#include <QCoreApplication>

namespace testing_support {

class AnimationClock final : public QAnimationDriver {
 public:
  AnimationClock() { install(); }
  ~AnimationClock() override { uninstall(); }
  AnimationClock(const AnimationClock&) = delete;
  AnimationClock& operator=(const AnimationClock&) = delete;

  // Lets animations started just now begin (Qt registers them through two queued calls), then moves every
  // running one on by `ms`.
  void advance(qint64 ms) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    _now += ms;
    QAnimationDriver::advance();
  }
  // Qt reads a driver's time from its own start: the driver stops when no animation runs, and on the next
  // start Qt adds this time to where it stood. Time since creation would throw every later motion to its end
  // on its first step.
  qint64 elapsed() const override { return _now - _startedAt; }

 protected:
  void start() override {
    _startedAt = _now;
    QAnimationDriver::start();
  }

 private:
  qint64 _now = 0;
  qint64 _startedAt = 0;
};

}  // namespace testing_support
