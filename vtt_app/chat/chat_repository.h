#pragma once
// The stored chat of a campaign over REST, one page at a time: GET "api/campaigns/<id>/chat" with "limit"
// 50 and, for an older page, "before" (the creation time of the oldest entry held, ISO 8601 in UTC with
// milliseconds, microseconds only when not zero) and "beforeId" (its id). Entries come newest first, as
// this user may see them (the service decides who sees a whisper or a roll).
//
//   auto chat = container.read(app::chatRepositoryProvider);
//   std::vector<protocol::ChatFeedEntry> newest = co_await chat->page(campaignId);
//   auto older = co_await chat->page(campaignId, newest.back());
//
// The campaign id goes into the path as one percent-encoded segment, the cursor values into the query
// percent-encoded. Errors of the REST client pass unchanged; an answer that is not a list of readable
// entries fails the whole page.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "vtt_app/api/api_client.h"
#include "vtt_protocol/chat_feed_entry.h"

namespace app {

class ChatRepository {
 public:
  static constexpr int pageSize = 50;

  explicit ChatRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  // The path with its query; throws base::ArgumentError for an empty campaign id, "." or "..".
  static QString pagePath(const QString& campaignId, const std::optional<protocol::ChatFeedEntry>& before);
  // The entries in the order received.
  QCoro::Task<std::vector<protocol::ChatFeedEntry>> page(
      QString campaignId, std::optional<protocol::ChatFeedEntry> before = std::nullopt) const;
  static std::vector<protocol::ChatFeedEntry> readPage(const base::Json& answer);

 private:
  std::shared_ptr<const ApiClient> _api;
};

}  // namespace app
