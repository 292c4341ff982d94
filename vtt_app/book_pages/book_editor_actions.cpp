// The book editor's structural actions: what each one sends, what it asks first and what it selects after.
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book_pages/book_body_saver.h"
#include "vtt_app/book_pages/book_details_dialog.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/book_links.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// A kind in the kind dialog: its label with its one-line hint beneath, 6 above and below.
class BookKindOption final : public BrindleDialogOption {
 public:
  BookKindOption(QString label, QString hint, QWidget* parent)
      : BrindleDialogOption(label, {}, parent), _hint(std::move(hint)) {
    // The hint is painted by hand and is no child widget, so it is also set as the accessible
    // description; without this assistive tools would get the label alone.
    setAccessibleDescription(_hint);
  }

  // Width is the wider of the two lines plus the side padding. The casts cut off fractions, so 1
  // is added to each side to keep text from being elided or clipped: a label 17.5 high and a hint
  // 14.2 high need 45.7, which becomes 45 + 1 = 46.
  QSize sizeHint() const override {
    const BrindleDialogOptionStyle& style = BrindleDialogOptionStyle::standard();
    const QFontMetricsF label(style.label.font());
    const QFontMetricsF hint(appTheme().text.bodySmall.font());
    const double width = std::max(label.horizontalAdvance(this->label()), hint.horizontalAdvance(_hint));
    return {static_cast<int>(width) + 1 + 2 * style.sidePadding,
            static_cast<int>(6 + label.height() + 2 + hint.height() + 6) + 1};
  }

 protected:
  // Uses the same fonts, the same 6 at top and bottom and the same gap of 2 as sizeHint. Change
  // one and the other must follow, or the hint line no longer fits the row.
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    const BrindleDialogOptionStyle& style = BrindleDialogOptionStyle::standard();
    painter.fillRect(rect(), background());
    const QRectF area = QRectF(rect()).adjusted(style.sidePadding, 6, -style.sidePadding, -6);
    const QFont labelFont = style.label.font();
    const QFont hintFont = appTheme().text.bodySmall.font();
    const QFontMetricsF labelMetrics(labelFont);
    painter.setFont(labelFont);
    // Being disabled changes the label's colour; the hint keeps its secondary colour either way.
    painter.setPen(state.enabled ? style.label.color : style.disabledLabel);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), labelMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     labelMetrics.elidedText(label(), Qt::ElideRight, area.width()));
    painter.setFont(hintFont);
    painter.setPen(palette::secondary);
    const QFontMetricsF hintMetrics(hintFont);
    painter.drawText(QRectF(area.left(), area.top() + labelMetrics.height() + 2, area.width(), hintMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     hintMetrics.elidedText(_hint, Qt::ElideRight, area.width()));
  }

 private:
  QString _hint;
};

// A section in the link dialog: its heading on one line, indented by its depth.
class BookLinkOption final : public BrindleDialogOption {
 public:
  // The indent is in pixels, not levels; linkToSection multiplies a row's depth by 16 before
  // passing it.
  BookLinkOption(QString heading, int indent, QWidget* parent) : BrindleDialogOption(heading, {}, parent), _indent(indent) {}

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    const BrindleDialogOptionStyle& style = BrindleDialogOptionStyle::standard();
    painter.fillRect(rect(), background());
    // The indent is taken from the left edge alone, so rows of different depth still end at the
    // same right edge.
    const QRectF area = QRectF(rect()).adjusted(style.sidePadding + _indent, 0, -style.sidePadding, 0);
    const QFontMetricsF metrics(style.label.font());
    painter.setFont(style.label.font());
    painter.setPen(state.enabled ? style.label.color : style.disabledLabel);
    // A deep indent in a narrow row can leave a negative width, so the room given to elidedText
    // stops at 0.
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(label(), Qt::ElideRight, std::max(0.0, area.width())));
  }

 private:
  int _indent;
};

// Returns a list without a parent, which the caller must hand to a dialog or scroll area. The
// layout belongs to the list, and its pointer comes back through column, which must not be null.
QWidget* bookDialogList(QVBoxLayout** column) {
  auto* list = new QWidget;
  *column = new QVBoxLayout(list);
  (*column)->setContentsMargins(0, 0, 0, 0);
  (*column)->setSpacing(0);
  return list;
}

