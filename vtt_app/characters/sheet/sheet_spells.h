#pragma once
// The Actions tab's last block: what the character can cast. One line per caster when there are several,
// the pact slots and the slots of every level as use pips, the cantrips, the prepared spells by level (each
// spell once, by name) and those whose library entry is gone; or one muted sentence. A press on a spell
// opens it to cast (`openSpellToCast`).
//
//   auto* spells = new SheetSpells;
//   spells->setInputs({.sheet = sheet, .uses = character.uses(), .name = character.name(), .onUses = save});
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vtt_app/ui/sheet/sheet_description.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/character_uses.h"
#include "vtt_rules/sheet/quick_actions.h"
#pragma pop_macro("slots")

class QVBoxLayout;

namespace app::characters {

struct SheetSpellsInputs {
  rules::CharacterSheet sheet;
  rules::CharacterUses uses;
  QString name;
  // The cantrips the attack list already shows.
  std::set<std::string> attackCantripIds = {};
  // Editors only: saves new spent uses.
  std::function<void(const rules::CharacterUses&)> onUses = {};
  // Opens the spell's roll card (editors, not in a wild-shape form).
  std::function<void(const rules::SheetSpell&, const rules::SheetSpellRoll&)> onCast = {};
  // Reports a cast to the campaign chat (editors of a campaign character, not in a wild-shape form).
  std::function<void(const rules::SheetSpell&, const rules::CastSlot&)> onPost = {};
  // It is the character's turn and the viewer may edit.
  bool onTurnNow = false;
};

// One level heading of the list and its spells: pact slots, cantrips (0), a level, or "Not in this campaign".
struct SheetSpellSection {
  enum class Kind { pact, cantrips, level, missing };
  Kind kind = Kind::level;
  int level = 0;
  // The pips under the heading, when it has slots.
  std::optional<int> slotCount = std::nullopt;
  int spent = 0;
  std::vector<rules::SheetSpell> spells = {};
};

// The prepared spells not listed as attack cantrips, each id once (a later copy replaces an earlier one
// unless that one is always prepared; the place of the first stays), sorted by name in code units.
std::vector<rules::SheetSpell> spellsToList(const rules::CharacterSheet& sheet, const std::set<std::string>& attackCantripIds);
// The sections in order: pact slots, cantrips, each level from 1 with spells or slots, then the missing.
std::vector<SheetSpellSection> spellSections(const rules::CharacterSheet& sheet, const rules::CharacterUses& uses,
                                             const std::vector<rules::SheetSpell>& listed);
// "Casting time · range · check · effect · effects · always prepared", the parts that are present.
QString spellDetails(const rules::SheetSpell& spell, int characterLevel);
// The spell's description, for sharing and the cast dialog's share button.
SheetDescription spellDescription(const rules::SheetSpell& spell);

class SheetSpells : public QWidget {
  Q_OBJECT

 public:
  explicit SheetSpells(QWidget* parent = nullptr);

  // The note after the "Spells" heading: "Save DC 13 · +5 to hit", or per caster "<name> DC 13 +5".
  static std::optional<QString> note(const rules::CharacterSheet& sheet);
  // A caster, a prepared spell, a slot level or pact magic.
  static bool hasAny(const rules::CharacterSheet& sheet);

  void setInputs(SheetSpellsInputs inputs);
  const std::optional<SheetSpellsInputs>& inputs() const { return _inputs; }
  // Opens the spell with this id to cast, as a press on its row does; false when it cannot be opened.
  bool open(const std::string& spellKey);

 private:
  void build();
  QWidget* spellRow(const rules::SheetSpell& spell, QWidget* parent);
  QWidget* levelHeading(const QString& label, const QString& key, QWidget* pips, QWidget* parent);

  std::optional<SheetSpellsInputs> _inputs;
  QVBoxLayout* _column;
};

}  // namespace app::characters
