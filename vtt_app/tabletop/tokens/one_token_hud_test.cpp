/*
 * Drives the HUD of a selected token through real mouse and key events, for a GM and for a player,
 * and checks both what it shows and what it changes. A fake link supplies the sheet and stat block
 * numbers and records the writes that leave through it, while edits of the token itself are read
 * back from the scene. The fixtures join that link to a test page and add helpers that find
 * controls by key, type into fields and pick menu items. Selecting a token comes first in a HUD
 * test, because the controls exist for the selection alone. Later steps often build on the state
 * that earlier ones left. The last test needs no page and calls the text helpers directly.
 */
#include "vtt_app/tabletop/tokens/one_token_hud.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTextDocument>
#include <QTest>
#include <QVBoxLayout>

#include "platform/state/change_notice.h"
#include "platform/state/completion.h"
#include "tabletop_core/token_commit.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/tabletop/tokens/token_hud_testing.h"
#include "vtt_app/tabletop/tokens/token_light_controls.h"
#include "vtt_app/tabletop/tools/tool_panel_testing.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/roll_chip.h"
#include "vtt_app/ui/setting_fields.h"

namespace app {
namespace {

using tabletop::HpVisibility;
using tabletop::TokenCondition;
using tabletop::TokenLight;
using tabletop::TokenModel;
using tabletop::TokenVision;

// Kept lit; the places that need a doused lantern derive a copy with withLit(false), so this
// shared value never changes.
const TokenLight oneHudLantern = tabletop::asTokenLight(tabletop::LightPreset::lantern);

// Plain monsters, a player's character, a monster given to u1 with a doused lantern, and two dead tokens.
tabletop::SceneModel oneHudScene() {
  // The differences between the tokens carry the tests: g1 starts at exact visibility so that a
  // bulk edit has something to overwrite, pet has owners but no character, and the two dead tokens
  // differ only in exhaustion 6 against 5.
  return testing_panels::panelScene(
      {.tokens = {TokenModel("orc", "Orc", {105, 105}, {.currentHp = 6, .maxHp = 10, .ac = 13, .monsterId = "orc"}),
                  TokenModel("g1", "Goblin", {175, 105}, {.hpVisibility = HpVisibility::exact}),
                  TokenModel("hero", "Hero", {500, 500}, {.characterId = "c-hero", .ownerIds = {"u1"}}),
                  TokenModel("pet", "Wolf", {600, 500},
                             {.ac = 12, .ownerIds = {"u1"}, .monsterId = "wolf", .light = oneHudLantern.withLit(false)}),
                  TokenModel("fallen", "Fallen", {700, 500},
                             {.conditions = {TokenCondition("exhaustion", 6)}, .dead = true}),
                  TokenModel("resting", "Resting", {800, 500},
                             {.conditions = {TokenCondition("exhaustion", 5)}, .dead = true})}});
}

// u1 plays the hero: 20 of 30 hit points with 4 temporary, armour class 16, walks 30 and flies 60, +2 to
// initiative, no light to light, in the Wolf form; the druid's sheet has no armour class.
struct OneHudLink {
  // Several of these callbacks capture this, so the object must stay where it was built: a copy's
  // link would still record into the original.
  OneHudLink() {
    link.listen = [this](std::function<void()> heard) { return changes.add(std::move(heard)); };
    link.plays = [](const std::string& id) { return id == "c-hero"; };
    link.characters = [] { return std::map<std::string, std::string>{{"c-druid", "Druid"}, {"c-hero", "Hero"}}; };
    link.members = [] { return std::map<std::string, std::string>{{"u1", "Ash"}}; };
    link.conditions = [] { return rules::ConditionLibrary(); };
    // Having no value for c-druid means that a token linked to the druid has neither its own hit
    // points nor any from the sheet.
    link.hitPoints = [](const std::string& id) -> std::optional<LinkedHitPoints> {
      if (id != "c-hero") return std::nullopt;
      return LinkedHitPoints{.current = 20, .max = 30, .temp = 4};
    };
    link.setCurrentHp = [this](const std::string& id, int hp) { savedHp.emplace_back(id, hp); };
    // The missing value for c-druid is what lets a newly linked token keep the armour class it
    // had.
    link.armorClass = [](const std::string& id) { return id == "c-hero" ? std::optional(16) : std::nullopt; };
    link.speeds = [](const std::string&) {
      return std::optional(MovementSpeeds{{rules::Movement::walk, 30}, {rules::Movement::fly, 60}});
    };
    link.initiative = [](const std::string&) { return std::optional(2); };
    // Only the wolf has stat block speeds, whereas monsterInitiative below answers +1 for any
    // monster.
    link.monsterSpeeds = [](const std::string& id) {
      return id == "wolf" ? std::optional(MovementSpeeds{{rules::Movement::walk, 40}}) : std::nullopt;
    };
    link.monsterInitiative = [](const std::string&) { return std::optional(1); };
    link.waitsForInitiative = [](const std::string&) { return false; };
    // Counts the call before it waits, so a test can see that a roll began while it is still
    // running. The local gate keeps the completion alive if the test replaces rolling meanwhile,
    // and the captured this is not used after the wait.
    link.rollInitiative = [this](const TokenModel&) -> QCoro::Task<> {
      ++rolls;
      std::shared_ptr<platform::Completion<>> gate = rolling;
      QCoro::Task<> waiting = gate->wait();
      co_await std::move(waiting);
    };
    // An empty list, not a missing one: the light menu is still offered and has to say that there
    // is nothing to light with.
    link.lightSources = [](const std::string&) { return std::optional(std::vector<LightSourceOffer>{}); };
    link.wildShape = [](const std::string&) {
      return std::optional(WildShapeOffer{.forms = {{"wolf", "Wolf"}}, .current = "Wolf", .usesLeft = 1});
    };
    // Finishes without suspending, so the recorded id is there as soon as the call returns.
    link.revert = [this](const std::string& id) -> QCoro::Task<> {
      reverted.push_back(id);
      co_return;
    };
  }
  platform::ChangeNotice changes;
  // One entry per write to a sheet, in order, so a test can also prove that a refused value wrote
  // nothing.
  std::vector<std::pair<std::string, int>> savedHp;
  std::vector<std::string> reverted;
  int rolls = 0;
  // Holds back the roll in progress until a test settles it. The fake reads it at the start of a
  // roll, so a replacement affects later rolls only.
  std::shared_ptr<platform::Completion<>> rolling = std::make_shared<platform::Completion<>>();
  TokenHudLink link;
};

// The order of the bases matters: OneHudLink is built first and destroyed last, so the page gets
// the address of a finished link and never outlives it.
struct OneHudTable : OneHudLink, TokenHudTestPage {
  explicit OneHudTable(bool gm = true) : TokenHudTestPage(oneHudScene(), &link, gm) {}
  // The qualified name is needed: a plain select({id}) would find this overload again and recurse
  // without end.
  void select(const std::string& id) { TokenHudTestPage::select({id}); }
  // A missing label gives "(none)", which a failed comparison shows as different from a label that
  // is there but empty.
  QString text(const QString& key) const {
    auto* label = find<QLabel>(key);
    return label ? label->text() : QStringLiteral("(none)");
  }
  // Looks the field up on each call and commits with Return. Empty text types nothing after the
  // clear, so it commits an empty field. A failed ASSERT leaves this helper only; the calling test
  // goes on.
  void type(const QString& key, const QString& text) {
    auto* field = find<SettingField>(key);
    ASSERT_NE(field, nullptr) << key.toStdString();
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  // Picks the menu's enabled item of this key the way the keyboard does.
  void pick(const QString& menuKey, const QString& itemKey) {
    auto* button = find<BrindleMenuButton>(menuKey);
    ASSERT_NE(button, nullptr) << menuKey.toStdString();
    int index = -1;
    int at = 0;
    // Counts enabled items alone, because the Down presses below step from one enabled item to the
    // next. With a heading, a disabled item and then three enabled ones, the last has index 2 and
    // takes two presses.
    for (const BrindleMenuEntry& entry : button->menu().entries()) {
      const BrindleMenuItem* item = brindleMenuItemOf(entry);
      if (!item || !item->enabled) continue;
      if (item->key == itemKey) index = at;
      ++at;
    }
    // Still -1 when the key is absent or its item is disabled, so a disabled item cannot be picked
    // by mistake.
    ASSERT_GE(index, 0) << itemKey.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    // Lets the menu open and take the focus; the keys that follow go to whatever widget holds the
    // focus at that moment.
    QTest::qWait(5);
    // Home gives a known starting item whatever the menu highlights on opening, so that index
    // presses of Down reach the wanted one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(5);
  }
  // Names the link part of the table, so tests can read table.fake.savedHp or swap
  // table.fake.rolling.
  OneHudLink& fake = *this;
};

TEST(OneTokenHudTest, TheGmTypesAnUnlinkedTokensHitPointsAndTheBarFollowsThem) {
  OneHudTable table;
  table.select("orc");
  ASSERT_EQ(table.hud->view()->objectName(), QStringLiteral("one-token-hud"));
  struct BarCase {
    const char* current;
    const char* maximum;
    std::optional<QColor> bar;  // none: no bar
  };
  // Green needs twice the current to exceed the maximum: 6 of 10 gives 12 > 10, while 5 of 10
  // gives 10 > 10, which is false. A negative current is accepted and is red; a maximum of 0
  // leaves no fraction to draw, so there is no bar.
  const BarCase cases[] = {
      {"6", "10", argb(0xFF5BB974)},
      {"5", "10", argb(0xFFE5635A)},  // exactly half is red
      {"-5", "10", argb(0xFFE5635A)},
      {"4", "0", std::nullopt},
  };
  // The cases run on one token and each starts from the values of the one before; the last leaves
  // 4 of 0, which the checks after the loop rely on.
  for (const BarCase& c : cases) {
    table.type(QStringLiteral("token-max-hp"), QString::fromLatin1(c.maximum));
    table.type(QStringLiteral("token-hp"), QString::fromLatin1(c.current));
    SCOPED_TRACE(std::string(c.current) + " of " + c.maximum);
    EXPECT_EQ(table.token("orc").currentHp(), std::stoll(c.current));
    // Found anew in each round: the bar is not among the kept controls, so a pointer from an
    // earlier round would be stale after a refresh.
    auto* bar = table.find<hud::HpBar>(QStringLiteral("token-hp-bar"));
    ASSERT_EQ(bar != nullptr, c.bar.has_value());
    if (bar) {
      EXPECT_EQ(bar->color(), *c.bar);
    }
  }
  // Out of bounds or not a number: the value shown before comes back.
  table.type(QStringLiteral("token-hp"), QStringLiteral("2000000"));
  table.type(QStringLiteral("token-ac"), QStringLiteral("x"));
  // 4 is the current value from the last case and 13 the armour class from the scene, so neither
  // refused entry reached the token.
  EXPECT_EQ(table.token("orc").currentHp(), 4);
  EXPECT_EQ(table.find<SettingField>(QStringLiteral("token-hp"))->text(), QStringLiteral("4"));
  EXPECT_EQ(table.find<SettingField>(QStringLiteral("token-ac"))->text(), QStringLiteral("13"));
}

TEST(OneTokenHudTest, AFieldBeingTypedKeepsItsTextAndFocusWhenAnotherUsersChangeRefreshesTheHud) {
  OneHudTable table;
  table.select("orc");
  auto* name = table.find<SettingField>(QStringLiteral("token-name"));
  ASSERT_NE(name, nullptr);
  name->setFocus();
  // Selecting the old name makes the first key replace it; otherwise the typed text would join
  // "Orc".
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Orc chief"));
  const TokenModel orc = table.token("orc");
  // Commits straight to the game, past the HUD, as a change from elsewhere would arrive. It alters
  // only the position, so the stored name is still "Orc" while the field already reads "Orc
  // chief".
  table.game.commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::move,
                                                {tabletop::TokenChange(orc, orc.copyWith({.position = tabletop::WorldPoint(140, 140)}))}));
  QTest::qWait(1);
  // Compares the pointer, not just the text: a new field filled with the same text would have lost
  // the focus and the cursor.
  EXPECT_EQ(table.find<SettingField>(QStringLiteral("token-name")), name);
  EXPECT_TRUE(name->hasFocus());
  EXPECT_EQ(name->text(), QStringLiteral("Orc chief"));
  // The half-typed name must also still commit after the refresh, not merely stay visible.
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(table.token("orc").name(), "Orc chief");
}

TEST(OneTokenHudTest, TheDeadRowOffersNotDeadOnlyBelowExhaustionSix) {
  OneHudTable table;
  table.select("fallen");
  EXPECT_EQ(table.text(QStringLiteral("token-dead")), QStringLiteral("Dead"));
  // Level 6 of exhaustion is death in itself, so the mark cannot be taken off while that level
  // stands.
  EXPECT_EQ(table.find(QStringLiteral("token-clear-dead")), nullptr);
  table.select("resting");
  auto* clear = table.find<BrindleButton>(QStringLiteral("token-clear-dead"));
  ASSERT_NE(clear, nullptr);
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_FALSE(table.token("resting").dead());
  // The row is tied to the mark, so clearing the mark removes the whole row at the next refresh.
  EXPECT_EQ(table.find(QStringLiteral("token-dead")), nullptr);
}

TEST(OneTokenHudTest, TheGmsExtrasSetEveryNpcsHitPointVisibilityInOneEditAndLinkACharacter) {
  OneHudTable table;
  table.select("orc");
  EXPECT_EQ(table.find(QStringLiteral("token-extras")), nullptr);
  QTest::mouseClick(table.find<BrindleIconButton>(QStringLiteral("token-more")), Qt::LeftButton);
  // The flag is held by the outer HUD, not by the one-token part, which only receives it and a
  // callback to toggle it.
  EXPECT_TRUE(table.hud->moreSettings().value());
  EXPECT_NE(table.find(QStringLiteral("token-extras")), nullptr);
  EXPECT_EQ(table.find<BrindleIconButton>(QStringLiteral("token-more"))->toolTip(), QStringLiteral("Fewer token settings"));
  EXPECT_EQ(table.find<BrindleIconButton>(QStringLiteral("token-duplicate"))->toolTip(), QStringLiteral("Duplicate (Ctrl+D)"));
  testing_support::saveSnapshot(*table.hud, QStringLiteral("one-token-hud-gm-extras"));

  // Reset here so that the count covers the pick alone.
  table.storeChanges = 0;
  table.pick(QStringLiteral("token-hp-visibility"), QStringLiteral("hp-visibility-all-hidden"));
  EXPECT_EQ(table.storeChanges, 1) << "one edit";
  // Picked with only the orc selected, yet g1 goes from exact to hidden as well; hero and pet keep
  // the descriptive value they have by default.
  for (const char* id : {"orc", "g1"}) EXPECT_EQ(table.token(id).hpVisibility(), HpVisibility::hidden) << id;
  for (const char* id : {"hero", "pet"})
    EXPECT_EQ(table.token(id).hpVisibility(), HpVisibility::descriptive) << id << " has owners or a character";

  // The druid's sheet has no armour class: the token keeps its own and its hit points come from the sheet.
  table.pick(QStringLiteral("token-character"), QStringLiteral("character-c-druid"));
  const TokenModel& linked = table.token("orc");
  EXPECT_EQ(linked.characterId(), "c-druid");
  EXPECT_EQ(linked.name(), "Druid");
  EXPECT_EQ(linked.ac(), 13);
  // The stored 6 of 10 is dropped on linking, so the token holds no second set of hit points that
  // could disagree with the sheet.
  EXPECT_FALSE(linked.currentHp());
  EXPECT_FALSE(linked.maxHp());
  EXPECT_EQ(table.find(QStringLiteral("token-hp-visibility")), nullptr) << "a token with a character has none";
  EXPECT_EQ(table.find<BrindleMenuButton>(QStringLiteral("token-character"))->toolTip(), QStringLiteral("Linked to Druid"));
  // Another user's name that looks like markup reads as plain text.
  EXPECT_EQ(table.find<BrindleMenuButton>(QStringLiteral("token-owners"))->toolTip(), QStringLiteral("Who may move it"));
  // Qt shows a tooltip as rich text when it looks like markup, so such text is escaped first; text
  // without markup passes through unchanged.
  EXPECT_EQ(hud::safeTooltip(QStringLiteral("Moved by <b>Mira</b>")), Qt::convertFromPlainText("Moved by <b>Mira</b>"));
  EXPECT_EQ(hud::safeTooltip(QStringLiteral("Moved by Ash")), QStringLiteral("Moved by Ash"));
}

TEST(OneTokenHudTest, APlayerOnTheirCharacterSeesItsSheetsNumbersAndRollsInitiativeOnceAtATime) {
  OneHudTable table(false);
  table.select("hero");
  EXPECT_EQ(table.text(QStringLiteral("token-name")), QStringLiteral("Hero"));
  // Maximum, then temporary hit points. It is found as a label here, whereas the GM's unlinked orc
  // has a text field under the same key.
  EXPECT_EQ(table.text(QStringLiteral("token-max-hp")), QStringLiteral("30 +4"));
  auto* ac = table.find(QStringLiteral("token-stat-ac"));
  ASSERT_NE(ac, nullptr);
  EXPECT_EQ(ac->accessibleName(), QStringLiteral("Armor class 16"));
  EXPECT_EQ(table.find(QStringLiteral("token-stat-speed"))->accessibleName(),
            QStringLiteral("Speed: walk 30 feet, fly 60 feet"));
  EXPECT_EQ(table.find(QStringLiteral("token-more")), nullptr);
  EXPECT_EQ(table.find(QStringLiteral("hide-from-players")), nullptr);
  ASSERT_NE(table.find(QStringLiteral("token-sheet")), nullptr);

  // The limit for a sheet's hit points is lower than the one the unlinked orc met with 2000000.
  // The fake link does not store what it is given, so the field goes back to the sheet's 20.
  table.type(QStringLiteral("token-hp"), QStringLiteral("1200"));
  EXPECT_TRUE(table.fake.savedHp.empty()) << "above 999 the old value comes back";
  EXPECT_EQ(table.find<SettingField>(QStringLiteral("token-hp"))->text(), QStringLiteral("20"));
  table.type(QStringLiteral("token-hp"), QStringLiteral("12"));
  // An empty field must not count as 0, or clearing it would drop the character to no hit points;
  // the list below therefore holds the 12 alone.
  table.type(QStringLiteral("token-hp"), QString());
  EXPECT_EQ(table.fake.savedHp, (std::vector<std::pair<std::string, int>>{{"c-hero", 12}})) << "clearing changes nothing";

  auto* chip = table.find<RollChip>(QStringLiteral("token-initiative"));
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->label(), QStringLiteral("+2"));
  EXPECT_EQ(chip->tooltip(), QStringLiteral("Roll initiative"));
  // InitiativeChip declares no Q_OBJECT, so qobject_cast cannot be used to recognise it.
  auto* initiative = dynamic_cast<hud::InitiativeChip*>(chip->parentWidget());
  ASSERT_NE(initiative, nullptr);
  // A QCoro task runs at once up to its first wait, so the first call is already held at the gate
  // when the second begins, and the second returns without reaching the link.
  QCoro::Task<> first = initiative->roll();
  QCoro::Task<> second = initiative->roll();
  EXPECT_EQ(table.fake.rolls, 1);
  table.fake.rolling->settle();
  // Gives the resumed roll time to finish and mark the chip ready.
  QTest::qWait(1);
  // Replaced before the third roll starts, because the fake takes the gate when it is called and
  // the old one is already settled.
  table.fake.rolling = std::make_shared<platform::Completion<>>();
  QCoro::Task<> third = initiative->roll();
  EXPECT_EQ(table.fake.rolls, 2) << "ready again once the roll ended";
  // Ends the third roll before the table goes away, so no suspended coroutine is left holding on
  // to it.
  table.fake.rolling->settle();
  QTest::qWait(1);
}

