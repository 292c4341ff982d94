#pragma once
// The thin client of a campaign's adventure book on the service ("api/campaigns/{campaign}/book"), over the
// app's signed-in REST client: one request per call, the answer read into the book's records. No state, no
// cache (that is `BookController`'s).
//
//   auto books = container.read(app::bookRepositoryProvider);
//   Book book = co_await books->get(campaignId);
//   BookNode added = co_await books->addSection(campaignId, SectionKind::area, chapter.id());
//   co_await books->changeBlock(campaignId, block.id(), {.body = body});
//
// Ids go into paths as one percent-encoded segment each (`pathSegment`); an empty id, "." or ".." fails with
// base::ArgumentError before anything is sent. Failures of the REST client pass unchanged (ApiProblem,
// ApiUnreachable); an answer that is empty or not an object where a record is read fails with the reader's
// base::TypeError.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/book/book.h"

namespace app {

// What a node edit sends; only what is given goes into the PATCH body.
struct BookNodeChange {
  std::optional<QString> title = std::nullopt;
  std::optional<ChapterKind> chapterKind = std::nullopt;
  std::optional<SectionKind> sectionKind = std::nullopt;
  std::optional<QString> areaKey = std::nullopt;  // set only; no edit removes an area key
  std::optional<QString> parentId = std::nullopt;  // the new parent of a moved node
  std::optional<int> position = std::nullopt;      // the node's index among its siblings after the move
  std::optional<LevelUp> levelUp = std::nullopt;
  bool clearLevelUp = false;  // sends "levelUp": null, which wins over `levelUp`
};

// What a block edit sends; only what is given goes into the PATCH body.
struct BookBlockChange {
  std::optional<base::Json> body = std::nullopt;
  std::optional<int> position = std::nullopt;  // the block's index among its node's blocks after the move
};

class BookRepository {
 public:
  explicit BookRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  // "api/campaigns/{campaignId}/book".
  static QString bookPath(const QString& campaignId);

  QCoro::Task<Book> get(QString campaignId) const;
  // PUT the header's six keys; the whole book.
  QCoro::Task<Book> setHeader(QString campaignId, BookHeader header) const;
  // POST {} to ".../sample"; the whole book with the sample chapter.
  QCoro::Task<Book> writeSample(QString campaignId) const;
  QCoro::Task<BookNode> addChapter(QString campaignId, QString title) const;
  // An untitled section of that kind below `parentId`.
  QCoro::Task<BookNode> addSection(QString campaignId, SectionKind kind, QString parentId) const;
  QCoro::Task<BookNode> changeNode(QString campaignId, QString nodeId, BookNodeChange change) const;
  QCoro::Task<> deleteNode(QString campaignId, QString nodeId) const;
  // Without a body the type's empty body is sent; the position only when given.
  QCoro::Task<BookBlock> addBlock(QString campaignId, QString nodeId, BlockType type,
                                  std::optional<base::Json> body = std::nullopt,
                                  std::optional<int> position = std::nullopt) const;
  QCoro::Task<BookBlock> changeBlock(QString campaignId, QString id, BookBlockChange change) const;
  QCoro::Task<> deleteBlock(QString campaignId, QString id) const;
  // PUT the section's pin at world units of the scene; the pin as the service keeps it. x and y must be
  // finite (base::ArgumentError before anything is sent).
  QCoro::Task<AreaPin> pin(QString campaignId, QString nodeId, QString sceneId, double x, double y) const;
  QCoro::Task<> unpin(QString campaignId, QString nodeId) const;

  // The request bodies, as sent.
  static base::Json chapterBody(const QString& title);
  static base::Json sectionBody(SectionKind kind, const QString& parentId);
  static base::Json nodeChangeBody(const BookNodeChange& change);
  static base::Json addBlockBody(BlockType type, const std::optional<base::Json>& body, std::optional<int> position);
  static base::Json blockChangeBody(const BookBlockChange& change);
  static base::Json pinBody(const QString& sceneId, double x, double y);

 private:
  std::shared_ptr<const ApiClient> _api;
};

// One repository over the app's REST client; a new client (after sign-in) gives a new repository.
inline const platform::Provider<std::shared_ptr<BookRepository>> bookRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<BookRepository>(ref.watch(apiClientProvider)); }};

}  // namespace app
