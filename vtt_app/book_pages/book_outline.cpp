/*
 * Shows a book's nodes as a column of row widgets and turns taps, keys, menu choices and drags on
 * them into the caller's callbacks. The book comes in through setBook, which works out each row's
 * facts, such as depth and sibling position, and keeps rows by node id. A handle sends its drag to
 * the outline as a start, moves and an end in the outline's coordinates, and the outline holds the
 * dragged row and its chip in between. A drop by itself reorders nothing: it is reported, and the
 * new order arrives through another setBook.
 */
#include "vtt_app/book_pages/book_outline.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QSet>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int outlineHandleWidth = 20;
constexpr int outlineIconSize = 16;
constexpr int outlineMenuBox = 32;
constexpr int outlineLevelUpIndent = 44;
constexpr int outlineTitleTipDelay = 600;  // ms
constexpr double outlineDropLine = 1.5;
constexpr int outlineMaxMenuDepth = 3;
const QColor outlineSelected = [] {
  QColor gold = palette::primary;
  gold.setAlphaF(0.18);
  return gold;
}();

QString outlineDragHint() {
  return QStringLiteral("Drag to reorder (") + AppShortcut::labelOf({QStringLiteral("Alt"), QStringLiteral("↑ ↓")}, false) +
         QStringLiteral(")");
}

// The line height rounded up plus 4 px of room below it: a font line of 15.2 px gives 16 + 4 = 20.
// Painting takes the 4 off again.
int outlineLevelUpHeight() { return static_cast<int>(std::ceil(QFontMetricsF(appTheme().text.bodySmall.font()).height())) + 4; }

// The row's drag handle: a grab cursor and the hint; its grip shows while the row is hovered. A press that
// moves past the drag distance starts the drag, which the outline follows until the release.
class BookOutlineHandle final : public QWidget {
 public:
  BookOutlineHandle(BookOutline& outline, BookOutlineRow& row) : QWidget(&row), _outline(outline), _row(row) {
    setCursor(Qt::OpenHandCursor);
    setToolTip(outlineDragHint());
  }

  bool dragging() const { return _dragging; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The grip also stays during a drag, when the pointer has usually left the row.
    if (!_row.hovered() && !_dragging) return;
    QPainter painter(this);
    paintIcon(painter, icons::dragHandle,
              QRectF((width() - outlineIconSize) / 2.0, (height() - outlineIconSize) / 2.0, outlineIconSize, outlineIconSize),
              palette::secondary);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The base class ignores other buttons, so a right press on the handle goes on to the row and
    // opens its menu. An accepted left press stops here and does not count as a tap on the row.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    _held = true;
    _start = event->position().toPoint();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!_held) return QWidget::mouseMoveEvent(event);
    event->accept();
    if (!_dragging) {
      // Both axes add up: with a drag distance of 10, a move by (6, 3) still waits and one by (6,
      // 4) starts the drag.
      if ((event->position().toPoint() - _start).manhattanLength() < QApplication::startDragDistance()) return;
      _dragging = true;
      setCursor(Qt::ClosedHandCursor);
      // The drag starts from the point of the press, not from where the pointer is by now, so the
      // chip keeps the spot where the row was taken; the dragMove below then catches up.
      _outline.dragStart(_row, mapTo(&_outline, _start));
    }
    _outline.dragMove(mapTo(&_outline, event->position().toPoint()));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !_held) return QWidget::mouseReleaseEvent(event);
    event->accept();
    _held = false;
    // A press let go before the drag distance was reached does nothing: no drop and no selection.
    if (!_dragging) return;
    _dragging = false;
    setCursor(Qt::OpenHandCursor);
    // Last: a drop asks the editor to move the node, and the outline may rebuild this row.
    _outline.dragEnd(mapTo(&_outline, event->position().toPoint()));
  }

 private:
  BookOutline& _outline;
  BookOutlineRow& _row;
  bool _held = false;
  bool _dragging = false;
  QPoint _start;
};