// Picks the singular for exactly 1: 1 gives "1 section", 3 gives "3 sections".
QString bookCount(int count, const char* one, const char* many) {
  return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(count == 1 ? one : many);
}

// A chapter's siblings are the chapters, a section's its parent's children; both by sort order.
std::vector<BookNode> bookSiblingsOf(const Book& book, const BookNode& node) {
  if (node.parentId()) return book.childrenOf(*node.parentId());
  std::vector<BookNode> chapters = book.chapters();
  // Sorts the local copy and leaves the book as it is. The sort is stable, so chapters with equal
  // sort orders keep the order the book lists them in, and an index counted from the result stays
  // the same between calls.
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const BookNode& a, const BookNode& b) { return a.sortOrder() < b.sortOrder(); });
  return chapters;
}

}  // namespace

// Awaits the action and answers true only if it ran to its end, so values the action assigns can
// be relied on after a true. Whatever it throws stops here and is shown if the page is still there
// and on screen. The action is taken by value because a lambda's coroutine reads its captures from
// the closure, which therefore has to live in this frame until the await is over.
QCoro::Task<bool> BookEditorPage::tried(std::function<QCoro::Task<>()> action) {
  const QPointer<BookEditorPage> self = this;
  try {
    co_await action();
    co_return true;
  } catch (...) {
    // The page may have been destroyed during the wait, so self is tested before shown() touches a
    // member.
    if (self && shown()) showError(self, std::current_exception());
  }
  co_return false;
}

// Starts the action without waiting for it. Since tried already catches what the action throws,
// the log sink receives just what escapes tried itself. The caller goes on at once, so an action
// passed here must own what it uses and not refer to the caller's locals.
void BookEditorPage::attempt(std::function<QCoro::Task<>()> action, const char* what) {
  platform::detach(tried(std::move(action)), what, AppLog::shared().failureSink(QStringLiteral("book")));
}

// ---- adding ----

QCoro::Task<> BookEditorPage::addChapter(Book book) {
  const QPointer<BookEditorPage> self = this;
  BookController& controller = _container.read(bookProvider(_campaignId).notifier());
  // The number is a count and existing titles aren't compared: a book with two chapters gets
  // "Chapter 3".
  const QString title = QStringLiteral("Chapter ") + QString::number(book.chapters().size() + 1);
  std::optional<BookNode> added;
  // Capturing by reference works here because this coroutine stays suspended, with its locals
  // alive, until tried has finished.
  const bool done = co_await tried([&]() -> QCoro::Task<> { added = co_await controller.addChapter(title); });
  // The order of the tests matters: self must be known to be alive before shown() or selectNode is
  // called on the page.
  if (done && self && shown() && added) selectNode(*added);
}

// Goes the same way as addChapter, with the node's id sent as the parent of the new section.
QCoro::Task<> BookEditorPage::addSection(BookNode node) {
  const QPointer<BookEditorPage> self = this;
  BookController& controller = _container.read(bookProvider(_campaignId).notifier());
  std::optional<BookNode> added;
  const bool done = co_await tried([&]() -> QCoro::Task<> { added = co_await controller.addSection(node.id()); });
  if (done && self && shown() && added) selectNode(*added);
}

QCoro::Task<> BookEditorPage::addBlock(BookNode node, BlockType type) {
  const QPointer<BookEditorPage> self = this;
  BookController& controller = _container.read(bookProvider(_campaignId).notifier());
  std::optional<BookBlock> added;
  const bool done = co_await tried([&]() -> QCoro::Task<> { added = co_await controller.addBlock(node.id(), type); });
  if (!done || !self || !shown() || !added) co_return;
  // The block edited so far is left before the new one takes its place, and the rebuild comes last
  // so that it finds the new block already open.
  leaveBlock();
  openBlock(*added);
  rebuild();
}

