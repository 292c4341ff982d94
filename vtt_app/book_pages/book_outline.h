#pragma once
// The book editor's outline: the book's chapters and sections as one indented list of rows, through which
// the GM selects the page to edit, reorders and re-parents nodes by dragging a row's handle or with Alt+↑
// and Alt+↓, and reaches each node's actions from its menu (also on a right click). The outline only shows
// and reports: the editor carries out what it asks, reloads the book and hands it back.
//
//   auto* outline = new BookOutline({.onSelect = ..., .onAction = ..., .onDrop = ..., .onAddChapter = ...});
//   outline->setHeader(guideNote);
//   outline->setExtras(handoutGroups);
//   outline->setBook(book, selectedId);   // rows kept by node id: only a changed node's row repaints
//
// Rows are keyed "book-outline-node-<anchor>"; the add button "book-add-chapter". A row is its own focus
// node and lives as long as its node does, so keyboard focus and hover survive every rebuild.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/book/book.h"
#include "vtt_app/ui/brindle_press.h"

class QVBoxLayout;

namespace app {

class BrindleButton;
class BrindleMenuButton;
class BookOutline;

// The row menu's choices, in the order shown.
enum class OutlineAction { addSection, rename, kind, areaKey, moveUp, moveDown, remove };

// The glyph of a node's kind; a chapter without a kind counts as chapter, a section without one as general.
char32_t kindIcon(const BookNode& node);
char32_t kindIcon(ChapterKind kind);
char32_t kindIcon(SectionKind kind);

// "+1 level at the end", "+2 levels at the end".
QString levelUpLine(const LevelUp& levelUp);

struct BookOutlineActions {
  std::function<void(const BookNode&)> onSelect;
  std::function<void(const BookNode&, OutlineAction)> onAction;
  std::function<void(const BookNode& dragged, const BookNode& target)> onDrop;
  std::function<void()> onAddChapter;
};

// What one row shows; a row repaints only when these change.
struct BookOutlineRowFacts {
  BookNode node;
  int depth = 0;
  bool selected = false;
  bool pinned = false;
  bool first = false;  // among its siblings
  bool last = false;
  // The node's parent chain (ids, nearest first), for drop acceptance.
  std::vector<QString> parents{};

  friend bool operator==(const BookOutlineRowFacts&, const BookOutlineRowFacts&) = default;
};

class BookOutlineRow : public BrindlePress {
  Q_OBJECT

 public:
  static constexpr int rowHeight = 32;

  BookOutlineRow(BookOutline& outline, BookOutlineRowFacts facts, QWidget* parent);

  const BookOutlineRowFacts& facts() const { return _facts; }
  const BookNode& node() const { return _facts.node; }
  void setFacts(BookOutlineRowFacts facts);

  BrindleMenuButton* menuButton() const { return _menu; }
  QWidget* handle() const { return _handle; }
  bool hovered() const { return pressState().hovered || _menuHover; }
  bool menuShown() const;
  // The node dropped here would be taken: not this row's own, a chapter only on a chapter, a section on
  // any row but those below it.
  bool accepts(const BookNode& dragged) const;
  bool dropLine() const { return _dropLine; }
  void setDropLine(bool shown);
  // Opens the actions menu, as a press on its button does.
  void openMenu();
  // The shown title: the node's, or "Untitled chapter" / "Untitled section".
  QString shownTitle() const;
  // Where the pin mark of a pinned section is drawn; empty when the node has no pin.
  QRectF pinMark() const;

  QSize sizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildMenu();
  void refreshLook();
  void place();
  void report(OutlineAction action);

  BookOutline& _outline;
  BookOutlineRowFacts _facts;
  QWidget* _handle = nullptr;
  BrindleMenuButton* _menu = nullptr;
  QTimer _titleTip;
  bool _dropLine = false;
  bool _menuHover = false;
};

class BookOutline : public QWidget {
  Q_OBJECT

 public:
  explicit BookOutline(BookOutlineActions actions, QWidget* parent = nullptr);

  // The view shown as the first row and the views after the "Chapter" button; the outline takes them.
  void setHeader(QWidget* header);
  void setExtras(QWidget* extras);
  // Shows the book's nodes in stored order; `selectedId` none while a handout or table page is selected.
  void setBook(const Book& book, std::optional<QString> selectedId);

  const Book& book() const { return _book; }
  const std::vector<BookOutlineRow*>& rows() const { return _rows; }
  BookOutlineRow* rowOf(const QString& nodeId) const;
  BrindleButton* addChapterButton() const { return _addChapter; }
  // The chip that follows the pointer while a row is dragged; null otherwise.
  QWidget* dragChip() const { return _chip; }
  // How many rows were made or repainted with new facts by the last `setBook`.
  int lastRebuiltRows() const { return _lastRebuilt; }

  // A drag by a row's handle, in this outline's coordinates.
  void dragStart(BookOutlineRow& row, QPoint at);
  void dragMove(QPoint at);
  void dragEnd(QPoint at);
  void dragCancel();

  const BookOutlineActions& actions() const { return _actions; }

 private:
  BookOutlineRow* rowAt(QPoint at) const;

  BookOutlineActions _actions;
  Book _book;
  QVBoxLayout* _column = nullptr;
  QVBoxLayout* _rowsColumn = nullptr;
  QWidget* _header = nullptr;
  QWidget* _extras = nullptr;
  BrindleButton* _addChapter = nullptr;
  std::vector<BookOutlineRow*> _rows;
  QPointer<BookOutlineRow> _dragged;
  QWidget* _chip = nullptr;
  QPoint _grab;
  int _lastRebuilt = 0;
};

}  // namespace app
