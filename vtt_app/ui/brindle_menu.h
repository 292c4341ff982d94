#pragma once
// The kit's drop-down menus. `BrindleMenuAnchor` is the engine behind every menu: it shows the menu in the
// overlay beside an anchor widget built by its owner, places it inside the window, runs the open and close
// motion, and closes it on a pick, Esc, Tab, a press outside the anchor and the menu, a change of the
// window's size or pixel ratio, or a scroll of the area that holds the anchor. The menu lists items,
// headings and dividers, highlights one item by pointer or keyboard, moves with the arrow keys, Home and End,
// jumps by type-ahead, and above 12 items shows a filter field. Rows are painted, not widgets, so a menu of
// thousands of items opens and filters at once.
//
//   auto* anchor = new BrindleMenuAnchor(button, {BrindleMenuItem{.value = "rename", .label = "Rename"}});
//   anchor->setOnSelected([this](const QVariant& value) { ... });
//   button->setOnTap([anchor] { anchor->toggle(); });
//
// `BrindleMenuButton` is the ready-made icon or text button that opens such a menu; `BrindlePressable` the
// light padded pressable it and the select are made of. `BrindleMenuSurface` is the menu's frame and motion,
// which the popover shares.
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

class QAbstractScrollArea;
class QLineEdit;
class QVariantAnimation;
class QTimer;

namespace app {

struct BrindleMenuItem {
  QVariant value = {};
  QString label = {};  // also what the filter and type-ahead match
  std::optional<char32_t> icon = std::nullopt;
  bool enabled = true;
  std::optional<bool> checked = std::nullopt;  // set: a check column, with a check mark when true
  QString key = {};
};
struct BrindleMenuHeading {
  QString label;
};
struct BrindleMenuDivider {};
using BrindleMenuEntry = std::variant<BrindleMenuItem, BrindleMenuHeading, BrindleMenuDivider>;

enum class BrindleMenuHighlight { pointer, keyboard };

struct BrindleMenuStyle {
  QColor fill, border, shadow;
  double radius = 6;
  int shadowOffset = 4;
  int shadowBlur = 12;
  int gap = 4;     // between the anchor and the menu
  int margin = 8;  // kept from the overlay's edges
  int maxHeight = 480;
  int minWidth = 140;
  int maxWidth = 420;
  int headingHeight = 28;
  int dividerHeight = 9;
  int listPadding = 4;  // above the first entry and below the last
  int filteredAbove = 12;
  int filterHeight = 44;
  int filterGlyphSize = 16;
  int checkColumn = 22;
  int rowInset = 4;
  double rowRadius = 4;
  int iconSize = 18;
  int openDuration = 140;  // ms
  int closeDuration = 90;
  int typeAheadReset = 700;
  QColor content, disabledContent, headingColor, keyboardHighlight, pointerHighlight, filterGlyph;
  TextStyle item, heading, filter;

  static const BrindleMenuStyle& standard();
};

// Where a menu or popover goes, in the overlay's coordinates.
struct BrindleMenuPlacement {
  bool above = false;
  int maxHeight = 0;  // the room on the chosen side, capped for menus
};
// The room beside `anchor` in an overlay of `overlaySize`: below, then above.
std::pair<int, int> brindleMenuRoom(const QRect& anchor, const QSize& overlaySize,
                                    const BrindleMenuStyle& style = BrindleMenuStyle::standard());
// The menu's side and height cap for an estimated height.
BrindleMenuPlacement placeBrindleMenu(const QRect& anchor, const QSize& overlaySize, int estimatedHeight,
                                      const BrindleMenuStyle& style = BrindleMenuStyle::standard());
// The top-left corner of a panel of `size` on that side, kept 8 from the left, right and top edges.
QPoint brindleMenuPosition(const QRect& anchor, const QSize& overlaySize, const QSize& size, bool above,
                           const BrindleMenuStyle& style = BrindleMenuStyle::standard());

// The frame of a menu or popover: fill, border, rounded corners and shadow around one child, and the
// motion: opening, it unrolls from the edge next to its anchor while sliding 4 px into place and fading in
// twice as fast; closing, it fades out where it stands.
class BrindleMenuSurface : public QWidget {
  Q_OBJECT

 public:
  BrindleMenuSurface(QWidget* child, bool above, const BrindleMenuStyle& style = BrindleMenuStyle::standard());

