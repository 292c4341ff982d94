/*
 * Works the effect step as a user would: presses, typing and drags reach the controls by object
 * name, and the checks compare the stored JSON with what shows. Each test builds its own hosts
 * from a small JSON spell, so none depends on another. Names such as "effect-1-name" hold a place
 * in the list, not an identity: after a removal or a move the same name finds another widget, and
 * several checks rely on that. The last test only saves pictures, and only when a snapshot folder
 * is set.
 */
#include "vtt_app/content_editors/spell_effect_step.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPlainTextEdit>

#include "testing/widget_snapshot.h"
#include "vtt_app/content_editors/spell_page_test_support.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::SpellStep;

// The effect page.
struct EffectPageHost : SpellPageHost {
  // Opens the page at the effect step. A taller size can be given where a picture has to hold more
  // of the step.
  explicit EffectPageHost(const Json& start, QSize size = {760, 1000}) : SpellPageHost(start, SpellStep::effect, size) {}
  void snap(const QString& name) {
    // Keeps the event loop running for 250 ms, so pending layout and paint events are handled
    // before the picture is taken.
    QTest::qWait(250);
    testing_support::saveSnapshot(kit.window(), name);
  }
};

TEST(SpellEffectStep, PickingCardsWritesTheRollKind) {
  // Switched from a roll without parts: a save gets none, healing one blank part without a type.
  EffectPageHost host(Json::parse(R"({"level": 1, "roll": {"kind": "MELEE_ATTACK"}})"));
  EXPECT_EQ(host.selectedCard(), "An attack");
  host.press(QStringLiteral("roll-A saving throw"));
  // The start roll has no save and no parts, so "DEX", "HALF" and the empty list all come from the
  // switch of kind.
  EXPECT_EQ(host.roll(), Json::parse(R"({"kind": "SAVE", "damage": [], "save": "DEX", "onSave": "HALF"})"));
  EXPECT_FALSE(host.shows(QStringLiteral("damage-dice-0")));
  EXPECT_TRUE(host.shows(QStringLiteral("save-ability")));
  EXPECT_TRUE(host.find<BrindleChip>(QStringLiteral("on-save-HALF"))->isSelected());
  host.press(QStringLiteral("roll-Healing"));
  EXPECT_EQ(host.roll()["damage"], Json::parse(R"([{"expression": ""}])"));
  EXPECT_FALSE(host.shows(QStringLiteral("damage-type-0")));
  EXPECT_EQ(host.selectedCard(), "Healing");

  // "An attack" from another kind is ranged; picked on a melee attack it stays melee.
  host.press(QStringLiteral("roll-An attack"));
  // The roll is a healing one at this point, so there is no melee choice to keep.
  EXPECT_EQ(host.roll()["kind"], "RANGED_ATTACK");
  auto* attack = host.find<BrindleSegmented>(QStringLiteral("attack-kind"));
  ASSERT_NE(attack, nullptr);
  // Segment 0 is "Melee", the first of the two the step lists.
  attack->segmentWidgets()[0]->press();
  EXPECT_EQ(host.roll()["kind"], "MELEE_ATTACK");
  host.press(QStringLiteral("roll-An attack"));
  EXPECT_EQ(host.roll()["kind"], "MELEE_ATTACK");
  EXPECT_EQ(host.selectedCard(), "An attack");

  // "Nothing" on a damage roll with parts, scaling steps and other effects takes the whole roll away.
  EffectPageHost full(Json::parse(R"({"level": 1, "roll": {"kind": "DAMAGE",
      "damage": [{"expression": "3d4", "damageType": "FORCE"}], "scaling": [{"at": 2, "damage": [{"expression": "4d4"}]}],
      "effects": [{"name": "Push", "kind": "TEXT", "text": "10 feet"}], "name": "Darts"}})"));
  full.press(QStringLiteral("roll-Nothing"));
  // The key itself goes; no empty roll is left behind.
  EXPECT_FALSE(full.stored().contains("roll"));
  EXPECT_EQ(full.selectedCard(), "Nothing");
  EXPECT_FALSE(full.shows(QStringLiteral("damage-dice-0")));
  EXPECT_FALSE(full.shows(QStringLiteral("add-effect")));
}