// Makes a chapter, a section in it and a text block in that, one after another because each needs
// the id of the one before. A failure, or leaving the page, ends the chain at that point; what was
// already made stays in the book.
QCoro::Task<> BookEditorPage::startWriting() {
  const QPointer<BookEditorPage> self = this;
  BookController& controller = _container.read(bookProvider(_campaignId).notifier());
  std::optional<BookNode> chapter;
  std::optional<BookNode> section;
  std::optional<BookBlock> block;
  if (!co_await tried([&]() -> QCoro::Task<> { chapter = co_await controller.addChapter(QStringLiteral("Chapter 1")); }))
    co_return;
  if (!self || !shown()) co_return;
  // The chapter can be dereferenced because tried answered true, which means the assignment ran.
  // The same holds for the section and the block below.
  if (!co_await tried([&]() -> QCoro::Task<> { section = co_await controller.addSection(chapter->id()); })) co_return;
  if (!self || !shown()) co_return;
  if (!co_await tried([&]() -> QCoro::Task<> { block = co_await controller.addBlock(section->id(), BlockType::text); }))
    co_return;
  if (!self || !shown()) co_return;
  // Selection and open block are both set before the single rebuild, so the page goes straight to
  // the new section ready for typing.
  _selected = section->id();
  openBlock(*block);
  rebuild();
}

QCoro::Task<> BookEditorPage::startFromSample() {
  const QPointer<BookEditorPage> self = this;
  BookController& controller = _container.read(bookProvider(_campaignId).notifier());
  std::optional<Book> written;
  if (!co_await tried([&]() -> QCoro::Task<> { written = co_await controller.writeSample(); })) co_return;
  if (!self || !shown() || !written) co_return;
  const std::vector<BookNode> sections = written->sections();
  // Opens the first section of the book just written; a sample without sections leaves the
  // selection as it was.
  if (!sections.empty()) selectNode(sections.front());
}

QCoro::Task<> BookEditorPage::details() {
  const Book* current = book();
  if (!current) co_return;
  // True as soon as one chapter carries a level-up; sections aren't considered.
  const bool hasLevelUps = std::any_of(current->nodes().begin(), current->nodes().end(),
                                       [](const BookNode& node) { return node.isChapter() && node.levelUp(); });
  // A pointer, so that the callback can hold it by value. The callback captures nothing of the
  // page or of this frame, and returns the controller's task so the dialog can wait for the save.
  BookController* controller = &_container.read(bookProvider(_campaignId).notifier());
  co_await showBookDetailsDialog(this, current->header(), hasLevelUps,
                                 [controller](BookHeader header) { return controller->setHeader(std::move(header)); });
}

// ---- blocks ----

QCoro::Task<> BookEditorPage::blockAction(Book book, BookBlock block, BlockAction action) {
  const std::vector<BookBlock> siblings = book.blocksOf(block.nodeId());
  // The block's place among its node's blocks, counted from 0, is what the moves are reckoned
  // from: the third block has index 2, moves up to 1 and down to 3.
  int index = 0;
  for (int at = 0; at < static_cast<int>(siblings.size()); ++at) {
    if (siblings[static_cast<std::size_t>(at)].id() == block.id()) index = at;
  }
  BookController& controller = _container.read(bookProvider(_campaignId).notifier());
  switch (action) {
    case BlockAction::moveUp:
      co_await tried([&]() -> QCoro::Task<> { co_await controller.moveBlock(block, index - 1); });
      break;
    case BlockAction::moveDown:
      co_await tried([&]() -> QCoro::Task<> { co_await controller.moveBlock(block, index + 1); });
      break;
    case BlockAction::duplicate: {
      // The copy carries what was typed, saved or not.
      const base::Json* pending = _saver->pendingOf(block.id());
      // Copied before the wait, because the pointer leads into what the saver holds and that may
      // change while the request is under way.
      const base::Json body = pending ? *pending : block.body();
      // Placing the copy at index + 1 puts it right behind the original: a copy of the block at 2
      // goes to 3.
      co_await tried([&]() -> QCoro::Task<> { co_await controller.addBlock(block.nodeId(), block.type(), body, index + 1); });
      break;
    }
    case BlockAction::remove:
      co_await deleteBlock(block);
      break;
  }
}