// The chip that follows the pointer during a drag: the node's heading on the panel colour.
class BookOutlineChip final : public QWidget {
 public:
  BookOutlineChip(QString text, QWidget* parent) : QWidget(parent), _text(std::move(text)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QFontMetricsF metrics(appTheme().text.bodyMedium.font());
    // The heading with 12 px on both sides, at most 260 wide: a text of 100 gives 124, one of 300
    // gives 260 and is elided to 236 when painted.
    setFixedSize(static_cast<int>(std::ceil(std::min(260.0, metrics.horizontalAdvance(_text) + 24))), 28);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette::outlineVariant, 1));
    painter.setBrush(palette::canvas);
    // The half pixel inward puts the 1 px outline on whole pixels and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setFont(appTheme().text.bodyMedium.font());
    painter.setPen(palette::onSurface);
    const QRectF text = QRectF(rect()).adjusted(12, 0, -12, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(painter.font()).elidedText(_text, Qt::ElideRight, text.width()));
  }

 private:
  QString _text;
};

}  // namespace

char32_t kindIcon(ChapterKind kind) {
  // Without a default case, a compiler that checks switches over enums can point out a kind that
  // has no icon yet; the return at the end covers values outside the enum.
  switch (kind) {
    case ChapterKind::intro: return icons::scroll;
    case ChapterKind::chapter: return icons::chapter;
    case ChapterKind::epilogue: return icons::epilogue;
    case ChapterKind::appendix: return icons::characterSheet;
  }
  return icons::chapter;
}

char32_t kindIcon(SectionKind kind) {
  switch (kind) {
    case SectionKind::general: return icons::textMark;
    case SectionKind::features: return icons::features;
    case SectionKind::approach: return icons::approach;
    case SectionKind::area: return icons::area;
    case SectionKind::event: return icons::exhaustion;
    case SectionKind::npc: return icons::person;
    case SectionKind::ending: return icons::ending;
  }
  return icons::textMark;
}

char32_t kindIcon(const BookNode& node) {
  // A node without a kind gets the icon of an ordinary chapter or of a general section.
  return node.isChapter() ? kindIcon(node.chapterKind().value_or(ChapterKind::chapter))
                          : kindIcon(node.sectionKind().value_or(SectionKind::general));
}

QString levelUpLine(const LevelUp& levelUp) {
  return QStringLiteral("+%1 %2 at the end")
      .arg(levelUp.levels())
      .arg(levelUp.levels() == 1 ? QStringLiteral("level") : QStringLiteral("levels"));
}

// ---- one row ----

BookOutlineRow::BookOutlineRow(BookOutline& outline, BookOutlineRowFacts facts, QWidget* parent)
    : BrindlePress(parent), _outline(outline), _facts(std::move(facts)) {
  _handle = new BookOutlineHandle(outline, *this);
  _menu = new BrindleMenuButton(icons::more, {}, this);
  _menu->setIconSize(18);
  _menu->menu().setItemHeight(32);
  _menu->installEventFilter(this);
  connect(&_menu->menu(), &BrindleAnchoredSurface::openChanged, this, [this] { refreshLook(); });
  _menu->setOnSelected([this](const QVariant& value) { report(static_cast<OutlineAction>(value.toInt())); });
  _titleTip.setSingleShot(true);
  _titleTip.setInterval(outlineTitleTipDelay);
  // The pointer is looked up again when the time is over: no title tip over the handle or the menu
  // button, which are children, nor over the pin mark, which has its own tip.
  connect(&_titleTip, &QTimer::timeout, this, [this] {
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (!hovered() || childAt(at) || pinMark().contains(at)) return;
    QToolTip::showText(QCursor::pos(), shownTitle(), this);
  });
  connect(this, &BrindlePress::pressStateChanged, this, [this] {
    if (pressState().hovered) {
      // Starting a running timer begins the wait anew, so a change of state while hovered, such as
      // a press, puts the tip off again.
      _titleTip.start();
    } else {
      _titleTip.stop();
    }
    refreshLook();
  });
  setOnTap([this] {
    // Focus moves to the row first, so that Alt with an arrow key then acts on the node just
    // tapped.
    setFocus(Qt::MouseFocusReason);
    const auto onSelect = _outline.actions().onSelect;
    if (onSelect) onSelect(_facts.node);
  });
  // The facts are already stored, but this call gives the row its name, menu, height and layout;
  // it needs the handle and the menu button made above.
  setFacts(_facts);
}