// Each kind starts with exactly one part, so whether the remove button shows depends only on how
// the step sets up the dice block for that kind: the last four kinds set `needsOne` or `single`.
TEST(SpellEffectStep, ALonePartIsRemovableOnlyInAttacksAndSaves) {
  struct Case {
    const char* kind;
    bool removable;
  };
  for (const Case& c : {Case{"MELEE_ATTACK", true}, Case{"SAVE", true}, Case{"DAMAGE", false}, Case{"HEALING", false},
                        Case{"TEMP_HP", false}, Case{"RIDER", false}}) {
    Json data = {{"level", 1}, {"roll", {{"kind", c.kind}, {"damage", Json::array({{{"expression", "1d6"}}})}}}};
    // Gives the save roll an ability of its own; the other kinds have no use for the key.
    if (std::string(c.kind) == "SAVE") data["roll"]["save"] = "WIS";
    EffectPageHost host(data);
    EXPECT_EQ(host.shows(QStringLiteral("remove-damage-part-0")), c.removable) << c.kind;
  }
}

TEST(SpellEffectStep, DamagePartsAddRemoveAndFollowTheirPart) {
  EffectPageHost host(Json::parse(R"({"level": 3, "roll": {"kind": "DAMAGE", "damage": [{"expression": "2d6", "damageType": "FIRE"}]}})"));
  auto* add = host.find<BrindleButton>(QStringLiteral("add-damage-part"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->label(), QStringLiteral("Another type"));
  // One stored part and three added make four, the most there can be.
  for (int i = 0; i < 3; ++i) host.press(QStringLiteral("add-damage-part"));
  EXPECT_EQ(host.roll()["damage"].size(), 4u);
  EXPECT_FALSE(host.shows(QStringLiteral("add-damage-part")));  // a fifth can't be added
  // An added part starts with blank dice and the type FIRE.
  EXPECT_EQ(host.roll()["damage"][3], Json::parse(R"({"expression": "", "damageType": "FIRE"})"));

  host.type(QStringLiteral("damage-dice-2"), QStringLiteral("1d4 + 2"));
  // The stored dice have no spaces, while the field shows them spaced.
  EXPECT_EQ(host.roll()["damage"][2]["expression"], "1d4+2");
  // The pointer is kept to check further down that the very same widget follows its part.
  QLineEdit* third = host.edit(QStringLiteral("damage-dice-2"));
  // Focus goes first, because a field still being typed in isn't rewritten by a refresh.
  third->clearFocus();
  host.controller.touched();
  EXPECT_EQ(third->text(), QStringLiteral("1d4 + 2"));  // shown spaced once it lets go
  // Four parts become three: the typed one moves from place 2 to 1, and the untouched one from 1
  // to 0, which is why the field at 0 is blank below.
  host.press(QStringLiteral("remove-damage-part-0"));
  EXPECT_EQ(host.roll()["damage"].size(), 3u);
  // The row of the typed part moved up with it: the same field, keyed by its new place.
  EXPECT_EQ(host.edit(QStringLiteral("damage-dice-1")), third);
  EXPECT_EQ(host.edit(QStringLiteral("damage-dice-0"))->text(), QString());

  auto* modifier = host.find<BrindleToggleRow>(QStringLiteral("spell-add-modifier"));
  ASSERT_NE(modifier, nullptr);
  modifier->press();
  EXPECT_EQ(host.roll()["addModifier"], true);
  // Switching off removes the key instead of storing false.
  modifier->press();
  EXPECT_FALSE(host.roll().contains("addModifier"));

  // Temporary hit points offer the modifier as a chip, with the dice or on its own.
  EffectPageHost temp(Json::parse(R"({"level": 1, "roll": {"kind": "TEMP_HP"}})"));
  EXPECT_FALSE(temp.shows(QStringLiteral("spell-add-modifier")));
  EXPECT_FALSE(temp.shows(QStringLiteral("spell-targets")));
  temp.press(QStringLiteral("add-modifier"));
  EXPECT_EQ(temp.roll()["addModifier"], true);
  EXPECT_TRUE(temp.find<BrindleChip>(QStringLiteral("add-modifier"))->isSelected());
}

TEST(SpellEffectStep, TargetsDescriptionAndTheHigherLevelsHeading) {
  EffectPageHost host(Json::parse(R"({"level": 0, "roll": {"kind": "RANGED_ATTACK"}})"));
  // The count is held to 99 at most. Zero and an emptied field both remove the key, so a stored
  // count is at least 1.
  host.type(QStringLiteral("spell-targets"), QStringLiteral("150"));
  EXPECT_EQ(host.roll()["targets"], 99);
  host.type(QStringLiteral("spell-targets"), QStringLiteral("0"));
  EXPECT_FALSE(host.roll().contains("targets"));
  host.type(QStringLiteral("spell-targets"), QStringLiteral("3"));
  EXPECT_EQ(host.roll()["targets"], 3);
  host.type(QStringLiteral("spell-targets"), {});
  EXPECT_FALSE(host.roll().contains("targets"));

  auto* description = host.find<SpellTextBox>(QStringLiteral("spell-description"));
  ASSERT_NE(description, nullptr);
  description->box()->setFocus();
  // The keys arrive one by one and each one writes the text. Should a refresh in between move the
  // caret, the letters would be stored out of order.
  QTest::keyClicks(description->box(), QStringLiteral("A bolt."));
  EXPECT_EQ(host.stored()["description"], "A bolt.");

  EXPECT_TRUE(host.says(QStringLiteral("Cantrip upgrade")));
  EXPECT_FALSE(host.says(QStringLiteral("Using a higher-level spell slot")));
  // With no level stored the spell doesn't count as a cantrip.
  EffectPageHost unlevelled(Json::parse(R"({"roll": {"kind": "HEALING"}})"));
  EXPECT_TRUE(unlevelled.says(QStringLiteral("Using a higher-level spell slot")));
}

TEST(SpellEffectStep, OtherEffectsAddPickNumberAndRemove) {
  EffectPageHost host(Json::parse(R"({"level": 1, "roll": {"kind": "SAVE", "save": "CON", "onSave": "HALF",
                                      "damage": [{"expression": "2d6", "damageType": "POISON"}]}})"));
  // The name of the roll's own outcome is asked for only once there are other effects to tell it
  // from.
  EXPECT_FALSE(host.shows(QStringLiteral("effect-first-name")));
  host.press(QStringLiteral("add-effect"));
  // The card of the effect just added opens at once.
  EXPECT_TRUE(host.shows(QStringLiteral("effect-0-name")));
  EXPECT_EQ(host.text(QStringLiteral("effect-0-summary")).isEmpty(), false);
  host.type(QStringLiteral("effect-0-name"), QStringLiteral("Burst"));
  // The first number is the effect's place, the second the part's place within that effect.
  host.type(QStringLiteral("effect-0-damage-dice-0"), QStringLiteral("2d6+3"));
  host.press(QStringLiteral("effect-0-add-modifier"));
  // The summary spaces the dice and names the type, which nobody picked: Fire is what a new part
  // starts with.
  EXPECT_EQ(host.find<QWidget>(QStringLiteral("effect-0-summary"))->toolTip(),
            QStringLiteral("Burst · 2d6 + 3 Fire + modifier"));
  EXPECT_FALSE(host.shows(QStringLiteral("effect-0-remove-damage-part-0")));  // a damage effect needs its part

  host.press(QStringLiteral("add-effect"));
  host.press(QStringLiteral("add-effect"));
  EXPECT_TRUE(host.shows(QStringLiteral("effect-2-name")));
  // Folds the middle card and leaves the last open, so that both states can be followed after the
  // removal below.
  host.press(QStringLiteral("effect-1-fold"));
  EXPECT_FALSE(host.shows(QStringLiteral("effect-1-name")));
  // Three effects and the roll's own outcome make four results, hence a d4. The roll's own outcome
  // takes 1, so effect 0 shows 2 and effect 2 shows 4.
  host.press(QStringLiteral("effect-picker"));
  EXPECT_EQ(host.roll()["effectDie"], "1d4");
  EXPECT_EQ(host.text(QStringLiteral("effect-0-number")), "2");
  EXPECT_EQ(host.text(QStringLiteral("effect-2-number")), "4");
  // This name belongs to the roll itself and is stored beside its effects, not in one of them.
  host.type(QStringLiteral("effect-first-name"), QStringLiteral("Green ray"));
  EXPECT_EQ(host.roll()["name"], "Green ray");

  // A save effect offers the spell's own save first.
  host.pick(QStringLiteral("effect-2-kind"), 0);
  EXPECT_EQ(host.roll()["effects"][2]["kind"], "SAVE");
  EXPECT_FALSE(host.roll()["effects"][2].contains("save"));  // it uses the roll's
  auto* save = host.find<BrindleSelect>(QStringLiteral("effect-2-save"));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->shownText(), QStringLiteral("The spell’s (Constitution)"));
  EXPECT_TRUE(host.shows(QStringLiteral("effect-2-remove-damage-part-0")));  // a save effect's lone part can go
  host.scrollTo(QStringLiteral("effect-first-name"));
  host.snap(QStringLiteral("effect-step-three-effects-picker"));

  // The folded card moves from place 1 to 0 and the open save card from 2 to 1.
  host.press(QStringLiteral("effect-0-remove"));
  // The folded card and the open one kept their state as they moved up.
  EXPECT_FALSE(host.shows(QStringLiteral("effect-0-name")));
  EXPECT_TRUE(host.shows(QStringLiteral("effect-1-save")));
  // Removes the two that are left, at place 0 both times since the list closes up. With the last
  // effect go the die and the roll's name, which mean nothing without other effects.
  host.press(QStringLiteral("effect-0-remove"));
  host.press(QStringLiteral("effect-0-remove"));
  EXPECT_FALSE(host.roll().contains("effects"));
  EXPECT_FALSE(host.roll().contains("effectDie"));
  EXPECT_FALSE(host.roll().contains("name"));
  EXPECT_FALSE(host.shows(QStringLiteral("effect-first-name")));
}

