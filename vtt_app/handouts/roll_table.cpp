/*
 * Reads roll tables from JSON, makes changed copies and words their size. Each entry of a table's
 * list goes through the row reader, so one bad row fails the whole table. The count and the longer
 * line share one plural rule.
 */
#include "vtt_app/handouts/roll_table.h"

#include <limits>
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

base::Json RollTableRow::toJson() const { return {{"weight", weight}, {"text", text.toStdString()}}; }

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

RollTable RollTable::copyWith(QString name, std::vector<RollTableRow> rows) const {
  // The sort order is passed on because the constructor would otherwise reset it to 0.
  return RollTable(_id, std::move(name), std::move(rows), _sortOrder);
}

namespace {

QString rollTableRowsText(std::size_t count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

}  // namespace

QString RollTable::rowCount() const { return rollTableRowsText(_rows.size()); }

QString RollTable::rowsLine(const std::vector<RollTableRow>& rows) {
  // Without this an empty list would read as a roll of 1d0.
  if (rows.empty()) return QStringLiteral("No rows yet");
  std::int64_t sides = 0;
  // Saturates, so a hostile weight never overflows.
  for (const RollTableRow& row : rows) {
    // The builtin stores the wrapped sum even when it reports overflow, so the assignment has to
    // replace it. Adding 1 to the maximum overflows again and lands on the maximum once more.
    if (__builtin_add_overflow(sides, row.weight, &sides)) sides = std::numeric_limits<std::int64_t>::max();
  }
  return rollTableRowsText(rows.size()) + QStringLiteral(" \u00B7 rolls 1d") + QString::number(sides);
}

}  // namespace app
