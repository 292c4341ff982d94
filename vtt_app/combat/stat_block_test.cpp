/*
 * Tests the stat block read-only and rolling, the dock around it, its hit point line, the
 * adventure book's row and the placing of a monster as a token. Widgets are built on a
 * ProviderContainer of the test's own and looked up by object name, so those names are part of
 * what is checked. `textOf` reads a value whether it is drawn as a label or as a button. State is
 * changed through the selection, the scene store, a settings notifier or a button press, and the
 * outcome is read back from the widget, the store or a recorded callback. Two tests also save a
 * picture.
 */
#include "vtt_app/combat/stat_block.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#include "vtt_app/combat/monster_panels.h"
#include "vtt_app/combat/stat_block_dock.h"
#include "vtt_app/combat/stat_block_row.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/dead_banner.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/portrait.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace app {
namespace {

using rules::ContentKind;
using rules::walk_fixtures::entryOf;

// The data covers special cases on purpose: CHA is absent, one skill is negative, a skill's name
// has several words, the flying speed hovers, and the description mixes "**" with an HTML tag.
rules::ContentEntry goblinEntry() {
  return entryOf(ContentKind::monster, "goblin", "Goblin", R"({
    "sizes":["SMALL"],"type":"Humanoid","alignment":"neutral evil","challengeRating":"1/4","experience":50,
    "hitPoints":7,"hitDice":"2d6","armorClass":15,"initiative":2,"speeds":{"WALK":30,"FLY":60},"hover":true,
    "abilities":{"STR":8,"DEX":14,"CON":10,"INT":10,"WIS":8},
    "skills":{"STEALTH":6,"SLEIGHT_OF_HAND":-1},"senses":{"DARKVISION":60},"passivePerception":9,
    "traits":[{"name":"Nimble Escape","description":"Takes the **Disengage** action. <b>not bold</b>"}],
    "actions":[{"name":"Scimitar","attack":{"kind":"MELEE","bonus":4,"reach":5,
      "damage":[{"parts":[{"expression":"1d6+2","damageType":"SLASHING"}]}]}}]})");
}

// `effects` is pasted into the JSON as it stands, so it must be a complete array.
rules::ContentEntry conditionEntry(const std::string& key, const std::string& name, const std::string& effects) {
  return entryOf(ContentKind::condition, key, name, R"({"effects":)" + effects + "}");
}

