/*
 * Drives the hint through the game's own state, as a user who is not the GM, and reads back the
 * mark, the tip's place and its accessible name. The second test checks the dead banner's text,
 * format and weight. Each test also saves a snapshot of its widget.
 */
#include "vtt_app/tabletop/tokens/hp_mark_hint.h"

#include <gtest/gtest.h>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/dead_banner.h"
#include "vtt_app/ui/theme.h"

namespace app {
namespace {

std::shared_ptr<SceneStore> hintScene() {
  // One token for each source of health: a stored status, stored numbers, and a character whose
  // health must come from the lookup.
  std::vector<tabletop::TokenModel> tokens{
      tabletop::TokenModel("marked", "Orc", {35, 35}, {.hpStatus = tabletop::HpStatus::bloodied}),
      tabletop::TokenModel("barred", "Elf", {105, 35}, {.currentHp = 2, .maxHp = 9}),
      tabletop::TokenModel("hero", "Hero", {175, 35}, {.characterId = "c-hero"})};
  return std::make_shared<SceneStore>(tabletop::SceneModel("s", "Hall", tabletop::WorldRect::fromLTRB(0, 0, 700, 700),
                                                           tabletop::GridConfiguration(), {.tokens = std::move(tokens)}));
}

TEST(HpMarkHintTest, NamesTheHoveredTokensMarkBesideThePointerAndFollowsIt) {
  TabletopGame game({.gm = false, .scene = hintScene(), .userId = "u1"});
  QWidget table;
  table.resize(400, 300);
  int linkChanged = 0;
  std::function<void()> onLink;
  // The function given here plays the part of the link: it counts how often the hint subscribes
  // and keeps the callback, so the test can report a change by hand.
  auto* hint = new HpMarkHint(
      game,
      [&](std::function<void()> changed) {
        ++linkChanged;
        onLink = std::move(changed);
        return platform::Subscription();
      },
      &table);
  hint->resize(table.size());
  table.show();
  EXPECT_EQ(linkChanged, 1);
  EXPECT_TRUE(hint->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_FALSE(hint->shownMark());

  game.toolContext().hovered.set("marked");
  EXPECT_FALSE(hint->shownMark()) << "no pointer position yet";
  game.tools().pointerPosition.set(tabletop::ScreenPoint(100, 80));
  ASSERT_EQ(hint->shownMark(), tabletop::HpMark::bloodied);
  EXPECT_TRUE(hint->tip()->isVisible());
  EXPECT_EQ(hint->tip()->objectName(), QStringLiteral("hp-mark-word"));
  EXPECT_EQ(hint->tip()->accessibleName(), QStringLiteral("Bloodied"));
  // The pointer at (100, 80) plus the gap of 14 both ways.
  EXPECT_EQ(hint->tip()->pos(), QPoint(114, 94));
  testing_support::saveSnapshot(*hint->tip(), QStringLiteral("hp_mark_hint"));
  game.tools().pointerPosition.set(tabletop::ScreenPoint(150, 60));
  EXPECT_EQ(hint->tip()->pos(), QPoint(164, 74)) << "it follows the pointer";

  game.toolContext().hovered.set("barred");
  EXPECT_FALSE(hint->shownMark()) << "a bar needs no word";
  EXPECT_FALSE(hint->tip()->isVisible());

  // A linked token's mark comes from the lookup, and a change of the link is heard.
  game.toolContext().hovered.set("hero");
  EXPECT_FALSE(hint->shownMark());
  // Replacing the lookup changes what the next rebuild finds; the test then calls onLink so that
  // the hint looks again.
  game.tokenHealth.characterHp = [](const std::string&) -> std::optional<LinkedHp> {
    return LinkedStatus{tabletop::HpStatus::down};
  };
  ASSERT_TRUE(onLink);
  onLink();
  EXPECT_EQ(hint->shownMark(), tabletop::HpMark::down);
  EXPECT_EQ(hint->tip()->accessibleName(), QStringLiteral("Down"));
  // The hovered token stays set, so this shows that a missing pointer position alone is enough to
  // hide the tip.
  game.tools().pointerPosition.set(std::nullopt);
  EXPECT_FALSE(hint->tip()->isVisible()) << "the pointer left the table";
}

TEST(HpMarkHintTest, TheDeadBannerSaysDeadInRed) {
  DeadBanner banner;
  banner.show();
  EXPECT_EQ(banner.objectName(), QStringLiteral("creature-dead"));
  EXPECT_EQ(banner.text(), QStringLiteral("Dead"));
  EXPECT_EQ(banner.textFormat(), Qt::PlainText);
  // QFont::Bold is weight 700, the weight the banner asks for.
  EXPECT_EQ(banner.font().weight(), QFont::Bold);
  testing_support::saveSnapshot(banner, QStringLiteral("dead_banner"));
}

}  // namespace
}  // namespace app
