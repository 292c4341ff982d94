#pragma once
// The scaling grid of a spell's roll: one column per level (the roll itself first), one row per damage part
// and a row of targets, with the fill-in controls of a levelled spell ("Fill in") or of a cantrip ("The
// usual cantrip steps"). Every edit writes the roll's `scaling` steps at once and calls the change callback;
// `refresh` updates the cells in place and builds the grid again only when its shape changed.
//
//   auto* grid = new HigherLevels({.data = &data, .onChanged = touched});
//   grid->refresh();   // after every change
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/json.h"

class QGridLayout;
class QLabel;
class QScrollArea;

namespace app {
class BrindleButton;
}

namespace app::content_editors {

class SpellField;

struct HigherLevelsOptions {
  base::Json* data = nullptr;  // the spell data map, whose "roll" the grid edits
  std::function<void()> onChanged = nullptr;
};

class HigherLevels : public QWidget {
  Q_OBJECT

 public:
  explicit HigherLevels(HigherLevelsOptions options, QWidget* parent = nullptr);

  void refresh();

 private:
  struct Shape {
    bool cantrip = false;
    std::vector<int> levels;
    std::vector<QString> rowLabels;
    bool targets = false;
    bool wide = false;
    friend bool operator==(const Shape&, const Shape&) = default;
  };
  void buildGrid(const Shape& shape);
  void filled(bool cantrip);
  void diceCell(std::size_t row, std::size_t part, const QString& typed);
  void targetsCell(std::size_t row, const QString& typed);

  HigherLevelsOptions _options;
  // What each level adds, typed for "Fill in"; not part of the spell.
  QString _addedDice = QStringLiteral("1d6");
  QString _addedTargets = QStringLiteral("1");
  QWidget* _levelledHeading;
  QWidget* _cantripHeading;
  QWidget* _levelledControls;
  QLabel* _addsDiceText;
  SpellField* _addsDice;
  QLabel* _addsTargetsText;
  SpellField* _addsTargets;
  QLabel* _targetsText;
  QWidget* _cantripControls;
  QLabel* _cantripNote;
  QScrollArea* _scroll;
  QLabel* _gridNote;
  std::optional<Shape> _shape;
  // By row of the table: one cell per part, then the targets cell (when shown).
  std::vector<std::vector<SpellField*>> _diceCells;
  std::vector<SpellField*> _targetCells;
};

}  // namespace app::content_editors
