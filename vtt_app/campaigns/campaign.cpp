/*
 * Builds campaign values from the service's JSON, makes changed copies of them, and compares and
 * hashes them. A listed campaign carries its summary in its own object, so the campaign reader
 * hands that same object on to the summary reader, which takes the faces from the "members" array.
 * The values have no setters: a `with...` method copies the fields struct, changes one field and
 * wraps the copy. A new field has to be added to the struct, the reader, the comparison and the
 * hash.
 */
#include "vtt_app/campaigns/campaign.h"

#include <string>
#include <utility>

#include "base/json_read.h"
#include "vtt_app/campaigns/record_fields.h"

namespace app {

namespace fields = record_fields;

CampaignFace::CampaignFace(QString userId, QString displayName, std::optional<QString> avatarUrl,
                           std::optional<QString> tableColor)
    : _userId(std::move(userId)),
      _displayName(std::move(displayName)),
      _avatarUrl(std::move(avatarUrl)),
      _tableColor(std::move(tableColor)) {}

CampaignFace CampaignFace::fromJson(const base::Json& object) {
  fields::object(object, "A member's face");
  return CampaignFace(fields::text(object, "userId"), fields::text(object, "displayName"),
                      fields::optionalText(object, "avatarUrl"), fields::optionalText(object, "tableColor"));
}

CampaignSummary CampaignSummary::fromJson(const base::Json& object) {
  fields::object(object, "A campaign summary");
  CampaignSummaryFields f;
  f.updatedAt = RecordTime::read(object, "updatedAt");
  f.sceneCount = fields::integer(object, "sceneCount");
  f.playersSceneName = fields::optionalText(object, "playersSceneName");
  f.playersOnline = fields::flag(object, "playersOnline");
  // Without counts a campaign has one member and no players. The counts are read apart from
  // "members", so nothing here makes memberCount equal the length of that list.
  f.memberCount = fields::integerOr(object, "memberCount", 1);
  f.playerCount = fields::integerOr(object, "playerCount", 0);
  f.members = base::readList(object, "members", [](const base::Json& element, std::string_view what) {
    return CampaignFace::fromJson(base::requireObject(element, what));
  });
  f.coverUrl = fields::optionalText(object, "coverUrl");
  f.coverFallbackAssetId = fields::optionalText(object, "coverFallbackAssetId");
  return CampaignSummary(std::move(f));
}

CampaignSummary CampaignSummary::withoutCoverUrl() const {
  CampaignSummaryFields f = _f;
  f.coverUrl.reset();
  return CampaignSummary(std::move(f));
}

// CampaignSummaryFields has no comparison of its own: a field left out here would let two
// summaries that differ in it count as equal.
bool operator==(const CampaignSummary& a, const CampaignSummary& b) {
  return a._f.updatedAt == b._f.updatedAt && a._f.sceneCount == b._f.sceneCount &&
         a._f.playersSceneName == b._f.playersSceneName && a._f.playersOnline == b._f.playersOnline &&
         a._f.memberCount == b._f.memberCount && a._f.playerCount == b._f.playerCount &&
         a._f.members == b._f.members && a._f.coverUrl == b._f.coverUrl &&
         a._f.coverFallbackAssetId == b._f.coverFallbackAssetId;
}

Campaign Campaign::fromJson(const base::Json& object) {
  fields::object(object, "A campaign");
  CampaignFields f;
  f.id = fields::text(object, "id");
  f.name = fields::text(object, "name");
  f.ownerId = fields::text(object, "ownerId");
  f.activeSceneId = fields::optionalText(object, "activeSceneId");
  f.role = campaignRoleFromWire(base::readString(object, "role"));
  f.createdAt = RecordTime::read(object, "createdAt");
  // Lenient, unlike createdAt: a null or a number here means no session planned and does not fail
  // the record.
  f.nextSessionAt = RecordTime::readLenient(object, "nextSessionAt");
  f.coverAssetId = fields::optionalText(object, "coverAssetId");
  // The key decides, not its value: {"sceneCount": null} still goes to the summary reader, which
  // requires an int, and so fails the whole campaign.
  if (object.contains("sceneCount")) f.summary = CampaignSummary::fromJson(object);
  if (const auto rules = object.find("tableRules"); rules != object.end() && rules->is_object()) {
    // The local `rules` does not hide the namespace here, because a name before `::` is not looked
    // up among variables.
    f.tableRules = rules::TableRules::fromJson(*rules);
  }
  return Campaign(std::move(f));
}

Campaign Campaign::withRole(CampaignRole role) const {
  CampaignFields f = _f;
  f.role = role;
  return Campaign(std::move(f));
}

// Passing none takes the summary away; the campaign it is called on keeps its own.
Campaign Campaign::withSummary(std::optional<CampaignSummary> summary) const {
  CampaignFields f = _f;
  f.summary = std::move(summary);
  return Campaign(std::move(f));
}

Campaign Campaign::withTableRules(rules::TableRules tableRules) const {
  CampaignFields f = _f;
  f.tableRules = std::move(tableRules);
  return Campaign(std::move(f));
}

bool operator==(const Campaign& a, const Campaign& b) {
  return a._f.id == b._f.id && a._f.name == b._f.name && a._f.ownerId == b._f.ownerId &&
         a._f.activeSceneId == b._f.activeSceneId && a._f.role == b._f.role && a._f.createdAt == b._f.createdAt &&
         a._f.nextSessionAt == b._f.nextSessionAt && a._f.coverAssetId == b._f.coverAssetId &&
         a._f.summary == b._f.summary && a._f.tableRules == b._f.tableRules;
}

}  // namespace app

// The faces are folded into one number first, 0 for an empty list. Only fields that operator==
// compares may go in, or equal summaries could get different hashes.
std::size_t std::hash<app::CampaignSummary>::operator()(const app::CampaignSummary& s) const noexcept {
  std::size_t members = 0;
  for (const app::CampaignFace& face : s.members()) members = base::hashCombine(members, std::hash<app::CampaignFace>{}(face));
  return base::hashValues(s.updatedAt(), s.sceneCount(), s.playersSceneName(), s.playersOnline(), s.memberCount(),
                          s.playerCount(), members, s.coverUrl(), s.coverFallbackAssetId());
}

std::size_t std::hash<app::Campaign>::operator()(const app::Campaign& c) const noexcept {
  return base::hashValues(c.id(), c.name(), c.ownerId(), c.activeSceneId(), c.role(), c.createdAt(), c.nextSessionAt(),
                          c.coverAssetId(), c.summary(), c.tableRules());
}
