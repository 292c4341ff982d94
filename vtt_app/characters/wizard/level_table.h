#pragma once
// The level table of a class or subclass overview: closed, only a button ("Show the class table"); pressed,
// it opens for good into a table that scrolls sideways, one row per level from the first level shown to 20,
// with the proficiency bonus worked out here, the features gained at that level and the entry's own
// columns (a stored "Proficiency Bonus" column is left out, since the bonus is computed).
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "vtt_rules/feature.h"
#include "vtt_rules/table_column.h"

namespace app {
class BrindleButton;
}

namespace app::characters {

// The header row, then one row per level from `fromLevel` to 20.
std::vector<QStringList> levelTableRows(const std::vector<rules::Feature>& features,
                                        const std::vector<rules::TableColumn>& columns, int fromLevel);

struct LevelTableOptions {
  std::vector<rules::Feature> features;
  std::vector<rules::TableColumn> columns;
  int fromLevel = 1;
  bool open = false;
  QString label;
};

class LevelTable : public QWidget {
  Q_OBJECT

 public:
  explicit LevelTable(LevelTableOptions options, QWidget* parent = nullptr);

  bool isOpen() const { return _open; }
  // The show button while closed, else null.
  BrindleButton* showButton() const { return _show; }

 private:
  void open();

  LevelTableOptions _options;
  bool _open = false;
  BrindleButton* _show = nullptr;
};

}  // namespace app::characters
