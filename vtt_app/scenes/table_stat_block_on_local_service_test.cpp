// The stat block dock at two live tables through the local service: the GM's selected monster with its
// conditions and hit points, popping it out, a creature the GM gives a player, and placing monsters.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/root/table_links.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#include "vtt_app/combat/monster_panels.h"
#include "vtt_app/combat/stat_block.h"
#include "vtt_app/combat/stat_block_dock.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_character_views.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/scenes/table_palette.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/panels/floating_layer.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_popover.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Gives each test a service of its own with a GM's and a player's table on it, and lets the test
// body run only when both show the scene and the sample monsters are there. What one table does
// reaches the other through the service, so the tests poll with `waitUntil` for anything that has
// to cross.
class StatBlockDockOnLocalService : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in `SetUp` keeps the test body from running, so no test goes on without a
    // service.
    ASSERT_TRUE(local.start());
    // The GM's table has start-up's hooks: the palette's Ctrl+Enter on a monster token shows its stat block.
    tables = std::make_unique<testing_support::TwoTables>(
        local.url(), QSize(1280, 720), std::vector<platform::Override>{},
        std::vector<platform::Override>{platform::override(tableHooksProvider, appTableHooks())});
    await(tables->open(QStringLiteral("Crossroads")));
    // Comes after `open`, as it dereferences the scene that opening the campaign provides.
    await(tables->gmTable->movePlayersTo(*tables->scene));
    // The player's scene, the player's presence at the GM's table and the monster entries arrive
    // independently, so each is awaited; later code dereferences the scene and the goblin's entry
    // unchecked.
    ASSERT_TRUE(waitUntil([&] { return tables->playerTable->shownScene().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return tables->gmTable->session().online()->value().contains("dev-player"); }));
    ASSERT_TRUE(waitUntil([&] { return gm().link().monsterEntry("goblin") != nullptr; })) << "the sample goblin";
  }

  SceneTableScreen& gm() { return *tables->gmTable; }
  SceneTableScreen& player() { return *tables->playerTable; }

  // Adds a plain token and then commits one edit that makes it the goblin "Snik", with the given
  // owners and conditions. The id is the added token's, which the edit keeps. It returns without
  // waiting for the player's table, so callers must poll there.
  std::string addGoblin(std::vector<std::string> owners, std::vector<tabletop::TokenCondition> conditions = {}) {
    const std::optional<tabletop::TokenModel> added = gm().game().addToken();
    EXPECT_TRUE(added.has_value());
    const tabletop::TokenModel held = *added;
    const tabletop::TokenModel changed =
        held.copyWith({.name = "Snik", .ownerIds = owners, .conditions = conditions, .monsterId = std::string("goblin")});
    // The change carries the token as it was and as it becomes, which is why `held` is kept beside
    // `changed`.
    gm().game().commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::edit, {tabletop::TokenChange(held, changed)}));
    return added->id();
  }

  // Looks for a button first and then a label, because a key may sit on either. A null root or an
  // unknown key gives an empty string, so a poll may call it before the dock exists.
  static QString shownText(const QWidget* root, const QString& key) {
    if (root == nullptr) return {};
    if (const auto* button = root->findChild<BrindleButton*>(key)) return button->label();
    const auto* label = root->findChild<QLabel*>(key);
    return label ? label->text() : QString();
  }

  // Reads the accessible name, which holds the whole line such as "HP 4 / 7"; empty when the root
  // or the line is not there.
  static QString hpLine(const QWidget* root) {
    const auto* line = root ? root->findChild<QLabel*>(QStringLiteral("stat-block-hp")) : nullptr;
    return line ? line->accessibleName() : QString();
  }

  // The palette's Ctrl+Enter on the GM's token.
  void paletteSecondActionOn(const std::string& tokenId) {
    for (const PaletteItem& item : tablePaletteThings(gm())) {
      if (item.id != "token:" + tokenId) continue;
      // A failed assertion leaves only this helper, not the test that called it.
      ASSERT_TRUE(item.secondAction) << "a monster token offers its stat block";
      EXPECT_TRUE(item.detail && item.detail->endsWith(QStringLiteral("Ctrl+Enter stat block")));
      item.secondAction();
      return;
    }
    // Reached only when no item had the token's id, since a match returns from the loop.
    ADD_FAILURE() << "no palette item for " << tokenId;
  }

  // None when the table has no scene, the token is not there or it has no hit points. None equals
  // no number, so a poll such as `hpOn(...) == 4` simply goes on waiting.
  std::optional<std::int64_t> hpOn(SceneTableScreen& table, const std::string& id) {
    const std::optional<tabletop::SceneModel>& scene = table.game().scene().value();
    const tabletop::TokenModel* token = scene ? scene->tokens().find(id) : nullptr;
    return token ? token->currentHp() : std::nullopt;
  }

  // Members are destroyed in reverse order: the tables go before the service they are connected
  // to, and the drain goes last.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
};

