#pragma once
// The command palette: a search box dropped over the top of the table. The user types, picks a line with
// the arrow keys or the mouse and runs it with Enter, or its second action with Ctrl+Enter; blocks of more
// than 5 matches fold behind a "Show N more" line. It remembers the last 5 picks per device under
// "palette.recent" in the table settings.
//
//   std::vector<PaletteItem> items;
//   for (const TableCommand& command : gameCommands(game))
//     if (command.run) items.push_back(paletteItemOf(command));
//   runGuarded(showCommandPalette(view, std::move(items), QStringLiteral("Search actions…"), game.settings(), {}));
//
// Labels and details are shown as plain text: they hold other users' names.
#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vtt_app/tabletop/commands/palette_search.h"
#include "vtt_app/tabletop/commands/table_command.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class TableSettings;

// The command as a palette item of the actions group: its palette action, else its run; enabled as its
// can-run test says now; no detail and no second action. The command must have `run` or `paletteRun`.
PaletteItem paletteItemOf(const TableCommand& command);

// The recent ids stored under "palette.recent", newest first: the strings of a JSON array, in order. Any
// failure gives none; nothing is repaired or written back.
std::vector<std::string> recentCommands(const TableSettings& settings);

// Stores the pick in front of the recent ids (without another copy of it), 5 at most.
void rememberPick(TableSettings& settings, const std::string& id);

class CommandPalette final : public QFrame {
  Q_OBJECT

 public:
  static constexpr int fieldHeight = 44;
  static constexpr int headerHeight = 32;
  static constexpr int lineHeight = 36;
  static constexpr int listPadding = 4;
  static constexpr int listMaxHeight = 420;
  static constexpr int footerHeight = 36;
  static constexpr int foldedCount = 5;

  // A header (no item, more 0), an item line, or a more line (no item, the number left out).
  struct Line {
    PaletteGroup group;
    const PaletteItem* item;
    int more;
  };

  // The items must outlive the palette.
  CommandPalette(std::shared_ptr<const std::vector<PaletteItem>> items, std::vector<std::string> recents,
                 std::vector<std::string> suggested, const QString& hint, QWidget* parent = nullptr);

  QLineEdit& field() const { return *_field; }
  const std::vector<Line>& lines() const { return _lines; }
  // The selected pickable line, clamped; none without pickable lines.
  std::optional<Line> selectedLine() const;
  int selected() const { return _selected; }
  // The list's scroll offset, in pixels.
  int scrollOffset() const;

  // Told when an item is picked; `second` runs its second action. The palette closes itself afterwards.
  std::function<void(const PaletteItem& item, bool second)> onPicked;

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::size_t> pickable() const;
  void build();
  void rebuildView();
  void move(int step);
  void keepInView();
  void run(bool second);
  void pick(const Line& line, bool second = false);
  void queryChanged();
  void showShortcuts();
  void updateSelectionLook();

  std::shared_ptr<const std::vector<PaletteItem>> _items;
  std::vector<std::string> _recents;
  std::vector<std::string> _suggested;
  std::set<PaletteGroup> _expanded;
  int _selected = 0;
  QString _lastQuery;
  std::vector<Line> _lines;
  QLineEdit* _field = nullptr;
  QScrollArea* _list = nullptr;
  QWidget* _listContent = nullptr;
  QVBoxLayout* _listLayout = nullptr;
  QWidget* _empty = nullptr;
  QWidget* _emptyText = nullptr;
  QWidget* _listDivider = nullptr;
  std::vector<QWidget*> _pickableViews;
};

// Opens the palette over the page stack around `context` (a transparent barrier; a click outside it or
// Esc dismisses it; no transition). A pick is stored first in the recent list, then its action (or its
// second action) runs. Completes once the palette has closed and the picked action has run; at once
// without a page stack. The settings must outlive the palette.
QCoro::Task<void> showCommandPalette(QWidget* context, std::vector<PaletteItem> items, QString hint,
                                     TableSettings& settings, std::vector<std::string> suggested);

}  // namespace app
