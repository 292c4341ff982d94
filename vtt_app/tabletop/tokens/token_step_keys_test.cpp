#include "vtt_app/tabletop/tokens/token_step_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

struct SteppingKeys {
  std::vector<std::pair<int, int>> steps;
  StepOutcome outcome = StepOutcome::moved;
  app::TokenStepKeys keys{[this](int dx, int dy) {
    steps.emplace_back(dx, dy);
    return outcome;
  }};
};

TEST(TokenStepKeysTest, HeldKeysAddUpAndOnlyAMovingStepRepeats) {
  SteppingKeys t;
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Up)), KeyResult::handled);
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Left)), KeyResult::handled);
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Right)), KeyResult::handled);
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
  EXPECT_EQ(t.keys.keyEvent(arrow(Qt::Key_Right, false)), KeyResult::handled);
  EXPECT_TRUE(t.keys.isRepeating()) << "Down is still held";
  t.keys.keyEvent(arrow(Qt::Key_Down, false));
  EXPECT_FALSE(t.keys.isRepeating());

  t.keys.keyEvent(arrow(Qt::Key_Left));
  t.keys.release();
  EXPECT_TRUE(t.keys.held().empty());
  EXPECT_FALSE(t.keys.isRepeating());
}

}  // namespace
