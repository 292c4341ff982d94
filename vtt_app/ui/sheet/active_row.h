#pragma once
// The row of what is active on a character (riders, a wild-shape form, states and conditions), each a chip
// whose press runs its action (end it, open it); the quick bar shows it above its buttons.
//
//   auto* row = new ActiveRow({{"Raging", [this] { endRage(); }}, {"Poisoned", {}}});
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace app {

struct ActiveRowEntry {
  QString label;
  std::function<void()> onPressed = {};  // none: a plain chip
};

class ActiveRow : public QWidget {
  Q_OBJECT

 public:
  explicit ActiveRow(std::vector<ActiveRowEntry> entries, QWidget* parent = nullptr);

  const std::vector<ActiveRowEntry>& entries() const { return _entries; }

 private:
  std::vector<ActiveRowEntry> _entries;
};

}  // namespace app
