// The Actions tab's attack list: its rows' chips, damage column, details and descriptions, as editors and as
// viewers see them, wide and narrow.
#include "vtt_app/characters/sheet/sheet_attacks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/sheet/described_row.h"
#include "vtt_app/characters/sheet/sheet_row_keys.h"
#include "vtt_app/characters/sheet/sheet_value_menu.h"
#include "vtt_app/characters/sheet/value_editor.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/roll_chip.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app::characters {
namespace {

// Two damage options, so its row gets two damage chips. The id is set, which gives the row its
// value targets; neither ranged nor range is set, so its details open with "5 ft.".
rules::SheetAttack longswordAttack() {
  rules::SheetAttack attack;
  attack.name = "Longsword";
  attack.id = "row-longsword";
  attack.toHit = 5;
  attack.proficient = true;
  attack.damage = {rules::SheetDamage{.label = "One-handed", .dice = "1d8", .bonus = 3, .damageType = rules::DamageType::slashing},
                   rules::SheetDamage{.label = "Two-handed", .dice = "1d10", .bonus = 3, .damageType = rules::DamageType::slashing}};
  // The text is what the details line filters and prints; the enum below is what the description
  // turns into a rule. Both carry Versatile, so a test can see the first left out while the second
  // is still described.
  attack.properties = {"Versatile (1d10)"};
  attack.weaponProperties = {rules::WeaponProperty::versatile};
  attack.mastery = rules::Mastery::sap;
  attack.description = "A fine blade.";
  return attack;
}

// Leaves id, properties and mastery unset, with a single damage option that has no label. A row
// made from it therefore has no value targets, as the Club shows below. A melee attack with no
// range reads "5 ft.", a ranged one with no range reads nothing.
rules::SheetAttack plainAttack(std::string name, int toHit, bool ranged = false,
                               std::optional<std::string> range = std::nullopt) {
  rules::SheetAttack attack;
  attack.name = std::move(name);
  attack.toHit = toHit;
  attack.proficient = true;
  attack.ranged = ranged;
  attack.range = std::move(range);
  attack.damage = {rules::SheetDamage{.dice = "1d4", .bonus = 2, .damageType = rules::DamageType::piercing}};
  return attack;
}

rules::CharacterSheet sheetWithAttacks(std::vector<rules::SheetAttack> attacks) {
  rules::CharacterSheet::Fields fields;
  fields.attacks = std::move(attacks);
  return rules::CharacterSheet(std::move(fields));
}

// The two flags switch a rider off independently: `on` is whether it is active, `applies` whether
// it counts now. A rider must have both to show up, so tests clear one at a time.
rules::ActiveRider riderOf(std::string key, std::string name, rules::RiderScope scope, std::vector<rules::DamagePart> parts,
                           bool on = true, bool applies = true) {
  rules::SheetSpellRoll roll;
  roll.kind = rules::SpellRollKind::rider;
  roll.appliesTo = scope;
  roll.damage = std::move(parts);
  return {.key = std::move(key), .name = std::move(name), .on = on, .roll = roll, .applies = applies};
}

// Only a save gets a DC; each other kind gets an attack bonus instead, which decides whether the
// row's chip reads "DC 13" or "+7". The pair is in the order of SheetAttacksInputs::cantrips, roll
// first and spell second. Level 0 is what makes the spell a cantrip.
std::pair<rules::SheetSpellRoll, rules::SheetSpell> cantripOf(const std::string& name, rules::SpellRollKind kind,
                                                               std::vector<rules::DamagePart> parts) {
  rules::SheetSpell spell = rules::sheet_test::spellOf(name, R"({"school": "EVOCATION", "level": 0, "description": "Sparks fly."})");
  rules::SheetSpellRoll roll;
  roll.kind = kind;
  if (kind == rules::SpellRollKind::save) {
    roll.saveDc = 13;
    roll.save = rules::Ability::dexterity;
    roll.onSave = "half on a success";
  } else {
    roll.attackBonus = 7;
  }
  roll.damage = std::move(parts);
  return {roll, spell};
}

// One recorded callback. Option and critical keep their defaults for attacks and casts, so
// {"attack", "Longsword"} compares equal to the same entry with 0 and false, and a whole sequence
// of rolls can be compared at once.
struct RolledAttack {
  std::string what;
  std::string name;
  std::size_t option = 0;
  bool critical = false;
  friend bool operator==(const RolledAttack&, const RolledAttack&) = default;
};

// Hosts one SheetAttacks of a fixed width in a test window. The window is 40 wider than the list
// to fit the 20 margins on both sides: 600 gives 640. The fixed width matters because it decides
// between the wide and the narrow layout.
struct AttacksPage {
  explicit AttacksPage(int width = 600) : kit({width + 40, 800}, ReduceMotion::on) {
    page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setAlignment(Qt::AlignTop);
    attacks = new SheetAttacks;
    attacks->setFixedWidth(width);
    column->addWidget(attacks);
    // The route takes ownership of the page, and the page's layout has already made the list its
    // child. Both members are therefore borrowed pointers and must not be deleted here.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(5);
  }
  // The callbacks capture this, so inputs made from them may only be used while this page lives at
  // the same address. Each records its call in `rolled` in the order the calls arrive.
  SheetAttackRolls rolls() {
    return {.onAttack = [this](const rules::SheetAttack& a) { rolled.push_back({"attack", a.name}); },
            .onCast = [this](const rules::SheetSpell& s, const rules::SheetSpellRoll&) { rolled.push_back({"cast", s.name}); },
            .onDamage = [this](const rules::SheetAttack& a, std::size_t i, bool c) { rolled.push_back({"damage", a.name, i, c}); },
            .onSpellDamage = [this](const rules::SheetSpell& s, const rules::SheetSpellRoll&, bool c) {
              rolled.push_back({"spell-damage", s.name, 0, c});
            }};
  }
  // Handling events alone may leave widgets passed to deleteLater alive, so the deferred deletes
  // are sent explicitly. Without that, lookups by object name could still find a replaced row, and
  // a QPointer to it would not yet be null.
  void show(SheetAttacksInputs inputs) {
    attacks->setInputs(std::move(inputs));
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  RollChip* chip(const QString& key) const { return attacks->findChild<RollChip*>(key); }
  // A missing label and an empty one both give an empty string, so a comparison with "" does not
  // prove that the label exists.
  QString text(const QString& key) const {
    const auto* label = attacks->findChild<QLabel*>(key);
    return label ? label->text() : QString();
  }
  // The details line of a row.
  QString details(const QString& rowKey) const {
    // Each row names its details label the same, so the search starts at the row; searching from
    // the list could return another row's line.
    QWidget* row = attacks->findChild<QWidget*>(rowKey);
    const auto* label = row ? row->findChild<QLabel*>(QStringLiteral("attack-details")) : nullptr;
    return label ? label->text() : QString();
  }
  // Collects nested labels too, such as those inside chips and the damage column. The callers look
  // for one text with std::find and do not depend on the order.
  std::vector<QString> labelsIn(const QString& rowKey) const {
    std::vector<QString> texts;
    if (QWidget* row = attacks->findChild<QWidget*>(rowKey)) {
      for (const QLabel* label : row->findChildren<QLabel*>()) texts.push_back(label->text().trimmed());
    }
    return texts;
  }

  KitTestWindow kit;
  QWidget* page = nullptr;
  SheetAttacks* attacks = nullptr;
  std::vector<RolledAttack> rolled;
};

// The suffix counts the occurrences of one id in list order and starts at 0 on the first. A second
// Dagger thus changes the first one's key as well, from "Dagger" to "Dagger-0", while the
// Longsword between them does not affect the count.
TEST(SheetRowKeys, RepeatedIdsGetARunningSuffixAndSingleOnesStayAsTheyAre) {
  EXPECT_EQ(sheetRowKeys({"Dagger", "Longsword", "Dagger", "Dagger"}),
            (std::vector<QString>{"Dagger-0", "Longsword", "Dagger-1", "Dagger-2"}));
  EXPECT_TRUE(sheetRowKeys({}).empty());
}

TEST(SheetAttackDetails, ListRangeOrFiveFeetThePropertiesButVersatileMasteryAndProficiency) {
  rules::SheetAttack sword = longswordAttack();
  // The only property is the versatile one, which is dropped, and proficiency is mentioned only
  // when it is missing. That leaves the default melee range and the mastery.
  EXPECT_EQ(attackDetails(sword), "5 ft. · Mastery: Sap");
  sword.kind = rules::AttackKind::custom;
  sword.proficient = false;
  sword.range = "Reach 10 ft.";
  sword.properties = {"Versatile (1d10)", "Heavy"};
  // Fixes the order of the pieces: kind, range, remaining properties, mastery, missing
  // proficiency. "Reach 10 ft." loses its first word, and "Heavy" stays although the entry before
  // it is filtered out.
  EXPECT_EQ(attackDetails(sword), "Custom · 10 ft. · Heavy · Mastery: Sap · not proficient");
  // The five feet are assumed for melee only. A ranged attack without a range has no such piece,
  // and as the Sling has no other detail either, its whole line is empty rather than a stray
  // separator.
  EXPECT_EQ(attackRangeText(plainAttack("Sling", 2, true)), std::nullopt);
  EXPECT_EQ(attackDetails(plainAttack("Sling", 2, true)), "");
  // The leading word is removed whatever its case, together with the whole run of spaces after it;
  // the rest of the range is kept as written.
  EXPECT_EQ(attackRangeText(plainAttack("Bow", 2, true, "REACH   150/600 ft.")), "150/600 ft.");
}

TEST(SheetAttackDescription, GivesEachRuleTheRangeTheMasteryTheRidersThatRideAndTheAttacksOwnText) {
  rules::SheetAttack sword = longswordAttack();
  // Only the first rider may appear: the second is switched off and the third does not apply. The
  // first also has one damage part without a type, to check that its sentence then names the dice
  // alone.
  const std::vector<rules::ActiveRider> riders{
      riderOf("smite", "Searing Smite", rules::RiderScope::weaponAttacks,
              {rules::DamagePart("1d6", rules::DamageType::fire), rules::DamagePart("1d4")}),
      riderOf("off", "Off", rules::RiderScope::attacks, {rules::DamagePart("1d8")}, false),
      riderOf("full", "Full", rules::RiderScope::attacks, {rules::DamagePart("1d8")}, true, false)};
  const SheetDescription description = attackDescription(sword, riders);
  EXPECT_EQ(description.title, "Longsword");
  EXPECT_EQ(description.kind, "Attack");
  // Four parts are the versatile rule, the mastery, one rider and the attack's own text. There is
  // no "Range" part, as the sword is neither ranged nor thrown.
  ASSERT_EQ(description.parts.size(), 4u);
  EXPECT_EQ(description.parts[0].name, "Versatile");
  EXPECT_TRUE(description.parts[0].text.startsWith("A Versatile weapon can be used with one or two hands."));
  EXPECT_EQ(description.parts[1].name, "Mastery: Sap");
  EXPECT_EQ(description.parts[2].name, "Searing Smite");
  EXPECT_EQ(description.parts[2].text, "Adds 1d6 fire and 1d4 to each hit while it is on the target.");
  // The attack's own text comes last and has no name, which sets it apart from the named rules
  // before it.
  EXPECT_EQ(description.parts[3].name, std::nullopt);
  EXPECT_EQ(description.parts[3].text, "A fine blade.");

  // A thrown weapon gets the range rule; a spell-like feature attack takes only riders of every attack.
  rules::SheetAttack dagger = plainAttack("Dagger", 4);
  dagger.weaponProperties = {rules::WeaponProperty::finesse, rules::WeaponProperty::thrown};
  const SheetDescription thrown = attackDescription(dagger, {});
  ASSERT_EQ(thrown.parts.size(), 4u);
  EXPECT_EQ(thrown.parts[1].name, "Thrown");
  EXPECT_EQ(thrown.parts[2].name, "Range");
  rules::SheetAttack claw = plainAttack("Claw", 4);
  claw.kind = rules::AttackKind::feature;
  // Changing the kind is what shuts out the smite, whose scope is weapon attacks; the other two
  // riders are off or do not apply. So the one part counted here is not a rider's.
  EXPECT_EQ(attackDescription(claw, riders).parts.size(), 1u);
}

TEST(SheetSpellBonusNotes, KeyEachBonusAndWorkALevelledSpellAtItsOwnLevel) {
  rules::SheetSpell spell = rules::sheet_test::spellOf("Cure Wounds", R"({"school": "EVOCATION", "level": 1})");
  spell.bonuses = {rules::SheetSpellBonus{.source = "Disciple of Life", .kind = rules::SpellBonusKind::note, .note = "Heals more."},
                   rules::SheetSpellBonus{.source = "Ring", .kind = rules::SpellBonusKind::note, .note = "Glows."}};
  const std::vector<SheetDescriptionNote> notes = spellBonusNotes(spell);
  ASSERT_EQ(notes.size(), 2u);
  // The index is the bonus's position in the spell's list, so two bonuses of one spell never share
  // a key.
  EXPECT_EQ(notes[0].key, QString::fromStdString("spell-bonus-" + spell.key + "-0"));
  EXPECT_EQ(notes[1].key, QString::fromStdString("spell-bonus-" + spell.key + "-1"));
  // The expected text is worked out with 1, the spell's own level, and not with a higher slot.
  EXPECT_EQ(notes[0].text, QString::fromStdString(spell.bonuses[0].line(1)));
}

TEST(SheetAttacksList, AVersatileWeaponHasAChipPerOptionKeyedAndLabelledAndRollsThem) {
  AttacksPage page;
  page.show({.sheet = sheetWithAttacks({longswordAttack(), plainAttack("Club", 0), plainAttack("Rock", -2)}),
             .rolls = page.rolls()});
  ASSERT_NE(page.attacks->findChild<QWidget*>("attacks-header"), nullptr);
  RollChip* toHit = page.chip("attack-Longsword");
  ASSERT_NE(toHit, nullptr);
  EXPECT_EQ(toHit->label(), "+5");
  EXPECT_EQ(toHit->tooltip(), "Roll a Longsword attack");
  // Zero still gets a plus sign, so the chip always reads as a modifier; a negative value brings
  // its own minus.
  EXPECT_EQ(page.chip("attack-Club")->label(), "+0");
  EXPECT_EQ(page.chip("attack-Rock")->label(), "-2");
  // The first option's chip has the bare row key and later ones add their index, so "-1" is the
  // second option, Two-handed.
  RollChip* one = page.chip("sheet-damage-Longsword");
  RollChip* two = page.chip("sheet-damage-Longsword-1");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(one->label(), "1d8+3");
  EXPECT_EQ(two->label(), "1d10+3");
  EXPECT_EQ(two->tooltip(), "Roll Longsword Two-handed damage (Shift for a critical hit)");
  const std::vector<QString> labels = page.labelsIn("attack-row-Longsword");
  std::vector<QString> optionLabels;
  // The option names are compared through the labels' tooltips, which hold them in full, and in
  // the order of the attack's damage list.
  for (const QLabel* label : page.attacks->findChild<QWidget*>("attack-row-Longsword")->findChildren<QLabel*>("damage-label"))
    optionLabels.push_back(label->toolTip());
  EXPECT_EQ(optionLabels, (std::vector<QString>{"One-handed", "Two-handed"}));
  EXPECT_NE(std::find(labels.begin(), labels.end(), "slashing"), labels.end());
  // The versatile text is no detail, but its rule is still described.
  EXPECT_EQ(page.details("attack-row-Longsword"), "5 ft. · Mastery: Sap");

  // The first press() gets the chip's pressable widget, the second activates it.
  toHit->press()->press();
  two->press()->press();
  // The 1 is the index into the attack's damage list, here Two-handed; critical is false as Shift
  // is not held.
  EXPECT_EQ(page.rolled, (std::vector<RolledAttack>{{"attack", "Longsword"}, {"damage", "Longsword", 1, false}}));
  // The targets are built from the attack's id, not from its name or row key, and come to-hit
  // first, then damage. The order counts, since editors are opened by index.
  EXPECT_EQ(page.attacks->targetsOf("attack-row-Longsword"),
            (std::vector<rules::AdjustmentTarget>{rules::AdjustmentTarget::attackToHit("row-longsword"),
                                                  rules::AdjustmentTarget::attackDamage("row-longsword")}));
  EXPECT_TRUE(page.attacks->targetsOf("attack-row-Club").empty());
  testing_support::saveSnapshot(page.kit.window(), "sheet-attacks-wide");
}

TEST(SheetAttacksList, TheDamageChipsMenuRollsACriticalHitOnASecondaryClick) {
  AttacksPage page;
  page.show({.sheet = sheetWithAttacks({longswordAttack()}), .rolls = page.rolls()});
  auto* chip = page.attacks->findChild<DamageChip*>();
  ASSERT_NE(chip, nullptr);
  ASSERT_NE(chip->menu(), nullptr);
  // The event goes to the pressable widget inside the chip, where a real click would land, and not
  // to the DamageChip around it. It needs both a local and a global position, so the same point is
  // mapped to the screen.
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), chip->chip()->press()->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(chip->chip()->press(), &click);
  QTest::qWait(20);
  ASSERT_TRUE(chip->menu()->isOpen());
  const auto& entries = chip->menu()->entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(brindleMenuItemOf(entries[0])->label, "Roll damage");
  EXPECT_EQ(brindleMenuItemOf(entries[1])->key, "damage-critical");
  testing_support::saveSnapshot(page.kit.window(), "sheet-damage-chip-menu");
  // Index 1 is the critical entry, so the roll arrives as option 0, the One-handed damage, with
  // critical true.
  chip->menu()->list()->pickShown(1);
  QTest::qWait(20);
  EXPECT_EQ(page.rolled, (std::vector<RolledAttack>{{"damage", "Longsword", 0, true}}));

