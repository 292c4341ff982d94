#pragma once
// The adventure book of one campaign, shared by every page that shows or edits it. Structural edits (nodes,
// blocks, level-ups, area keys, removing a pin) wait for the service and then load the whole book again, so
// the outline changes on screen only when the reloaded book arrives; a failed edit reloads nothing and
// leaves the state as it was. Two kinds of edit show at once: a block's body (`putBody`, which sends
// nothing: the editor saves bodies itself) and a pin's place (`placePin`, which a failure undoes by
// reloading).
//
//   const auto& book = container.read(app::bookProvider(campaignId));   // AsyncValue<Book>
//   auto& controller = container.read(app::bookProvider(campaignId).notifier());
//   BookNode chapter = co_await controller.addChapter("The road north");
//   co_await controller.addSection(chapter.id(), SectionKind::area);
//   controller.putBody(block.id(), body);   // then the editor sends it with the repository's changeBlock
//
// Failures of the repository reach the caller unchanged. A reload replaces the state only with a book;
// a failed one leaves the last state. Reloads are numbered: when two overlap (two edits in a row), only the
// newest request's answer is shown, whichever arrives last. Nothing changes once the controller was disposed (a late answer).
#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_repository.h"

namespace app {

class BookController final : public platform::AsyncNotifier<Book> {
 public:
  explicit BookController(QString campaignId) : _campaignId(std::move(campaignId)) {}

  const QString& campaignId() const { return _campaignId; }

  // Fetches the book and shows it; the book fetched.
  QCoro::Task<Book> reload();

  // Each sends its edit, then reloads the book; the service's record of what it changed.
  QCoro::Task<BookNode> addChapter(QString title);
  QCoro::Task<BookNode> addSection(QString parentId, SectionKind kind = SectionKind::general);
  QCoro::Task<BookNode> rename(BookNode node, QString title);
  QCoro::Task<BookNode> setChapterKind(BookNode node, ChapterKind kind);
  QCoro::Task<BookNode> setSectionKind(BookNode node, SectionKind kind);
  QCoro::Task<BookNode> setAreaKey(BookNode node, QString key);
  // None removes the chapter's level-up.
  QCoro::Task<BookNode> setLevelUp(BookNode node, std::optional<LevelUp> levelUp);
  // Sends only what is given: the new parent and/or the index among the new siblings.
  QCoro::Task<BookNode> moveNode(BookNode node, std::optional<QString> parentId = std::nullopt,
                                 std::optional<int> position = std::nullopt);
  QCoro::Task<> deleteNode(BookNode node);
  // Without a body, the type's empty body.
  QCoro::Task<BookBlock> addBlock(QString nodeId, BlockType type, std::optional<base::Json> body = std::nullopt,
                                  std::optional<int> position = std::nullopt);
  QCoro::Task<BookBlock> moveBlock(BookBlock block, int position);
  QCoro::Task<> deleteBlock(BookBlock block);
  QCoro::Task<> removePin(BookNode node);

  // The service answers these with the whole book, which replaces the state at once (no reload).
  QCoro::Task<Book> setHeader(BookHeader header);
  QCoro::Task<Book> writeSample();

  // Shows the section's pin at the new place at once (an area section only: keeping its pin's id, moved
  // last in the pin list), then sends it and shows the service's pin in its place. On failure the book is
  // reloaded, whatever that reload does, and the request's error is rethrown.
  QCoro::Task<AreaPin> placePin(BookNode node, QString sceneId, double x, double y);

  // Shows the block with that id with another body; nothing is sent. Nothing while no book is held.
  void putBody(const QString& id, base::Json body);

 private:
  QCoro::Task<Book> build(platform::Ref& ref) override;
  std::shared_ptr<BookRepository> repository() const { return ref().read(bookRepositoryProvider); }
  // The book held now: data, or the data from before while it loads again or after a failure.
  const Book* held() const;
  void show(Book book);
  // Fetches through `repository` and shows the book unless disposed meanwhile.
  QCoro::Task<Book> reloadWith(std::shared_ptr<BookRepository> repository);
  // Awaits an edit, then reloads (while mounted) and gives the edit's result.
  template <class T>
  QCoro::Task<T> thenReload(std::shared_ptr<BookRepository> repository, QCoro::Task<T> edit);
  QCoro::Task<> thenReload(std::shared_ptr<BookRepository> repository, QCoro::Task<> edit);

  QString _campaignId;
  std::uint64_t _reloads = 0;  // reloads started, the newest one's number
};

// One book per campaign id: made when a page first watches it, loaded at once, released when none does.
inline const platform::NotifierFamily<BookController, QString> bookProvider{platform::autoDispose};

}  // namespace app