// The small library knows "grappled" and "paralyzed"; a test that needs another condition has to
// add its entry here.
rules::ConditionEffects effectsOf(const std::vector<std::string>& keys) {
  const std::vector<rules::ContentEntry> library{
      conditionEntry("grappled", "Grappled", R"([{"type":"speed","set":0}])"),
      conditionEntry("paralyzed", "Paralyzed",
                     R"([{"type":"failSaves","abilities":["STR","DEX"]},{"type":"reminder","text":"Can't act"}])")};
  std::vector<rules::CreatureCondition> conditions;
  for (const std::string& key : keys) conditions.push_back({key, std::nullopt});
  return rules::ConditionEffects::of(conditions, library);
}

const rules::MonsterData& goblin() {
  // Static, because the returned reference points to data the entry holds and would dangle if the
  // entry ended with the call.
  static const rules::ContentEntry entry = goblinEntry();
  return *entry.parsedAs<rules::MonsterData>();
}

// A missing label gives "<missing>", so a wrong name fails the comparison with a readable message
// and doesn't crash the test.
QString plainOf(const QLabel* label) {
  if (label == nullptr) return QStringLiteral("<missing>");
  if (label->textFormat() != Qt::RichText) return label->text();
  // Rich text goes through a document that drops the tags: "<s>30 ft.</s>" becomes "30 ft.".
  // Labels of another format return their text untouched, so a literal "<b>" in them stays
  // visible.
  QTextDocument document;
  document.setHtml(label->text());
  return document.toPlainText();
}

QString textOf(const QWidget& root, const QString& key) {
  // The button is tried first, since a rollable value is a button and a read-only one a label
  // under the same name.
  if (const auto* button = root.findChild<BrindleButton*>(key)) return button->label();
  return plainOf(root.findChild<QLabel*>(key));
}

TEST(StatBlockView, AReadOnlyBlockShowsEveryLineAndNoRolls) {
  platform::ProviderContainer container;
  // The container alone doesn't make the block rollable; there is no campaignId. Conditions and
  // the dead state are given as well, to show that they don't depend on rolling.
  StatBlockView view(container, {.effects = effectsOf({"paralyzed"}), .dead = true, .title = "Goblin", .monster = goblin()});
  EXPECT_FALSE(view.rollable());
  EXPECT_TRUE(view.findChildren<BrindleButton*>().isEmpty()) << "nothing rolls without a campaign";
  EXPECT_EQ(view.findChild<BrindleSegmented*>(), nullptr);
  EXPECT_NE(view.findChild<DeadBanner*>(), nullptr);
  EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("condition-reminders")), nullptr) << "reminders show read-only too";
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("condition-roll-notes")), nullptr);

  EXPECT_EQ(textOf(view, QStringLiteral("stat-description")), QStringLiteral("Small Humanoid, neutral evil"));
  EXPECT_EQ(textOf(view, QStringLiteral("stat-initiative")), QStringLiteral("+2"));
  EXPECT_EQ(textOf(view, QStringLiteral("stat-skill-stealth")), QStringLiteral("Stealth +6"));
  // SLEIGHT_OF_HAND appears in two forms: "sleightOfHand" in the object name and "Sleight of Hand"
  // in the text, with the small "of".
  EXPECT_EQ(textOf(view, QStringLiteral("stat-skill-sleightOfHand")), QStringLiteral("Sleight of Hand -1"));
  // A missing score counts as 10; a failing save reads "Fails", the others their bonus.
  EXPECT_EQ(textOf(view, QStringLiteral("stat-score-CHA")), QStringLiteral("CHA 10"));
  // The modifier is (score - 10) / 2 rounded down, so the assumed 10 gives +0, written with its
  // sign.
  EXPECT_EQ(textOf(view, QStringLiteral("stat-check-CHA")), QStringLiteral("+0"));
  // STR 8 gives (8 - 10) / 2 = -1. The paralyzed condition leaves the check alone and changes the
  // save below.
  EXPECT_EQ(textOf(view, QStringLiteral("stat-check-STR")), QStringLiteral("-1"));
  EXPECT_EQ(textOf(view, QStringLiteral("stat-save-STR")), QStringLiteral("Fails"));
  EXPECT_EQ(textOf(view, QStringLiteral("stat-save-DEX")), QStringLiteral("Fails"));
  // CON isn't among the abilities that "paralyzed" makes fail, so its save keeps the number: 10
  // gives +0.
  EXPECT_EQ(textOf(view, QStringLiteral("stat-save-CON")), QStringLiteral("Save +0"));
  // Empty traits are left out; senses, languages ("None") and the challenge always show.
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("stat-trait-resistances")), nullptr);
  EXPECT_EQ(textOf(view, QStringLiteral("stat-trait-senses")), QStringLiteral("Senses Darkvision 60 ft.; Passive Perception 9"));
  EXPECT_EQ(textOf(view, QStringLiteral("stat-trait-languages")), QStringLiteral("Languages None"));
  // The data has no proficiency bonus; +2 follows from the challenge rating of 1/4.
  EXPECT_EQ(textOf(view, QStringLiteral("stat-trait-cr")), QStringLiteral("CR 1/4 (XP 50; PB +2)"));
  // Walking comes first and without its name, and "(hover)" belongs to the flying speed.
  EXPECT_EQ(textOf(view, QStringLiteral("stat-speed")), QStringLiteral("Speed 30 ft., Fly 60 ft. (hover)"));
  // Only the sections with entries, in order; descriptions are plain text without "**".
  QStringList sections;
  // findChildren returns the labels in the order they were added to their parents, so the list
  // also checks the order of the sections.
  for (const QLabel* label : view.findChildren<QLabel*>()) {
    if (label->objectName().startsWith(QStringLiteral("stat-section-"))) sections << label->text();
  }
  EXPECT_EQ(sections, (QStringList{QStringLiteral("Traits"), QStringLiteral("Actions")}));
  // The text label's name doesn't say which entry it belongs to, so it is searched for inside the
  // widget of the one entry.
  const auto* description = view.findChild<QWidget*>(QStringLiteral("stat-entry-Nimble Escape"))
                                ->findChild<QLabel*>(QStringLiteral("stat-entry-text"));
  EXPECT_EQ(description->text(), QStringLiteral("Takes the Disengage action. <b>not bold</b>"));
  // With the plain text format the "<b>" of a description is shown as typed and not read as
  // markup.
  EXPECT_EQ(description->textFormat(), Qt::PlainText);
  // A fixed width makes the long lines wrap the same way in each picture.
  view.setFixedWidth(520);
  testing_support::saveSnapshot(view, QStringLiteral("stat-block-read-only"));
}