QCoro::Task<> BookEditorPage::deleteBlock(BookBlock block) {
  const QPointer<BookEditorPage> self = this;
  // Held by its own shared pointer, because the saver is used again after the deletion, when the
  // page and its _saver member may be gone.
  const std::shared_ptr<BookBodySaver> saver = _saver;
  const base::Json* pending = saver->pendingOf(block.id());
  // What was typed last decides whether to ask. A block saved with text but since cleared goes
  // without a question, while one saved empty but typed into since is asked about.
  const base::Json judged = pending ? *pending : block.body();
  if (!BookBlock::isEmptyBody(block.type(), judged)) {
    const bool sure = co_await confirm(this, QStringLiteral("This can't be undone."),
                                       QStringLiteral("Delete this ") + label(block.type()).toLower() + QLatin1Char('?'),
                                       QStringLiteral("Delete"));
    if (!self || !sure) co_return;
  }
  // Kept aside: a refused deletion gives the unsaved text back.
  const std::optional<base::Json> kept = saver->take(block.id());
  // Closed before the request goes out, so that nobody goes on typing into a block that is being
  // deleted. If another block is being edited, it stays open.
  if (_editing == block.id()) {
    closeBlock();
    rebuild();
  }
  BookController& controller = _container.read(bookProvider(_campaignId).notifier());
  const bool deleted = co_await tried([&]() -> QCoro::Task<> { co_await controller.deleteBlock(block); });
  // There is nothing to give back if the deletion went through or no unsaved text was taken. A
  // body queued during the wait is newer than the kept one and must not be overwritten. The page
  // isn't tested here because the lines below use just the saver and the controller.
  if (deleted || !kept || saver->pendingOf(block.id())) co_return;
  // Shown as typed and saved again after the usual pause, unless a newer body was queued meanwhile.
  controller.putBody(block.id(), *kept);
  saver->changed(block.id(), *kept);
}

// ---- the outline ----

QCoro::Task<> BookEditorPage::outlineAction(Book book, BookNode node, OutlineAction action) {
  const std::vector<BookNode> siblings = bookSiblingsOf(book, node);
  // The index is counted within the node's own siblings, not in the whole outline: the second
  // section of a chapter has index 1 wherever that chapter stands.
  int index = 0;
  for (int at = 0; at < static_cast<int>(siblings.size()); ++at) {
    if (siblings[static_cast<std::size_t>(at)].id() == node.id()) index = at;
  }
  const int count = static_cast<int>(siblings.size());
  // A pointer, because the rename and area key callbacks take it along by value together with
  // their own copy of the node.
  BookController* controller = &_container.read(bookProvider(_campaignId).notifier());
  switch (action) {
    case OutlineAction::addSection:
      co_await addSection(node);
      break;
    case OutlineAction::rename: {
      const bool chapter = node.isChapter();
      // The callback isn't wrapped in tried, so a refused rename is thrown back to askForName and
      // doesn't go through this page's showError. The area key below works the same way.
      co_await askForName(this, chapter ? QStringLiteral("Rename chapter") : QStringLiteral("Rename section"),
                          QStringLiteral("Save"), chapter ? QStringLiteral("The Sunken Crypt") : QStringLiteral("Flooded Chapel"),
                          node.title(), [controller, node](QString name) -> QCoro::Task<> {
                            co_await controller->rename(node, std::move(name));
                          });
      break;
    }
    case OutlineAction::kind:
      co_await pickKind(node);
      break;
    case OutlineAction::areaKey:
      // The field starts with the present key, or blank if the node has none.
      co_await askForName(this, QStringLiteral("Area key"), QStringLiteral("Save"), QStringLiteral("B3"),
                          node.areaKey().value_or(QString()), [controller, node](QString key) -> QCoro::Task<> {
                            co_await controller->setAreaKey(node, std::move(key));
                          });
      break;
    case OutlineAction::moveUp:
      // The first sibling has nowhere to go, so nothing is sent. No new parent is passed: the move
      // changes the place among the same siblings and doesn't carry the node into a neighbouring
      // chapter.
      if (index > 0) co_await tried([&]() -> QCoro::Task<> { co_await controller->moveNode(node, std::nullopt, index - 1); });
      break;
    case OutlineAction::moveDown:
      // With three siblings the last has index 2, and 2 < 2 fails, so it sends nothing.
      if (index < count - 1)
        co_await tried([&]() -> QCoro::Task<> { co_await controller->moveNode(node, std::nullopt, index + 1); });
      break;
    case OutlineAction::remove:
      co_await deleteNode(book, node);
      break;
  }
}

