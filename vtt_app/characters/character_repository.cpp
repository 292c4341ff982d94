/*
 * Turns operations on characters into REST requests and the JSON answers into records. Each method
 * builds a path and, where needed, a body, then hands both to `ask` with a function that reads the
 * answer. Paths start either from the character's id alone or from its home, the campaign or
 * roster it belongs to. The methods themselves are plain functions that return a task, so a bad
 * path segment throws at the call, not at the `co_await`. Removals of rows return a record that
 * the matching restore method takes back.
 */
#include "vtt_app/characters/character_repository.h"

#include <QUrl>
#include <functional>
#include <string>
#include <utility>

#include "base/errors.h"
#include "base/json_read.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/dice/dice_repository.h"

namespace app::characters {

namespace {

// Held by value in the coroutine, so a lambda's captures, such as a row kind, last until the
// answer is there to be read.
template <class T>
using Reader = std::function<T(const base::Json&)>;

// Addresses a character by id alone, for the calls whose callers need not know its campaign.
QString characterPath(const QString& id) { return QStringLiteral("api/characters/") + pathSegment(id); }

// Campaign "c1" and id "x7" give api/campaigns/c1/characters/x7. Without a campaign the result is
// api/characters/x7, the same as `characterPath`.
QString homePath(const CampaignKey& campaignId, const QString& id) {
  return CharacterRepository::charactersPath(campaignId) + QLatin1Char('/') + pathSegment(id);
}

// A missing text becomes an explicit null, so the key stays in the body. Where a key should be
// absent instead, as with "ownerId" in `create`, the caller tests the optional itself.
base::Json optionalTextJson(const std::optional<QString>& text) {
  return text ? base::Json(text->toStdString()) : base::Json(nullptr);
}

Character readCharacter(const base::Json& answer) { return Character::fromJson(answer); }

// Reads all elements or none: an exception from any element leaves the function and the records
// read so far are dropped. `what` starts the error label, so it should read as the subject of a
// message.
template <class T>
std::vector<T> readEach(const base::Json& answer, std::string_view what) {
  // Comes before the loop because the loop relies on size and position, which mean something only
  // for an array.
  base::requireArray(answer, what);
  std::vector<T> records;
  records.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    // The index in the label counts from zero: the third roster row is named "The roster answer
    // element 2".
    records.push_back(T::fromJson(base::requireObject(answer[index], std::string(what) + " element " +
                                                                         std::to_string(index))));
  }
  return records;
}

// The coroutines take the client by value, so a call in flight never reaches back into the repository.
template <class T>
QCoro::Task<T> ask(std::shared_ptr<const ApiClient> api, QByteArray method, QString path,
                   std::optional<base::Json> body, Reader<T> read) {
  // Method, path, body and reader are parameters by value too, so callers may pass temporaries and
  // locals that end before the answer arrives. An exception from `read` reaches the awaiting
  // caller the same way as a failed request.
  co_return read(co_await api->send(method, path, std::move(body)));
}

// For calls whose answer is not read: whatever body the service sends back is ignored, and only a
// failure of `send` is passed on.
QCoro::Task<> sendOnly(std::shared_ptr<const ApiClient> api, QByteArray method, QString path) {
  co_await api->send(method, path);
}

}  // namespace

QString CharacterRepository::charactersPath(const CampaignKey& campaignId) {
  // Tests whether a campaign is given, not whether its id has text. An empty id is therefore not
  // taken for the roster but goes on to `pathSegment`.
  if (!campaignId) return QStringLiteral("api/characters");
  return QStringLiteral("api/campaigns/") + pathSegment(*campaignId) + QStringLiteral("/characters");
}

QString CharacterRepository::componentSegment(const QString& text) {
  // Kept as they are, "." and ".." would still mean this or the parent folder.
  if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..")) {
    throw base::ArgumentError("A row key is empty or a folder name: \"" + text.toStdString() + "\"");
  }
  // toPercentEncoding already keeps letters, digits and - . _ ~, so only the five other marks are
  // listed. "a/b c" becomes "a%2Fb%20c", which stays one segment. The encoded bytes are plain
  // ASCII, so reading them as Latin-1 loses nothing.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QCoro::Task<std::vector<Character>> CharacterRepository::list(CampaignKey campaignId) const {
  // The roster is read from a different resource than the one `create` posts to, so
  // `charactersPath` can't serve both cases here.
  const QString path = campaignId ? charactersPath(campaignId) : QStringLiteral("api/me/roster/characters");
  return ask<std::vector<Character>>(_api, "GET", path, std::nullopt, [](const base::Json& answer) {
    return readEach<Character>(answer, "The character list answer");
  });
}