TEST(OneTokenHudTest, AHudNarrowerThanItsLineGoesOnOverAFurtherLineAndCutsNoText) {
  OneHudTable table(false);
  table.select("hero");
  const QSize line = table.hud->sizeHint();
  ASSERT_TRUE(table.hud->hasHeightForWidth());
  // Multiplies before dividing, since 3 / 5 alone is 0 in integers: a line of 500 pixels gives
  // 300, too narrow for one line.
  const int width = line.width() * 3 / 5;
  const int height = table.hud->heightForWidth(width);
  EXPECT_GT(height, line.height()) << "a further line";
  // Uses exactly the height the HUD asked for at this width, so a height reported too small shows
  // up below as a label outside the frame.
  table.hud->setFixedSize(width, height);
  QTest::qWait(20);
  const QRect inside = table.hud->rect();
  for (const QLabel* label : table.hud->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    // One pixel of slack allows for rounding; anything narrower than that would cut the text.
    EXPECT_GE(label->width() + 1, label->sizeHint().width()) << label->text().toStdString();
    // A label's own position is relative to its parent, so it is mapped into the HUD before the
    // two rectangles are compared.
    const QRect place(label->mapTo(table.hud, QPoint()), label->size());
    EXPECT_TRUE(inside.contains(place)) << label->text().toStdString();
  }
}

