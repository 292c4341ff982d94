#pragma once
// The one shared character list of each home (a campaign, or the user's roster), which every page that
// shows characters reads and every write goes through. Answers only replace listed entries with the same
// id and re-sort by name, then id (UTF-16 code units, no locale); only `create` adds and only `remove`
// takes away. Edits can show at once and are put back, or the list reloaded, when the service refuses
// them; the caller always gets the failure.
//
//   auto& roster = container.read(app::charactersProvider(std::nullopt).notifier());
//   Character saved = co_await roster.save(hero.copyWith({.name = QString("Ada")}));
//   co_await roster.saveState(hero.copyWith({.tempHp = 5}));   // shown at once
//
// Nothing changes once the list is released or rebuilt (a new REST client), nor while no list is held.
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/completion.h"
#include "platform/state/state.h"
#include "vtt_app/campaigns/list_holder.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/character_repository.h"

namespace app::characters {

class CharactersController final : public ListHolder<Character> {
 public:
  // A build change to show before the answer; none when it cannot be shown.
  using BuildPatch = std::function<std::optional<rules::CharacterBuild>(const rules::CharacterBuild&)>;

  explicit CharactersController(CampaignKey campaignId) : _campaignId(std::move(campaignId)) {}

  const CampaignKey& campaignId() const { return _campaignId; }
  // The listed character with this id, if any.
  std::optional<Character> listed(const QString& id) const;

  // Loads the list again, keeping the old one on screen; every failure is swallowed.
  QCoro::Task<> refresh();
  QCoro::Task<Character> create(QString name, rules::CharacterBuild build, std::optional<QString> ownerId = std::nullopt,
                                bool draft = false);
  QCoro::Task<Character> save(Character character);
  // Shows `character` at once (keeping the listed wild-shape form unless `endForm`) and sends the state.
  QCoro::Task<> saveState(Character character, bool endForm = false);
  // Unlisted only after the service removed it.
  QCoro::Task<> remove(Character character);

  // Replaces every listed entry with this id, then sorts; adds nothing.
  void put(const Character& character);
  // The held list becomes `change` of it.
  void replace(const std::function<List(const List&)>& change);

  // Shows the patched build at once, sends `request` and shows `apply` of its answer. On failure puts the
  // character back when the list still shows this edit, else reloads; then rethrows.
  template <class T>
  QCoro::Task<T> optimistic(QString id, BuildPatch patch, std::function<QCoro::Task<T>()> request,
                            std::function<Character(const T&)> apply);

  // Awaits an added-row answer and shows its character.
  QCoro::Task<AddedRow> added(QCoro::Task<AddedRow> pending);

  // By name, then id, in UTF-16 code units.
  static bool byName(const Character& a, const Character& b);