QCoro::Task<Character> CharacterRepository::get(QString id) const {
  return ask<Character>(_api, "GET", characterPath(id), std::nullopt, readCharacter);
}

QCoro::Task<std::vector<MyCharacter>> CharacterRepository::mine() const {
  return ask<std::vector<MyCharacter>>(_api, "GET", QStringLiteral("api/me/characters"), std::nullopt,
                                       [](const base::Json& answer) {
                                         return readEach<MyCharacter>(answer, "The campaign characters answer");
                                       });
}

// Yields `MyCharacter` rows like `mine`, so the two results can be joined in one vector. `list`
// without a campaign reads the roster as `Character` records from another path.
QCoro::Task<std::vector<MyCharacter>> CharacterRepository::roster() const {
  return ask<std::vector<MyCharacter>>(_api, "GET", QStringLiteral("api/me/roster"), std::nullopt,
                                       [](const base::Json& answer) {
                                         return readEach<MyCharacter>(answer, "The roster answer");
                                       });
}

QCoro::Task<Character> CharacterRepository::create(CampaignKey campaignId, QString name, rules::CharacterBuild build,
                                                   bool draft, std::optional<QString> ownerId) const {
  base::Json body = base::Json::object();
  body["name"] = name.toStdString();
  // Without an owner the key is left out altogether, not sent as null.
  if (ownerId) body["ownerId"] = ownerId->toStdString();
  body["build"] = build.toJson();
  // Sent only when true; a missing "draft" stands for false, here and in `updateBody`.
  if (draft) body["draft"] = true;
  return ask<Character>(_api, "POST", charactersPath(campaignId), std::move(body), readCharacter);
}

base::Json CharacterRepository::updateBody(const Character& character, bool companions) {
  base::Json build = character.build().toJson();
  // Custom attacks and features are changed through their own calls, such as `addAttack`,
  // `addFeature` and `patchCustom`. Edits made to them on the passed character are therefore not
  // saved by `update`.
  build.erase("customAttacks");
  build.erase("customFeatures");
  // By default the body says nothing about companions and known forms, so a caller that changed
  // either must set the flag or the change isn't sent.
  if (!companions) {
    build.erase("companions");
    build.erase("knownForms");
  }
  base::Json body = base::Json::object();
  body["name"] = character.name().toStdString();
  body["ownerId"] = character.ownerId().toStdString();
  body["build"] = std::move(build);
  body["tokenImageId"] = optionalTextJson(character.tokenImageId());
  if (character.draft()) body["draft"] = true;
  // This is the date the character object carries, not the current time. Code that copies a
  // character for editing must keep its `updatedAt`, or the body names a different starting point.
  body["since"] = character.updatedAt().toIso8601();
  return body;
}

base::Json CharacterRepository::stateBody(const Character& character, bool endForm) {
  base::Json uses = character.uses().toJson();
  // Companions and form are always taken out first, so stale copies held by the caller never
  // travel with a hit point change. "form" then comes back only as null, when the form is to end;
  // its contents are never sent.
  uses.erase("companions");
  uses.erase("form");
  if (endForm) uses["form"] = nullptr;
  base::Json body = base::Json::object();
  // Null means that no current value is set and differs from 0: a character at 0 hit points sends
  // 0.
  body["currentHp"] = character.currentHp() ? base::Json(*character.currentHp()) : base::Json(nullptr);
  body["tempHp"] = character.tempHp();
  body["uses"] = std::move(uses);
  return body;
}

QCoro::Task<Character> CharacterRepository::update(Character character, bool companions) const {
  // The home is taken from the record itself, so after a move the caller must pass the character
  // that `move` returned, not the one it held before.
  return ask<Character>(_api, "PUT", homePath(character.campaignId(), character.id()),
                        updateBody(character, companions), readCharacter);
}

QCoro::Task<Character> CharacterRepository::saveState(Character character, bool endForm) const {
  // Only hit points and uses go out here. A changed name or build in the same object needs
  // `update`.
  return ask<Character>(_api, "PUT", homePath(character.campaignId(), character.id()) + QStringLiteral("/state"),
                        stateBody(character, endForm), readCharacter);
}

QCoro::Task<> CharacterRepository::remove(Character character) const {
  return sendOnly(_api, "DELETE", homePath(character.campaignId(), character.id()));
}