TEST(OneTokenHudTest, APlayersLightAndWildShapeControls) {
  OneHudTable table(false);
  table.select("hero");
  auto* light = table.find<BrindleMenuButton>(QStringLiteral("hud-light"));
  ASSERT_NE(light, nullptr);
  // Flattens the menu into strings, with "# " for headings and a suffix for disabled items, so one
  // comparison covers order, labels and state.
  std::vector<QString> shown;
  for (const BrindleMenuEntry& entry : light->menu().entries()) {
    if (const BrindleMenuItem* item = brindleMenuItemOf(entry))
      shown.push_back(item->label + (item->enabled ? QString() : QStringLiteral(" (disabled)")));
    else if (const auto* heading = std::get_if<BrindleMenuHeading>(&entry))
      shown.push_back(QStringLiteral("# ") + heading->label);
  }
  EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("Nothing to light with (disabled)"),
                                         QStringLiteral("# Carry a torch, candle or lantern, or prepare Light.")}));
  auto* shape = table.find<BrindleMenuButton>(QStringLiteral("hud-wild-shape"));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->toolTip(), QStringLiteral("In the Wolf form"));
  testing_support::saveSnapshot(*table.hud, QStringLiteral("one-token-hud-player-character"));
  table.pick(QStringLiteral("hud-wild-shape"), QStringLiteral("hud-wild-shape-revert"));
  // The link receives the character's id, c-hero, and not the token's id, hero.
  EXPECT_EQ(table.fake.reverted, (std::vector<std::string>{"c-hero"}));

  // A monster given to them: its hit points through the token edits, its armour class without tooltip, the
  // stat block's speed and initiative, no sheet, and the douse button of its doused lantern.
  table.select("pet");
  EXPECT_EQ(table.find(QStringLiteral("token-stat-ac"))->toolTip(), QString());
  EXPECT_EQ(table.find(QStringLiteral("token-stat-speed"))->accessibleName(), QStringLiteral("Speed: walk 40 feet"));
  EXPECT_EQ(table.find<RollChip>(QStringLiteral("token-initiative"))->label(), QStringLiteral("+1"));
  EXPECT_EQ(table.find(QStringLiteral("token-sheet")), nullptr);
  auto* douse = table.find<BrindleIconButton>(QStringLiteral("hud-douse"));
  ASSERT_NE(douse, nullptr);
  EXPECT_EQ(douse->toolTip(), QStringLiteral("Relight your lantern"));
  testing_support::saveSnapshot(*table.hud, QStringLiteral("one-token-hud-player-monster"));
  // The same button relights and douses, depending on the stored light; relighting the token's own
  // lantern needs no light source from the link.
  QTest::mouseClick(douse, Qt::LeftButton);
  EXPECT_TRUE(table.token("pet").light().lit());
  table.type(QStringLiteral("token-hp"), QStringLiteral("9"));
  EXPECT_EQ(table.token("pet").currentHp(), 9);
}

