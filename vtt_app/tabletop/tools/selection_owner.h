#pragma once
// What a tool with a selection of its own offers the table's delete button and selection commands, which
// act on the active tool when it is one.
#include <functional>
#include <string>

#include "platform/state/subscription.h"

namespace app {

class SelectionOwner {
 public:
  virtual ~SelectionOwner() = default;

  virtual bool hasSelection() const = 0;
  // Told whenever the selection changes.
  [[nodiscard]] virtual platform::Subscription selectionChanges(std::function<void()> onChange) const = 0;
  // A short text naming what is selected.
  virtual std::string selectionLabel() const = 0;
  // Through the tool's own commit.
  virtual void deleteSelection() = 0;
  virtual void clearSelection() = 0;
};

// "1 wall", "0 walls", "3 walls".
inline std::string countOf(long long n, const std::string& noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

}  // namespace app