// The request carries no numbers, so the rolled scores are known only from the returned character.
// `clearAbilityRolls` sends DELETE to the same path.
QCoro::Task<Character> CharacterRepository::rollAbilityScores(QString id) const {
  return ask<Character>(_api, "POST", characterPath(id) + QStringLiteral("/ability-rolls"), std::nullopt,
                        readCharacter);
}

QCoro::Task<Character> CharacterRepository::clearAbilityRolls(QString id) const {
  return ask<Character>(_api, "DELETE", characterPath(id) + QStringLiteral("/ability-rolls"), std::nullopt,
                        readCharacter);
}

QCoro::Task<MovePreview> CharacterRepository::movePreview(QString id, CampaignKey to) const {
  // A query value can't be null, so the roster is spelled out, giving "/move?to=roster". `move`
  // carries its target in a JSON body and uses null for the same case.
  const QString target = to ? pathSegment(*to) : QStringLiteral("roster");
  return ask<MovePreview>(_api, "GET", characterPath(id) + QStringLiteral("/move?to=") + target, std::nullopt,
                          [](const base::Json& answer) { return MovePreview::fromJson(answer); });
}

QCoro::Task<Character> CharacterRepository::move(QString id, CampaignKey to) const {
  return ask<Character>(_api, "POST", characterPath(id) + QStringLiteral("/move"),
                        base::Json{{"to", optionalTextJson(to)}}, readCharacter);
}

QCoro::Task<Character> CharacterRepository::wildShape(QString id, QString monsterId) const {
  // The same path serves both directions: POST takes on the form of the given monster, and DELETE
  // in `revert` ends it.
  return ask<Character>(_api, "POST", characterPath(id) + QStringLiteral("/wild-shape"),
                        base::Json{{"monsterId", monsterId.toStdString()}}, readCharacter);
}

QCoro::Task<Character> CharacterRepository::revert(QString id) const {
  return ask<Character>(_api, "DELETE", characterPath(id) + QStringLiteral("/wild-shape"), std::nullopt,
                        readCharacter);
}

QCoro::Task<Character> CharacterRepository::summonCompanion(QString id, QString companionId) const {
  // Each id is encoded on its own before joining, so a slash inside a companion id can't add a
  // path level.
  const QString path = characterPath(id) + QStringLiteral("/companions/") + pathSegment(companionId) +
                       QStringLiteral("/summon");
  return ask<Character>(_api, "POST", path, std::nullopt, readCharacter);
}

QCoro::Task<Character> CharacterRepository::setCompanionHitPoints(QString id, QString companionId,
                                                                  std::optional<int> hp, int tempHp) const {
  const QString path = characterPath(id) + QStringLiteral("/companions/") + pathSegment(companionId) +
                       QStringLiteral("/hit-points");
  base::Json body = base::Json::object();
  // As with "currentHp" in `stateBody`, 0 is sent as 0 and only a missing value becomes null.
  body["hp"] = hp ? base::Json(*hp) : base::Json(nullptr);
  body["tempHp"] = tempHp;
  return ask<Character>(_api, "PUT", path, std::move(body), readCharacter);
}

QCoro::Task<GivenRow> CharacterRepository::give(CampaignKey campaignId, QString id, SheetRowKind kind,
                                                QString entryId) const {
  base::Json body = base::Json::object();
  // The kind picks both the body key and the path segment, so the two always match. The entry id
  // is a JSON value here and needs no path encoding.
  body[std::string(giveKeyOf(kind))] = entryId.toStdString();
  return ask<GivenRow>(_api, "POST", homePath(campaignId, id) + QLatin1Char('/') + pathSegmentOf(kind),
                       std::move(body), [](const base::Json& answer) { return GivenRow::fromJson(answer); });
}

namespace {

// Deliberately usable with references because it is no coroutine: `id` and `rowId` are fully used
// to build the path before `ask` starts. Turned into a coroutine, it would have to take them by
// value, since the callers' parameters end when they return.
QCoro::Task<Character> patchRow(std::shared_ptr<const ApiClient> api, CampaignKey campaignId, const QString& id,
                                SheetRowKind kind, const QString& rowId, base::Json body) {
  const QString path = CharacterRepository::charactersPath(campaignId) + QLatin1Char('/') + pathSegment(id) +
                       QLatin1Char('/') + pathSegmentOf(kind) + QLatin1Char('/') + pathSegment(rowId);
  return ask<Character>(std::move(api), "PATCH", path, std::move(body), readCharacter);
}

// Takes `SheetEditKind`, which covers attacks, features and resources added to the sheet by hand;
// rows given from an entry use `SheetRowKind` and are addressed by row id.
QString customPath(const CampaignKey& campaignId, const QString& id, SheetEditKind kind) {
  return homePath(campaignId, id) + QLatin1Char('/') + pathSegmentOf(kind);
}

// Source and feature key are encoded separately, so the path always ends in exactly two segments
// after "feature-copies". Source "a/b" with key "k" ends in feature-copies/a%2Fb/k.
QString featurePath(const CampaignKey& campaignId, const QString& id, const QString& sourceId,
                    const QString& featureKey) {
  return homePath(campaignId, id) + QStringLiteral("/feature-copies/") +
         CharacterRepository::componentSegment(sourceId) + QLatin1Char('/') +
         CharacterRepository::componentSegment(featureKey);
}

AddedRow readAdded(const base::Json& answer) { return AddedRow::fromJson(answer); }
RulesSaved readRulesSaved(const base::Json& answer) { return RulesSaved::fromJson(answer); }

}  // namespace