void BookOutlineRow::setFacts(BookOutlineRowFacts facts) {
  // True when the level-up line comes or goes, in either direction; it has to be worked out before
  // the old facts are replaced.
  const bool taller = static_cast<bool>(facts.node.levelUp()) != static_cast<bool>(_facts.node.levelUp());
  _facts = std::move(facts);
  setObjectName(QStringLiteral("book-outline-node-") + _facts.node.anchor());
  _menu->setObjectName(objectName() + QStringLiteral(".menu"));
  _menu->setTooltip(_facts.node.isChapter() ? QStringLiteral("Chapter actions") : QStringLiteral("Section actions"));
  setSemantics(BrindleSemantics{.label = _facts.node.heading(), .tooltip = outlineDragHint(), .selected = _facts.selected});
  rebuildMenu();
  if (taller) updateGeometry();
  setFixedHeight(sizeHint().height());
  // The handle's indent follows the depth, which can change without a resize, so a resize event
  // cannot be relied on to place it.
  place();
  refreshLook();
}

QString BookOutlineRow::shownTitle() const {
  if (!_facts.node.title().isEmpty()) return _facts.node.title();
  return _facts.node.isChapter() ? QStringLiteral("Untitled chapter") : QStringLiteral("Untitled section");
}

void BookOutlineRow::rebuildMenu() {
  // Labels are read as UTF-8 because of the ellipsis in some of them.
  const auto item = [](OutlineAction action, const char* label, bool enabled = true) {
    return BrindleMenuEntry(BrindleMenuItem{.value = static_cast<int>(action), .label = QString::fromUtf8(label), .enabled = enabled});
  };
  std::vector<BrindleMenuEntry> entries;
  // The most there can be: seven items, counting the area key, and two dividers.
  entries.reserve(9);
  // A chapter has depth 0, so sections can be added at depths 0, 1 and 2. From 3 on the item stays
  // in the menu, disabled, and its label gives the reason.
  entries.push_back(_facts.depth < outlineMaxMenuDepth
                        ? item(OutlineAction::addSection, "Add section")
                        : item(OutlineAction::addSection, "Add section (three levels at most)", false));
  entries.push_back(item(OutlineAction::rename, "Rename"));
  entries.push_back(item(OutlineAction::kind, "Kind…"));
  if (!_facts.node.isChapter() && _facts.node.sectionKind() == SectionKind::area)
    entries.push_back(item(OutlineAction::areaKey, "Area key…"));
  entries.push_back(BrindleMenuDivider{});
  entries.push_back(item(OutlineAction::moveUp, "Move up", !_facts.first));
  entries.push_back(item(OutlineAction::moveDown, "Move down", !_facts.last));
  entries.push_back(BrindleMenuDivider{});
  entries.push_back(item(OutlineAction::remove, "Delete"));
  _menu->menu().setEntries(std::move(entries));
}

void BookOutlineRow::report(OutlineAction action) {
  // The copy keeps the function alive for the whole call, even if the handler replaces or deletes
  // what holds it.
  const auto onAction = _outline.actions().onAction;
  if (onAction) onAction(_facts.node, action);
}

bool BookOutlineRow::menuShown() const { return hovered() || _facts.selected || _menu->menu().isOpen(); }

void BookOutlineRow::refreshLook() {
  // The button stays in place and answers clicks; only its glyph fades out.
  _menu->setIconColor(menuShown() ? std::nullopt : std::optional<QColor>(Qt::transparent));
  _handle->update();
  update();
}

// A chapter goes only onto another chapter. A section goes onto any node but itself and those
// below it: if s2 lies in s1, then s2's parents contain s1, and dropping s1 on s2 would put s1
// inside itself.
bool BookOutlineRow::accepts(const BookNode& dragged) const {
  if (dragged.id() == _facts.node.id()) return false;
  if (dragged.isChapter()) return _facts.node.isChapter();
  return std::find(_facts.parents.begin(), _facts.parents.end(), dragged.id()) == _facts.parents.end();
}

void BookOutlineRow::setDropLine(bool shown) {
  // dragMove calls this on every row for each pointer move; only the rows that gain or lose the
  // line are repainted.
  if (shown == _dropLine) return;
  _dropLine = shown;
  update();
}

void BookOutlineRow::openMenu() {
  if (!_menu->menu().isOpen()) _menu->open();
  refreshLook();
}

QSize BookOutlineRow::sizeHint() const {
  return {240, rowHeight + (_facts.node.levelUp() ? outlineLevelUpHeight() : 0)};
}

void BookOutlineRow::resizeEvent(QResizeEvent* event) {
  BrindlePress::resizeEvent(event);
  place();
}

