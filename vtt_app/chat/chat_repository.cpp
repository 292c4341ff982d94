/*
 * Builds the path of one chat page, fetches it and reads the answer into entries; page joins the
 * two static helpers around its single await.
 */
#include "vtt_app/chat/chat_repository.h"

#include <QUrl>

#include "base/json_list.h"
#include "vtt_app/api/api_path.h"

namespace app {

namespace {

// Reserved characters are escaped, so the colons in 10:30:00 go out as %3A. The escaped bytes are
// plain ASCII, which makes the Latin-1 conversion lossless.
QString chatQueryValue(const std::string& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(text)));
}

}  // namespace

QString ChatRepository::pagePath(const QString& campaignId, const std::optional<protocol::ChatFeedEntry>& before) {
  QString path = QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/chat?limit=") +
                 QString::number(pageSize);
  if (before) {
    path += QStringLiteral("&before=") + chatQueryValue(before->createdAt().toIso8601()) + QStringLiteral("&beforeId=") +
            chatQueryValue(before->id());
  }
  return path;
}

std::vector<protocol::ChatFeedEntry> ChatRepository::readPage(const base::Json& answer) {
  return base::readArrayOfRecords(answer, "The chat page answer", protocol::ChatFeedEntry::fromJson);
}

QCoro::Task<std::vector<protocol::ChatFeedEntry>> ChatRepository::page(
    QString campaignId, std::optional<protocol::ChatFeedEntry> before) const {
  const QString path = pagePath(campaignId, before);
  // The local copy keeps the client alive while the request is pending; nothing after the await
  // touches this repository.
  const std::shared_ptr<const ApiClient> api = _api;
  co_return readPage(co_await api->get(path));
}

}  // namespace app