QCoro::Task<Character> CharacterRepository::patchItem(CampaignKey campaignId, QString id, QString rowId,
                                                      ItemPatch patch) const {
  // The kind is fixed next to the patch type in each of the three patch methods, so an item patch
  // can't be sent to a spell or feat row.
  return patchRow(_api, std::move(campaignId), id, SheetRowKind::item, rowId, patch.toJson());
}

QCoro::Task<Character> CharacterRepository::patchSpell(CampaignKey campaignId, QString id, QString rowId,
                                                       SpellPatch patch) const {
  return patchRow(_api, std::move(campaignId), id, SheetRowKind::spell, rowId, patch.toJson());
}

QCoro::Task<Character> CharacterRepository::patchFeat(CampaignKey campaignId, QString id, QString rowId,
                                                      FeatPatch patch) const {
  return patchRow(_api, std::move(campaignId), id, SheetRowKind::feat, rowId, patch.toJson());
}

QCoro::Task<RemovedRow> CharacterRepository::removeRow(CampaignKey campaignId, QString id, SheetRowKind kind,
                                                       QString rowId) const {
  const QString path = homePath(campaignId, id) + QLatin1Char('/') + pathSegmentOf(kind) + QLatin1Char('/') +
                       pathSegment(rowId);
  // The kind is captured by value because the reader can run after this method has returned. Keep
  // the resulting record if the removal may be undone: `restoreRow` needs all of it.
  return ask<RemovedRow>(_api, "DELETE", path, std::nullopt,
                         [kind](const base::Json& answer) { return RemovedRow::fromJson(answer, kind); });
}

QCoro::Task<GivenRow> CharacterRepository::restoreRow(CampaignKey campaignId, QString id, RemovedRow removed) const {
  base::Json body = base::Json::object();
  // Posts to the same path as `give`; the "restore" key is what marks the request as bringing back
  // a removed row. The removed JSON goes back as it was received.
  body["restore"] = removed.removed;
  // Sent only when the removal returned a copy along with the row, and then the two must go back
  // together.
  if (removed.copy) body["copy"] = *removed.copy;
  return ask<GivenRow>(_api, "POST", homePath(campaignId, id) + QLatin1Char('/') + pathSegmentOf(removed.kind),
                       std::move(body), [](const base::Json& answer) { return GivenRow::fromJson(answer); });
}

QCoro::Task<RulesSaved> CharacterRepository::saveRules(CampaignKey campaignId, QString id, SheetRowKind kind,
                                                       QString rowId, base::Json data, QString name) const {
  const QString path = homePath(campaignId, id) + QLatin1Char('/') + pathSegmentOf(kind) + QLatin1Char('/') +
                       pathSegment(rowId) + QStringLiteral("/rules");
  base::Json body = base::Json::object();
  body["name"] = name.toStdString();
  // The rules go out as the caller built them, with no check of their content here.
  body["data"] = std::move(data);
  return ask<RulesSaved>(_api, "PUT", path, std::move(body), readRulesSaved);
}

QCoro::Task<AddedRow> CharacterRepository::addAttack(CampaignKey campaignId, QString id,
                                                     rules::CustomAttack attack) const {
  // The attack's own JSON is the whole body, with no wrapping key, which sets it apart from the
  // "restore" body that `restoreCustom` posts to this path.
  return ask<AddedRow>(_api, "POST", customPath(campaignId, id, SheetEditKind::attack), attack.toJson(), readAdded);
}

QCoro::Task<AddedRow> CharacterRepository::addFeature(CampaignKey campaignId, QString id,
                                                      rules::CustomFeature feature) const {
  return ask<AddedRow>(_api, "POST", customPath(campaignId, id, SheetEditKind::feature), feature.toJson(),
                       readAdded);
}