void BookOutlineRow::place() {
  // 16 px for each level: at depth 2 the handle starts at 34 and ends where the icon begins, at
  // 54. paintPress works out the same indent, so the two must change together.
  const int indent = 16 * _facts.depth + 2;
  _handle->setGeometry(indent, 0, outlineHandleWidth, rowHeight);
  _menu->setGeometry(width() - outlineMenuBox, 0, outlineMenuBox, rowHeight);
}

void BookOutlineRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  if (_facts.selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(outlineSelected);
    painter.drawRoundedRect(box, 6, 6);
  }
  const QColor wash = state.wash();
  // The wash goes over the selection, so a selected row still shows hover and press.
  if (wash.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(box, 6, 6);
  }
  const TextTheme& text = appTheme().text;
  double left = 16 * _facts.depth + 2 + outlineHandleWidth;
  paintIcon(painter, kindIcon(_facts.node), QRectF(left, (rowHeight - outlineIconSize) / 2.0, outlineIconSize, outlineIconSize),
            palette::secondary);
  left += outlineIconSize + 8;
  double right = _menu->x() - 4;
  // The pin takes its room from the title: in a row 240 wide the menu starts at 208, the pin
  // covers 188 to 204 and the text ends at 182. Without a pin it ends at 204.
  if (const QRectF pin = pinMark(); !pin.isEmpty()) {
    paintIcon(painter, icons::areaPin, pin, palette::secondary);
    right = pin.left() - 6;
  }
  const QRectF line(left, 0, std::max(0.0, right - left), rowHeight);
  if (const auto& key = _facts.node.areaKey(); key && !key->isEmpty()) {
    painter.setFont(text.bodyMedium.font());
    painter.setPen(palette::secondary);
    const QFontMetricsF metrics(painter.font());
    // The key comes before the title and may take the whole line; the title's width is then held
    // at 0 instead of going negative.
    const double width = std::min(metrics.horizontalAdvance(*key), line.width());
    painter.drawText(QRectF(left, 0, width, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(*key, Qt::ElideRight, width));
    left += width + 6;
  }
  const bool titled = !_facts.node.title().isEmpty();
  const TextStyle& style = _facts.node.isChapter() ? text.titleSmall : text.bodyMedium;
  painter.setFont(style.font());
  painter.setPen(titled ? palette::onSurface : palette::secondary);
  const double titleWidth = std::max(0.0, right - left);
  painter.drawText(QRectF(left, 0, titleWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(painter.font()).elidedText(shownTitle(), Qt::ElideRight, titleWidth));
  if (const auto& levelUp = _facts.node.levelUp()) {
    painter.setFont(text.bodySmall.font());
    painter.setPen(palette::secondary);
    // 44 is the handle's 20, the icon's 16 and the gap of 8, so this line starts below the key or
    // title: at depth 2, 32 + 2 + 44 = 78.
    const double indent = 16 * _facts.depth + 2 + outlineLevelUpIndent;
    painter.drawText(QRectF(indent, rowHeight, std::max(0.0, width() - indent - 8.0), outlineLevelUpHeight() - 4),
                     Qt::AlignLeft | Qt::AlignTop, levelUpLine(*levelUp));
  }
  // Drawn last, over the selection and the wash, along the row's top edge.
  if (_dropLine) painter.fillRect(QRectF(0, 0, width(), outlineDropLine), palette::onSurface);
}

void BookOutlineRow::keyPressEvent(QKeyEvent* event) {
  // On macOS the arrow keys carry the keypad modifier, so it is taken out before the exact
  // comparison. Alt together with Shift or Ctrl is left to the base class.
  const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
  if (held == Qt::AltModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    event->accept();
    // Unlike the menu, the keys do not look at `first` and `last`, so the handler is also told of
    // moves at either end.
    report(event->key() == Qt::Key_Up ? OutlineAction::moveUp : OutlineAction::moveDown);
    return;
  }
  BrindlePress::keyPressEvent(event);
}

void BookOutlineRow::mousePressEvent(QMouseEvent* event) {
  // A right click opens the menu, not the page; the context-menu event that may follow finds it open.
  if (event->button() == Qt::RightButton) {
    event->accept();
    openMenu();
    return;
  }
  BrindlePress::mousePressEvent(event);
}

// The keyboard's menu key comes this way, without a mouse press before it.
void BookOutlineRow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  openMenu();
}

QRectF BookOutlineRow::pinMark() const {
  // An empty rectangle contains no point, so the tooltip checks need no test of their own for an
  // unpinned row.
  if (!_facts.pinned) return {};
  return QRectF(_menu->x() - 4 - outlineIconSize, (rowHeight - outlineIconSize) / 2.0, outlineIconSize,
                outlineIconSize);
}