// Finds the handle by its tooltip, so it depends on that exact wording. Null for a missing fold or
// one without a handle; the caller asserts on it.
QWidget* dragHandleOf(QWidget* fold) {
  if (!fold) return nullptr;
  for (QWidget* child : fold->findChildren<QWidget*>()) {
    if (child->toolTip() == QStringLiteral("Drag to reorder")) return child;
  }
  return nullptr;
}

// Moves the last of three effects to the front and checks that the stored order and the open card
// both follow.
TEST(SpellEffectStep, DraggingACardByItsHandleReordersTheEffects) {
  Json effects = Json::array();
  for (const char* name : {"One", "Two", "Three"}) effects.push_back({{"name", name}, {"kind", "TEXT"}, {"text", name}});
  EffectPageHost host({{"level", 1}, {"roll", {{"kind", "DAMAGE"}, {"damage", Json::array({{{"expression", "1d6"}}})},
                                               {"effects", effects}, {"name", "Zero"}}}});
  host.press(QStringLiteral("effect-2-fold"));  // opens "Three"
  QWidget* handle = dragHandleOf(host.find(QStringLiteral("effect-2-fold")));
  ASSERT_NE(handle, nullptr);
  // Sends an event to the handle whichever widget the pointer is over, as Qt does while a button
  // is held down. The point (4, 2) of `over` is therefore turned into the handle's own
  // coordinates, which may lie outside it.
  const auto send = [handle](QEvent::Type type, QWidget* over) {
    const QPointF local = handle->mapFromGlobal(over->mapToGlobal(QPointF(4, 2)));
    // Follows Qt's convention: a move names no button as its cause but reports the left one as
    // held, while a release names the left one and reports none held.
    QMouseEvent event(type, local, handle->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &event);
    // Lets whatever the event has queued run before the next one is sent.
    QCoreApplication::processEvents();
  };
  QWidget* first = host.find(QStringLiteral("effect-0-fold"));
  // A whole drag: press on the handle of "Three", move over the first card and let go there.
  send(QEvent::MouseButtonPress, handle);
  send(QEvent::MouseMove, first);
  send(QEvent::MouseButtonRelease, first);
  std::vector<std::string> names;
  // A named copy, so the list stays alive throughout the loop.
  const Json roll = host.roll();
  for (const Json& effect : roll["effects"]) names.push_back(effect["name"]);
  // "Three" goes from place 2 to 0 and the others each move down by one, keeping their order.
  EXPECT_EQ(names, (std::vector<std::string>{"Three", "One", "Two"}));
  // The open card went with its effect.
  EXPECT_TRUE(host.shows(QStringLiteral("effect-0-text")));
  EXPECT_EQ(host.edit(QStringLiteral("effect-0-text"))->text(), "Three");
  // "Two" is at place 2 now and was never opened, so an open card here would mean the state had
  // stayed with the place.
  EXPECT_FALSE(host.shows(QStringLiteral("effect-2-text")));
}

