#pragma once
// The page of the chapter or section selected in the book editor: its heading, the title rule, the kind line
// with its menu (for an area, where it is pinned), the editor's note, and for a chapter its level-up at the
// end and its sections with the "Section" button, for a section its blocks (`BookBlockList`) and "Add block". The page changes nothing itself: every choice goes to the
// editor through `BookPageActions`, and the editor builds the page again when the book or the selection
// changes.
//
//   auto* page = new BookPage(container, campaignId, book, node, editingBlockId, revision, actions, areasNote);
//
// Keyed "page-<node id>"; the heading "book-page-title", the kind line "book-page-kind", the level-up
// control "book-level-up".
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "base/rich_text/book_link.h"
#include "platform/state/state.h"
#include "vtt_app/book/book.h"
#include "vtt_app/ui/brindle_press.h"

class QLabel;
class QVBoxLayout;

namespace app {

class BookBlockList;
class BrindleButton;
class BrindleMenuAnchor;
class BrindleSegmented;

// A block menu's choices, in the order shown.
enum class BlockAction { moveUp, moveDown, duplicate, remove };

// How a node page reaches the editor that shows it.
struct BookPageActions {
  std::function<void(const QString& blockId)> onSelectBlock;
  std::function<void(const BookBlock& block, const base::Json& body)> onChanged;
  std::function<void()> onRevert;
  std::function<void(BlockType type)> onAddBlock;
  std::function<void(const BookBlock& block, BlockAction action)> onBlockAction;
  std::function<void(int from, int to)> onReorder;
  std::function<void(SectionKind kind)> onSectionKind;
  std::function<void(ChapterKind kind)> onChapterKind;
  // None clears the chapter's level-up.
  std::function<void(std::optional<LevelUp> levelUp)> onLevelUp;
  std::function<void(const BookNode& node)> onOpenNode;
  std::function<void()> onAddSection;
  // Completes with the label and link to insert, or none.
  std::function<QCoro::Task<std::optional<std::pair<QString, base::BookLink>>>()> onLinkToSection;
};

// The kind line's text: the kind's label; for an area its pin's scene ("Area · pinned on Hall", "a scene"
// while the scene is not known) or "Area · no pin yet: pin it from the Book tab at the table".
QString bookKindLineText(const BookNode& node, const std::optional<AreaPin>& pin, const std::optional<QString>& sceneName);

// The line under the heading: its text, a chevron, and the menu of the node's kinds.
class BookKindLine : public BrindlePress {
  Q_OBJECT

 public:
  BookKindLine(const BookNode& node, const BookPageActions& actions, QWidget* parent);

  void setNode(const BookNode& node);
  void setText(QString text);
  const QString& text() const { return _text; }
  BrindleMenuAnchor& menu() { return *_menu; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const BookPageActions& _actions;
  bool _chapter = false;
  QString _text;
  BrindleMenuAnchor* _menu = nullptr;
};

class BookPage : public QWidget {
  Q_OBJECT

 public:
  // `note`, when given, is shown under the kind line; the page takes it.
  BookPage(platform::ProviderContainer& container, QString campaignId, Book book, BookNode node,
           std::optional<QString> editing, int revision, BookPageActions actions, QWidget* note = nullptr,
           QWidget* parent = nullptr);

  // The same node again after a change of the book: the heading and kind line follow, a section's blocks are
  // kept by id and only the changed ones are made again. Another node gets a page of its own.
  void setBook(Book book, BookNode node, std::optional<QString> editing, int revision, BookPageActions actions);

  const BookNode& node() const { return _node; }
  QLabel* title() const { return _title; }
  BookKindLine* kindLine() const { return _kind; }
  // A chapter's; null on a section page.
  BrindleSegmented* levelUpControl() const { return _levelUp; }
  QLabel* levelUpHint() const { return _levelUpHint; }
  BrindleButton* addSectionButton() const { return _addSection; }
  // A section's "Add block" and its menu; null on a chapter page.
  BrindleButton* addBlockButton() const { return _addBlock; }
  BrindleMenuAnchor* addBlockMenu() const { return _addBlockMenu; }
  // A section's blocks; null on a chapter page.
  BookBlockList* blocks() const { return _blocks; }

 private:
  QWidget* chapterBody();
  QWidget* sectionBody();
  void showKindLine();
  void watchScenes();

  platform::ProviderContainer& _container;
  QString _campaignId;
  Book _book;
  BookNode _node;
  std::optional<QString> _editing;
  int _revision;
  BookPageActions _actions;
  platform::Subscription _scenes;

  QVBoxLayout* _column = nullptr;
  QWidget* _body = nullptr;
  QLabel* _title = nullptr;
  QLabel* _empty = nullptr;
  BookKindLine* _kind = nullptr;
  BrindleSegmented* _levelUp = nullptr;
  QLabel* _levelUpHint = nullptr;
  BrindleButton* _addSection = nullptr;
  BrindleButton* _addBlock = nullptr;
  BrindleMenuAnchor* _addBlockMenu = nullptr;
  BookBlockList* _blocks = nullptr;
};

}  // namespace app
