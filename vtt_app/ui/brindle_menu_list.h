#pragma once
// The menu's content: the optional filter field over the painted rows. It keeps which entries the filter
// shows, where each shown row starts, and which one is highlighted; its rows and what assistive technologies
// read of them ask it through the public part below.
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/ui/brindle_menu_style.h"

class QAbstractScrollArea;
class QLineEdit;
class QTimer;

namespace app {

class BrindleMenuRows;

class BrindleMenuList : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    std::vector<BrindleMenuEntry> entries = {};
    int itemHeight = 32;
    std::function<bool(const QVariant&)> isChecked = {};
    int minWidth = 140;
    int maxHeight = 480;
    bool fromKeyboard = false;
    std::function<void(const QVariant&)> onPick = {};
    std::function<void()> onDismiss = {};
  };

  explicit BrindleMenuList(Options options, const BrindleMenuStyle& style = BrindleMenuStyle::standard());
  ~BrindleMenuList() override;

  const BrindleMenuStyle& style() const { return _style; }
  bool isFiltered() const { return _filtered; }
  QLineEdit* filterField() const { return _filter; }
  QAbstractScrollArea* rows() const;
  // The height of the painted rows, their padding included.
  int rowsHeight() const;
  int itemHeight() const { return _options.itemHeight; }
  // The highlighted entry, into the shown entries.
  std::optional<std::size_t> highlight() const { return _highlight; }
  std::optional<BrindleMenuHighlight> highlightKind() const;
  // The label of the highlighted item; empty when none.
  QString highlightedLabel() const;

  // Every entry, shown or not.
  const std::vector<BrindleMenuEntry>& entries() const { return _options.entries; }
  // The entries shown under the filter, by their place among the shown ones.
  std::size_t shownCount() const { return _shown.size(); }
  const BrindleMenuEntry& shownEntry(std::size_t index) const { return _options.entries[_shown[index]]; }
  // The index into every entry of a shown one, and the place among the shown ones of an entry; none while
  // it is filtered out.
  std::size_t entryIndex(std::size_t shown) const { return _shown[shown]; }
  std::optional<std::size_t> shownIndexOf(std::size_t entry) const;
  bool showsNothingMatches() const { return _shown.empty(); }
  // Where each shown row starts, and after them where the last one ends.
  const std::vector<int>& rowTops() const { return _tops; }
  bool isEnabledItem(std::size_t shownIndex) const;
  // Whether the items carry a check column, and whether the menu's owner holds an item's value.
  bool hasCheckColumn() const { return _checkColumn; }
  bool holds(const QVariant& value) const { return _options.isChecked && _options.isChecked(value); }
  // The list or its filter field has the focus.
  bool hasMenuFocus() const;

  int estimatedHeight() const;
  int contentWidth() const;
  // Runs once the menu is shown: the focus and the first scroll.
  void settle();
  // The pointer is over a shown item.
  void highlightByPointer(std::size_t index);
  // Picks a shown item, when it is enabled.
  void pickShown(std::size_t index);

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildFilter();
  void highlightFirst();
  // Tells assistive technologies which row the keyboard is on, while they listen and the menu has the focus.
  void announceHighlight();
  bool handleKey(QKeyEvent* event, bool fromFilter);
  bool typeAheadKey(QKeyEvent* event);
  void refilter();
  void setHighlight(std::optional<std::size_t> index, BrindleMenuHighlight kind);
  void move(int direction);
  void moveTo(bool first);
  void pickHighlighted();
  void typeAhead(const QString& text);
  void reveal(std::size_t index, bool centre);
  int entryHeight(const BrindleMenuEntry& entry) const;
  bool showsCheckColumn() const;

  Options _options;
  BrindleMenuStyle _style;
  bool _filtered = false;
  QLineEdit* _filter = nullptr;
  BrindleMenuRows* _rows = nullptr;
  std::vector<std::size_t> _shown;  // indices into the entries
  std::vector<int> _tops;           // of the shown entries, with one more for the end
  std::optional<std::size_t> _highlight;
  BrindleMenuHighlight _highlightKind = BrindleMenuHighlight::pointer;
  QString _typed;
  QTimer* _typeAheadTimer = nullptr;
  bool _checkColumn = false;
};

}  // namespace app