// A character's token (its sheet: darkvision 60, blindsight 10) and a monster's, both seeing.
struct OneHudSensesTable : OneHudLink, TokenHudTestPage {
  OneHudSensesTable()
      : TokenHudTestPage(testing_panels::panelScene({.tokens = {sensesHero(), sensesOrc()}}), &link, true) {
    // Set after the page was built, which works because the page holds a pointer to the link. For
    // hero the stored 5, 0 and 15 become darkvision 60, blindsight 10 and truesight 15; a token
    // without character passes unchanged.
    link.visionOf = [](const TokenModel& token) {
      return token.characterId() ? token.vision().copyWith({.darkvision = 60, .blindsight = 10}) : token.vision();
    };
  }
  // Static because the base is initialised with it before this object exists. The stored
  // darkvision of 5 differs from the sheet's 60, so a mix-up of the two shows.
  static TokenModel sensesHero() {
    return TokenModel("hero", "Hero", {500, 500},
                      {.characterId = "c-hero",
                       .ownerIds = {"u1"},
                       .vision = TokenVision({.enabled = true, .darkvision = 5, .truesight = 15})});
  }
  static TokenModel sensesOrc() {
    return TokenModel("orc", "Orc", {105, 105},
                      {.monsterId = "orc", .vision = TokenVision({.enabled = true, .darkvision = 30})});
  }
  void select(const std::string& id) { TokenHudTestPage::select({id}); }
  // The shown control of this key in the senses popover, opened first.
  template <class T>
  T* inPopover(const QString& key) {
    auto* senses = find<hud::SensesButton>(QStringLiteral("token-senses"));
    if (senses == nullptr) return nullptr;
    // Opened only when closed, so several lookups in a row work on the same open popover.
    if (!senses->popover().isOpen()) senses->popover().open();
    QTest::qWait(1);
    // Searches by type as well as key, since one key can belong to a label or to a field; this is
    // how a test tells a sense that is only shown from one that can be typed.
    for (T* found : senses->popover().surface()->findChildren<T*>(key))
      if (!found->isHidden()) return found;
    return nullptr;
  }
};

