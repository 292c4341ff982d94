// The local service's content libraries: every library holds the reference content,
// and a user's own library the class copies of their sample characters.
#include "testing/local_service.h"
#include "testing/sample_content.h"

namespace testing_support {

Reply LocalService::answerContent(const RecordedRequest& request, const User& user, const QString* campaignId,
                                  const QStringList& rest) {
  if (campaignId) {
    const Member* member = memberOf(*campaignId, user.id);
    if (!member) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such campaign."));
  }
  if (std::optional<Reply> copies = answerContentCopies(request, user, campaignId, rest)) return *copies;
  if (request.method != "GET" || rest != QStringList{QStringLiteral("entries")}) {
    return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such resource."));
  }
  base::Json entries = base::Json::array();
  for (base::Json& entry : contentOf(campaignId, user.id)) entries.push_back(std::move(entry));
  return Reply::json(entries);
}

}  // namespace testing_support