TEST(StatBlockView, ASpeedChangedByAConditionShowsTheOldOneStruckThrough) {
  // Uses the read-only constructor, which takes no container and no conditions, as the case
  // without a change.
  StatBlockView plain(QStringLiteral("Goblin"), goblin());
  EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("stat-speed"))->text().contains(QStringLiteral("<s>")), false);
  platform::ProviderContainer container;
  StatBlockView grappled(container, {.effects = effectsOf({"grappled"}), .title = "Goblin", .monster = goblin()});
  const QLabel* speed = grappled.findChild<QLabel*>(QStringLiteral("stat-speed"));
  // The new speeds come first, then the old ones, then the condition that caused the change. "Set
  // 0" applies to walking and flying alike: 30 and 60 both become 0.
  EXPECT_EQ(plainOf(speed), QStringLiteral("Speed 0 ft., Fly 0 ft. 30 ft., Fly 60 ft. (hover): Grappled"));
  // plainOf drops the tags, so the strike-through can be seen in the raw text alone. It covers the
  // old speeds and not the new ones.
  EXPECT_TRUE(speed->text().contains(QStringLiteral("<s><span style=\"color:#b3a893\">30 ft., Fly 60 ft. (hover)</span></s>")))
      << speed->text().toStdString();
}

TEST(StatBlockView, WithACampaignEveryBonusIsARollAndTheTogglesFollowTheSettings) {
  platform::ProviderContainer container;
  // rollsKey differs from the title, so the settings read further down under "t1" show that the
  // key is used and not "Goblin".
  StatBlockView view(container, {.rollsKey = QStringLiteral("t1"),
                                 .effects = effectsOf({"paralyzed"}),
                                 .title = "Goblin",
                                 .monster = goblin(),
                                 .campaignId = QStringLiteral("c1")});
  ASSERT_TRUE(view.rollable());
  // Several of these names are read as labels in the read-only test; here each has to be a button.
  for (const char* key : {"stat-initiative", "stat-check-STR", "stat-save-STR", "stat-skill-stealth", "stat-attack-Scimitar"}) {
    const auto* button = view.findChild<BrindleButton*>(QString::fromLatin1(key));
    ASSERT_NE(button, nullptr) << key;
    // STR is the telling case, since "paralyzed" makes its save fail and the button must still
    // take a press.
    EXPECT_TRUE(button->isEnabledPress()) << key << ": a failing save stays rollable";
  }
  // The label is the attack's bonus of 4 from the data, written with its sign.
  EXPECT_EQ(view.findChild<BrindleButton*>(QStringLiteral("stat-attack-Scimitar"))->label(), QStringLiteral("+4"));
  auto* mode = view.findChild<BrindleSegmented*>(QStringLiteral("stat-roll-mode"));
  auto* visibility = view.findChild<BrindleSegmented*>(QStringLiteral("stat-roll-visibility"));
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(visibility, nullptr);
  EXPECT_EQ(mode->selected().toInt(), static_cast<int>(rules::RollMode::normal));
  EXPECT_EQ(visibility->selected().toInt(), static_cast<int>(protocol::RollVisibility::gm)) << "a monster's rolls start with the GMs";

  // From the control to the settings: pressing the second segment must store advantage under the
  // view's key.
  mode->segmentWidgets()[1]->press();
  EXPECT_EQ(container.read(statBlockRollSettingsProvider(QStringLiteral("t1"))).mode(), rules::RollMode::advantage);
  // And the other way: a change made outside the view has to move the control, which shows that
  // the view listens and doesn't just read once.
  container.read(statBlockRollSettingsProvider(QStringLiteral("t1")).notifier()).setVisibility(protocol::RollVisibility::public_);
  EXPECT_EQ(visibility->selected().toInt(), static_cast<int>(protocol::RollVisibility::public_));
}

