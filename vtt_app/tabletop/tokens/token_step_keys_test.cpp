/*
 * Checks the arrow key stepping against a virtual clock: which steps are asked for, when, and what
 * ends the repeat. SteppingKeys records each step with its time and answers with a settable
 * outcome, so a test presses keys through arrow, lets time pass through wait and compares the two
 * lists.
 */
#include "vtt_app/tabletop/tokens/token_step_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/state/fake_clock.h"

namespace {

using app::KeyResult;
using app::StepOutcome;
using ::testing::ElementsAre;
using ::testing::Pair;

platform::KeyEvent arrow(int key, bool down = true, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                         bool autoRepeat = false) {
  platform::KeyEvent event;
  event.key = key;
  event.modifiers = modifiers;
  event.down = down;
  event.autoRepeat = autoRepeat;
  return event;
}

using namespace std::chrono_literals;

// The clock is declared before the keys because members are initialised in that order and the keys
// take the clock.
struct SteppingKeys {
  std::vector<std::pair<int, int>> steps;
  // The virtual time of each step, in milliseconds.
  std::vector<std::int64_t> times;
  StepOutcome outcome = StepOutcome::moved;
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::int64_t now = 0;
  app::TokenStepKeys keys{[this](int dx, int dy) {
                            steps.emplace_back(dx, dy);
                            times.push_back(now);
                            // Left and Right together step nowhere.
                            return dx == 0 && dy == 0 ? StepOutcome::none : outcome;
                          },
                          clock};
  void wait(std::int64_t ms) {
    // Advances one millisecond at a time with now moved first, so a timer firing inside advance
    // records its own due time. One large advance would stamp several steps with the same time.
    for (std::int64_t i = 0; i < ms; ++i) {
      ++now;
      clock->advance(1ms);
    }
  }
};

TEST(TokenStepKeysTest, HeldKeysAddUpAndOnlyAMovingStepRepeats) {
  SteppingKeys t;
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Up)), KeyResult::handled);
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Left)), KeyResult::handled);
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Right)), KeyResult::handled);
  // Up gives (0, -1), Left makes it (-1, -1), and Right cancels Left, leaving (0, -1).
  EXPECT_THAT(t.steps, ElementsAre(Pair(0, -1), Pair(-1, -1), Pair(0, -1)));
  EXPECT_TRUE(t.keys.isRepeating());
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Up, true, Qt::NoModifier, true)), KeyResult::handled);
  EXPECT_EQ(t.steps.size(), 3u) << "the keyboard's repeat does not step";

  t.outcome = StepOutcome::blocked;
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Down)), KeyResult::handled);
  EXPECT_FALSE(t.keys.isRepeating()) << "a step that moves nothing ends the repeat";
}

TEST(TokenStepKeysTest, ModifiedArrowsAndOtherKeysAreLeftAlone) {
  SteppingKeys t;
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Right, true, Qt::ControlModifier)), KeyResult::ignored);
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Right, true, Qt::AltModifier)), KeyResult::ignored);
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_A)), KeyResult::ignored);
  EXPECT_TRUE(t.steps.empty());
}

TEST(TokenStepKeysTest, LettingGoOfTheKeysOrReleasingStopsTheRepeat) {
  SteppingKeys t;
  t.keys.keyEvent(arrow(Qt::Key_Right));
  t.keys.keyEvent(arrow(Qt::Key_Down));
  // The key-up itself makes no step; it only takes Right out of the sum for the next one.
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Right, false)), KeyResult::handled);
  EXPECT_TRUE(t.keys.isRepeating()) << "Down is still held";
  t.keys.keyEvent(arrow(Qt::Key_Down, false));
  EXPECT_FALSE(t.keys.isRepeating());

  t.keys.keyEvent(arrow(Qt::Key_Left));
  t.keys.release();
  EXPECT_TRUE(t.keys.held().empty());
  EXPECT_FALSE(t.keys.isRepeating());
}

TEST(TokenStepKeysTest, AHeldKeyRepeatsAfter300MsThenEvery150UntilAStepMovesNothing) {
  SteppingKeys t;
  t.keys.keyEvent(arrow(Qt::Key_Right));
  t.wait(299);
  EXPECT_EQ(t.times.size(), 1u);
  t.wait(601);
  // 299 + 601 = 900 ms in all: the press at 0, the delay at 300, then every 150 ms up to 900.
  EXPECT_THAT(t.times, ::testing::ElementsAre(0, 300, 450, 600, 750, 900));
  t.outcome = StepOutcome::blocked;
  t.wait(150);
  EXPECT_FALSE(t.keys.isRepeating()) << "the first step that moves nothing ends the repeat";
  t.wait(600);
  // Six steps that moved plus the blocked one at 1050 ms; the 600 ms after it add none.
  EXPECT_EQ(t.times.size(), 7u);
}

TEST(TokenStepKeysTest, ASecondKeyStepsDiagonallyAndRestartsTheDelayAndOppositeKeysEndTheRepeat) {
  SteppingKeys t;
  t.keys.keyEvent(arrow(Qt::Key_Up));
  t.wait(200);
  t.keys.keyEvent(arrow(Qt::Key_Left));
  t.wait(299);
  EXPECT_THAT(t.steps, ElementsAre(Pair(0, -1), Pair(-1, -1))) << "the delay starts again";
  t.wait(1);
  t.keys.keyEvent(arrow(Qt::Key_Up, false));
  t.wait(150);
  // Left at 200 ms restarts the delay, so the third step comes at 500 rather than 300. Up is let
  // go then, and the periodic timer steps with Left alone at 650.
  EXPECT_THAT(t.steps, ElementsAre(Pair(0, -1), Pair(-1, -1), Pair(-1, -1), Pair(-1, 0)));
  EXPECT_TRUE(t.keys.isRepeating());

  t.keys.keyEvent(arrow(Qt::Key_Right));
  EXPECT_EQ(t.steps.back(), std::make_pair(0, 0));
  EXPECT_FALSE(t.keys.isRepeating()) << "Left and Right together step nowhere";
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Right, true, Qt::MetaModifier)), KeyResult::ignored);
}

}  // namespace