TEST_F(StatBlockDockOnLocalService, TheGmsSelectedMonsterDocksWithItsConditionsAndHitPoints) {
  const std::string goblin = addGoblin({}, {tabletop::TokenCondition("paralyzed")});
  gm().game().toolContext().selection.set(tabletop::Selection::only(goblin));
  QWidget* dock = nullptr;
  // Looks the dock up again on each try and keeps the pointer only as a by-product; the wait ends
  // when the dock is there and the condition has reached its Strength save.
  ASSERT_TRUE(waitUntil([&] {
    dock = gm().dockPanel()->findChild<QWidget*>(QStringLiteral("stat-block-dock"));
    return dock != nullptr && shownText(dock, QStringLiteral("stat-save-STR")) == QStringLiteral("Fails");
  })) << "the paralyzed goblin's Strength save fails";
  EXPECT_EQ(gm().dockPanel()->room(), StatBlockDock::dockWidth);
  EXPECT_EQ(shownText(dock, QStringLiteral("stat-skill-sleightOfHand")), QStringLiteral("Sleight of Hand -1"));
  EXPECT_NE(dock->findChild<QWidget*>(QStringLiteral("condition-reminders")), nullptr);
  for (const char* key : {"stat-block-pop-out", "stat-block-close", "stat-roll-mode", "stat-attack-Scimitar"}) {
    EXPECT_NE(dock->findChild<QWidget*>(QString::fromLatin1(key)), nullptr) << key;
  }

  // Each skill rolls its own bonus as a skill roll.
  const QString campaign = tables->campaign->id();
  // One log entry has to match in everything: the expression, the skill kind and the title. A
  // plain check with the same bonus would not count. The log may still be null, which reads as not
  // rolled yet.
  const auto skillRolled = [&](const std::string& expression, const std::string& title) {
    const auto& log = gm().container().read(chatLogProvider(campaign)).value();
    for (std::size_t i = 0; log && i < log->entries().size(); ++i) {
      const protocol::DiceRoll* roll = log->entries()[i].roll();
      if (roll && roll->expression() == expression && roll->label() &&
          roll->label()->kind() == protocol::RollKind::skill && roll->label()->title().find(title) != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  struct SkillCase {
    const char* key;
    std::string expression;
    std::string title;
  };
  // One bonus above zero and one below: the first is written "1d20+6", the second "1d20-1" with
  // the minus as the only sign.
  for (const SkillCase& skill : std::vector<SkillCase>{{"stat-skill-stealth", "1d20+6", "Stealth"},
                                                       {"stat-skill-sleightOfHand", "1d20-1", "Sleight of Hand"}}) {
    auto* button = dock->findChild<BrindleButton*>(QString::fromLatin1(skill.key));
    ASSERT_NE(button, nullptr) << skill.key;
    button->press();
    EXPECT_TRUE(waitUntil([&] { return skillRolled(skill.expression, skill.title); })) << skill.key;
  }

  // Damage through the popover reaches the token on both tables, and the dock follows in place.
  auto* edit = dock->findChild<BrindlePress*>(QStringLiteral("stat-block-hp-edit"));
  ASSERT_NE(edit, nullptr);
  auto* hp = dock->findChild<StatBlockHitPoints*>();
  EXPECT_EQ(hp->tooltip(), QStringLiteral("Damage or heal")) << "a token has no temporary hit points";
  edit->press();
  ASSERT_TRUE(hp->popover()->isOpen());
  testing_support::saveSnapshot(tables->gmWindow.window(), QStringLiteral("stat-block-hp-popover"));
  // Taken after the popover is open, and cast because the popover hands out its content as a
  // general widget.
  auto* panel = qobject_cast<characters::HpPanel*>(hp->popover()->content());
  panel->field()->setText(QStringLiteral("3"));
  panel->apply(characters::HpChange::damage);
  ASSERT_TRUE(waitUntil([&] { return hpOn(player(), goblin) == 4; })) << "7 less 3, on the player's table too";
  // The line is looked up anew on each try, since only the dock's frame is expected to be the same
  // widget afterwards.
  ASSERT_TRUE(waitUntil([&] {
    const auto* line = gm().dockPanel()->findChild<QLabel*>(QStringLiteral("stat-block-hp"));
    return line != nullptr && line->accessibleName() == QStringLiteral("HP 4 / 7");
  }));
  EXPECT_EQ(gm().dockPanel()->findChild<QWidget*>(QStringLiteral("stat-block-dock")), dock) << "the frame stays";
  testing_support::saveSnapshot(*gm().dockPanel(), QStringLiteral("stat-block-gm-dock"));

  // Popped out, the block floats without the dock's frame and buttons, and still rolls.
  dock->findChild<BrindleIconButton*>(QStringLiteral("stat-block-pop-out"))->press();
  // A popped-out block gives its width back: the dock's room goes from `dockWidth` to 0.
  ASSERT_TRUE(waitUntil([&] { return gm().dockPanel()->room() == 0; }));
  std::unique_ptr<QWidget> floating;
  // Builds a second body straight from the spec, owned by the test and apart from the one in the
  // floating layer.
  for (const FloatingSpec& spec : tableFloatingSpecs(gm())) {
    if (spec.id == QStringLiteral("statBlock")) floating = spec.body();
  }
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->findChild<QWidget*>(QStringLiteral("stat-block-close")), nullptr);
  EXPECT_EQ(floating->findChild<QWidget*>(QStringLiteral("stat-block-dock")), nullptr);
  EXPECT_NE(floating->findChild<BrindleButton*>(QStringLiteral("stat-check-DEX")), nullptr);

  // The floating block follows its token's hit points itself: the same frame and body show the change.
  FloatingPanelFrame* frame = nullptr;
  // Waits for the content as well as the frame, so the 4 hit points left by the damage are known
  // to show before the next change.
  ASSERT_TRUE(waitUntil([&] {
    frame = gm().floatingLayer().frameOf(QStringLiteral("statBlock"));
    return frame != nullptr && hpLine(frame->body()) == QStringLiteral("HP 4 / 7");
  }));
  QWidget* body = frame->body();
  // Sets the value itself and does not subtract: 4 becomes 1, so the line reads "HP 1 / 7".
  gm().game().tokenInteraction().setHp(goblin, 1);
  // Polls the body found before the change, so a replacement body with the right number would not
  // pass.
  ASSERT_TRUE(waitUntil([&] { return hpLine(body) == QStringLiteral("HP 1 / 7"); }));
  EXPECT_EQ(gm().floatingLayer().frameOf(QStringLiteral("statBlock")), frame);
  EXPECT_EQ(frame->body(), body);

  // Closed, the floating block comes back through the palette's Ctrl+Enter on the goblin.
  auto* close = frame->findChild<QWidget*>(QStringLiteral("floating-statBlock-close"));
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  ASSERT_TRUE(waitUntil([&] { return gm().floatingLayer().frameOf(QStringLiteral("statBlock")) == nullptr; }));
  paletteSecondActionOn(goblin);
  // The block returns as a floating frame and not in the dock: closing it did not undo the popping
  // out.
  ASSERT_TRUE(waitUntil([&] { return gm().floatingLayer().frameOf(QStringLiteral("statBlock")) != nullptr; }));

  // Docked again, a closed block and a docked sheet give way to it the same way.
  gm().floating().setFloats(tabletop::FloatingKind::statBlock, false);
  ASSERT_TRUE(waitUntil([&] { return gm().dockPanel()->room() == StatBlockDock::dockWidth; }));
  gm().dockPanel()->findChild<BrindleIconButton*>(QStringLiteral("stat-block-close"))->press();
  ASSERT_TRUE(waitUntil([&] { return gm().dockPanel()->room() == 0; }));
  paletteSecondActionOn(goblin);
  // Searches again and does not reuse `dock`, as the block has been popped out and closed since
  // that was found. The 1 hit point set while floating must show here too.
  ASSERT_TRUE(waitUntil([&] {
    const QWidget* shown = gm().dockPanel()->findChild<QWidget*>(QStringLiteral("stat-block-dock"));
    return shown != nullptr && hpLine(shown) == QStringLiteral("HP 1 / 7");
  }));
}

TEST_F(StatBlockDockOnLocalService, APlayersGivenCreatureAndPlacingMonsters) {
  // Naming the player as owner is what makes the goblin a given creature at the player's table.
  const std::string goblin = addGoblin({"dev-player"});
  // The toggle below acts on the player's own list, so the token has to have arrived there first.
  ASSERT_TRUE(waitUntil([&] { return player().characters().givenToken(goblin).has_value(); }));
  player().characters().toggleGiven(goblin);
  const QWidget* dock = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    dock = player().dockPanel()->findChild<QWidget*>(QStringLiteral("stat-block-dock"));
    return dock != nullptr && dock->findChild<QLabel*>(QStringLiteral("stat-block-subtitle")) != nullptr;
  }));
  EXPECT_EQ(shownText(dock, QStringLiteral("stat-block-subtitle")), QStringLiteral("Given by the GM"));
  EXPECT_EQ(dock->findChild<StatBlockHitPoints*>()->tooltip(), QStringLiteral("Damage or heal"));
  // The player's dock offers no pop-out button, unlike the GM's in the test above.
  EXPECT_EQ(dock->findChild<QWidget*>(QStringLiteral("stat-block-pop-out")), nullptr);
  // The key is made of a "player:" prefix and the token's id, so it belongs to this one token and
  // not to goblins in general.
  EXPECT_EQ(dock->findChild<StatBlockView*>()->settingsKey(), QStringLiteral("player:") + QString::fromStdString(goblin));
  testing_support::saveSnapshot(*player().dockPanel(), QStringLiteral("stat-block-given-creature"));

  // The GM's placed goblins are numbered on from the one there; a player's client creates none.
  const rules::ContentEntry entry = *gm().link().monsterEntry("goblin");
  // The goblin already there is called "Snik", yet the new one becomes "Goblin 2": the count goes
  // by monster, not by name.
  placeMonster(gm().game(), entry, {700, 700});
  // Picks tokens by monster id, so the renamed goblin is included, and sorts the names so that the
  // order of the tokens does not matter. The table must have a scene.
  const auto names = [&](SceneTableScreen& table) {
    std::vector<std::string> found;
    for (const tabletop::TokenModel& token : table.game().scene().value()->tokens()) {
      if (token.monsterId() == "goblin") found.push_back(token.name());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  ASSERT_TRUE(waitUntil([&] { return names(player()) == std::vector<std::string>{"Goblin 2", "Snik"}; }));
  placeMonster(player().game(), entry, {900, 700});
  // Checked at once and on the player's own table, where a token created by this client would show
  // first.
  EXPECT_EQ(names(player()), (std::vector<std::string>{"Goblin 2", "Snik"}));

  // The GM's Library tab places its monsters too: a large ogre takes 2 by 2 cells.
  gm().showTab(QStringLiteral("Library"), false);
  BrindleIconButton* place = nullptr;
  // The button appears only when the Library's content has it, so it is polled for and not looked
  // up once.
  ASSERT_TRUE(waitUntil([&] {
    place = gm().findChild<BrindleIconButton*>(QStringLiteral("library-place-ogre"));
    return place != nullptr;
  }));
  place->press();
  // Returns a copy, so nothing points into a scene that may be replaced between two calls.
  const auto ogre = [&]() -> std::optional<tabletop::TokenModel> {
    for (const tabletop::TokenModel& token : player().game().scene().value()->tokens()) {
      if (token.monsterId() == "ogre") return token;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(waitUntil([&] { return ogre().has_value(); }));
  // The first of its kind gets the bare name; numbers start with the second, as with "Goblin 2".
  EXPECT_EQ(ogre()->name(), "Ogre");
  EXPECT_EQ(ogre()->width(), 2);
  EXPECT_EQ(ogre()->maxHp(), 59);
}

}  // namespace
}  // namespace app