  // The small writes, each one request below the character (character_edits.cpp). Shown at once: give
  // (an item, spell or feat, else base::ArgumentError and nothing sent), the row patches, removals and
  // resets; the rest once answered. Saved rules copies and feature copies change no list. The companions
  // and forms go as the full PUT with "companions" and "knownForms"; a character not listed fails first.
  QCoro::Task<GivenRow> give(QString id, rules::ContentEntry entry);
  QCoro::Task<Character> patchItem(QString id, QString rowId, ItemPatch patch);
  QCoro::Task<Character> patchSpell(QString id, QString rowId, SpellPatch patch);
  QCoro::Task<Character> patchFeat(QString id, QString rowId, FeatPatch patch);
  QCoro::Task<RemovedRow> removeRow(QString id, SheetRowKind kind, QString rowId);
  QCoro::Task<GivenRow> restoreRow(QString id, RemovedRow removed);
  QCoro::Task<RulesSaved> saveRules(QString id, SheetRowKind kind, QString rowId, base::Json data, QString name);
  QCoro::Task<AddedRow> addAttack(QString id, rules::CustomAttack attack);
  QCoro::Task<AddedRow> addFeature(QString id, rules::CustomFeature feature);
  QCoro::Task<AddedRow> addResource(QString id, int max, QString name, std::optional<rules::Rest> recharge);
  QCoro::Task<Character> patchCustom(QString id, SheetEditKind kind, QString key, base::Json fields);
  QCoro::Task<RemovedCustomRow> removeCustom(QString id, SheetEditKind kind, QString key);
  QCoro::Task<AddedRow> restoreCustom(QString id, RemovedCustomRow removed);
  QCoro::Task<RulesSaved> saveFeature(QString id, QString sourceId, QString featureKey, QString description,
                                      base::Json effects, QString name);
  QCoro::Task<RulesSaved> resetFeature(QString id, QString sourceId, QString featureKey);
  QCoro::Task<Character> putAdjustment(QString id, QString key, rules::Adjustment adjustment);
  QCoro::Task<ResetAdjustment> resetAdjustment(QString id, QString key);
  // `index` clamped to 0 .. count; none: at the end.
  QCoro::Task<Character> addCompanion(QString id, rules::Companion companion, std::optional<int> index = std::nullopt);
  QCoro::Task<Character> removeCompanion(QString id, QString companionId);
  QCoro::Task<Character> repointCompanion(QString id, QString companionId, QString monsterId);
  // A form already known keeps the order, and the PUT is still sent.
  QCoro::Task<Character> learnForm(QString id, QString monsterId, std::optional<int> index = std::nullopt);
  QCoro::Task<Character> forgetForm(QString id, QString monsterId);
  QCoro::Task<Character> summonCompanion(QString id, QString companionId);
  QCoro::Task<Character> setCompanionHitPoints(QString id, QString companionId, std::optional<int> hp, int tempHp);
  QCoro::Task<Character> wildShape(QString id, QString monsterId);
  QCoro::Task<Character> revert(QString id);
  QCoro::Task<Character> rollAbilityScores(QString id);
  QCoro::Task<Character> clearAbilityRolls(QString id);

 protected:
  std::shared_ptr<CharacterRepository> repository() const { return ref().read(characterRepositoryProvider); }

 private:
  QCoro::Task<List> build(platform::Ref& ref) override;
  void putFrom(std::uint64_t started, const Character& character);
  // Awaits a character answer and shows it.
  QCoro::Task<Character> answered(QCoro::Task<Character> pending);
  // The full PUT with companions of the listed character after `change` of its build is shown.
  QCoro::Task<Character> wholeCharacter(QString id, BuildPatch change);
  QCoro::Task<Character> putWhole(QString id, BuildPatch change);

  CampaignKey _campaignId;
  std::map<QString, std::shared_ptr<platform::Completion<>>> _wholePuts;  // the last full PUT of each character
};

template <class T>
QCoro::Task<T> CharactersController::optimistic(QString id, BuildPatch patch, std::function<QCoro::Task<T>()> request,
                                                std::function<Character(const T&)> apply) {
  auto alive = keepAlive();
  const auto started = begin();
  const std::optional<Character> before = listed(id);
  std::optional<Character> shown = before;
  if (before && patch) {
    if (std::optional<rules::CharacterBuild> built = patch(before->build())) shown = before->copyWith({.build = *built});
  }
  if (shown && before && !shown->isSameAs(*before)) putFrom(started, *shown);
  try {
    T answer = co_await request();
    putFrom(started, apply(answer));
    co_return answer;
  } catch (...) {
    if (stillCurrent(started)) {
      const std::optional<Character> now = before ? listed(id) : std::nullopt;
      if (before && now && shown && now->isSameAs(*shown)) {
        putFrom(started, *before);
      } else {
        platform::detach(refresh(), "reloading characters", [](std::string_view, std::exception_ptr) {});
      }
    }
    throw;
  }
}

// One list per home: the campaign id, none for the roster. Made when first watched, loads at once, and is
// released when nothing watches it.
inline const platform::NotifierFamily<CharactersController, CampaignKey> charactersProvider{platform::autoDispose};

}  // namespace app::characters
