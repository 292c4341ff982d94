/*
 * Builds row keys that tell equal ids apart, either for a whole list at once or one at a time
 * through a maker that remembers how often it has seen each id.
 */
#include "vtt_app/characters/sheet/sheet_row_keys.h"

#include <QHash>

namespace app::characters {

std::vector<QString> sheetRowKeys(const std::vector<QString>& ids) {
  QHash<QString, int> count;
  // Counted in a pass of its own, because the first "Dagger" becomes "Dagger-0" only if another
  // one follows.
  for (const QString& id : ids) ++count[id];
  QHash<QString, int> next;
  std::vector<QString> keys;
  keys.reserve(ids.size());
  for (const QString& id : ids) {
    if (count.value(id) == 1) {
      keys.push_back(id);
    } else {
      keys.push_back(id + QLatin1Char('-') + QString::number(next[id]++));
    }
  }
  return keys;
}

}  // namespace app::characters

namespace app::characters {

QString SheetRowKeyMaker::of(const QString& id) {
  return QStringLiteral("%1-%2-%3").arg(_prefix, id).arg(_uses[id]++);
}

}  // namespace app::characters
