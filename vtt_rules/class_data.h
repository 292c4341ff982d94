#pragma once
// The typed data of class and subclass entries. A class holds what the builder, level-up and the sheet need
// of it: hit die, proficiencies, the skill choice, primary abilities for multiclassing, spellcasting, the
// level of the subclass choice, the class table and the features. A subclass adds features, optional
// spellcasting and table columns to its class (the entry's parent).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/content_data.h"
#include "vtt_rules/feature.h"
#include "vtt_rules/skill.h"
#include "vtt_rules/spellcasting.h"
#include "vtt_rules/starting_package.h"
#include "vtt_rules/table_column.h"

namespace rules {

class ClassData final : public ContentData {
 public:
  // The data of a class entry; "primaryAbility" and "skills" are required objects, unknown abilities and
  // skills fail with a FormatError.
  static ClassData fromJson(const base::Json& data);

  ContentKind kind() const override { return ContentKind::characterClass; }

  // Markdown.
  const std::string& description() const { return _description; }
  // The hit die's size (8 for a d8).
  int hitDie() const { return _hitDie; }
  // The primary abilities, which multiclassing requires at 13 or more.
  const std::vector<Ability>& abilities() const { return *_abilities; }
  // Every one of `abilities` is required, else any one is enough.
  bool all() const { return _all; }
  const std::vector<Ability>& savingThrows() const { return *_savingThrows; }
  // How many of `skillOptions` the player picks at first level.
  int skillCount() const { return _skillCount; }
  const std::vector<Skill>& skillOptions() const { return *_skillOptions; }
  // Proficiencies as free text, one per element.
  const std::vector<std::string>& weapons() const { return *_weapons; }
  const std::vector<std::string>& armor() const { return *_armor; }
  const std::vector<std::string>& tools() const { return *_tools; }
  const std::string& startingEquipment() const { return _startingEquipment; }
  const std::vector<StartingPackage>& startingPackages() const { return *_startingPackages; }
  const std::optional<Spellcasting>& spellcasting() const { return _spellcasting; }
  // The class level at which a subclass is chosen.
  int subclassLevel() const { return _subclassLevel; }
  // Gained when the class is taken as a further class.
  const std::vector<std::string>& multiclassProficiencies() const { return *_multiclassProficiencies; }
  const std::vector<TableColumn>& table() const { return *_table; }
  const std::vector<Feature>& features() const { return *_features; }

  // The first column of `table` named exactly `name` ("Rages" is not "rages").
  std::optional<TableColumn> column(std::string_view name) const;

 private:
  ClassData() = default;
  std::string _description;
  int _hitDie = 8;
  base::Shared<std::vector<Ability>> _abilities;
  bool _all = false;
  base::Shared<std::vector<Ability>> _savingThrows;
  int _skillCount = 0;
  base::Shared<std::vector<Skill>> _skillOptions;
  base::Shared<std::vector<std::string>> _weapons;
  base::Shared<std::vector<std::string>> _armor;
  base::Shared<std::vector<std::string>> _tools;
  std::string _startingEquipment;
  base::Shared<std::vector<StartingPackage>> _startingPackages;
  std::optional<Spellcasting> _spellcasting;
  int _subclassLevel = 3;
  base::Shared<std::vector<std::string>> _multiclassProficiencies;
  base::Shared<std::vector<TableColumn>> _table;
  base::Shared<std::vector<Feature>> _features;
};

class SubclassData final : public ContentData {
 public:
  // "description", "spellcasting", "table", "features".
  static SubclassData fromJson(const base::Json& data);

  ContentKind kind() const override { return ContentKind::subclass; }

  const std::string& description() const { return _description; }
  const std::optional<Spellcasting>& spellcasting() const { return _spellcasting; }
  const std::vector<TableColumn>& table() const { return *_table; }
  const std::vector<Feature>& features() const { return *_features; }

 private:
  SubclassData() = default;
  std::string _description;
  std::optional<Spellcasting> _spellcasting;
  base::Shared<std::vector<TableColumn>> _table;
  base::Shared<std::vector<Feature>> _features;
};

}  // namespace rules