// Starts at the limit: the add button stays visible but can't be pressed, and the note says why.
// Taking one away leaves eleven and frees the button again.
TEST(SpellEffectStep, TwelveEffectsAreTheMost) {
  Json effects = Json::array();
  for (int i = 0; i < 12; ++i) effects.push_back({{"name", "E" + std::to_string(i)}, {"kind", "TEXT"}, {"text", "x"}});
  EffectPageHost host({{"level", 1}, {"roll", {{"kind", "HEALING"}, {"effects", effects}, {"name", "Heal"}}}});
  auto* add = host.find<BrindleButton>(QStringLiteral("add-effect"));
  ASSERT_NE(add, nullptr);
  EXPECT_FALSE(add->isEnabledPress());
  EXPECT_EQ(host.text(QStringLiteral("effects-note")), QStringLiteral("At most 12 other effects."));
  host.press(QStringLiteral("effect-11-remove"));
  EXPECT_TRUE(host.find<BrindleButton>(QStringLiteral("add-effect"))->isEnabledPress());
  EXPECT_TRUE(host.text(QStringLiteral("effects-note")).endsWith(QStringLiteral("Drag to reorder.")));
}

TEST(SpellEffectStep, UnreadableDataShowsAndNeverThrows) {
  // A roll kind none of the seven: no roll section and no card.
  EffectPageHost bogus(Json::parse(R"({"level": 1, "roll": {"kind": "BOGUS", "damage": [{"expression": "1d6"}]}})"));
  EXPECT_EQ(bogus.selectedCard(), QString());
  EXPECT_FALSE(bogus.shows(QStringLiteral("damage-dice-0")));
  // Picking a card repairs such a roll: the dice are kept, the kind is replaced and the missing
  // type is filled in as FIRE.
  bogus.press(QStringLiteral("roll-Damage with no roll to hit"));
  EXPECT_EQ(bogus.roll()["kind"], "DAMAGE");
  EXPECT_EQ(bogus.roll()["damage"], Json::parse(R"([{"expression": "1d6", "damageType": "FIRE"}])"));

  // An effect kind the rules don't know is a text effect; a type none of the thirteen shows as stored;
  // lists that are no lists show as none.
  EffectPageHost odd(Json::parse(R"({"level": 1, "roll": {"kind": "SAVE", "save": "DEX", "damage": 3,
      "effects": [{"name": "Glow", "kind": "GLOW", "text": "It glows"},
                  {"name": "Gust", "kind": "DAMAGE", "damage": [{"expression": "1d8", "damageType": "WIND"}]}]}})"));
  EXPECT_FALSE(odd.shows(QStringLiteral("damage-dice-0")));
  odd.press(QStringLiteral("effect-0-fold"));
  EXPECT_TRUE(odd.shows(QStringLiteral("effect-0-text")));
  EXPECT_EQ(odd.edit(QStringLiteral("effect-0-text"))->maxLength(), 200);
  EXPECT_EQ(odd.find<QWidget>(QStringLiteral("effect-0-summary"))->toolTip(), QStringLiteral("Glow · It glows"));
  // A known type shows by its name, as "Fire" does in the test above; an unknown one shows as its
  // raw code.
  EXPECT_EQ(odd.find<QWidget>(QStringLiteral("effect-1-summary"))->toolTip(), QStringLiteral("Gust · 1d8 WIND"));
  // Ten characters more than the field takes, so exactly 200 are stored. Editing the text leaves
  // the unknown kind "GLOW" as it was.
  odd.type(QStringLiteral("effect-0-text"), QString(210, QLatin1Char('a')));
  EXPECT_EQ(odd.roll()["effects"][0]["text"].get<std::string>().size(), 200u);
  EXPECT_EQ(odd.roll()["effects"][0]["kind"], "GLOW");

  EffectPageHost notLists(Json::parse(R"({"level": 1, "roll": {"kind": "DAMAGE", "effects": "oops", "damage": {}}})"));
  EXPECT_FALSE(notLists.shows(QStringLiteral("effect-first-name")));
  EXPECT_FALSE(notLists.shows(QStringLiteral("damage-dice-0")));
  // Adding an effect puts a real list in place of the stored text "oops", with just the new effect
  // in it.
  notLists.press(QStringLiteral("add-effect"));
  EXPECT_EQ(notLists.roll()["effects"].size(), 1u);
}