// The GM's senses popover shows what a token sees with: a character's token its sheet's darkvision and
// blindsight (60 and 10, where the token stores 5 and none), as text that is not typed there, while a sense
// typed beside them changes the stored vision alone; a token without character shows and types its own.
TEST(OneTokenHudTest, TheSensesPopoverShowsTheSensesTheTokenSeesWith) {
  OneHudSensesTable table;
  table.select("hero");
  QTest::mouseClick(table.find<BrindleIconButton>(QStringLiteral("token-more")), Qt::LeftButton);
  auto* senses = table.find<hud::SensesButton>(QStringLiteral("token-senses"));
  ASSERT_NE(senses, nullptr);
  // The button spells out darkvision and counts the other senses: blindsight and truesight make
  // +2.
  EXPECT_EQ(senses->label(), QStringLiteral("DV 60 +2"));
  EXPECT_EQ(senses->toolTip(), QStringLiteral("Darkvision 60 ft, Blindsight 10 ft, Truesight 15 ft: click to change"));
  auto* darkvision = table.inPopover<QLabel>(QStringLiteral("token-darkvision"));
  ASSERT_NE(darkvision, nullptr) << "the sheet's darkvision is text, not a field";
  EXPECT_EQ(darkvision->text(), QStringLiteral("60"));
  EXPECT_EQ(darkvision->toolTip(), QStringLiteral("Unlink the token to type it"));
  ASSERT_NE(table.inPopover<QLabel>(QStringLiteral("token-blindsight")), nullptr);
  EXPECT_EQ(table.inPopover<QLabel>(QStringLiteral("token-blindsight"))->text(), QStringLiteral("10"));
  EXPECT_EQ(table.inPopover<SettingField>(QStringLiteral("token-darkvision")), nullptr);
  auto* note = table.inPopover<QLabel>(QStringLiteral("token-senses-from-sheet"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), QStringLiteral("Darkvision and blindsight from Hero's sheet"));
  auto* truesight = table.inPopover<SettingField>(QStringLiteral("token-truesight"));
  ASSERT_NE(truesight, nullptr);
  EXPECT_EQ(truesight->text(), QStringLiteral("15"));
  truesight->setFocus();
  truesight->clear();
  QTest::keyClicks(truesight, QStringLiteral("20"));
  QTest::keyClick(truesight, Qt::Key_Return);
  // The edit has to start from the stored vision. Built from the vision shown, it would also save
  // the sheet's 60 and 10 on the token, which the next two checks rule out.
  EXPECT_EQ(table.token("hero").vision().truesight(), 20);
  EXPECT_EQ(table.token("hero").vision().darkvision(), 5) << "the sheet's darkvision is not stored on the token";
  EXPECT_EQ(table.token("hero").vision().blindsight(), 0);
  senses->popover().close();

  table.select("orc");
  // Found without another click on token-more, because the flag stays on when the selection
  // changes.
  senses = table.find<hud::SensesButton>(QStringLiteral("token-senses"));
  ASSERT_NE(senses, nullptr);
  EXPECT_EQ(senses->label(), QStringLiteral("DV 30"));
  auto* own = table.inPopover<SettingField>(QStringLiteral("token-darkvision"));
  ASSERT_NE(own, nullptr) << "an unlinked token's darkvision is typed here";
  EXPECT_EQ(own->text(), QStringLiteral("30"));
  EXPECT_EQ(table.inPopover<QLabel>(QStringLiteral("token-senses-from-sheet")), nullptr);
}