TEST(StatBlockDock, FramedWithItsButtonsOrFloatingWithoutThem) {
  platform::ProviderContainer container;
  const rules::ContentEntry entry = goblinEntry();
  // The token's id and name both differ from the entry's, so the checks below can tell which of
  // the two was used.
  const tabletop::TokenModel token("t1", "Snik", {0, 0}, {.monsterId = "goblin"});
  // A button for editing or popping out is made when its callback is given, so both are passed for
  // the names below to exist.
  StatBlockDock docked(container, {.onEdit = [] {}, .onPopOut = [] {}, .token = token, .entry = entry, .campaignId = "c1",
                                   .onClose = [] {}});
  for (const char* key : {"stat-block-dock", "stat-block-edit", "stat-block-pop-out", "stat-block-close"}) {
    EXPECT_NE(docked.findChild<QWidget*>(QString::fromLatin1(key)), nullptr) << key;
  }
  // The width holds without showing the dock, because it is set as a fixed width in the
  // constructor.
  EXPECT_EQ(docked.width(), StatBlockDock::dockWidth);
  EXPECT_EQ(docked.view()->settingsKey(), QStringLiteral("t1")) << "the token's id keys the GM's rolls";
  EXPECT_EQ(docked.view()->fields().rollerName, QStringLiteral("Snik"));

  // onPopOut is given here too; that no button appears is due to `floating` and not to a missing
  // callback.
  StatBlockDock floating(container, {.rollsKey = QStringLiteral("player:t1"), .onPopOut = [] {}, .floating = true,
                                     .token = token, .entry = entry, .campaignId = "c1", .onClose = [] {}});
  for (const char* key : {"stat-block-dock", "stat-block-edit", "stat-block-pop-out", "stat-block-close"}) {
    EXPECT_EQ(floating.findChild<QWidget*>(QString::fromLatin1(key)), nullptr) << key;
  }
  EXPECT_NE(floating.findChild<BrindleButton*>(QStringLiteral("stat-check-DEX")), nullptr) << "its bonuses still roll";
  // A given rollsKey wins over the token's id, so the two docks keep separate settings for the
  // same token.
  EXPECT_EQ(floating.view()->settingsKey(), QStringLiteral("player:t1"));
}

