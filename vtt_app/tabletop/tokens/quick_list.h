#pragma once
// The list a quick bar button opens: one group of quick items in titled sections, for the keyboard as
// much as for the pointer. It takes the focus when shown; typed words filter the rows by name; Up, Down,
// Home and End move a highlight; Enter acts and Shift+Enter rolls a critical hit; Esc clears the filter,
// then closes; Tab closes. Each row rolls, casts, spends a use or shows its rules text (`QuickHoverCard`),
// and offers its damage rolls and sharing to chat. The list scrolls itself, with section headings pinned
// while their rows scroll under them. It never changes the group: every action is the producer's.
//
//   auto* list = new QuickList(group, popover);
//   popover->setPreferAbove(true, QuickList::heightOf(group));
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/clock.h"
#include "vtt_app/tabletop/tokens/quick_items.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

class QScrollArea;

namespace app {

class BrindleAnchoredSurface;
class QuickHoverCard;
class QuickListRow;
class QuickListFilterLine;
class SheetShareScope;

struct QuickListStyle {
  QColor heading, divider, text, muted, glyph, keyboardHighlight, pointerHighlight;
  int minWidth = 240;
  int maxWidth = 360;
  int maxHeight = 420;
  int filterHeight = 33;  // with its bottom border
  int pad = 4;            // above and below the rows
  int headingHeight = 28;
  int rowHeight = 32;
  int emptyHeight = 32;
  int rowMargin = 4;
  double rowRadius = 4;
  int sidePadding = 12;
  int buttonSize = 28;
  int tooltipDelay = 600;  // ms
  TextStyle headingText, label, detail;
  BrindleWashStyle wash;

  static const QuickListStyle& standard();
};

class QuickList : public QWidget {
  Q_OBJECT

 public:
  // `popover` shows the list and is closed by it (may be none); `context` is where the list looks for the
  // share scope, since the overlay it is shown in lies outside the page (none: the list itself). `clock`
  // runs the hover cards' and tooltips' delays (null: the system's).
  explicit QuickList(QuickItemGroup group, BrindleAnchoredSurface* popover = nullptr, QWidget* context = nullptr,
                     std::shared_ptr<platform::Clock> clock = nullptr,
                     const QuickListStyle& style = QuickListStyle::standard());
  ~QuickList() override;

  // The height a popover reserves for `group`: its rows, headings and the filter line, at most 420.
  static int heightOf(const QuickItemGroup& group, const QuickListStyle& style = QuickListStyle::standard());
  // The width of `group`, measured over all its sections: 240 to 360.
  static int widthOf(const QuickItemGroup& group, const QuickListStyle& style = QuickListStyle::standard());

  // A different group object measures again and keeps the filter.
  void setGroup(QuickItemGroup group);
  // The popover made after its content.
  void setPopover(BrindleAnchoredSurface* popover);
  const QuickItemGroup& group() const { return _group; }
  void setFilter(const QString& filter);
  // A fresh start for a new opening: no filter, no highlight, at the top.
  void reopen();
  const QString& filter() const { return _filter; }

  const std::vector<QuickItemSection>& shownSections() const { return _shown; }
  // The shown rows' items, in section order.
  std::vector<const QuickItem*> shownItems() const;
  std::optional<int> highlighted() const { return _highlight; }
  bool isKeyboardHighlight() const { return _keyboardHighlight; }
  // The height the list takes while shown.
  int shownHeight() const;
  // The shown row of an item, and its hover card; none when it is not shown.
  QuickListRow* rowOf(const QString& itemId) const;
  QuickHoverCard* cardOf(const QString& itemId) const;
  QScrollArea* scrollArea() const { return _scroll; }
  // How often the width was measured.
  int measures() const { return _measures; }

  // Presses the row at `index` as a click or Enter does.
  void pressRow(int index);
  // Closes the list, then rolls damage `index` of `item`.
  void rollDamage(const QuickItem& item, int index, bool critical);
  void close();
  void highlightByPointer(int index);

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class QuickListRow;

  bool handlesKey(const QKeyEvent& event) const;
  void rebuild();
  void layoutRows();
  void fitHeight();
  void pinHeadings();
  void moveHighlight(int to);
  void setHighlight(std::optional<int> index, bool keyboard);
  void scrollToRow(int index);
  void hideCards();
  QWidget* shareContext() const;

  QuickListStyle _style;
  QuickItemGroup _group;
  QPointer<BrindleAnchoredSurface> _popover;
  QPointer<QWidget> _context;
  std::shared_ptr<platform::Clock> _clock;
  QString _filter;
  std::vector<QuickItemSection> _shown;
  std::optional<int> _highlight;
  bool _keyboardHighlight = false;
  std::optional<int> _width;
  int _measures = 0;
  QuickListFilterLine* _filterLine = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _content = nullptr;
  std::vector<QWidget*> _headings;  // per shown section, none for an untitled one
  std::vector<QuickListRow*> _rows;
  BrindlePress* _nothing = nullptr;
  QString _nothingText;
  QPointer<SheetShareScope> _shareScope;
  QMetaObject::Connection _shareWatch;
};

// One row of a quick list (view key of its pressable part "quick-" + the item id).
class QuickListRow : public QWidget {
  Q_OBJECT

 public:
  QuickListRow(QuickList& list, const QuickItem& item, int index, const QuickListStyle& style);

  const QuickItem& item() const { return _item; }
  BrindlePress* pressable() const { return _press; }
  BrindlePress* damageButton() const { return _damage; }
  BrindlePress* shareButton() const { return _share; }
  QuickHoverCard* card() const { return _card; }
  BrindleAnchoredSurface* damageMenu() const { return _menu; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pressDamage();
  void buildShare();

  QuickList& _list;
  QuickItem _item;
  int _index;
  const QuickListStyle& _style;
  BrindlePress* _press = nullptr;
  BrindlePress* _damage = nullptr;
  BrindlePress* _share = nullptr;
  BrindleAnchoredSurface* _menu = nullptr;
  QuickHoverCard* _card = nullptr;
};

}  // namespace app
