#pragma once
// Who is in a campaign, as the service describes it: a member with its role, an invitation code, and what
// the service tells about a code before it is accepted. Readers follow the rules of campaign.h.
//
//   CampaignMember member = CampaignMember::fromJson(answer);
//   CampaignInvite invite = CampaignInvite::fromJson(answer);
//   invite.displayCode();               // "ABCD-EFGH"
//   invite.link(serviceAddress);        // <service address>join/ABCD-EFGH
#include <QString>
#include <QUrl>
#include <optional>

#include "base/json.h"
#include "vtt_app/campaigns/record_time.h"
#include "vtt_app/realtime/campaign_role.h"

namespace app {

struct CampaignMemberFields {
  QString userId{};
  QString displayName{};
  std::optional<QString> avatarUrl = std::nullopt;
  CampaignRole role = CampaignRole::player;
  bool owner = false;
  RecordTime joinedAt{};
  std::optional<QString> tableColor = std::nullopt;
  bool test = false;  // a test player the GM made

  friend bool operator==(const CampaignMemberFields&, const CampaignMemberFields&) = default;
};

class CampaignMember {
 public:
  explicit CampaignMember(CampaignMemberFields fields) : _f(std::move(fields)) {}
  static CampaignMember fromJson(const base::Json& object);

  const QString& userId() const { return _f.userId; }
  const QString& displayName() const { return _f.displayName; }
  const std::optional<QString>& avatarUrl() const { return _f.avatarUrl; }
  CampaignRole role() const { return _f.role; }
  bool owner() const { return _f.owner; }
  const RecordTime& joinedAt() const { return _f.joinedAt; }
  const std::optional<QString>& tableColor() const { return _f.tableColor; }
  bool test() const { return _f.test; }

  friend bool operator==(const CampaignMember& a, const CampaignMember& b) { return a._f == b._f; }

 private:
  CampaignMemberFields _f;
};

class CampaignInvite {
 public:
  CampaignInvite(QString id, QString code, std::optional<RecordTime> expiresAt, std::optional<int> maxUses, int uses);
  // Also requires "createdAt" to be a date-time, though it keeps nothing of it.
  static CampaignInvite fromJson(const base::Json& object);

  const QString& id() const { return _id; }
  const QString& code() const { return _code; }
  const std::optional<RecordTime>& expiresAt() const { return _expiresAt; }  // none: never expires
  const std::optional<int>& maxUses() const { return _maxUses; }            // none: unlimited
  int uses() const { return _uses; }

  // "ABCD-EFGH" for a code of 8 characters; any other code as it stands.
  QString displayCode() const;
  // "join/" and the display code, resolved against `base` (the service address, ending in "/").
  QUrl link(const QUrl& base) const;

  friend bool operator==(const CampaignInvite&, const CampaignInvite&) = default;

 private:
  QString _id;
  QString _code;
  std::optional<RecordTime> _expiresAt;
  std::optional<int> _maxUses;
  int _uses;
};

class InvitePreview {
 public:
  InvitePreview(QString code, QString campaignName, bool member)
      : _code(std::move(code)), _campaignName(std::move(campaignName)), _member(member) {}
  // Also requires "campaignId" to be a text, though it keeps nothing of it.
  static InvitePreview fromJson(const base::Json& object);

  const QString& code() const { return _code; }
  const QString& campaignName() const { return _campaignName; }
  bool member() const { return _member; }  // the signed-in user is in that campaign already

  friend bool operator==(const InvitePreview&, const InvitePreview&) = default;

 private:
  QString _code;
  QString _campaignName;
  bool _member;
};

// The invitation alphabet: base 32 without I, L, O and U.
inline constexpr char kInviteAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr int kInviteCodeLength = 8;
// Exactly 8 characters of the alphabet: the only codes that may go into a request.
bool isInviteCode(const QString& code);

}  // namespace app