TEST(StatBlockDock, SelectedIsTheOnlySelectedTokenOfAKnownMonster) {
  const rules::ContentEntry entry = goblinEntry();
  // One token for each outcome: m1 has a known monster, m2 a monster id that the lookup doesn't
  // find, and p1 no monster id at all.
  auto store = std::make_shared<SceneStore>(tabletop::SceneModel(
      "s1", "Camp", tabletop::WorldRect::fromLTRB(0, 0, 1000, 1000), tabletop::GridConfiguration(tabletop::GridSettings{}),
      tabletop::SceneContents{.tokens = {tabletop::TokenModel("m1", "Goblin", {100, 100}, {.monsterId = "goblin"}),
                                         tabletop::TokenModel("m2", "Gone", {300, 100}, {.monsterId = "removed"}),
                                         tabletop::TokenModel("p1", "Wren", {500, 100}, {})}}));
  TabletopGame game{TabletopGameOptions{.scene = store}};
  // Stands in for the library and returns null for an unknown id, as MonsterEntryLookup asks.
  const MonsterEntryLookup lookup = [&](const std::string& id) { return id == "goblin" ? &entry : nullptr; };
  int changes = 0;
  // No linkChanges is given, which must be allowed; the selection and the scene are then followed
  // alone.
  platform::Subscription following = StatBlockDock::changes(game, {}, [&] { ++changes; });

  game.toolContext().selection.set(tabletop::Selection::only("m1"));
  ASSERT_TRUE(StatBlockDock::selected(game, lookup).has_value());
  EXPECT_EQ(StatBlockDock::selected(game, lookup)->token.id(), "m1");
  // m1 by itself would give a pick, so the second token is what prevents it.
  game.toolContext().selection.set(tabletop::Selection::only("m1").add("p1"));
  EXPECT_FALSE(StatBlockDock::selected(game, lookup)) << "two tokens";
  game.toolContext().selection.set(tabletop::Selection::only("m2"));
  EXPECT_FALSE(StatBlockDock::selected(game, lookup)) << "its entry left the library";
  game.toolContext().selection.set(tabletop::Selection::only("p1"));
  EXPECT_FALSE(StatBlockDock::selected(game, lookup)) << "no monster id";
  // Four selections were set since the listening began, one report for each. Starting to listen
  // reports nothing, or the count would be higher.
  EXPECT_EQ(changes, 4);
  following.cancel();
  // This selection is a real change from p1 to m1, so an unchanged count shows that the cancel
  // took effect.
  game.toolContext().selection.set(tabletop::Selection::only("m1"));
  EXPECT_EQ(changes, 4);
}

TEST(StatBlockHitPoints, TheLineItsColourAndThePanelThatClosesBeforeItReports) {
  // An empty callback is what makes the line read-only, even though temporary hit points are
  // allowed.
  const StatBlockHitPoints down(true, {.current = 0, .max = 12, .temp = 0}, {});
  const auto* line = down.findChild<QLabel*>(QStringLiteral("stat-block-hp"));
  // Temporary hit points of 0 are left out of the line; the second widget below has 3 and shows
  // them.
  EXPECT_EQ(plainOf(line), QStringLiteral("HP 0 / 12"));
  EXPECT_NE(line->palette().color(QPalette::WindowText), QColor(palette::onSurface)) << "light red at 0";
  EXPECT_EQ(down.findChild<QWidget*>(QStringLiteral("stat-block-hp-edit")), nullptr) << "read-only";

  KitTestWindow kit({600, 400}, ReduceMotion::on);
  auto* page = new QWidget;
  std::vector<std::pair<characters::HpChange, int>> reported;
  bool openWhenReported = true;
  // Declared before it is made, because the callback refers to it. The callback runs after the
  // assignment, when the pointer is set.
  StatBlockHitPoints* hp = nullptr;
  hp = new StatBlockHitPoints(false, {.current = 5, .max = 12, .temp = 3},
                                    [&](characters::HpChange change, int amount) {
                                      // A popover that is still on its way out counts as closed.
                                      openWhenReported = hp->popover()->isOpen() && !hp->popover()->isClosing();
                                      reported.emplace_back(change, amount);
                                    },
                                    page);
  // The route takes ownership of the page, and `hp` is the page's child, so nothing here is
  // deleted by hand.
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  // Runs the event loop briefly, so that the pushed page is in place before the popover is opened
  // from it.
  QTest::qWait(5);
  EXPECT_EQ(hp->lineText(), QStringLiteral("HP 5 / 12  +3 temp"));
  EXPECT_EQ(plainOf(hp->findChild<QLabel*>(QStringLiteral("stat-block-hp"))), QStringLiteral("HP 5 / 12  +3 temp"));
  EXPECT_EQ(hp->tooltip(), QStringLiteral("Damage or heal"));
  // The same line with temporary hit points allowed; the first argument alone changes the wording.
  EXPECT_EQ(StatBlockHitPoints(true, {.current = 5, .max = 12}, [](characters::HpChange, int) {}).tooltip(),
            QStringLiteral("Damage, heal or give temporary hit points"));
  auto* area = hp->findChild<BrindlePress*>(QStringLiteral("stat-block-hp-edit"));
  ASSERT_NE(area, nullptr);
  area->press();
  ASSERT_TRUE(hp->popover()->isOpen());
  auto* panel = qobject_cast<characters::HpPanel*>(hp->popover()->content());
  ASSERT_NE(panel, nullptr);
  // The first argument was false, so the panel offers no temporary hit points.
  EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("temp-hp")), nullptr);
  // The amount is entered without a sign; whether it is damage or healing travels as the HpChange.
  panel->field()->setText(QStringLiteral("4"));
  panel->apply(characters::HpChange::damage);
  ASSERT_EQ(reported.size(), 1U);
  EXPECT_EQ(reported[0], std::pair(characters::HpChange::damage, 4));
  // The value was noted inside the callback, so it tells the state at the moment of the report. A
  // popover closed just afterwards would fail here.
  EXPECT_FALSE(openWhenReported) << "the popover closes before the change is reported";
}