// Offers the kinds for a chapter or for a section in one dialog. Both enums travel through it as
// int, so the cast back at the end must branch on isChapter just as the filling of the list does.
// The node is a copy, so the two tests can't disagree.
QCoro::Task<> BookEditorPage::pickKind(BookNode node) {
  const QPointer<BookEditorPage> self = this;
  QVBoxLayout* column = nullptr;
  QWidget* list = bookDialogList(&column);
  const auto addOption = [column, list](const QString& label, const QString& hint, int value) {
    auto* option = new BookKindOption(label, hint, list);
    option->setObjectName(QStringLiteral("book-kind-") + QString::number(value));
    // The tap passes its option to closeBrindleDialog along with the value, which becomes the
    // result awaited below.
    option->setOnTap([option, value] { closeBrindleDialog(option, value); });
    column->addWidget(option);
  };
  if (node.isChapter()) {
    for (const BookWord<ChapterKind>& word : kChapterKindWords) addOption(label(word.value), hint(word.value), static_cast<int>(word.value));
  } else {
    for (const BookWord<SectionKind>& word : kSectionKindWords) addOption(label(word.value), hint(word.value), static_cast<int>(word.value));
  }
  auto dialog = std::make_unique<BrindleDialog>(node.isChapter() ? QStringLiteral("Kind of chapter") : QStringLiteral("Kind of section"),
                                                list, std::vector<QWidget*>{}, QMargins(0, 12, 0, 16));
  dialog->setObjectName(QStringLiteral("book-kind-dialog"));
  const std::optional<int> picked = co_await showBrindleDialog<int>(this, std::move(dialog));
  // No value means the dialog was closed without a choice, and the node keeps its kind.
  if (!self || !picked || !shown()) co_return;
  BookController& controller = _container.read(bookProvider(_campaignId).notifier());
  if (node.isChapter()) {
    // The number was made from a ChapterKind in the word table above, so the cast gives back that
    // same kind.
    const auto kind = static_cast<ChapterKind>(*picked);
    co_await tried([&]() -> QCoro::Task<> { co_await controller.setChapterKind(node, kind); });
  } else {
    const auto kind = static_cast<SectionKind>(*picked);
    co_await tried([&]() -> QCoro::Task<> { co_await controller.setSectionKind(node, kind); });
  }
}

// Counts the direct child sections and the node's own blocks, not what lies deeper: two sections
// and one block give "2 sections and 1 block". An empty result means the node holds nothing, and
// deleteNode then skips its question.
QString BookEditorPage::deletedParts(const Book& book, const BookNode& node) {
  const int children = static_cast<int>(book.childrenOf(node.id()).size());
  const int blocks = static_cast<int>(book.blocksOf(node.id()).size());
  QStringList parts;
  if (children > 0) parts << bookCount(children, "section", "sections");
  if (blocks > 0) parts << bookCount(blocks, "block", "blocks");
  return parts.join(QStringLiteral(" and "));
}

// Climbs from parent to parent until it meets the ancestor. A node isn't under itself, since the
// walk starts at its parent, so callers compare the node's own id separately. A node without a
// parent, or whose parent isn't in the book, gives false.
bool BookEditorPage::isUnder(const Book& book, const BookNode& node, const QString& ancestorId) {
  std::optional<QString> parent = node.parentId();
  // A circle of parents in an answer ends the walk after as many steps as there are nodes.
  for (std::size_t steps = 0; parent && steps <= book.nodes().size(); ++steps) {
    if (*parent == ancestorId) return true;
    const std::optional<BookNode> up = book.node(*parent);
    if (!up) return false;
    parent = up->parentId();
  }
  return false;
}