  QWidget* child() const { return _child; }
  void setAbove(bool above);
  // The linear motion value and whether it is running backwards (closing).
  void setMotion(double value, bool closing);
  double motion() const { return _motion; }
  // The frame's size around a child of `childSize`, its shadow included.
  QSize sizeFor(const QSize& childSize) const;
  QMargins shadowMargins() const;
  // The box's rectangle, in this widget, at full motion.
  QRect boxRect() const;
  // Where the surface stands at full motion, in its parent; the motion moves and clips it from there.
  void setRestingGeometry(const QRect& rect);
  QRect restingGeometry() const { return _resting; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply();

  BrindleMenuStyle _style;
  QWidget* _frame = nullptr;  // the full box; this widget clips it while unrolling
  QWidget* _child = nullptr;
  QRect _resting;
  bool _above = false;
  double _motion = 1;
  bool _closing = false;
};

// Calls `onMoved` when the window around the watched widget changes its size or pixel ratio, or when the
// nearest scroll area around it scrolls: what a menu or popover beside that widget closes on.
class BrindleClosesWhenMoved : public QObject {
 public:
  BrindleClosesWhenMoved(QObject* parent, std::function<void()> onMoved);

  // Watches the surroundings of `anchor` as they are now; none stops watching.
  void watch(QWidget* anchor);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> _onMoved;
  QPointer<QWidget> _window;
  std::vector<QMetaObject::Connection> _scrolls;
};

class BrindleMenuList;

class Overlay;

// What a menu and a popover share: a surface in the overlay beside an anchor widget, closed, opening, open
// or closing; its motion (140 ms in, 90 ms out, from wherever it stands; at once under reduced motion or
// once the anchor is gone); and closing on a press outside the anchor and the surface, Esc, or a move of
// the anchor's surroundings.
class BrindleAnchoredSurface : public QObject {
  Q_OBJECT

 public:
  ~BrindleAnchoredSurface() override;

  QWidget* anchor() const { return _anchor; }
  // From the moment it opens until its closing motion has ended.
  bool isOpen() const { return _surface != nullptr; }
  bool isClosing() const { return _closing; }
  // A closing surface opens again from where its motion stands.
  void open();
  void close();
  void toggle();

  BrindleMenuSurface* surface() const { return _surface; }

 signals:
  void openChanged(bool open);

 protected:
  // The anchor is the parent.
  BrindleAnchoredSurface(QWidget* anchor, const BrindleMenuStyle& style);

  // Builds the surface of a new opening, at rest where it goes in `overlay`; none opens nothing.
  virtual BrindleMenuSurface* buildSurface(Overlay& overlay) = 0;
  // The surface is in the overlay and its motion starts.
  virtual void shown() {}
  // Closing starts (once per closing).
  virtual void closing() {}
  // The surface leaves the overlay and is deleted.
  virtual void hidden(BrindleMenuSurface&) {}

  const BrindleMenuStyle& style() const { return _style; }

 private:
  void runMotion(double target);
  void hideSurface();

  QPointer<QWidget> _anchor;
  BrindleMenuStyle _style;
  QPointer<BrindleMenuSurface> _surface;
  QVariantAnimation* _motion = nullptr;
  double _value = 0;
  bool _closing = false;
  bool _reduced = false;
  BrindleClosesWhenMoved* _moves = nullptr;
};

// The state of an anchor's menu. An opening while one of Enter, numpad Enter, Space and the up and down
// arrows is held on the anchor is a keyboard one.
class BrindleMenuAnchor : public BrindleAnchoredSurface {
  Q_OBJECT

 public:
  BrindleMenuAnchor(QWidget* anchor, std::vector<BrindleMenuEntry> entries,
                    const BrindleMenuStyle& style = BrindleMenuStyle::standard());

  void setEntries(std::vector<BrindleMenuEntry> entries) { _entries = std::move(entries); }
  const std::vector<BrindleMenuEntry>& entries() const { return _entries; }
  // Called with a picked item's value, after the menu started closing and the anchor has the focus back.
  void setOnSelected(std::function<void(const QVariant&)> onSelected) { _onSelected = std::move(onSelected); }
  // Items it holds for show the lozenge and are the first highlight.
  void setIsChecked(std::function<bool(const QVariant&)> isChecked) { _isChecked = std::move(isChecked); }
  void setItemHeight(int height) { _itemHeight = height; }
  int itemHeight() const { return _itemHeight; }
  // The menu is at least as wide as the anchor (else at least 140).
  void setMatchAnchorWidth(bool match) { _matchAnchorWidth = match; }

  BrindleMenuList* list() const { return _list; }