  // Shift+F10 opens it from the keyboard as well.
  QTest::qWait(200);
  QTest::keyClick(chip->chip()->press(), Qt::Key_F10, Qt::ShiftModifier);
  QTest::qWait(20);
  EXPECT_TRUE(chip->menu()->isOpen());
}

TEST(SheetAttacksList, ANameMetTwiceKeysItsRowsChipsAndDescriptionsApart) {
  AttacksPage page;
  rules::SheetAttack custom = plainAttack("Dagger", 6);
  custom.kind = rules::AttackKind::custom;
  custom.id = "c1";
  rules::SheetAttack dagger = plainAttack("Dagger", 4);
  dagger.description = "A short blade.";
  custom.description = "Mine.";
  // Sheet order decides the suffixes, not the order the attacks are built in: the plain dagger
  // (+4) becomes "Dagger-0" and the custom one (+6) "Dagger-1".
  page.show({.sheet = sheetWithAttacks({dagger, custom}), .rolls = page.rolls()});
  for (const char* key : {"attack-row-Dagger-0", "attack-row-Dagger-1"}) EXPECT_NE(page.attacks->findChild<QWidget*>(key), nullptr) << key;
  EXPECT_EQ(page.chip("attack-Dagger-0")->label(), "+4");
  EXPECT_EQ(page.chip("attack-Dagger-1")->label(), "+6");
  // Here "-1" belongs to the row key and names the second Dagger's first damage option, unlike
  // "sheet-damage-Longsword-1" above, where it is the option's index.
  EXPECT_NE(page.chip("sheet-damage-Dagger-1"), nullptr);
  EXPECT_EQ(page.details("attack-row-Dagger-1"), "Custom · 5 ft.");
  // Opening one keeps it open over a rebuild, and the other stays shut.
  auto* first = page.attacks->findChild<QWidget*>("sheet-row-attack-Dagger-0");
  ASSERT_NE(first, nullptr);
  // The cast is unchecked, so the widget with this name has to be a BrindlePress. Pressing it
  // opens the description of the row whose id follows "sheet-row-".
  static_cast<BrindlePress*>(first)->press();
  page.show({.sheet = sheetWithAttacks({dagger, custom}), .rolls = page.rolls()});
  std::vector<QString> open;
  for (const DescribedRow* row : page.attacks->findChildren<DescribedRow*>()) {
    if (row->isExpanded()) open.push_back(row->property("rowId").toString());
  }
  EXPECT_EQ(open, (std::vector<QString>{"attack-Dagger-0"}));
}

TEST(SheetAttacksList, ARebuildKeepsTheRowsThatStayWhoseChipsAndMenuThenActOnTheNewInputs) {
  AttacksPage page;
  // Provided on the page around the list before any row is built, as the test later needs the
  // sword's row to carry a value menu.
  SheetValueEdits::provide(*page.page, SheetValueEditing{});
  rules::SheetAttack sword = longswordAttack();
  sword.ability = rules::Ability::strength;
  rules::CharacterSheet::Fields fields;
  fields.attacks = {sword, plainAttack("Club", 0)};
  // The first inputs record here and the second ones in page.rolled, so a roll shows which set of
  // callbacks a kept row used.
  std::vector<RolledAttack> first;
  page.show({.sheet = rules::CharacterSheet(fields),
             .rolls = {.onAttack = [&first](const rules::SheetAttack& a) { first.push_back({"attack", a.name}); },
                       .onDamage = [&first](const rules::SheetAttack& a, std::size_t i, bool c) {
                         first.push_back({"damage", a.name, i, c});
                       }}});
  // A QPointer turns null when its widget is deleted, which tells a kept row from a new one under
  // the same name.
  const QPointer<QWidget> swordRow = page.attacks->findChild<QWidget*>("attack-row-Longsword");
  const QPointer<QWidget> clubRow = page.attacks->findChild<QWidget*>("attack-row-Club");
  const QPointer<QWidget> header = page.attacks->findChild<QWidget*>("attacks-header");
  ASSERT_TRUE(swordRow && clubRow && header);

  // New callbacks, a higher DEX and another to-hit for the club: only the club's row shows a change.
  fields.scores[rules::Ability::dexterity] = 18;
  fields.attacks[1].toHit = 3;
  page.show({.sheet = rules::CharacterSheet(fields), .rolls = page.rolls()});
  EXPECT_EQ(page.attacks->findChild<QWidget*>("attack-row-Longsword"), swordRow.data());
  EXPECT_EQ(page.attacks->findChild<QWidget*>("attacks-header"), header.data());
  EXPECT_TRUE(clubRow.isNull()) << "its to-hit changed";
  EXPECT_EQ(page.chip("attack-Club")->label(), "+3");

  page.chip("attack-Longsword")->press()->press();
  page.chip("sheet-damage-Longsword-1")->press()->press();
  EXPECT_TRUE(first.empty()) << "the kept row rolled through the callbacks it was made with";
  EXPECT_EQ(page.rolled, (std::vector<RolledAttack>{{"attack", "Longsword"}, {"damage", "Longsword", 1, false}}));

  // Its value editor works the to-hit out from the sheet of now: picking DEX counts the new score.
  SheetValueMenu* menu = SheetValueMenu::of(*swordRow);
  ASSERT_NE(menu, nullptr);
  menu->openEditor(0);
  ASSERT_NE(menu->popover(), nullptr);
  const auto* editor = qobject_cast<ValueEditor*>(menu->popover()->content());
  ASSERT_NE(editor, nullptr);
  // The modifier of a score of 18 is (18 - 10) / 2 = 4. The first sheet did not have that score,
  // so the 4 shows that the kept row's menu reads the current sheet.
  EXPECT_EQ(editor->draft().spec.calculator(std::nullopt, rules::Ability::dexterity).second, 4);

  // Narrow, every row is made again for its other layout.
  page.attacks->setFixedWidth(320);
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(swordRow.isNull());
  EXPECT_TRUE(header.isNull());
}

TEST(SheetAttacksList, CantripsShowTheirBonusOrDcAFirstPartChipAndOnlyTheRidersThatRide) {
  AttacksPage page;
  // One rider of each case: hex rides on every attack, smite on weapon attacks only, and the last
  // is switched off.
  const std::vector<rules::ActiveRider> riders{
      riderOf("hex", "Hex", rules::RiderScope::attacks, {rules::DamagePart("1d6", rules::DamageType::necrotic)}),
      riderOf("smite", "Smite", rules::RiderScope::weaponAttacks, {rules::DamagePart("2d8", rules::DamageType::radiant)}),
      riderOf("off", "Off", rules::RiderScope::attacks, {rules::DamagePart("1d4")}, false)};
  auto bolt = cantripOf("Fire Bolt", rules::SpellRollKind::rangedAttack,
                        {rules::DamagePart("2d10", rules::DamageType::fire), rules::DamagePart("1d6")});
  auto spray = cantripOf("Acid Splash", rules::SpellRollKind::save, {rules::DamagePart("2d6", rules::DamageType::acid)});
  page.show({.sheet = sheetWithAttacks({longswordAttack()}), .riders = riders, .cantrips = {bolt, spray},
             .rolls = page.rolls(), .onTurnNow = true});
  // Cantrip rows are keyed by the spell's key rather than by its name, so the expected object
  // names are built from it.
  const QString boltId = QString::fromStdString(bolt.second.key);
  const QString sprayId = QString::fromStdString(spray.second.key);
  EXPECT_EQ(page.chip("cast-attack-" + boltId)->label(), "+7");
  EXPECT_EQ(page.chip("cast-attack-" + boltId)->tooltip(), "Cast Fire Bolt");
  EXPECT_EQ(page.chip("cast-attack-" + sprayId)->label(), "DC 13");
  EXPECT_EQ(page.details("attack-row-" + sprayId), "Cantrip · Dexterity save · half on a success");
  // Only the first part rolls; a save has no critical hit.
  EXPECT_NE(page.chip("sheet-damage-" + boltId), nullptr);
  // The roll has two damage parts, 2d10 fire and 1d6, yet the row has one chip, because the list
  // shows the first part only.
  EXPECT_EQ(page.attacks->findChild<QWidget*>("attack-row-" + boltId)->findChildren<DamageChip*>().size(), 1u);
  EXPECT_EQ(page.attacks->findChild<QWidget*>("attack-row-" + sprayId)->findChild<DamageChip*>()->menu(), nullptr);
  // The weapon takes both riders that are on; the spell attack only the one of every attack; the save none.
  QWidget* swordRow = page.attacks->findChild<QWidget*>("attack-row-Longsword");
  EXPECT_EQ(swordRow->findChild<QLabel*>("rider-line-hex-0")->text(), "+ 1d6 necrotic");
  EXPECT_NE(swordRow->findChild<QLabel*>("rider-line-smite-0"), nullptr);
  EXPECT_EQ(swordRow->findChild<QLabel*>("rider-line-off-0"), nullptr);
  QWidget* boltRow = page.attacks->findChild<QWidget*>("attack-row-" + boltId);
  EXPECT_NE(boltRow->findChild<QLabel*>("rider-line-hex-0"), nullptr);
  EXPECT_EQ(boltRow->findChild<QLabel*>("rider-line-smite-0"), nullptr);
  EXPECT_EQ(page.attacks->findChild<QWidget*>("attack-row-" + sprayId)->findChild<QLabel*>("rider-line-hex-0"), nullptr);
  // On the character's turn the roll chips are gold; damage chips are not.
  EXPECT_TRUE(page.chip("attack-Longsword")->isHighlighted());
  EXPECT_TRUE(page.chip("cast-attack-" + sprayId)->isHighlighted());
  EXPECT_FALSE(page.chip("sheet-damage-Longsword")->isHighlighted());
  page.chip("cast-attack-" + boltId)->press()->press();
  page.chip("sheet-damage-" + boltId)->press()->press();
  // Casting and damage reach different callbacks, and spell damage carries no option index, so the
  // recorder fills in 0.
  EXPECT_EQ(page.rolled, (std::vector<RolledAttack>{{"cast", "Fire Bolt"}, {"spell-damage", "Fire Bolt", 0, false}}));
}

TEST(SheetAttacksList, AViewerSeesPlainTextAndAnEmptyListSaysWhereWeaponsShow) {
  AttacksPage page;
  // No rolls are passed, so the four callbacks are empty. The turn flag is set on purpose: it must
  // not highlight a chip that cannot be pressed.
  page.show({.sheet = sheetWithAttacks({longswordAttack()}), .cantrips = {cantripOf("Fire Bolt", rules::SpellRollKind::rangedAttack,
                                                                                    {rules::DamagePart("1d10")})},
             .onTurnNow = true});
  for (const RollChip* chip : page.attacks->findChildren<RollChip*>()) {
    EXPECT_FALSE(chip->isPressable()) << chip->objectName().toStdString();
    EXPECT_FALSE(chip->isHighlighted());
  }
  // Without a damage callback the column holds no DamageChip at all, so the expression is looked
  // up among the row's labels instead.
  EXPECT_TRUE(page.attacks->findChildren<DamageChip*>().empty());
  const std::vector<QString> plain = page.labelsIn("attack-row-Longsword");
  EXPECT_NE(std::find(plain.begin(), plain.end(), "1d8+3"), plain.end());

  // Shown on the same page, so the earlier rows and the header have to go when the list becomes
  // empty.
  page.show({.sheet = sheetWithAttacks({})});
  EXPECT_EQ(page.text("attacks-none"), "No attacks. Weapons carried show here.");
  EXPECT_EQ(page.attacks->findChild<QWidget*>("attacks-header"), nullptr);
}

TEST(SheetAttacksList, UnderThreeHundredSixtyTheNameStandsAboveTheChips) {
  AttacksPage page(320);
  page.show({.sheet = sheetWithAttacks({longswordAttack(), plainAttack("Dagger", 4)}), .rolls = page.rolls()});
  EXPECT_TRUE(page.attacks->isNarrow());
  QWidget* row = page.attacks->findChild<QWidget*>("attack-row-Longsword");
  const QWidget* name = row->findChild<QWidget*>("attack-name");
  const QWidget* chip = page.chip("attack-Longsword");
  // Compares the name's bottom edge with the chip's top edge, both in the row's coordinates. The +
  // 1 lets them touch: a bottom of 20 and a top of 20 pass as 20 < 21.
  EXPECT_LT(name->mapTo(row, QPoint(0, name->height())).y(), chip->mapTo(row, QPoint(0, 0)).y() + 1);
  testing_support::saveSnapshot(page.kit.window(), "sheet-attacks-narrow");

  AttacksPage wide(480);
  wide.show({.sheet = sheetWithAttacks({longswordAttack()}), .rolls = wide.rolls()});
  EXPECT_FALSE(wide.attacks->isNarrow());
  QWidget* wideRow = wide.attacks->findChild<QWidget*>("attack-row-Longsword");
  const QWidget* wideName = wideRow->findChild<QWidget*>("attack-name");
  // The opposite check: the chip starts above the name's bottom edge, so the two overlap in height
  // and share a line at 480.
  EXPECT_LT(wide.chip("attack-Longsword")->mapTo(wideRow, QPoint(0, 0)).y(), wideName->mapTo(wideRow, QPoint(0, wideName->height())).y());
}

}  // namespace
}  // namespace app::characters
