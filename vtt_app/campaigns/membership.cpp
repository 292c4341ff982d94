/*
 * Builds members, invites and invite previews from the service's JSON, and writes invite codes for
 * display and for links. Each reader first requires an object and takes the fields into locals, so
 * the result is built only after all reads have passed. A read whose result is dropped is there as
 * a check on the record.
 */
#include "vtt_app/campaigns/membership.h"

#include <cstring>
#include <utility>

#include "base/json_read.h"
#include "vtt_app/campaigns/record_fields.h"

namespace app {

namespace fields = record_fields;

CampaignMember CampaignMember::fromJson(const base::Json& object) {
  fields::object(object, "A member");
  CampaignMemberFields f;
  f.userId = fields::text(object, "userId");
  f.displayName = fields::text(object, "displayName");
  f.avatarUrl = fields::optionalText(object, "avatarUrl");
  f.role = campaignRoleFromWire(base::readString(object, "role"));
  f.owner = fields::boolean(object, "owner");
  f.joinedAt = RecordTime::read(object, "joinedAt");
  f.tableColor = fields::optionalText(object, "tableColor");
  f.test = fields::flag(object, "test");
  return CampaignMember(std::move(f));
}

CampaignInvite::CampaignInvite(QString id, QString code, std::optional<RecordTime> expiresAt,
                               std::optional<int> maxUses, int uses)
    : _id(std::move(id)), _code(std::move(code)), _expiresAt(expiresAt), _maxUses(maxUses), _uses(uses) {}

CampaignInvite CampaignInvite::fromJson(const base::Json& object) {
  fields::object(object, "An invite");
  QString id = fields::text(object, "id");
  QString code = fields::text(object, "code");
  std::optional<RecordTime> expiresAt = RecordTime::readLenient(object, "expiresAt");
  std::optional<int> maxUses = fields::optionalInteger(object, "maxUses");
  const int uses = fields::integer(object, "uses");
  RecordTime::read(object, "createdAt");
  return CampaignInvite(std::move(id), std::move(code), expiresAt, maxUses, uses);
}

QString CampaignInvite::displayCode() const {
  // The halves fit only this length: "ABCDEF" would otherwise show as "ABCD-CDEF", with two
  // characters repeated.
  if (_code.size() != kInviteCodeLength) return _code;
  return _code.left(4) + QLatin1Char('-') + _code.right(4);
}

QUrl CampaignInvite::link(const QUrl& base) const {
  // Resolving replaces what follows the last slash of the base path: "/app/" gives
  // "/app/join/ABCD-EFGH", but "/app" gives "/join/ABCD-EFGH".
  return base.resolved(QUrl(QStringLiteral("join/") + displayCode(), QUrl::StrictMode));
}

InvitePreview InvitePreview::fromJson(const base::Json& object) {
  fields::object(object, "An invite preview");
  QString code = fields::text(object, "code");
  QString campaignName = fields::text(object, "campaignName");
  const bool member = fields::boolean(object, "member");
  base::readString(object, "campaignId");
  return InvitePreview(std::move(code), std::move(campaignName), member);
}

// Nothing is normalised here: "abcdefgh" fails on its case and "ABCD-EFGH" on its length of 9.
bool isInviteCode(const QString& code) {
  if (code.size() != kInviteCodeLength) return false;
  for (const QChar c : code) {
    // strchr also finds the terminating zero, so U+0000 is refused before it. The ASCII test keeps
    // the cast from turning U+0141 into 'A'.
    if (c.unicode() > 0x7F || c.unicode() == 0 || !std::strchr(kInviteAlphabet, static_cast<char>(c.unicode())))
      return false;
  }
  return true;
}

}  // namespace app
