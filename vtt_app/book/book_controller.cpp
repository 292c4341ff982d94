/*
 * Holds the book of one campaign and keeps it in step with the edits made to it. Most edits start
 * a repository call and pass it to thenReload, which waits for it and then fetches the whole book
 * again through reloadWith, where a counter lets only the newest answer show. setHeader and
 * writeSample get the book back as their answer and show it directly, and placePin shows its
 * result before the request is answered. After a co_await the controller may have been disposed,
 * so state is reached through `held` and `show`, which check `mounted()`.
 */
#include "vtt_app/book/book_controller.h"

#include <utility>
#include <vector>

namespace app {

QCoro::Task<Book> BookController::build(platform::Ref& ref) {
  // Watched before the first co_await, so a new REST client loads the book again.
  std::shared_ptr<BookRepository> repository = ref.watch(bookRepositoryProvider);
  const QString campaignId = _campaignId;
  co_return co_await repository->get(campaignId);
}

// Null when the controller is disposed or has no book yet. The pointer goes into the current
// state, so it must not be used after a `show` or a co_await; ask again instead.
const Book* BookController::held() const {
  if (!mounted()) return nullptr;
  const auto& value = state().value();
  return value ? &*value : nullptr;
}

void BookController::show(Book book) {
  if (mounted()) setData(std::move(book));
}

QCoro::Task<Book> BookController::reload() {
  // Members are still used after the co_await, so `alive` is held until the coroutine ends. The
  // edits below do the same.
  auto alive = keepAlive();
  co_return co_await reloadWith(repository());
}

QCoro::Task<Book> BookController::reloadWith(std::shared_ptr<BookRepository> repository) {
  auto alive = keepAlive();
  // The number is taken before the request goes out. If reloads 1 and 2 overlap, 1 no longer
  // equals the counter when it answers, so its book goes back to its caller but is not shown,
  // whichever answer comes first.
  const std::uint64_t number = ++_reloads;
  Book book = co_await repository->get(_campaignId);
  // Only the newest reload shows: an older one answering late holds the book from before a later edit.
  if (number == _reloads) show(book);
  co_return book;
}

// The edit comes in as a task already made from `repository`, and the same repository does the
// reload, so both talk to the same client. An edit that throws skips the reload and passes its
// exception on to the caller.
template <class T>
QCoro::Task<T> BookController::thenReload(std::shared_ptr<BookRepository> repository, QCoro::Task<T> edit) {
  auto alive = keepAlive();
  T result = co_await std::move(edit);
  // A controller disposed meanwhile has no state to reload into.
  if (mounted()) co_await reloadWith(std::move(repository));
  co_return result;
}

// The same steps for edits without a result, such as deletions.
QCoro::Task<> BookController::thenReload(std::shared_ptr<BookRepository> repository, QCoro::Task<> edit) {
  auto alive = keepAlive();
  co_await std::move(edit);
  if (mounted()) co_await reloadWith(std::move(repository));
}

QCoro::Task<BookNode> BookController::addChapter(QString title) {
  auto alive = keepAlive();
  auto books = repository();
  // Arguments are moved into the call here, while `books` is copied into thenReload and so stays
  // alive for both the edit and the reload.
  auto edit = books->addChapter(_campaignId, std::move(title));
  co_return co_await thenReload(books, std::move(edit));
}

QCoro::Task<BookNode> BookController::addSection(QString parentId, SectionKind kind) {
  auto alive = keepAlive();
  auto books = repository();
  auto edit = books->addSection(_campaignId, kind, std::move(parentId));
  co_return co_await thenReload(books, std::move(edit));
}

QCoro::Task<BookNode> BookController::rename(BookNode node, QString title) {
  auto alive = keepAlive();
  auto books = repository();
  // Only the title is set, and the other fields keep their defaults. The change lives in this
  // coroutine's frame, so it lasts until the edit has finished.
  const BookNodeChange change{.title = std::move(title)};
  auto edit = books->changeNode(_campaignId, node.id(), change);
  co_return co_await thenReload(books, std::move(edit));
}

QCoro::Task<BookNode> BookController::setChapterKind(BookNode node, ChapterKind kind) {
  auto alive = keepAlive();
  auto books = repository();
  const BookNodeChange change{.chapterKind = kind};
  auto edit = books->changeNode(_campaignId, node.id(), change);
  co_return co_await thenReload(books, std::move(edit));
}

QCoro::Task<BookNode> BookController::setSectionKind(BookNode node, SectionKind kind) {
  auto alive = keepAlive();
  auto books = repository();
  const BookNodeChange change{.sectionKind = kind};
  auto edit = books->changeNode(_campaignId, node.id(), change);
  co_return co_await thenReload(books, std::move(edit));
}

QCoro::Task<BookNode> BookController::setAreaKey(BookNode node, QString key) {
  auto alive = keepAlive();
  auto books = repository();
  const BookNodeChange change{.areaKey = std::move(key)};
  auto edit = books->changeNode(_campaignId, node.id(), change);
  co_return co_await thenReload(books, std::move(edit));
}

QCoro::Task<BookNode> BookController::setLevelUp(BookNode node, std::optional<LevelUp> levelUp) {
  auto alive = keepAlive();
  auto books = repository();
  BookNodeChange change;
  // The other edits also leave `levelUp` empty, so an empty value cannot mean removal. Taking the
  // level-up away needs the separate flag.
  if (levelUp) {
    change.levelUp = std::move(levelUp);
  } else {
    change.clearLevelUp = true;
  }
  auto edit = books->changeNode(_campaignId, node.id(), std::move(change));
  co_return co_await thenReload(books, std::move(edit));
}

QCoro::Task<BookNode> BookController::moveNode(BookNode node, std::optional<QString> parentId,
                                               std::optional<int> position) {
  auto alive = keepAlive();
  auto books = repository();
  // Parent and position are passed on as given, so either may be empty when only the other is to
  // change.
  const BookNodeChange change{.parentId = std::move(parentId), .position = position};
  auto edit = books->changeNode(_campaignId, node.id(), change);
  co_return co_await thenReload(books, std::move(edit));
}

QCoro::Task<> BookController::deleteNode(BookNode node) {
  auto alive = keepAlive();
  auto books = repository();
  auto edit = books->deleteNode(_campaignId, node.id());
  co_await thenReload(books, std::move(edit));
}

QCoro::Task<BookBlock> BookController::addBlock(QString nodeId, BlockType type, std::optional<base::Json> body,
                                                std::optional<int> position) {
  auto alive = keepAlive();
  auto books = repository();
  auto edit = books->addBlock(_campaignId, std::move(nodeId), type, std::move(body), position);
  co_return co_await thenReload(books, std::move(edit));
}

QCoro::Task<BookBlock> BookController::moveBlock(BookBlock block, int position) {
  auto alive = keepAlive();
  auto books = repository();
  const BookBlockChange change{.position = position};
  auto edit = books->changeBlock(_campaignId, block.id(), change);
  co_return co_await thenReload(books, std::move(edit));
}

QCoro::Task<> BookController::deleteBlock(BookBlock block) {
  auto alive = keepAlive();
  auto books = repository();
  auto edit = books->deleteBlock(_campaignId, block.id());
  co_await thenReload(books, std::move(edit));
}

QCoro::Task<> BookController::removePin(BookNode node) {
  auto alive = keepAlive();
  auto books = repository();
  // The pin is addressed by its node, not by an id of its own.
  auto edit = books->unpin(_campaignId, node.id());
  co_await thenReload(books, std::move(edit));
}

QCoro::Task<Book> BookController::setHeader(BookHeader header) {
  auto alive = keepAlive();
  auto books = repository();
  Book book = co_await books->setHeader(_campaignId, header);
  // The answer is already the whole book, so no reload follows. It is shown as a copy because the
  // caller gets it as well.
  show(book);
  co_return book;
}

QCoro::Task<Book> BookController::writeSample() {
  auto alive = keepAlive();
  auto books = repository();
  Book book = co_await books->writeSample(_campaignId);
  show(book);
  co_return book;
}

namespace {

// The pins of other nodes in their order, then `pin` for the node.
std::vector<AreaPin> pinsWith(const std::vector<AreaPin>& pins, const QString& nodeId, AreaPin pin) {
  std::vector<AreaPin> next;
  next.reserve(pins.size() + 1);
  for (const AreaPin& each : pins) {
    if (each.nodeId() != nodeId) next.push_back(each);
  }
  next.push_back(std::move(pin));
  return next;
}

}  // namespace

QCoro::Task<AreaPin> BookController::placePin(BookNode node, QString sceneId, double x, double y) {
  auto alive = keepAlive();
  auto books = repository();
  // The pin is shown at once, before the request is answered. This needs a loaded book and an area
  // key for the pin's text; without them the request still goes out and the pin appears with its
  // answer.
  if (const Book* book = held(); book && node.areaKey()) {
    const std::optional<AreaPin> current = book->pinOf(node.id());
    // An existing pin keeps its id while it moves. A new one has an empty id until the answer
    // replaces it.
    AreaPin local(current ? current->id() : QString(), node.id(), sceneId, *node.areaKey(), x, y);
    BookChanges shown{.pins = pinsWith(book->pins(), node.id(), std::move(local))};
    show(book->copyWith(std::move(shown)));
  }
  // C++ does not allow co_await inside a catch handler, so the exception is stored and the reload
  // runs after the handler.
  std::exception_ptr failure;
  try {
    AreaPin placed = co_await books->pin(_campaignId, node.id(), sceneId, x, y);
    // The book is fetched anew, because the state may have been replaced during the wait. Building
    // on the current one keeps changes that arrived meanwhile.
    if (const Book* book = held()) {
      BookChanges answered{.pins = pinsWith(book->pins(), node.id(), placed)};
      show(book->copyWith(std::move(answered)));
    }
    co_return placed;
  } catch (...) {
    failure = std::current_exception();
  }
  // The reloaded book takes the local pin away again, or puts the old one back.
  if (mounted()) {
    try {
      co_await reloadWith(books);
    } catch (...) {
    }
  }
  std::rethrow_exception(failure);
}

// Changes a block's body only in the held book and sends nothing. Without a book it does nothing,
// and an unknown id leaves the blocks as they were.
void BookController::putBody(const QString& id, base::Json body) {
  const Book* book = held();
  if (!book) return;
  std::vector<BookBlock> blocks;
  blocks.reserve(book->blocks().size());
  // The list is rebuilt in the same order, with only the matching block replaced, since the held
  // book is const and is swapped as a whole.
  for (const BookBlock& block : book->blocks()) blocks.push_back(block.id() == id ? block.copyWith(body) : block);
  show(book->copyWith({.blocks = std::move(blocks)}));
}

}  // namespace app
