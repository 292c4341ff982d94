#pragma once
// What a tool asks the status line to show: a one-line hint and the keys that change what it does.
//
//   StatusHint hint{"Drag to move the selection", {{"Shift", "add to the selection"}}};
#include <QString>
#include <vector>

namespace app {

struct StatusKey {
  QString key;     // the key cap text: "Shift", "Alt", a symbol
  QString action;  // what holding or pressing it does
  friend bool operator==(const StatusKey&, const StatusKey&) = default;
  // "Shift: add to the selection"
  QString toString() const { return key + QStringLiteral(": ") + action; }
};

struct StatusHint {
  QString text;
  std::vector<StatusKey> keys;
  friend bool operator==(const StatusHint&, const StatusHint&) = default;
  // The text, then " [" + the keys joined by ", " + "]" when there are keys.
  QString toString() const {
    if (keys.empty()) return text;
    QString joined;
    for (const StatusKey& key : keys) {
      if (!joined.isEmpty()) joined += QStringLiteral(", ");
      joined += key.toString();
    }
    return text + QStringLiteral(" [") + joined + QLatin1Char(']');
  }
};

}  // namespace app
