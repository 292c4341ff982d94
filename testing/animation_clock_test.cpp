#include "testing/animation_clock.h"

#include <QCoreApplication>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

// How many of the clock's 16 ms steps a 300 ms motion started now takes to end.
int stepsOfAMotion(testing_support::AnimationClock& clock) {
  QVariantAnimation motion;
  motion.setStartValue(0.0);
  motion.setEndValue(1.0);
  motion.setDuration(300);
  motion.start();
  int steps = 0;
  while (motion.state() == QAbstractAnimation::Running && steps < 100) {
    clock.advance(16);
    ++steps;
  }
  return steps;
}

}  // namespace

TEST(AnimationClock, EveryMotionTakesItsOwnTimeAlsoAfterTheClockStoodStillWithNothingRunning) {
  testing_support::AnimationClock clock;
  EXPECT_EQ(stepsOfAMotion(clock), 19);
  // Qt stops a driver with nothing to run from the event loop.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ASSERT_FALSE(clock.isRunning());
  // Started again after a stop, the driver's time must not carry the time before it.
  EXPECT_EQ(stepsOfAMotion(clock), 19);
  clock.advance(1000);
  EXPECT_EQ(stepsOfAMotion(clock), 19);
}
