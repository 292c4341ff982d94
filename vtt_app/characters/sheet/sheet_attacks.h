#pragma once
// The Actions tab's attack list: a "To hit" / "Damage" header, one row per sheet attack in sheet order and
// one per attack cantrip, or only "No attacks. Weapons carried show here.". A row shows its name (and the
// mark of a value changed by hand), its roll chip, its damage column (one line per damage option, the
// riders that ride on it under them) and a details line, and opens to its description. Narrow (under 360)
// the name stands on its own line above the chips.
//
//   auto* attacks = new SheetAttacks;
//   attacks->setInputs({.sheet = sheet, .riders = rules::activeRiders(sheet, uses),
//                       .cantrips = rules::attackCantrips(sheet), .rolls = rolls, .onTurnNow = turn});
//
// A roll callback left empty makes its chips plain text, as a viewer who may not edit sees them. Rows are
// keyed by the attack's name (a cantrip's by its spell id), with a running suffix for a name met twice; a
// row whose attack, riders, mark and actions stay is kept across rebuilds, and its chips and value menu act
// on the inputs of the last `setInputs`.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "vtt_app/ui/keyed_rows.h"
#include "vtt_app/ui/sheet/sheet_description.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/riders.h"
#pragma pop_macro("slots")

class QVBoxLayout;

namespace app {
class BrindleMenuAnchor;
class RollChip;
}  // namespace app

namespace app::characters {

// The readable description of one attack: each weapon property's rule, "Range" for a weapon attack that is
// ranged or thrown, "Mastery: <label>", each rider that rides on it ("Adds <dice> to each hit while it is on
// the target.") and, last, the attack's own text.
SheetDescription attackDescription(const rules::SheetAttack& attack, const std::vector<rules::ActiveRider>& riders);
// One note per bonus of the spell, keyed "spell-bonus-<spell id>-<i>", worked out at the spell's own level
// (none for a cantrip or a spell the library no longer has).
std::vector<SheetDescriptionNote> spellBonusNotes(const rules::SheetSpell& spell);
// "10 ft." for "Reach 10 ft.", "5 ft." for a melee attack without a range, none for a ranged one without.
std::optional<QString> attackRangeText(const rules::SheetAttack& attack);
// The details line: "Custom", the range, the properties but "Versatile …", "Mastery: <label>", "not
// proficient", joined with " · ".
QString attackDetails(const rules::SheetAttack& attack);

// A damage expression as a roll chip: "Roll <subject> damage", and with the menu " (Shift for a critical
// hit)" and "Roll damage" / "Roll a critical hit" on a secondary click, the menu key or Shift+F10.
class DamageChip : public QWidget {
  Q_OBJECT

 public:
  DamageChip(QString expression, QString subject, std::function<void(bool critical)> onRoll, bool withMenu,
             QWidget* parent = nullptr);

  RollChip* chip() const { return _chip; }
  // The critical-hit menu, or null without it.
  BrindleMenuAnchor* menu() const { return _menu; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RollChip* _chip;
  BrindleMenuAnchor* _menu = nullptr;
  std::function<void(bool)> _onRoll;
};

struct SheetAttackRolls {
  std::function<void(const rules::SheetAttack&)> onAttack = {};
  std::function<void(const rules::SheetSpell&, const rules::SheetSpellRoll&)> onCast = {};
  std::function<void(const rules::SheetAttack&, std::size_t option, bool critical)> onDamage = {};
  std::function<void(const rules::SheetSpell&, const rules::SheetSpellRoll&, bool critical)> onSpellDamage = {};
};

struct SheetAttacksInputs {
  rules::CharacterSheet sheet;
  std::vector<rules::ActiveRider> riders = {};
  std::vector<std::pair<rules::SheetSpellRoll, rules::SheetSpell>> cantrips = {};
  SheetAttackRolls rolls = {};
  bool onTurnNow = false;
};

class SheetAttacks : public QWidget {
  Q_OBJECT

 public:
  explicit SheetAttacks(QWidget* parent = nullptr);

  // Rebuilds the rows (an opened description stays open); the same sheet, riders and cantrips again with the
  // same actions present keep them as they are.
  void setInputs(SheetAttacksInputs inputs);
  bool isNarrow() const { return _narrow; }
  // The value targets of a row by its key, for the value menu that will wrap it; empty for a row without.
  std::vector<rules::AdjustmentTarget> targetsOf(const QString& rowKey) const;

  static constexpr int kNarrowBelow = 360;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  QWidget* attackRow(const rules::SheetAttack& attack, const QString& key,
                     const std::vector<rules::AdjustmentTarget>& targets,
                     const std::vector<const rules::ActiveRider*>& riders);
  QWidget* cantripRow(const rules::SheetSpellRoll& roll, const rules::SheetSpell& spell, const QString& key,
                      const std::vector<const rules::ActiveRider*>& riders);
  // The attack or cantrip of the current inputs under a row key, or null.
  const rules::SheetAttack* attackOf(const QString& key) const;
  const std::pair<rules::SheetSpellRoll, rules::SheetSpell>* cantripOf(const QString& key) const;
  // The sheet of the current inputs, as the rows' value menus read it.
  std::function<const rules::CharacterSheet*()> currentSheet() const;
  QWidget* rowLine(const QString& name, const std::vector<rules::AdjustmentTarget>& targets, QWidget* chip,
                   QWidget* damage, const QString& details);
  QWidget* header();

  std::optional<SheetAttacksInputs> _inputs;
  bool _narrow = false;
  QVBoxLayout* _column;
  KeyedRows _rows;
  std::vector<QString> _keys;  // the row keys of the current inputs: the attacks', then the cantrips'
  std::set<QString> _expanded;  // row ids whose description is open
  std::vector<std::pair<QString, std::vector<rules::AdjustmentTarget>>> _targets;
};

}  // namespace app::characters