// Pictures for review: the step under each of the seven cards, and a save roll with two parts and its grid.
TEST(SpellEffectStep, Snapshots) {
  if (testing_support::snapshotFolder().isEmpty()) GTEST_SKIP() << "snapshots are off";
  struct Shot {
    const char* name;
    const char* data;
  };
  for (const Shot& shot : {
           Shot{"nothing", R"({"level": 1, "description": "A flash of light."})"},
           Shot{"attack", R"({"level": 0, "roll": {"kind": "RANGED_ATTACK", "damage": [{"expression": "1d10", "damageType": "FIRE"}]}})"},
           Shot{"save", R"({"level": 3, "roll": {"kind": "SAVE", "save": "DEX", "onSave": "HALF", "damage": [{"expression": "8d6", "damageType": "FIRE"}]}})"},
           Shot{"damage", R"({"level": 1, "roll": {"kind": "DAMAGE", "damage": [{"expression": "1d4+1", "damageType": "FORCE"}], "targets": 3}})"},
           Shot{"healing", R"({"level": 1, "roll": {"kind": "HEALING", "damage": [{"expression": "2d8"}], "addModifier": true}})"},
           Shot{"temp-hp", R"({"level": 1, "roll": {"kind": "TEMP_HP", "damage": [{"expression": "1d4+4"}]}})"},
           Shot{"rider", R"({"level": 1, "roll": {"kind": "RIDER", "appliesTo": "ATTACKS", "damage": [{"expression": "1d6", "damageType": "NECROTIC"}]}})"},
       }) {
    // Taller than the usual 1000, to get more of the step into the picture.
    EffectPageHost host(Json::parse(shot.data), {760, 1400});
    host.snap(QStringLiteral("effect-step-") + QString::fromLatin1(shot.name));
  }
  // Two parts give the scaling step at level 4 two dice entries in the same order: 9d6 beside the
  // fire part's 8d6, and 3d6 beside the thunder part's 2d6.
  EffectPageHost two(Json::parse(R"({"level": 3, "roll": {"kind": "SAVE", "save": "DEX", "onSave": "HALF",
      "damage": [{"expression": "8d6", "damageType": "FIRE"}, {"expression": "2d6", "damageType": "THUNDER"}],
      "scaling": [{"at": 4, "damage": [{"expression": "9d6"}, {"expression": "3d6"}]}]}})"),
                     {760, 1500});
  two.snap(QStringLiteral("effect-step-save-two-parts-scaling"));
}

}  // namespace
}  // namespace app::content_editors
