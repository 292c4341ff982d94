/*
 * Turns operations on a campaign's book into requests to the API client and their answers into
 * typed values. A call builds its path from escaped ids and its body with one of the static
 * functions at the end, awaits the client, and has a reader check that the answer is an object
 * before parsing it. Reading the book, setting the header and writing the sample give back the
 * whole book, while node, block and pin calls give back just that piece, so a caller who needs the
 * rest has to call get.
 */
#include "vtt_app/book/book_repository.h"

#include <string>
#include <utility>

#include "base/json_read.h"
#include "vtt_app/api/api_path.h"

namespace app {

namespace {

// The id passes through pathSegment so that it stays a single segment; an id such as ".." fails
// with an ArgumentError and cannot point to another resource.
QString nodePath(const QString& campaignId, const QString& nodeId) {
  return BookRepository::bookPath(campaignId) + QStringLiteral("/nodes/") + pathSegment(nodeId);
}

// An existing block is addressed by its own id directly under the book. Adding one is different:
// that goes through the path of the node it belongs to.
QString blockPath(const QString& campaignId, const QString& blockId) {
  return BookRepository::bookPath(campaignId) + QStringLiteral("/blocks/") + pathSegment(blockId);
}

// These readers check for an object first, so a list in place of an answer fails with a TypeError
// that names the answer.
Book readBook(const base::Json& answer) { return Book::fromJson(base::requireObject(answer, "The book answer")); }
BookNode readNode(const base::Json& answer) {
  return BookNode::fromJson(base::requireObject(answer, "The book node answer"));
}
BookBlock readBlock(const base::Json& answer) {
  return BookBlock::fromJson(base::requireObject(answer, "The book block answer"));
}
AreaPin readPin(const base::Json& answer) { return AreaPin::fromJson(base::requireObject(answer, "The area pin answer")); }

}  // namespace

QString BookRepository::bookPath(const QString& campaignId) {
  // Has no leading slash, unlike the paths that the local service records in the tests.
  return QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/book");
}

// Each call copies the client before it first waits and never touches the repository after that, so a call
// in flight outlives its repository; paths are built inside the task, so a bad id fails it before anything
// is sent.

QCoro::Task<Book> BookRepository::get(QString campaignId) const {
  // The parameters come by value for a similar reason: a coroutine keeps copies of them in its
  // frame, while a reference could dangle once the caller's temporary is gone.
  const auto api = _api;
  co_return readBook(co_await api->get(bookPath(campaignId)));
}

QCoro::Task<Book> BookRepository::setHeader(QString campaignId, BookHeader header) const {
  const auto api = _api;
  co_return readBook(co_await api->put(bookPath(campaignId), header.toJson()));
}

QCoro::Task<Book> BookRepository::writeSample(QString campaignId) const {
  const auto api = _api;
  // Sends an empty object, "{}", as there is nothing to choose about the sample.
  co_return readBook(co_await api->post(bookPath(campaignId) + QStringLiteral("/sample"), base::Json::object()));
}

QCoro::Task<BookNode> BookRepository::addChapter(QString campaignId, QString title) const {
  const auto api = _api;
  co_return readNode(co_await api->post(bookPath(campaignId) + QStringLiteral("/nodes"), chapterBody(title)));
}

QCoro::Task<BookNode> BookRepository::addSection(QString campaignId, SectionKind kind, QString parentId) const {
  const auto api = _api;
  co_return readNode(
      co_await api->post(bookPath(campaignId) + QStringLiteral("/nodes"), sectionBody(kind, parentId)));
}

QCoro::Task<BookNode> BookRepository::changeNode(QString campaignId, QString nodeId, BookNodeChange change) const {
  const auto api = _api;
  // Fields left unset in the change are not sent. The answer is the changed node alone.
  co_return readNode(co_await api->patch(nodePath(campaignId, nodeId), nodeChangeBody(change)));
}

QCoro::Task<> BookRepository::deleteNode(QString campaignId, QString nodeId) const {
  const auto api = _api;
  // The answer is not read; a failure reaches the caller as the exception thrown by the await.
  co_await api->remove(nodePath(campaignId, nodeId));
}

QCoro::Task<BookBlock> BookRepository::addBlock(QString campaignId, QString nodeId, BlockType type,
                                                std::optional<base::Json> body, std::optional<int> position) const {
  const auto api = _api;
  co_return readBlock(co_await api->post(nodePath(campaignId, nodeId) + QStringLiteral("/blocks"),
                                         addBlockBody(type, body, position)));
}

QCoro::Task<BookBlock> BookRepository::changeBlock(QString campaignId, QString id, BookBlockChange change) const {
  const auto api = _api;
  co_return readBlock(co_await api->patch(blockPath(campaignId, id), blockChangeBody(change)));
}

QCoro::Task<> BookRepository::deleteBlock(QString campaignId, QString id) const {
  const auto api = _api;
  co_await api->remove(blockPath(campaignId, id));
}

QCoro::Task<AreaPin> BookRepository::pin(QString campaignId, QString nodeId, QString sceneId, double x, double y) const {
  const auto api = _api;
  // A PUT on the node's single pin path, so placing a pin again moves the existing one and does
  // not add a second.
  co_return readPin(co_await api->put(nodePath(campaignId, nodeId) + QStringLiteral("/pin"), pinBody(sceneId, x, y)));
}

QCoro::Task<> BookRepository::unpin(QString campaignId, QString nodeId) const {
  const auto api = _api;
  co_await api->remove(nodePath(campaignId, nodeId) + QStringLiteral("/pin"));
}

base::Json BookRepository::chapterBody(const QString& title) {
  // Keys keep the order in which they are added, and the tests compare the text, so reordering
  // these lines changes the request. A new chapter starts with the plain kind; another kind needs
  // a changeNode call.
  base::Json body = base::Json::object();
  body["kind"] = "CHAPTER";
  body["chapterKind"] = std::string(wireText(ChapterKind::chapter));
  body["title"] = title.toStdString();
  return body;
}

base::Json BookRepository::sectionBody(SectionKind kind, const QString& parentId) {
  base::Json body = base::Json::object();
  body["kind"] = "SECTION";
  body["parentId"] = parentId.toStdString();
  body["sectionKind"] = std::string(wireText(kind));
  // A section is created without a title and shows as "Untitled section" until it is renamed.
  body["title"] = "";
  return body;
}

base::Json BookRepository::nodeChangeBody(const BookNodeChange& change) {
  // Each test asks whether the field is set, not what it holds: position 0 and an empty title are
  // both sent. A change with nothing set gives "{}".
  base::Json body = base::Json::object();
  if (change.title) body["title"] = change.title->toStdString();
  if (change.chapterKind) body["chapterKind"] = std::string(wireText(*change.chapterKind));
  if (change.sectionKind) body["sectionKind"] = std::string(wireText(*change.sectionKind));
  if (change.areaKey) body["areaKey"] = change.areaKey->toStdString();
  if (change.parentId) body["parentId"] = change.parentId->toStdString();
  if (change.position) body["position"] = *change.position;
  // Clearing needs an explicit null, because an absent key means no change. It wins over a value
  // given along with it: LevelUp(1) with clearLevelUp gives {"levelUp":null}.
  if (change.clearLevelUp) {
    body["levelUp"] = nullptr;
  } else if (change.levelUp) {
    body["levelUp"] = change.levelUp->toJson();
  }
  return body;
}

base::Json BookRepository::addBlockBody(BlockType type, const std::optional<base::Json>& content,
                                        std::optional<int> position) {
  base::Json body = base::Json::object();
  body["type"] = std::string(wireText(type));
  // The service is sent a body in either case; without content, a sidebar gets
  // {"variant":"TIP","title":"","markdown":""}.
  body["body"] = content ? *content : BookBlock::emptyBody(type);
  if (position) body["position"] = *position;
  return body;
}

base::Json BookRepository::blockChangeBody(const BookBlockChange& change) {
  base::Json body = base::Json::object();
  // Text and place change independently: a move to the front sends {"position":0} and does not
  // mention the body.
  if (change.body) body["body"] = *change.body;
  if (change.position) body["position"] = *change.position;
  return body;
}

base::Json BookRepository::pinBody(const QString& sceneId, double x, double y) {
  base::Json body = base::Json::object();
  body["sceneId"] = sceneId.toStdString();
  // jsonNumber keeps whole coordinates as reals: 10 and 20.5 go out as "x":10.0 and "y":20.5.
  body["x"] = base::jsonNumber(x, "x");
  body["y"] = base::jsonNumber(y, "y");
  return body;
}

}  // namespace app
