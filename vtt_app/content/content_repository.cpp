/*
 * Turns each content operation into one REST request and its JSON answer into typed values. The
 * public methods are plain functions that build the path and body at once and hand them to a
 * coroutine in the anonymous namespace, which sends the request through the shared client and
 * passes the answer to a reader. The readers check the shape before they convert and throw on the
 * first bad element, so a caller gets the whole value or a failure, never a partial list.
 */
#include "vtt_app/content/content_repository.h"

#include "base/json_read.h"
#include "vtt_app/api/api_path.h"

namespace app {

namespace {

// The coroutines take the client by value, so a call in flight never reaches back into the repository.
QCoro::Task<rules::ContentLibrary> askEntries(std::shared_ptr<const ApiClient> api, QString path,
                                              rules::ContentLibrary::Options options) {
  // The path is a by-value parameter, so it lives in the coroutine frame for as long as the
  // request is awaited.
  const base::Json answer = co_await api->get(path);
  co_return rules::ContentLibrary(ContentRepository::readEntries(answer), std::move(options));
}

QCoro::Task<ContentRepository::Summaries> askSummaries(std::shared_ptr<const ApiClient> api, QString path) {
  const base::Json answer = co_await api->get(path);
  co_return ContentRepository::readSummaries(answer);
}

// The object check comes first, so an empty answer or a list fails as a type error before any
// field is read.
rules::ContentEntry entryAnswer(const base::Json& answer) {
  return rules::ContentEntry::fromJson(base::requireObject(answer, "The content entry answer"));
}

// One request whose answer is an entry: GET, POST or PUT.
QCoro::Task<rules::ContentEntry> askEntry(std::shared_ptr<const ApiClient> api, QByteArray method, QString path,
                                          std::optional<base::Json> body) {
  base::Json answer;
  // The body is ignored for GET, and every method other than GET and PUT is sent as POST, so a new
  // verb needs its own branch here.
  if (method == "GET") {
    answer = co_await api->get(path);
  } else if (method == "PUT") {
    answer = co_await api->put(path, std::move(body));
  } else {
    answer = co_await api->post(path, std::move(body));
  }
  co_return entryAnswer(answer);
}

QCoro::Task<> askRemove(std::shared_ptr<const ApiClient> api, QString path) { co_await api->remove(path); }

// The answer is dropped, so only a failed request makes this task fail.
QCoro::Task<> askPut(std::shared_ptr<const ApiClient> api, QString path) { co_await api->put(path); }

QCoro::Task<std::vector<HomebrewLink>> askLinks(std::shared_ptr<const ApiClient> api, QString path) {
  const base::Json answer = co_await api->get(path);
  co_return ContentRepository::readLinks(answer);
}

// In the homebrew scope the id "e1" gives "api/homebrew/content/e1". The id is encoded on its own,
// before it is joined, so a slash inside it cannot add a segment.
QString entryPath(const ContentScope& scope, const QString& id) {
  return ContentRepository::basePath(scope) + QLatin1Char('/') + pathSegment(id);
}

QString campaignPath(const QString& campaignId) { return QStringLiteral("api/campaigns/") + pathSegment(campaignId); }

// Both ids are encoded separately: "c1" and "../u2/x" give
// "api/campaigns/c1/homebrew/..%2Fu2%2Fx".
QString linkPath(const QString& campaignId, const QString& ownerId) {
  return campaignPath(campaignId) + QStringLiteral("/homebrew/") + pathSegment(ownerId);
}

// The written fields of an entry in their order: the kind (on create), the name, a parent when given, the data.
base::Json entryBody(std::optional<rules::ContentKind> kind, const QString& name,
                     const std::optional<QString>& parentId, base::Json data) {
  base::Json body = base::Json::object();
  // An update passes no kind, so the key is left out and a save does not state one.
  if (kind) body["kind"] = std::string(rules::jsonText(*kind));
  body["name"] = name.toStdString();
  // Without a parent the key is absent, not null.
  if (parentId) body["parentId"] = parentId->toStdString();
  body["data"] = std::move(data);
  return body;
}

}  // namespace

HomebrewLink HomebrewLink::fromJson(const base::Json& object) {
  base::requireObject(object, "A homebrew link");
  HomebrewLink link;
  link.ownerId = QString::fromStdString(base::readString(object, "ownerId"));
  link.ownerName = QString::fromStdString(base::readString(object, "ownerName"));
  // The value is thrown away; the call is here because it fails the link when the time is missing
  // or malformed.
  base::readTimestamp(object, "linkedAt");
  // The count may arrive as a floating-point number: 3.0 is read as 3. A count sent as text fails.
  link.entries = base::asTruncatedInt(base::readField(object, "entries"), "entries");
  return link;
}

// Both the list and create requests use this path as it is, while `entryPath` appends the entry id
// to it. A campaign "c1" gives "api/campaigns/c1/content".
QString ContentRepository::basePath(const ContentScope& scope) {
  if (const std::optional<QString> campaignId = scope.campaignId()) {
    return campaignPath(*campaignId) + QStringLiteral("/content");
  }
  return QStringLiteral("api/homebrew/content");
}

std::vector<rules::ContentEntry> ContentRepository::readEntries(const base::Json& answer) {
  base::requireArray(answer, "The content entries answer");
  std::vector<rules::ContentEntry> entries;
  entries.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    // The index goes into the error text, counted from 0, so a failure in a long answer names the
    // element that caused it.
    entries.push_back(rules::ContentEntry::fromJson(
        base::requireObject(answer[index], "The content entries answer element " + std::to_string(index))));
  }
  return entries;
}

