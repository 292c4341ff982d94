#pragma once
// The keys of one list's rows: an id met once keys its row as it is; an id met more than once keys each of
// its rows with a running suffix, "<id>-0", "<id>-1" and so on, so two daggers never share a key, a flash
// or an opened description.
//
//   sheetRowKeys({"Dagger", "Longsword", "Dagger"});   // {"Dagger-0", "Longsword", "Dagger-1"}
#include <QString>
#include <map>
#include <vector>

namespace app::characters {

std::vector<QString> sheetRowKeys(const std::vector<QString>& ids);

}  // namespace app::characters

namespace app::characters {

// The keys of one build of a list: "<prefix>-<id>-<n>", n counting the uses of the id in this build from 0,
// so rows with equal ids still get distinct keys. Each build starts a fresh maker.
//
//   SheetRowKeyMaker keys(QStringLiteral("described"));
//   keys.of("Fighter-Second Wind");   // "described-Fighter-Second Wind-0"
class SheetRowKeyMaker {
 public:
  explicit SheetRowKeyMaker(QString prefix) : _prefix(std::move(prefix)) {}
  QString of(const QString& id);

 private:
  QString _prefix;
  std::map<QString, int> _uses;
};

}  // namespace app::characters