// Lists what could be selected once the node is gone, best first: the nodes after it, without its
// descendants because they go too, then the ones before it, nearest first. In a book listing A, B,
// B1, C, deleting B gives C, then A. A node the book doesn't hold gives an empty list.
std::vector<BookNode> BookEditorPage::fallbackSelection(const Book& book, const BookNode& node) {
  const std::vector<BookNode>& nodes = book.nodes();
  const auto at = std::find_if(nodes.begin(), nodes.end(), [&node](const BookNode& each) { return each.id() == node.id(); });
  std::vector<BookNode> fallback;
  if (at == nodes.end()) return fallback;
  for (auto after = std::next(at); after != nodes.end(); ++after) {
    if (!isUnder(book, *after, node.id())) fallback.push_back(*after);
  }
  for (auto before = at; before != nodes.begin();) {
    // Stepping back before reading leaves out the node itself and lets the loop end after the
    // first node of the book.
    --before;
    fallback.push_back(*before);
  }
  return fallback;
}

QCoro::Task<> BookEditorPage::deleteNode(Book book, BookNode node) {
  const QPointer<BookEditorPage> self = this;
  const QString parts = deletedParts(book, node);
  if (!parts.isEmpty()) {
    const QString heading = node.heading();
    const bool sure = co_await confirm(this,
                                       QStringLiteral("Delete ") + heading + QStringLiteral(" and its ") + parts +
                                           QStringLiteral("? This can't be undone. If any were revealed, your players "
                                                          "lose them from their Journal."),
                                       QStringLiteral("Delete ") + heading + QLatin1Char('?'), QStringLiteral("Delete"));
    if (!self || !sure) co_return;
  }
  // Worked out from the book as passed in, which still holds the node; its neighbours couldn't be
  // found from a book it has left.
  const std::vector<BookNode> fallback = fallbackSelection(book, node);
  std::vector<QString> blockIds;
  for (const BookBlock& block : book.blocks()) {
    const std::optional<BookNode> owner = book.node(block.nodeId());
    // Takes in the node's own blocks and those of sections at whatever depth below it, because
    // they go with the node.
    if (block.nodeId() == node.id() || (owner && isUnder(book, *owner, node.id()))) blockIds.push_back(block.id());
  }
  BookController& controller = _container.read(bookProvider(_campaignId).notifier());
  if (!co_await tried([&]() -> QCoro::Task<> { co_await controller.deleteNode(node); })) co_return;
  if (!self || !shown()) co_return;
  // Done after the deletion succeeded. Had it been refused, the blocks would still exist and their
  // unsaved text would still have to be saved.
  _saver->forget(blockIds);
  // Looked up in the old book for the same reason: the selected section may have gone along with
  // the deleted node.
  const std::optional<BookNode> selectedBefore = _selected ? book.node(*_selected) : std::nullopt;
  // The selection moves if it was the node or lay under it, to the first fallback or to none in an
  // emptied book. Otherwise the selection and the block being edited are left alone.
  if (_selected == node.id() || (selectedBefore && isUnder(book, *selectedBefore, node.id()))) {
    _selected = fallback.empty() ? std::nullopt : std::optional<QString>(fallback.front().id());
    closeBlock();
  }
  rebuild();
}

