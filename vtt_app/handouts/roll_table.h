#pragma once
// A roll table of a campaign: a named list of weighted rows that the service rolls on (a row of weight 2
// comes up twice as often as one of weight 1). The service keeps the records and the app never sorts them:
// `sortOrder` is read, kept and compared, never sent.
//
//   RollTable table = RollTable::fromJson(answer);
//   table.rowCount();                    // "3 rows"
//   RollTable::rowsLine(table.rows());   // "3 rows · rolls 1d4" for weights 1, 2 and 1
#include <QString>
#include <cstdint>
#include <vector>

#include "base/json.h"

namespace app {

struct RollTableRow {
  std::int64_t weight = 1;
  QString text;

  // {"weight", "text"}, both required.
  static RollTableRow fromJson(const base::Json& object);
  // {"weight", "text"}.
  base::Json toJson() const;
  friend bool operator==(const RollTableRow&, const RollTableRow&) = default;
};

class RollTable {
 public:
  RollTable(QString id, QString name, std::vector<RollTableRow> rows, std::int64_t sortOrder = 0);

  // "id" is a required text; "name" a text or null, "rows" a list or null, "sortOrder" an integer or null
  // (absent and null give the defaults). Anything else is a base::TypeError naming the field.
  static RollTable fromJson(const base::Json& object);

  const QString& id() const { return _id; }
  const QString& name() const { return _name; }
  const std::vector<RollTableRow>& rows() const { return _rows; }
  std::int64_t sortOrder() const { return _sortOrder; }

  // The same table (id and sort order) with this name and these rows.
  RollTable copyWith(QString name, std::vector<RollTableRow> rows) const;

  // "1 row", else "<n> rows" ("0 rows" for an empty table).
  QString rowCount() const;
  // Any row list as the lists show it: "No rows yet", else the count and " · rolls 1d" with the sum of the
  // weights.
  static QString rowsLine(const std::vector<RollTableRow>& rows);

  friend bool operator==(const RollTable&, const RollTable&) = default;

 private:
  QString _id;
  QString _name;
  std::vector<RollTableRow> _rows;
  std::int64_t _sortOrder;
};

}  // namespace app
