#pragma once
// A campaign as the service describes it to the signed-in user: its name, owner, the user's role in it,
// the scene the players are on, the next session, the cover, its table rules and, in the list answer, the
// hall's summary of it. The record the hall, the campaign pages and the table pass around.
//
//   Campaign campaign = Campaign::fromJson(answer);   // base::TypeError / base::FormatError on a bad record
//   if (campaign.role() == CampaignRole::gm) ...
//   Campaign asPlayer = campaign.withRole(CampaignRole::player);
//
// Readers follow one set of rules: a required text, int or bool must be there with that JSON type; an
// optional one may be absent or null; a flag or a number with a default takes it when absent or null; a
// date-time must be a date text (without a zone it is local time); a lenient date-time is none unless it is
// a text. Keys not named are ignored.
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "base/hash.h"
#include "base/json.h"
#include "vtt_app/campaigns/record_time.h"
#include "vtt_app/realtime/campaign_role.h"
#include "vtt_rules/table_rules.h"

namespace app {

// One member's face on a campaign card.
class CampaignFace {
 public:
  CampaignFace(QString userId, QString displayName, std::optional<QString> avatarUrl = std::nullopt,
               std::optional<QString> tableColor = std::nullopt);
  static CampaignFace fromJson(const base::Json& object);

  const QString& userId() const { return _userId; }
  const QString& displayName() const { return _displayName; }
  const std::optional<QString>& avatarUrl() const { return _avatarUrl; }
  const std::optional<QString>& tableColor() const { return _tableColor; }

  friend bool operator==(const CampaignFace&, const CampaignFace&) = default;

 private:
  QString _userId;
  QString _displayName;
  std::optional<QString> _avatarUrl;
  std::optional<QString> _tableColor;
};

struct CampaignSummaryFields {
  RecordTime updatedAt{};
  int sceneCount = 0;
  std::optional<QString> playersSceneName = std::nullopt;
  bool playersOnline = false;
  int memberCount = 1;
  int playerCount = 0;
  std::vector<CampaignFace> members{};
  std::optional<QString> coverUrl = std::nullopt;
  std::optional<QString> coverFallbackAssetId = std::nullopt;
};

// The hall's extra facts about a listed campaign, read from the campaign's own object.
class CampaignSummary {
 public:
  explicit CampaignSummary(CampaignSummaryFields fields) : _f(std::move(fields)) {}
  static CampaignSummary fromJson(const base::Json& object);

  const RecordTime& updatedAt() const { return _f.updatedAt; }
  int sceneCount() const { return _f.sceneCount; }
  const std::optional<QString>& playersSceneName() const { return _f.playersSceneName; }
  bool playersOnline() const { return _f.playersOnline; }
  int memberCount() const { return _f.memberCount; }
  int playerCount() const { return _f.playerCount; }
  const std::vector<CampaignFace>& members() const { return _f.members; }
  const std::optional<QString>& coverUrl() const { return _f.coverUrl; }
  const std::optional<QString>& coverFallbackAssetId() const { return _f.coverFallbackAssetId; }

  // The same summary without a cover address (a new cover's address arrives with the next list).
  CampaignSummary withoutCoverUrl() const;

  friend bool operator==(const CampaignSummary& a, const CampaignSummary& b);

 private:
  CampaignSummaryFields _f;
};

struct CampaignFields {
  QString id{};
  QString name{};
  QString ownerId{};
  std::optional<QString> activeSceneId = std::nullopt;
  CampaignRole role = CampaignRole::player;
  RecordTime createdAt{};
  std::optional<RecordTime> nextSessionAt = std::nullopt;
  std::optional<QString> coverAssetId = std::nullopt;
  std::optional<CampaignSummary> summary = std::nullopt;
  rules::TableRules tableRules{};
};

class Campaign {
 public:
  explicit Campaign(CampaignFields fields) : _f(std::move(fields)) {}
  // The summary is read only when the object holds "sceneCount"; "tableRules" other than an object gives
  // the rules as written.
  static Campaign fromJson(const base::Json& object);

  const QString& id() const { return _f.id; }
  const QString& name() const { return _f.name; }
  const QString& ownerId() const { return _f.ownerId; }
  const std::optional<QString>& activeSceneId() const { return _f.activeSceneId; }
  CampaignRole role() const { return _f.role; }
  const RecordTime& createdAt() const { return _f.createdAt; }
  const std::optional<RecordTime>& nextSessionAt() const { return _f.nextSessionAt; }
  const std::optional<QString>& coverAssetId() const { return _f.coverAssetId; }
  const std::optional<CampaignSummary>& summary() const { return _f.summary; }
  const rules::TableRules& tableRules() const { return _f.tableRules; }
  const CampaignFields& fields() const { return _f; }

  // Every other field kept, the summary and the table rules included.
  Campaign withRole(CampaignRole role) const;
  Campaign withSummary(std::optional<CampaignSummary> summary) const;
  Campaign withTableRules(rules::TableRules tableRules) const;

  friend bool operator==(const Campaign& a, const Campaign& b);

 private:
  CampaignFields _f;
};

}  // namespace app

template <>
struct std::hash<app::CampaignFace> {
  std::size_t operator()(const app::CampaignFace& f) const noexcept {
    return base::hashValues(f.userId(), f.displayName(), f.avatarUrl(), f.tableColor());
  }
};

template <>
struct std::hash<app::CampaignSummary> {
  std::size_t operator()(const app::CampaignSummary& s) const noexcept;
};

template <>
struct std::hash<app::Campaign> {
  std::size_t operator()(const app::Campaign& c) const noexcept;
};