// Turns a drop into a parent and a position. A node dropped on one of its own kind takes the
// target's place, a section dropped on a chapter goes into that chapter, and a chapter dropped on
// a section does nothing.
QCoro::Task<> BookEditorPage::drop(BookNode dragged, BookNode target) {
  BookController& controller = _container.read(bookProvider(_campaignId).notifier());
  std::optional<QString> parentId;
  std::optional<int> position;
  if (dragged.isChapter() == target.isChapter()) {
    const bool sameParent = dragged.parentId() == target.parentId();
    // Taking the dragged node out moves the siblings behind it up by one, so a drag downwards
    // within one parent subtracts 1. Dragging 1 onto 4 gives 3; dragging 4 onto 1 gives 1. Coming
    // from another parent, nothing shifts and the target's order is used as it is.
    position = target.sortOrder() - (sameParent && dragged.sortOrder() < target.sortOrder() ? 1 : 0);
    if (!sameParent && !dragged.isChapter()) parentId = target.parentId();
  } else if (!dragged.isChapter() && target.isChapter()) {
    if (dragged.parentId() == target.id()) {
      const Book* current = book();
      // A section dropped on its own chapter goes to the end. The children counted still include
      // the dragged one, hence the 1 less: with four children the last place is 3. The max covers
      // an empty list.
      position = current ? std::max(0, static_cast<int>(current->childrenOf(target.id()).size()) - 1) : 0;
    } else {
      // No position goes with a new chapter; where the section lands in it is left to the
      // controller.
      parentId = target.id();
    }
  } else {
    co_return;  // a chapter lands only on a chapter
  }
  co_await tried([&]() -> QCoro::Task<> { co_await controller.moveNode(dragged, parentId, position); });
}

// ---- links ----

std::vector<std::pair<BookNode, int>> BookEditorPage::linkRows(const Book& book, const std::optional<QString>& shown) {
  std::vector<std::pair<BookNode, int>> rows;
  for (const BookNode& node : book.nodes()) {
    // The section on show is left out, as a link to itself. With nothing selected, shown is empty
    // and equals no id, so every section is listed.
    if (node.isChapter() || node.id() == shown) continue;
    // Chapters aren't listed, so depth 1 becomes the left edge: depth 1 gives 0 and depth 3 gives
    // 2.
    rows.emplace_back(node, std::max(0, book.depthOf(node) - 1));
  }
  return rows;
}

QString BookEditorPage::linkLabel(const BookNode& node) {
  // Trimming is just for the test: a key of blanks falls through to the title, while a key with
  // text is returned exactly as stored. Without a title either, the heading is used.
  if (node.areaKey() && !node.areaKey()->trimmed().isEmpty()) return *node.areaKey();
  if (!node.title().isEmpty()) return node.title();
  return node.heading();
}

QCoro::Task<std::optional<std::pair<QString, base::BookLink>>> BookEditorPage::linkToSection(Book book) {
  const QPointer<BookEditorPage> self = this;
  QVBoxLayout* column = nullptr;
  QWidget* list = bookDialogList(&column);
  // These rows fill the dialog and later turn the picked id back into a node, so label and link
  // describe the book as it was when the dialog opened.
  const std::vector<std::pair<BookNode, int>> rows = linkRows(book, _selected);
  for (const std::pair<BookNode, int>& row : rows) {
    auto* option = new BookLinkOption(row.first.heading(), row.second * 16, list);
    option->setObjectName(QStringLiteral("book-link-") + row.first.id());
    // A copy of its own for the tap handler, which runs long after this pass of the loop.
    const QString id = row.first.id();
    option->setOnTap([option, id] { closeBrindleDialog(option, id); });
    column->addWidget(option);
  }
  // Takes up spare height, so a short list keeps its rows together at the top.
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("book-link-list"));
  makeScrollClear(*scroll);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  setClearScrollWidget(*scroll, list);
  scroll->setFixedWidth(420);
  // Measured after the rows are in. The list gets the height it needs up to 420 and scrolls beyond
  // that: rows adding up to 180 give 180, rows adding up to 720 give 420.
  scroll->setFixedHeight(std::min(420, list->sizeHint().height()));
  auto dialog = std::make_unique<BrindleDialog>(QStringLiteral("Link to section"), scroll, std::vector<QWidget*>{},
                                                QMargins(0, 12, 0, 16));
  dialog->setObjectName(QStringLiteral("book-link-dialog"));
  const std::optional<QString> picked = co_await showBrindleDialog<QString>(this, std::move(dialog));
  // Nothing on the page is changed from here on, so it is enough that the page still exists; a
  // dialog closed without a choice gives no link.
  if (!self || !picked) co_return std::nullopt;
  for (const std::pair<BookNode, int>& row : rows) {
    if (row.first.id() == *picked) co_return std::make_pair(linkLabel(row.first), linkTo(row.first));
  }
  co_return std::nullopt;
}

}  // namespace app