ContentRepository::Summaries ContentRepository::readSummaries(const base::Json& answer) {
  base::requireArray(answer, "The content list answer");
  Summaries list;
  list.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    list.push_back(rules::ContentSummary::fromJson(
        base::requireObject(answer[index], "The content list answer element " + std::to_string(index))));
  }
  return list;
}

std::vector<HomebrewLink> ContentRepository::readLinks(const base::Json& answer) {
  base::requireArray(answer, "The homebrew links answer");
  std::vector<HomebrewLink> links;
  links.reserve(answer.size());
  // No object check is needed here, because `HomebrewLink::fromJson` makes its own.
  for (const base::Json& element : answer) links.push_back(HomebrewLink::fromJson(element));
  return links;
}

// Not a coroutine itself: the scope is turned into a path before the task is returned, so the task
// holds only the client and that path.
QCoro::Task<ContentRepository::Summaries> ContentRepository::list(ContentScope scope) const {
  return askSummaries(_api, basePath(scope));
}

QCoro::Task<rules::ContentLibrary> ContentRepository::entries() const {
  // The empty options leave the library without a campaign id, unlike `library`, which sets one.
  return askEntries(_api, QStringLiteral("api/homebrew/content/entries"), {});
}

QCoro::Task<rules::ContentLibrary> ContentRepository::library(QString campaignId) const {
  return askEntries(_api, campaignPath(campaignId) + QStringLiteral("/content/entries"),
                    {.tableRules = rules::TableRules(), .campaignId = campaignId.toStdString()});
}

QCoro::Task<rules::ContentEntry> ContentRepository::get(ContentScope scope, QString id) const {
  return askEntry(_api, "GET", entryPath(scope, id), std::nullopt);
}

QCoro::Task<rules::ContentEntry> ContentRepository::create(ContentScope scope, base::Json data, rules::ContentKind kind,
                                                           QString name, std::optional<QString> parentId) const {
  return askEntry(_api, "POST", basePath(scope), entryBody(kind, name, parentId, std::move(data)));
}

QCoro::Task<rules::ContentEntry> ContentRepository::update(ContentScope scope, QString id, base::Json data, QString name,
                                                           std::optional<QString> parentId) const {
  // The path names the entry and the body carries no id. The name and data are always sent, so a
  // caller changing one of them must pass the other too.
  return askEntry(_api, "PUT", entryPath(scope, id), entryBody(std::nullopt, name, parentId, std::move(data)));
}

QCoro::Task<> ContentRepository::remove(ContentScope scope, QString id) const {
  return askRemove(_api, entryPath(scope, id));
}

// The two targets do not exclude each other: a campaign scope with a target campaign and
// `toHomebrew` sends both keys.
QCoro::Task<rules::ContentEntry> ContentRepository::copy(ContentScope scope, QString id,
                                                         std::optional<QString> toCampaignId, bool toHomebrew) const {
  base::Json body = base::Json::object();
  if (toCampaignId) body["campaignId"] = toCampaignId->toStdString();
  // In the homebrew scope the flag is dropped, so the body stays {} and asks for a copy in the
  // same place.
  if (toHomebrew && !scope.isHomebrew()) body["homebrew"] = true;
  return askEntry(_api, "POST", entryPath(scope, id) + QStringLiteral("/copy"), std::move(body));
}

QCoro::Task<rules::ContentEntry> ContentRepository::moveToHomebrew(QString campaignId, QString id) const {
  // No body at all is sent here, while `copy` sends at least {}.
  return askEntry(_api, "POST",
                  campaignPath(campaignId) + QStringLiteral("/content/") + pathSegment(id) +
                      QStringLiteral("/move-to-homebrew"),
                  std::nullopt);
}

QCoro::Task<std::vector<HomebrewLink>> ContentRepository::links(QString campaignId) const {
  return askLinks(_api, campaignPath(campaignId) + QStringLiteral("/homebrew"));
}

QCoro::Task<> ContentRepository::link(QString campaignId, QString ownerId) const {
  return askPut(_api, linkPath(campaignId, ownerId));
}

QCoro::Task<> ContentRepository::unlink(QString campaignId, QString ownerId) const {
  return askRemove(_api, linkPath(campaignId, ownerId));
}

}  // namespace app
