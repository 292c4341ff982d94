/*
 * Finds a caster's table column by name; its own columns hide class columns of the same name.
 */
#include "vtt_rules/sheet/caster.h"

#include "vtt_rules/class_data.h"

namespace rules {

std::optional<TableColumn> Caster::column(std::string_view name) const {
  for (const TableColumn& own : columns) {
    if (own.name() == name) return own;
  }
  const auto* data = classEntry.parsedAs<ClassData>();
  return data ? data->column(name) : std::nullopt;
}

}  // namespace rules
