#pragma once
// What a tool asks the status line to show: a one-line hint and the keys that change what it does.
//
//   StatusHint{"Release to select the lights inside", {{"Shift", "add"}}}   // "… [Shift: add]"
#include <string>
#include <vector>

namespace app {

struct StatusKey {
  std::string key;     // the key cap: "Shift", "Alt", "Esc"
  std::string action;  // what holding or pressing it does

  std::string toString() const { return key + ": " + action; }
  friend bool operator==(const StatusKey&, const StatusKey&) = default;
};

struct StatusHint {
  std::string text;
  std::vector<StatusKey> keys;

  std::string toString() const {
    std::string out = text;
    if (keys.empty()) return out;
    out += " [";
    for (std::size_t i = 0; i < keys.size(); ++i) out += (i == 0 ? "" : ", ") + keys[i].toString();
    return out + "]";
  }
  friend bool operator==(const StatusHint&, const StatusHint&) = default;
};

}  // namespace app
