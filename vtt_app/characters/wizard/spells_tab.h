#pragma once
// The builder's spells page (and the level-up's new-spells page): one card per casting class with its known
// spells, the other spells, the spells always prepared, and the player's own limited-use resources. Adding a
// spell opens the spell picker; its create row runs the owner's create-spell callback and adds what it gives.
//
// The tab owns no character data: every edit goes to `onChange` as a new build (new `spells` or
// `customResources`), and the owner passes the new build and sheet back with `rebuild`.
//
//   auto* spells = new SpellsTab({.build = build, .sheet = sheet, .library = library, .onChange = keep,
//                                 .createSpell = [this](auto classKey) { return createCustomSpell(classKey); }});
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::characters {

// Opens the spell editor on a new spell (in the class list of the key, when given) and gives the saved
// entry, or nothing when the user gives up.
using CreateSpell = std::function<QCoro::Task<std::optional<rules::ContentEntry>>(std::optional<std::string> classKey)>;

struct SpellsTabOptions {
  rules::CharacterBuild build;
  rules::CharacterSheet sheet{rules::CharacterSheet::Fields{}};
  rules::ContentLibrary library;
  std::function<void(rules::CharacterBuild)> onChange = nullptr;
  CreateSpell createSpell = nullptr;
};

// The sheet's casters in order, keeping only the first of each class id.
std::vector<rules::SheetSpellcasting> spellsTabCasters(const rules::CharacterSheet& sheet);
// A caster card's count line: "Cantrips 2 of 3 · prepared 3 of 4 · spells up to level 1".
QString casterCountLine(const rules::SheetSpellcasting& caster, const std::vector<rules::SheetSpell>& spells);
// The build's known spells with every row equal to `old` replaced by `now`, or left out without it.
std::vector<rules::KnownSpell> replacedKnownSpells(const std::vector<rules::KnownSpell>& spells,
                                                   const rules::KnownSpell& old,
                                                   const std::optional<rules::KnownSpell>& now);
// The uses a resource's field gives: a whole number from 1 to 999, else none.
std::optional<int> resourceUses(const QString& text);
// A new resource: "New resource", one use, recharged on a long rest, keyed by the time in microseconds.
rules::CustomResource newCustomResource();

struct AddSpellArgs {
  std::optional<rules::SheetSpellcasting> caster = std::nullopt;
  std::optional<std::string> classId = std::nullopt;
  std::optional<QString> className = std::nullopt;
  int maxLevel = 9;
};

class SpellsTab : public QWidget {
  Q_OBJECT

 public:
  explicit SpellsTab(SpellsTabOptions options, QWidget* parent = nullptr);

  void rebuild(SpellsTabOptions options);
  const SpellsTabOptions& options() const { return _options; }

  // Opens the picker and adds the chosen (or created) spell to the build it was opened with.
  QCoro::Task<> add(AddSpellArgs args);

 private:
  void refresh();
  void setSpells(std::vector<rules::KnownSpell> spells);
  void replaceKnown(const rules::KnownSpell& old, const std::optional<rules::KnownSpell>& now);
  void setResources(std::vector<rules::CustomResource> resources);
  QWidget* spellRow(const rules::SheetSpell& spell, QWidget* parent);
  QWidget* casterCard(const rules::SheetSpellcasting& caster, const std::vector<rules::SheetSpell>& spells,
                      QWidget* parent);
  void refreshResources();

  SpellsTabOptions _options;
  QWidget* _spellsPart;
  QWidget* _resourceRows;
  // The resource rows by key, kept across rebuilds so their fields keep what is typed.
  std::vector<std::pair<std::string, QWidget*>> _rows;
};

}  // namespace app::characters
