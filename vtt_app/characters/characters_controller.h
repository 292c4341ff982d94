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
#include <optional>
#include <vector>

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

 protected:
  std::shared_ptr<CharacterRepository> repository() const { return ref().read(characterRepositoryProvider); }

 private:
  QCoro::Task<List> build(platform::Ref& ref) override;
  void putFrom(std::uint64_t started, const Character& character);

  CampaignKey _campaignId;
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
