// The service's built-in content at the table: a token's Conditions dialog offers the fifteen standard
// conditions, each with the icon of its name, and none of their names is cut.
#include <gtest/gtest.h>

#include <QTest>

#include "runner/text_fit_check.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_rules/condition_data.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// The key does three jobs in the test: it finds the library entry, names the icon, and ends the
// object name of the dialog's row.
struct StandardCondition {
  const char* key;
  const char* name;
  char32_t glyph;
};

// The glyphs run without a gap from 0xE068 to 0xE076, fifteen in all. Each row is looked up by its
// key, so the order of the rows does not matter.
constexpr StandardCondition standardConditions[] = {
    {"blinded", "Blinded", 0xE068},           {"charmed", "Charmed", 0xE069},       {"deafened", "Deafened", 0xE06A},
    {"exhaustion", "Exhaustion", 0xE06B},     {"frightened", "Frightened", 0xE06C}, {"grappled", "Grappled", 0xE06D},
    {"incapacitated", "Incapacitated", 0xE06E}, {"invisible", "Invisible", 0xE06F}, {"paralyzed", "Paralyzed", 0xE070},
    {"petrified", "Petrified", 0xE071},       {"poisoned", "Poisoned", 0xE072},     {"prone", "Prone", 0xE073},
    {"restrained", "Restrained", 0xE074},     {"stunned", "Stunned", 0xE075},       {"unconscious", "Unconscious", 0xE076},
};

TEST(StandardConditionsAtTheTable, ATokensConditionsDialogOffersAllFifteenWithTheirIcons) {
  // Locals are destroyed in reverse, so the tables go first, then the service they talk to, and
  // the drain last.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  testing_support::TwoTables tables(local.url(), QSize(1366, 768));
  await(tables.open(QStringLiteral("Crossroads")));
  SceneTableScreen& gm = *tables.gmTable;
  await(gm.movePlayersTo(*tables.scene));
  ASSERT_TRUE(waitUntil([&] { return gm.session().status()->value() == RealtimeStatus::live; }, 10s));
  // The library is optional until it has arrived; the reference taken below needs it to hold a
  // value.
  ASSERT_TRUE(waitUntil([&] { return gm.link().library().has_value(); }, 10s));
  const rules::ContentLibrary& library = *gm.link().library();
  for (const StandardCondition& condition : standardConditions) {
    SCOPED_TRACE(condition.key);
    const std::vector<const rules::ContentEntry*> inUse = library.inUse(rules::ContentKind::condition);
    const auto entry = std::find_if(inUse.begin(), inUse.end(),
                                    [&](const rules::ContentEntry* each) { return each->key() == condition.key; });
    // Stops the test here for a missing key, since the lines below dereference the iterator.
    ASSERT_NE(entry, inUse.end()) << "the service offers it";
    EXPECT_EQ((*entry)->name(), condition.name);
    // The cast of a pointer gives null when the entry's content is of another kind, which the
    // assertion turns into a failure rather than a crash.
    const auto* data = dynamic_cast<const rules::ConditionData*>(&(*entry)->parsed());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->icon(), std::optional<std::string>(condition.key)) << "its badge names the icon of the table";
    EXPECT_EQ(ConditionBadges::iconFor(condition.key), std::optional<char32_t>(condition.glyph));
  }

  const std::optional<tabletop::TokenModel> token = gm.game().addToken();
  ASSERT_TRUE(token.has_value());
  // The token is looked up by id in the scene's current value, which may be empty, and is selected
  // only once it is there.
  ASSERT_TRUE(waitUntil([&] {
    const auto& scene = gm.game().scene().value();
    return scene && scene->tokens().find(token->id()) != nullptr;
  }, 10s));
  // Selecting the token is what brings up its HUD, whose view stays null until then.
  gm.game().toolContext().selection.set(tabletop::Selection::only(token->id()));
  ASSERT_TRUE(waitUntil([&] { return gm.tableView().tokenHud()->view() != nullptr; }));
  BrindleIconButton* open = nullptr;
  // The search runs afresh on every poll and passes over hidden buttons, so the one pressed
  // belongs to the HUD now shown.
  ASSERT_TRUE(waitUntil([&] {
    // The HUD is made again as the link changes; what it replaced waits hidden to be deleted.
    for (BrindleIconButton* each : gm.tableView().tokenHud()->view()->findChildren<BrindleIconButton*>(QStringLiteral("token-conditions"))) {
      if (each->isVisible()) open = each;
    }
    return open != nullptr;
  }));
  open->press();
  QWidget* dialog = nullptr;
  // Each poll asks for the current page again and stores what it finds outside the lambda, so
  // after the wait the pointer is the visible dialog.
  ASSERT_TRUE(waitUntil([&] {
    dialog = tables.gmWindow.stack().current()->page()->findChild<QWidget*>(QStringLiteral("conditions-dialog"));
    return dialog != nullptr && dialog->isVisible();
  }));
  for (const StandardCondition& condition : standardConditions) {
    auto* row = dialog->findChild<QWidget*>(QStringLiteral("condition-") + QString::fromUtf8(condition.key));
    // A missing row does not end the loop, so one run names every condition that is absent. Rows
    // beyond the fifteen would not fail the test.
    EXPECT_NE(row, nullptr) << condition.key << " is offered";
  }
  QTest::qWait(300);  // laid out and settled
  // Saved before the text check, so the picture exists even when that check fails.
  testing_support::saveSnapshot(tables.gmWindow.window(), QStringLiteral("conditions-dialog-standard"));
  runner::expectShownTextFits(tables.gmWindow.window(), QStringLiteral("conditions dialog"));
}

}  // namespace
}  // namespace app
