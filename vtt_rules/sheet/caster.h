#pragma once
// One spellcasting class or subclass met while a sheet is derived: the class step of the walk makes it, the
// spellcasting summary and the slot arithmetic read it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/spellcasting.h"
#include "vtt_rules/table_column.h"

namespace rules {

struct Caster {
  // The class's name, or the subclass's for a subclass's own spellcasting.
  std::string name;
  Spellcasting spellcasting;
  // The class entry, also for a subclass caster.
  ContentEntry classEntry;
  int level = 1;
  // Empty for a class caster; the subclass's own table columns for a subclass caster.
  std::vector<TableColumn> columns;

  // The caster's own column of that exact name, else the class table's; none when neither has one.
  std::optional<TableColumn> column(std::string_view name) const;
};

}  // namespace rules
