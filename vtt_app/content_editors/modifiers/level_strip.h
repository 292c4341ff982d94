#pragma once
// One value per character level, 1 to 20: a label over two rows of ten small cells. The strip keeps no data:
// after every keystroke it hands its host all 20 values, the typed one carried over the run of later levels
// that held the same old value (2, 2, 2, 3 edited to 4 at level 1 becomes 4, 4, 4, 3), and the host stores
// them and passes them back with `setOptions`, which sets only the cells whose text differs, so the cell
// being typed in keeps its caret.
//
//   auto* strip = new LevelStrip({.label = "Rages", .values = columnValues(column), .onChanged = store});
//   strip->setOptions(next);   // after the host stored what the strip handed it
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

namespace app::content_editors {

inline constexpr int kStripLevels = 20;

struct LevelStripOptions {
  // The cells of lower levels show but cannot be edited.
  int firstLevel = 1;
  // Above the cells; also in each cell's accessible name and object name ("<label>-<n>").
  QString label = {};
  // Index 0 is level 1; missing entries show empty, entries past the 20th are ignored.
  QStringList values = {};
  std::function<void(const QStringList&)> onChanged = nullptr;
  // Digits only.
  bool numbers = false;
};

// The 20 values after `typed` (trimmed) went into the cell of `level`, carried over the run of equal later
// values.
QStringList stripValuesAfter(const QStringList& values, int level, const QString& typed);

class LevelStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int cellWidth = 52;

  explicit LevelStrip(LevelStripOptions options, QWidget* parent = nullptr);

  // The host's new values (and level, label, callback); a cell's text is set only where it differs.
  void setOptions(LevelStripOptions options);
  const LevelStripOptions& options() const { return _options; }
  // The field of a level, 1 to 20.
  QLineEdit* cell(int level) const { return _cells.at(static_cast<std::size_t>(level - 1)); }

 private:
  void refresh();
  void typed(int level, const QString& text);

  LevelStripOptions _options;
  std::vector<QLineEdit*> _cells;
};

}  // namespace app::content_editors
