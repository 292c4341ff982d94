#include "vtt_app/handouts/roll_table.h"

#include <string>
#include <utility>

#include "base/json_read.h"
#include "vtt_app/campaigns/record_fields.h"

namespace app {

namespace fields = record_fields;

RollTableRow RollTableRow::fromJson(const base::Json& object) {
  fields::object(object, "A roll table row");
  return {.weight = base::readInt(object, "weight"), .text = fields::text(object, "text")};
}

RollTable::RollTable(QString id, QString name, std::vector<RollTableRow> rows, std::int64_t sortOrder)
    : _id(std::move(id)), _name(std::move(name)), _rows(std::move(rows)), _sortOrder(sortOrder) {}

RollTable RollTable::fromJson(const base::Json& object) {
  fields::object(object, "A roll table");
  std::vector<RollTableRow> rows;
  if (const base::Json* list = base::readOptionalArray(object, "rows")) {
    rows.reserve(list->size());
    for (const base::Json& row : *list) rows.push_back(RollTableRow::fromJson(row));
  }
  return RollTable(fields::text(object, "id"), fields::optionalText(object, "name").value_or(QString()),
                   std::move(rows), base::readOptionalInt(object, "sortOrder").value_or(0));
}

QString RollTable::rowCount() const {
  const std::size_t count = _rows.size();
  return QString::number(count) + (count == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

}  // namespace app