 protected:
  BrindleMenuSurface* buildSurface(Overlay& overlay) override;
  void shown() override;
  void hidden(BrindleMenuSurface& surface) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pick(const QVariant& value);
  void dismiss();

  std::vector<BrindleMenuEntry> _entries;
  std::function<void(const QVariant&)> _onSelected;
  std::function<bool(const QVariant&)> _isChecked;
  int _itemHeight = 32;
  bool _matchAnchorWidth = false;
  QPointer<BrindleMenuList> _list;
  bool _openKeyHeld = false;
};

// The menu's content: the optional filter field over the painted rows.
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

  bool isFiltered() const { return _filtered; }
  QLineEdit* filterField() const { return _filter; }
  QAbstractScrollArea* rows() const { return _rows; }
  // The highlighted entry, into the shown entries.
  std::optional<std::size_t> highlight() const { return _highlight; }
  std::optional<BrindleMenuHighlight> highlightKind() const;
  // The label of the highlighted item; empty when none.
  QString highlightedLabel() const;
  // The entries shown under the filter.
  std::size_t shownCount() const { return _shown.size(); }
  const BrindleMenuEntry& shownEntry(std::size_t index) const { return _options.entries[_shown[index]]; }
  bool showsNothingMatches() const { return _shown.empty(); }
  int estimatedHeight() const;
  int contentWidth() const;
  // Runs once the menu is shown: the focus and the first scroll.
  void settle();

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class BrindleMenuRows;
  friend class BrindleMenuListAccessible;
  friend class BrindleMenuRowAccessible;

  // Tells assistive technologies which row the keyboard is on, while they listen and the menu has the focus.
  void announceHighlight();
  bool hasMenuFocus() const;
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
  bool isEnabledItem(std::size_t shownIndex) const;
  bool showsCheckColumn() const;

  Options _options;
  BrindleMenuStyle _style;
  bool _filtered = false;
  QLineEdit* _filter = nullptr;
  QAbstractScrollArea* _rows = nullptr;
  std::vector<std::size_t> _shown;  // indices into the entries
  std::vector<int> _tops;           // of the shown entries, with one more for the end
  std::optional<std::size_t> _highlight;
  BrindleMenuHighlight _highlightKind = BrindleMenuHighlight::pointer;
  QString _typed;
  QTimer* _typeAheadTimer = nullptr;
  bool _checkColumn = false;
};

// A light padded pressable without a pressed look: the menu button and the select are made of it. It
// paints a wash of radius 6 over its padded area when `showWash` (focus gold, else hover).
class BrindlePressable : public BrindlePress {
  Q_OBJECT

 public:
  explicit BrindlePressable(QWidget* parent = nullptr, const BrindleWashStyle& wash = BrindleWashStyle::standard());

  void setShowWash(bool show) {
    _showWash = show;
    update();
  }
  QColor pressableWash() const;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  BrindleWashStyle _wash;
  bool _showWash = true;
};

struct BrindleMenuButtonStyle {
  QColor icon, text, disabled;
  TextStyle label;
  int iconSize = 20;
  int iconBox = 32;  // an icon up to 24 sits in a square this big
  int minIconPadding = 4;
  QMargins textPadding{6, 2, 6, 2};

  static const BrindleMenuButtonStyle& standard();
};

// An icon button (or a text) that opens a menu.
class BrindleMenuButton : public BrindlePressable {
  Q_OBJECT

 public:
  BrindleMenuButton(char32_t icon, std::vector<BrindleMenuEntry> entries, QWidget* parent = nullptr,
                    const BrindleMenuButtonStyle& style = BrindleMenuButtonStyle::standard());
  BrindleMenuButton(QString text, std::vector<BrindleMenuEntry> entries, QWidget* parent = nullptr,
                    const BrindleMenuButtonStyle& style = BrindleMenuButtonStyle::standard());

  BrindleMenuAnchor& menu() { return *_menu; }
  void setOnSelected(std::function<void(const QVariant&)> onSelected) { _menu->setOnSelected(std::move(onSelected)); }
  // The entry with this value is the checked one.
  void setValue(std::optional<QVariant> value);
  void setTooltip(const QString& tooltip);
  void setEnabledButton(bool enabled);
  void setIconSize(int size);
  // Opens the menu, if the button is shown.
  void open();

  QSize sizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  BrindleMenuButtonStyle _style;
  std::optional<char32_t> _icon;
  QString _text;
  int _iconSize;
  BrindleMenuAnchor* _menu = nullptr;
};

}  // namespace app