TEST(OneTokenHudTest, TheLightSensesSpeedAndWildShapeTexts) {
  using hud::gmLightTooltip;
  const TokenLight torch = tabletop::asTokenLight(tabletop::LightPreset::torch);
  EXPECT_EQ(gmLightTooltip(torch, std::nullopt), QStringLiteral("Torch (20/20 ft): click to change"));
  EXPECT_EQ(gmLightTooltip(oneHudLantern.withLit(false), std::nullopt),
            QStringLiteral("Lantern (30/30 ft, doused): click to change"));
  EXPECT_EQ(gmLightTooltip(TokenLight({.bright = 10, .dim = 10}), std::nullopt),
            QStringLiteral("Light (10/10 ft): click to change"));
  // No preset has the radii 10/10, which is why the tooltip above falls back to the plain word
  // "Light".
  EXPECT_FALSE(hud::gmLightPreset(TokenLight({.bright = 10, .dim = 10})));
  // Torch and the Light cantrip share the radii 20/20, so the colour decides between them: the
  // default colour reads as the cantrip and the green one below as a torch.
  EXPECT_EQ(hud::gmLightPreset(TokenLight({.bright = 20, .dim = 20})), tabletop::LightPreset::lightCantrip);
  EXPECT_EQ(hud::gmLightPreset(TokenLight({.bright = 20, .dim = 20, .color = 0xFF00FF00})), tabletop::LightPreset::torch);
  EXPECT_EQ(gmLightTooltip(TokenLight(), std::nullopt), QStringLiteral("No light: click to change"));

  const TokenVision senses({.enabled = true, .darkvision = 60, .blindsight = 10});
  EXPECT_EQ(hud::sensesText(senses), QStringLiteral("DV 60 +1"));
  EXPECT_EQ(hud::sensesTooltip(senses), QStringLiteral("Darkvision 60 ft, Blindsight 10 ft: click to change"));
  EXPECT_EQ(hud::sensesText(TokenVision()), QStringLiteral("Senses"));

  // Built from no conditions, so the speeds below come out as they went in.
  const rules::ConditionEffects none = conditionEffectsOf({}, {});
  // Walking leads the line without its name and stays even at 0, because flying 60 still gives the
  // line something to say.
  const auto speeds = hud::speedTexts({{rules::Movement::walk, 0}, {rules::Movement::fly, 60}}, none);
  ASSERT_TRUE(speeds);
  EXPECT_EQ(speeds->line, QStringLiteral("0 ft · Fly 60"));
  EXPECT_EQ(speeds->tooltip, QStringLiteral("Walk 0 ft, fly 60 ft"));
  // With a swimming speed of 0 as the sole entry nothing is left to show, so there is no text at
  // all rather than an empty line.
  EXPECT_FALSE(hud::speedTexts({{rules::Movement::swim, 0}}, none));

  // The count picks the wording: 1 takes the singular, 2 the plural, and 0 a sentence of its own
  // about getting a use back.
  EXPECT_EQ(hud::wildShapeTooltip({.usesLeft = 1}), QStringLiteral("Wild Shape (1 use left)"));
  EXPECT_EQ(hud::wildShapeTooltip({.usesLeft = 2}), QStringLiteral("Wild Shape (2 uses left)"));
  EXPECT_EQ(hud::wildShapeTooltip({.usesLeft = 0}),
            QStringLiteral("Wild Shape: no uses left. A short rest gives one back."));
}

}  // namespace
}  // namespace app