TEST(PlaceMonster, NumbersTheNextTokenAndSizesItByTheMonster) {
  auto store = std::make_shared<SceneStore>(tabletop::SceneModel(
      "s1", "Camp", tabletop::WorldRect::fromLTRB(0, 0, 2000, 2000),
      tabletop::GridConfiguration(tabletop::GridSettings{.cellSize = 100}), tabletop::SceneContents{}));
  TabletopGame game{TabletopGameOptions{.scene = store}};
  const rules::ContentEntry goblin = goblinEntry();
  const rules::ContentEntry ogre =
      entryOf(ContentKind::monster, "ogre", "Ogre", R"({"sizes":["LARGE","HUGE"],"hitPoints":59,"armorClass":11,"imageId":"ogre-art"})");
  const rules::ContentEntry wolf = entryOf(ContentKind::monster, "wolf", "Wolf", R"({"hitPoints":11})");
  // Reads from the store at each call, since a placement replaces the scene in it.
  const auto named = [&](const std::string& id) { return store->value()->tokens().find(id)->name(); };
  // placeMonster leaves the new token selected, and that is how the test learns its id.
  const auto last = [&] { return *game.toolContext().selection.value().primary(); };

  placeMonster(game, goblin, {150, 150});
  // The id is kept because the name of this token is changed below.
  const std::string first = last();
  // The first of its kind gets no number; numbering starts with "Goblin 2".
  EXPECT_EQ(named(first), "Goblin");
  placeMonster(game, goblin, {350, 150});
  EXPECT_EQ(named(last()), "Goblin 2");
  // A renamed goblin still counts.
  store->update([&](const tabletop::SceneModel& scene) {
    return scene.withToken(scene.tokens().find(first)->copyWith({.name = "Snik"}));
  });
  placeMonster(game, goblin, {550, 150});
  // Two tokens stand for the goblin, "Snik" and "Goblin 2", so the next is the third, although
  // just one of them still bears the name.
  EXPECT_EQ(named(last()), "Goblin 3");

  placeMonster(game, ogre, {800, 800});
  const tabletop::TokenModel big = *store->value()->tokens().find(last());
  EXPECT_EQ(big.name(), "Ogre");
  // The sizes are LARGE and HUGE and the first one counts: Large covers 2 by 2 cells, where Huge
  // would give 3.
  EXPECT_EQ(big.width(), 2);
  EXPECT_EQ(big.height(), 2);
  EXPECT_EQ(big.maxHp(), 59);
  // A new token starts with full hit points: the 59 goes into both the maximum and the current
  // value.
  EXPECT_EQ(big.currentHp(), 59);
  EXPECT_EQ(big.ac(), 11);
  EXPECT_EQ(big.monsterId(), "ogre");
  EXPECT_EQ(big.imageAssetId(), "ogre-art");
  placeMonster(game, wolf, {1200, 800});
  const tabletop::TokenModel plain = *store->value()->tokens().find(last());
  EXPECT_EQ(plain.width(), 1) << "no size: medium";
  EXPECT_EQ(plain.height(), 1);

  // This game shares the store with the GM's, so a token placed by the player would show in the
  // count.
  TabletopGame player{TabletopGameOptions{.gm = false, .scene = store, .userId = "u1"}};
  const std::size_t before = store->value()->tokens().size();
  placeMonster(player, goblin, {150, 550});
  EXPECT_EQ(store->value()->tokens().size(), before) << "placing is the GM's";
}