bool BookOutlineRow::event(QEvent* event) {
  // The title's tooltip comes from its own timer, after 600 ms; only the pin mark has one of Qt's.
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (pinMark().contains(help->pos())) {
      _titleTip.stop();
      QToolTip::showText(help->globalPos(), QStringLiteral("Pinned on the map"), this, pinMark().toAlignedRect());
    }
    // Handled in either case, so the base class does not show a tooltip of its own beside the
    // timed one.
    return true;
  }
  return BrindlePress::event(event);
}

bool BookOutlineRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _menu && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    _menuHover = event->type() == QEvent::Enter;
    refreshLook();
  }
  return BrindlePress::eventFilter(watched, event);
}

// ---- the outline ----

BookOutline::BookOutline(BookOutlineActions actions, QWidget* parent) : QWidget(parent), _actions(std::move(actions)) {
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  // The rows have a layout of their own, so setBook can put them in a new order without touching
  // the rest. From the top the column holds the header, the rows, a gap, the button, the extras
  // and the stretch.
  _rowsColumn = new QVBoxLayout;
  _rowsColumn->setContentsMargins(0, 0, 0, 0);
  _rowsColumn->setSpacing(0);
  _column->addLayout(_rowsColumn);
  _column->addSpacing(8);
  _addChapter = new BrindleButton(QStringLiteral("Chapter"), BrindleButtonKind::text, this);
  _addChapter->setObjectName(QStringLiteral("book-add-chapter"));
  _addChapter->setIcon(icons::add);
  _addChapter->setOnPressed([this] {
    const auto onAddChapter = _actions.onAddChapter;
    if (onAddChapter) onAddChapter();
  });
  _column->addWidget(_addChapter, 0, Qt::AlignLeft);
  _column->addStretch(1);
}

void BookOutline::setHeader(QWidget* header) {
  // The outline owns the header and deletes the old one before it takes the new one, so the widget
  // passed must not be the current header. Null just removes it.
  delete _header;
  _header = header;
  if (_header) _column->insertWidget(0, _header);
}

void BookOutline::setExtras(QWidget* extras) {
  delete _extras;
  _extras = extras;
  // Before the closing stretch.
  if (_extras) _column->insertWidget(_column->count() - 1, _extras);
}

BookOutlineRow* BookOutline::rowOf(const QString& nodeId) const {
  for (BookOutlineRow* row : _rows) {
    if (row->node().id() == nodeId) return row;
  }
  return nullptr;
}