QCoro::Task<AddedRow> CharacterRepository::addResource(CampaignKey campaignId, QString id, int max, QString name,
                                                       std::optional<rules::Rest> recharge) const {
  base::Json body = base::Json::object();
  body["name"] = name.toStdString();
  body["max"] = max;
  // Every rest other than the short one is sent as LONG_REST, so a new value in `rules::Rest`
  // needs its own case here. Without a recharge the key is left out.
  if (recharge) body["recharge"] = *recharge == rules::Rest::shortRest ? "SHORT_REST" : "LONG_REST";
  return ask<AddedRow>(_api, "POST", customPath(campaignId, id, SheetEditKind::resource), std::move(body), readAdded);
}

QCoro::Task<Character> CharacterRepository::patchCustom(CampaignKey campaignId, QString id, SheetEditKind kind,
                                                        QString key, base::Json fields) const {
  // Custom rows are named by key, not by id, so the key goes through `componentSegment`, which
  // throws for an empty key before anything is sent.
  const QString path = customPath(campaignId, id, kind) + QLatin1Char('/') + componentSegment(key);
  // The fields are passed on as they are, so the caller decides which keys the patch holds.
  return ask<Character>(_api, "PATCH", path, std::move(fields), readCharacter);
}

QCoro::Task<RemovedCustomRow> CharacterRepository::removeCustom(CampaignKey campaignId, QString id,
                                                                SheetEditKind kind, QString key) const {
  const QString path = customPath(campaignId, id, kind) + QLatin1Char('/') + componentSegment(key);
  return ask<RemovedCustomRow>(_api, "DELETE", path, std::nullopt, [kind](const base::Json& answer) {
    return RemovedCustomRow::fromJson(answer, kind);
  });
}

QCoro::Task<AddedRow> CharacterRepository::restoreCustom(CampaignKey campaignId, QString id,
                                                         RemovedCustomRow removed) const {
  // The kind comes from the removed record and not from the caller, so an attack can't be restored
  // among the resources.
  return ask<AddedRow>(_api, "POST", customPath(campaignId, id, removed.kind),
                       base::Json{{"restore", removed.removed}}, readAdded);
}

QCoro::Task<RulesSaved> CharacterRepository::saveFeature(CampaignKey campaignId, QString id, QString sourceId,
                                                         QString featureKey, QString description,
                                                         base::Json effects, QString name) const {
  base::Json body = base::Json::object();
  body["name"] = name.toStdString();
  body["description"] = description.toStdString();
  body["effects"] = std::move(effects);
  return ask<RulesSaved>(_api, "PUT", featurePath(campaignId, id, sourceId, featureKey), std::move(body),
                         readRulesSaved);
}

// DELETE on the path that `saveFeature` writes to, so both must be given the same source id and
// feature key to mean the same copy.
QCoro::Task<RulesSaved> CharacterRepository::resetFeature(CampaignKey campaignId, QString id, QString sourceId,
                                                          QString featureKey) const {
  return ask<RulesSaved>(_api, "DELETE", featurePath(campaignId, id, sourceId, featureKey), std::nullopt,
                         readRulesSaved);
}

QCoro::Task<Character> CharacterRepository::putAdjustment(CampaignKey campaignId, QString id, QString key,
                                                          rules::Adjustment adjustment) const {
  const QString path = homePath(campaignId, id) + QStringLiteral("/adjustments/") + componentSegment(key);
  // Uses the adjustment's request form, `toRequestJson`, where the other records here are sent
  // through `toJson`.
  return ask<Character>(_api, "PUT", path, adjustment.toRequestJson(), readCharacter);
}

QCoro::Task<ResetAdjustment> CharacterRepository::deleteAdjustment(CampaignKey campaignId, QString id,
                                                                   QString key) const {
  const QString path = homePath(campaignId, id) + QStringLiteral("/adjustments/") + componentSegment(key);
  // The key is handed to the reader together with the answer, so the result is built for the
  // adjustment that was asked for. It is captured by value to outlast this method.
  return ask<ResetAdjustment>(_api, "DELETE", path, std::nullopt, [key](const base::Json& answer) {
    return ResetAdjustment::fromJson(answer, key);
  });
}

// No character id or campaign takes part: only the expression is handed on, and the result is a
// roll, not a changed character.
QCoro::Task<protocol::RollResult> CharacterRepository::rollPrivately(QString expression) const {
  // The dice area's call copies the client before it waits, so the temporary may go at once.
  return DiceRepository(_api).rollPrivately(std::move(expression));
}

}  // namespace app::characters