class StatBlockRowTest : public ::testing::Test {
 protected:
  // The row becomes a child of `window`, which deletes it. The handlers write down what they were
  // given, for the test to compare.
  QWidget* row(const std::string& id, base::Json body) {
    auto* made = new StatBlockRow(container, QStringLiteral("c1"), StatBlockSource{.id = id, .type = "statBlock", .body = std::move(body)},
                                  BrindleRichSize::medium,
                                  {.tag = QStringLiteral("book"),
                                   .open = [this](const rules::ContentEntry& entry) { opened = entry.id(); },
                                   .place = [this](const StatBlockSource& block, const rules::ContentEntry&) { placed = block.id; }},
                                  &window);
    return made;
  }

  // The ogre's picture, as the campaign's assets hold it; the asked keys are kept.
  static PortraitBytes ogreArt() {
    // The bytes are a real PNG made in memory, so the portrait has a picture it can decode and
    // hasPicture can become true.
    QImage image(QSize(8, 8), QImage::Format_ARGB32);
    image.fill(QColor(0x6a, 0x8f, 0x3c));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {.state = PortraitBytes::State::loaded, .bytes = bytes};
  }

  // Comes before the container, whose override writes into it, so it is built earlier and
  // destroyed later.
  std::vector<std::pair<QString, std::optional<QString>>> asked;
  // The creature's id "m-ogre" and its key "ogre" differ, so a mix-up of the two would show: the
  // body names the key, and the "Open" handler records the id.
  platform::ProviderContainer container{
      {platform::override(contentLibraryProvider(QStringLiteral("c1")),
                          rules::ContentLibrary({entryOf(ContentKind::monster, "m-ogre", "Ogre",
                                                         R"({"sizes":["LARGE"],"type":"Giant","hitPoints":59,"imageId":"ogre-art"})",
                                                         "ogre")})),
       platform::override(portraitBytesProvider,
                          PortraitBytesSource([this](platform::ProviderContainer&, const QString& id, const std::optional<QString>& campaign,
                                                     std::function<void(const PortraitBytes&)> told) {
                            asked.emplace_back(id, campaign);
                            // Answers inside the call, so the picture is there as soon as the row
                            // is made and no waiting is needed.
                            told(id == QStringLiteral("ogre-art") ? ogreArt() : PortraitBytes{.state = PortraitBytes::State::failed});
                            return platform::Subscription();
                          }))}};
  // Declared after the container and therefore destroyed before it, together with the rows, which
  // hold a reference to the container.
  QWidget window;
  std::string opened, placed;
};

