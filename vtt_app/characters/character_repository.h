#pragma once
// Every REST call the app makes on characters, over the signed-in REST client. Stateless: one request per
// call, the answer read into records; no cache, no list (that is `CharactersController`'s).
//
//   auto characters = container.read(app::characterRepositoryProvider);
//   std::vector<Character> roster = co_await characters->list(std::nullopt);   // GET api/me/roster/characters
//   Character saved = co_await characters->update(roster.front());             // PUT api/characters/{id}
//
// Ids go into paths as one percent-encoded segment each (`pathSegment`), and row keys, source ids and
// feature keys as one URI component, so no id can aim the user's token at another resource; an empty id,
// "." or ".." fails with base::ArgumentError before anything is sent. Failures of the REST client pass
// unchanged; an answer of the wrong shape (one bad list element too) fails the whole call.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/characters/character.h"
#include "vtt_protocol/dice_roll.h"
#include "vtt_rules/rest.h"
#include "vtt_rules/sheet/custom_attack.h"
#include "vtt_rules/sheet/custom_feature.h"

namespace app::characters {

using CampaignKey = std::optional<QString>;

class CharacterRepository {
 public:
  explicit CharacterRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  // "api/characters" for the roster, else "api/campaigns/{campaignId}/characters".
  static QString charactersPath(const CampaignKey& campaignId);
  // One URI component: UTF-8, letters, digits and - _ . ! ~ * ' ( ) kept, everything else percent-encoded.
  static QString componentSegment(const QString& text);

  // The roster from "api/me/roster/characters", a campaign's from its own resource; the service's order.
  QCoro::Task<std::vector<Character>> list(CampaignKey campaignId) const;
  QCoro::Task<Character> get(QString id) const;
  // The user's characters in campaigns, and in the roster.
  QCoro::Task<std::vector<MyCharacter>> mine() const;
  QCoro::Task<std::vector<MyCharacter>> roster() const;
  QCoro::Task<Character> create(CampaignKey campaignId, QString name, rules::CharacterBuild build, bool draft = false,
                                std::optional<QString> ownerId = std::nullopt) const;
  // The full-character PUT: the build without its custom rows, and without companions and known forms
  // unless `companions` is set.
  QCoro::Task<Character> update(Character character, bool companions = false) const;
  // The state PUT: hit points and uses without companions and form; `endForm` sends "form": null.
  QCoro::Task<Character> saveState(Character character, bool endForm = false) const;
  QCoro::Task<> remove(Character character) const;

  QCoro::Task<Character> rollAbilityScores(QString id) const;
  QCoro::Task<Character> clearAbilityRolls(QString id) const;
  // `to`: the target campaign, none for the roster.
  QCoro::Task<MovePreview> movePreview(QString id, CampaignKey to) const;
  QCoro::Task<Character> move(QString id, CampaignKey to) const;
  QCoro::Task<Character> wildShape(QString id, QString monsterId) const;
  QCoro::Task<Character> revert(QString id) const;
  QCoro::Task<Character> summonCompanion(QString id, QString companionId) const;
  QCoro::Task<Character> setCompanionHitPoints(QString id, QString companionId, std::optional<int> hp,
                                               int tempHp) const;

  QCoro::Task<GivenRow> give(CampaignKey campaignId, QString id, SheetRowKind kind, QString entryId) const;
  QCoro::Task<Character> patchItem(CampaignKey campaignId, QString id, QString rowId, ItemPatch patch) const;
  QCoro::Task<Character> patchSpell(CampaignKey campaignId, QString id, QString rowId, SpellPatch patch) const;
  QCoro::Task<Character> patchFeat(CampaignKey campaignId, QString id, QString rowId, FeatPatch patch) const;
  QCoro::Task<RemovedRow> removeRow(CampaignKey campaignId, QString id, SheetRowKind kind, QString rowId) const;
  QCoro::Task<GivenRow> restoreRow(CampaignKey campaignId, QString id, RemovedRow removed) const;
  QCoro::Task<RulesSaved> saveRules(CampaignKey campaignId, QString id, SheetRowKind kind, QString rowId,
                                    base::Json data, QString name) const;
  QCoro::Task<AddedRow> addAttack(CampaignKey campaignId, QString id, rules::CustomAttack attack) const;
  QCoro::Task<AddedRow> addFeature(CampaignKey campaignId, QString id, rules::CustomFeature feature) const;
  QCoro::Task<AddedRow> addResource(CampaignKey campaignId, QString id, int max, QString name,
                                    std::optional<rules::Rest> recharge) const;
  QCoro::Task<Character> patchCustom(CampaignKey campaignId, QString id, SheetEditKind kind, QString key,
                                     base::Json fields) const;
  QCoro::Task<RemovedCustomRow> removeCustom(CampaignKey campaignId, QString id, SheetEditKind kind,
                                             QString key) const;
  QCoro::Task<AddedRow> restoreCustom(CampaignKey campaignId, QString id, RemovedCustomRow removed) const;
  QCoro::Task<RulesSaved> saveFeature(CampaignKey campaignId, QString id, QString sourceId, QString featureKey,
                                      QString description, base::Json effects, QString name) const;
  QCoro::Task<RulesSaved> resetFeature(CampaignKey campaignId, QString id, QString sourceId, QString featureKey) const;
  QCoro::Task<Character> putAdjustment(CampaignKey campaignId, QString id, QString key,
                                       rules::Adjustment adjustment) const;
  QCoro::Task<ResetAdjustment> deleteAdjustment(CampaignKey campaignId, QString id, QString key) const;
  // A roll only the user sees, for characters outside any campaign.
  QCoro::Task<protocol::RollResult> rollPrivately(QString expression) const;

  // The request bodies, as sent.
  static base::Json updateBody(const Character& character, bool companions);
  static base::Json stateBody(const Character& character, bool endForm);

 private:
  std::shared_ptr<const ApiClient> _api;
};

// One repository over the app's REST client; a new client (after sign-in) gives a new repository.
inline const platform::Provider<std::shared_ptr<CharacterRepository>> characterRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<CharacterRepository>(ref.watch(apiClientProvider)); }};

}  // namespace app::characters
