#pragma once
// One spellcasting class or subclass met while a sheet is derived: the class step of the walk makes it, the
// spellcasting summary and the slot arithmetic read it.
#include <string>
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
};

}  // namespace rules