// Rows are reused by node id, so a row that stays keeps its keyboard focus and its part in a drag.
// Rows whose facts are equal are left alone; `_lastRebuilt` counts the new and the changed ones.
void BookOutline::setBook(const Book& book, std::optional<QString> selectedId) {
  _book = book;
  _lastRebuilt = 0;
  // The siblings' ends, by parent id (chapters and parentless sections share the empty one).
  QHash<QString, std::pair<QString, QString>> ends;
  // Each parent's children are looked up once and their ends kept for the other siblings. The
  // returned reference points into the hash and holds only until the next insertion, so it is used
  // up before the next call.
  const auto endsOf = [&](const std::optional<QString>& parent) -> const std::pair<QString, QString>& {
    const QString key = parent.value_or(QString());
    auto found = ends.find(key);
    if (found == ends.end()) {
      std::vector<BookNode> siblings;
      if (parent) {
        siblings = book.childrenOf(*parent);
      } else {
        for (const BookNode& each : book.nodes()) {
          if (!each.parentId()) siblings.push_back(each);
        }
        // Stable, so that nodes with the same sort order stay in the order of the book.
        std::stable_sort(siblings.begin(), siblings.end(),
                         [](const BookNode& a, const BookNode& b) { return a.sortOrder() < b.sortOrder(); });
      }
      found = ends.insert(key, siblings.empty() ? std::pair<QString, QString>()
                                                : std::pair(siblings.front().id(), siblings.back().id()));
    }
    return *found;
  };

  QHash<QString, BookOutlineRow*> kept;
  // Starts with all present rows; each one that is used again is taken out, which leaves the rows
  // whose nodes are gone.
  for (BookOutlineRow* row : _rows) kept.insert(row->node().id(), row);
  std::vector<BookOutlineRow*> rows;
  rows.reserve(book.nodes().size());
  QSet<QString> shown;
  for (const BookNode& node : book.nodes()) {
    if (shown.contains(node.id())) continue;  // rows are kept by id: a repeated one shows once
    shown.insert(node.id());
    // A missing parent counts as a level: a section with no parent found but one missing gets
    // depth 1, and so is not shown level with the chapters.
    const BookAncestry ancestry = book.ancestryOf(node);
    BookOutlineRowFacts facts{.node = node,
                              .depth = static_cast<int>(ancestry.parents.size()) + (ancestry.missingParent ? 1 : 0),
                              .selected = selectedId && *selectedId == node.id(),
                              .pinned = book.pinOf(node.id()).has_value()};
    const auto& [first, last] = endsOf(node.parentId());
    facts.first = first == node.id();
    facts.last = last == node.id();
    for (const BookNode& parent : ancestry.parents) facts.parents.push_back(parent.id());
    // The id of a missing parent is added too. It may then stand in the list twice, which does not
    // matter, as `accepts` only searches it.
    if (node.parentId() && ancestry.missingParent) facts.parents.push_back(*node.parentId());
    BookOutlineRow* row = kept.take(node.id());
    if (!row) {
      row = new BookOutlineRow(*this, std::move(facts), this);
      ++_lastRebuilt;
    } else if (!(row->facts() == facts)) {
      row->setFacts(std::move(facts));
      ++_lastRebuilt;
    }
    rows.push_back(row);
  }
  for (BookOutlineRow* gone : kept) {
    if (gone == _dragged) dragCancel();
    delete gone;
  }
  // Only when the order changed are the rows laid out again.
  const bool sameOrder = rows == _rows;
  _rows = std::move(rows);
  if (!sameOrder) {
    // removeWidget only takes a row out of the layout; it stays a child of the outline and is
    // added again in its new place.
    for (BookOutlineRow* row : _rows) _rowsColumn->removeWidget(row);
    for (BookOutlineRow* row : _rows) _rowsColumn->addWidget(row);
  }
}

// ---- dragging a row ----

void BookOutline::dragStart(BookOutlineRow& row, QPoint at) {
  // Ends a drag that may still be open, so that there is one chip at most.
  dragCancel();
  _dragged = &row;
  // Where in the row it was taken: a press at (40, 70) on a row at (0, 56) gives (40, 14). The
  // chip starts at (0, 56), over the row, and a move to (50, 100) puts it at (10, 86).
  _grab = at - row.mapTo(this, QPoint(0, 0));
  _chip = new BookOutlineChip(row.node().heading(), this);
  _chip->setObjectName(QStringLiteral("book-outline-drag-chip"));
  _chip->show();
  _chip->raise();
  dragMove(at);
}

// Null over the header, the gap, the button and the extras, so a drop there does nothing.
BookOutlineRow* BookOutline::rowAt(QPoint at) const {
  for (BookOutlineRow* row : _rows) {
    if (QRect(row->mapTo(this, QPoint(0, 0)), row->size()).contains(at)) return row;
  }
  return nullptr;
}

void BookOutline::dragMove(QPoint at) {
  if (!_dragged) return;
  if (_chip) _chip->move(at - _grab);
  BookOutlineRow* over = rowAt(at);
  if (over && !over->accepts(_dragged->node())) over = nullptr;
  // At most one row shows the line; with no row that accepts the node, it is cleared from all of
  // them.
  for (BookOutlineRow* row : _rows) row->setDropLine(row == over);
}

void BookOutline::dragEnd(QPoint at) {
  if (!_dragged) return;
  BookOutlineRow* over = rowAt(at);
  // Both nodes are copied and the drag is ended before the callback runs, since the handler may
  // call setBook, which can delete either row. The target is checked again because the release
  // point need not be the last one dragMove saw.
  const BookNode dragged = _dragged->node();
  dragCancel();
  if (!over || !over->accepts(dragged)) return;
  const BookNode target = over->node();
  const auto onDrop = _actions.onDrop;
  if (onDrop) onDrop(dragged, target);
}

// Can also be called with no drag open. A handle that is still held goes on sending its moves and
// its release, which dragMove and dragEnd ignore while `_dragged` is null.
void BookOutline::dragCancel() {
  for (BookOutlineRow* row : _rows) row->setDropLine(false);
  _dragged = nullptr;
  delete _chip;
  _chip = nullptr;
}

}  // namespace app