TEST_F(StatBlockRowTest, DrawsTheCreatureItsCountAndItsPlaceButton) {
  struct Case {
    const char* body;
    const char* heading;
    const char* second;
    const char* tooltip;
    // Stands for two things that go together: the "Open" button exists, and the place button can
    // be pressed. Both need a creature.
    bool open;
  };
  // A creature that is found, a key the library doesn't know, and a body without a key. The
  // library is there from the start, so the loading heading doesn't occur.
  const std::vector<Case> cases{
      {R"({"monsterKey":"ogre","count":2,"note":"By the **bridge**"})", "Ogre \u00D72", nullptr,
       "Place an Ogre on the map, as from the Library", true},
      {R"({"monsterKey":"gone"})", "Missing creature", "It's no longer in this campaign's content.",
       "No creature to place", false},
      {R"({})", "No creature picked yet", nullptr, "No creature to place", false}};
  int index = 0;
  for (const Case& each : cases) {
    const std::string id = "b" + std::to_string(index++);
    QWidget* made = row(id, base::Json::parse(each.body));
    const QString qid = QString::fromStdString(id);
    SCOPED_TRACE(each.heading);
    EXPECT_EQ(made->objectName(), QStringLiteral("book-stat-block-") + qid);
    EXPECT_EQ(textOf(*made, QStringLiteral("stat-block-row-heading")), QString::fromUtf8(each.heading));
    // Null means that the second line isn't compared in this case, not that it must be absent.
    if (each.second) {
      EXPECT_EQ(textOf(*made, QStringLiteral("stat-block-row-summary")), QString::fromUtf8(each.second));
    }
    auto* place = made->findChild<BrindleButton*>(QStringLiteral("book-place-monster-") + qid);
    // The place button has to exist in all three cases, also where it can't be pressed.
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->label(), QStringLiteral("Place"));
    EXPECT_EQ(place->toolTip(), QString::fromUtf8(each.tooltip));
    EXPECT_EQ(place->isEnabledPress(), each.open);
    EXPECT_EQ(made->findChild<QWidget*>(QStringLiteral("book-open-monster-") + qid) != nullptr, each.open);
  }
  QWidget* ogre = window.findChild<QWidget*>(QStringLiteral("book-stat-block-b0"));
  // The markers around "bridge" are gone from the drawn note.
  EXPECT_EQ(textOf(*ogre, QStringLiteral("stat-block-row-note")), QStringLiteral("By the bridge"));
  auto* portrait = ogre->findChild<Portrait*>(QStringLiteral("stat-block-row-portrait"));
  ASSERT_NE(portrait, nullptr);
  EXPECT_TRUE(portrait->hasPicture()) << "the monster's picture read by asset id";
  // The ogre has no owner, so its picture is asked for with the campaign's id; an owned entry
  // would be asked for without one.
  EXPECT_EQ(asked.front(), std::make_pair(QStringLiteral("ogre-art"), std::optional<QString>(QStringLiteral("c1"))));
  // The place handler gets the block as well as the entry and records the block's id; the open
  // handler gets the entry alone.
  ogre->findChild<BrindleButton*>(QStringLiteral("book-place-monster-b0"))->press();
  ogre->findChild<BrindleButton*>(QStringLiteral("book-open-monster-b0"))->press();
  EXPECT_EQ(placed, "b0");
  EXPECT_EQ(opened, "m-ogre");
  // The tooltip of the first case already covers "an Ogre", so this adds the name that starts with
  // a consonant.
  EXPECT_EQ(StatBlockRow::withArticle(QStringLiteral("Goblin")), QStringLiteral("a Goblin"));
  auto* column = new QVBoxLayout(&window);
  // Up to here the rows lie in the window without a layout. They are stacked just for the picture,
  // and the search takes direct children so that nothing nested is moved.
  for (QWidget* each : window.findChildren<StatBlockRow*>(QString(), Qt::FindDirectChildrenOnly)) column->addWidget(each);
  window.setFixedWidth(360);
  testing_support::saveSnapshot(window, QStringLiteral("stat-block-book-rows"));
}

}  // namespace
}  // namespace app
