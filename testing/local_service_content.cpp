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
  if (request.method != "GET" || rest != QStringList{QStringLiteral("entries")}) {
    return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such resource."));
  }
  base::Json entries = base::Json::array();
  for (base::Json& entry : sampleContent()) entries.push_back(std::move(entry));
  // The user's own library also holds the class copies of their sample characters.
  if (!campaignId) {
    if (const auto copies = _sampleCopies.find(user.id); copies != _sampleCopies.end()) {
      for (const base::Json& copy : copies->second) entries.push_back(copy);
    }
  }
  return Reply::json(entries);
}

}  // namespace testing_support
