/*
 * Supplies the dice providers: the roll function, the live feed, the roll history and the
 * visibility choice. A history load first connects to the feed, then fetches the stored rolls and
 * joins them with what came in meanwhile through add(). Lists are replaced rather than edited, so
 * a RollList already handed out stays as it was. A new session makes a new feed, and through the
 * watch on that feed the history loads again.
 */
#include "vtt_app/dice/dice_providers.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace app {

namespace {

bool holdsRoll(const std::vector<protocol::DiceRoll>& rolls, const std::string& id) {
  return std::any_of(rolls.begin(), rolls.end(), [&](const protocol::DiceRoll& roll) { return roll.id() == id; });
}

// The session is held for the whole roll, however long the answer takes.
QCoro::Task<protocol::DiceRoll> rollThrough(std::shared_ptr<CampaignSession> session, QString expression,
                                            protocol::RollVisibility visibility, std::optional<protocol::RollLabel> label) {
  // Lives in the coroutine frame with the by-value arguments, so all of them last until the answer
  // comes.
  SessionDice dice(std::move(session));
  co_return co_await dice.roll(std::move(expression), visibility, std::move(label));
}

}  // namespace

bool RollList::contains(const std::string& id) const { return holdsRoll(*_rolls, id); }

// With a, b, c buffered in that order and c, x loaded, the buffered c is skipped and the result is
// b, a, c, x.
RollList RollHistory::joined(const std::vector<protocol::DiceRoll>& buffered, std::vector<protocol::DiceRoll> loaded) {
  std::unordered_set<std::string> loadedIds;
  for (const protocol::DiceRoll& roll : loaded) loadedIds.insert(roll.id());
  std::vector<protocol::DiceRoll> rolls;
  rolls.reserve(std::min<std::size_t>(buffered.size() + loaded.size(), DiceRepository::historyLimit));
  for (auto roll = buffered.rbegin(); roll != buffered.rend(); ++roll) {
    if (!loadedIds.contains(roll->id())) rolls.push_back(*roll);
  }
  for (protocol::DiceRoll& roll : loaded) rolls.push_back(std::move(roll));
  if (rolls.size() > static_cast<std::size_t>(DiceRepository::historyLimit)) {
    rolls.erase(rolls.begin() + DiceRepository::historyLimit, rolls.end());
  }
  return RollList(std::move(rolls));
}

void RollHistory::add(protocol::DiceRoll roll) {
  // Comes before the checks below, so a roll that arrives during the first load, when there is no
  // list yet, still reaches joined().
  if (_buffer && !holdsRoll(*_buffer, roll.id())) _buffer->push_back(roll);
  if (!mounted()) return;
  const std::optional<RollList>& held = state().value();
  if (!held || held->contains(roll.id())) return;
  std::vector<protocol::DiceRoll> rolls;
  rolls.reserve(std::min<std::size_t>(held->size() + 1, DiceRepository::historyLimit));
  rolls.push_back(std::move(roll));
  const auto& before = held->rolls();
  // Leaves one place for the new roll: with 200 held, the newest 199 stay.
  const std::size_t keep = std::min<std::size_t>(before.size(), DiceRepository::historyLimit - 1);
  rolls.insert(rolls.end(), before.begin(), before.begin() + static_cast<std::ptrdiff_t>(keep));
  setData(RollList(std::move(rolls)));
}

QCoro::Task<RollList> RollHistory::build(platform::Ref& ref) {
  auto buffer = std::make_shared<std::vector<protocol::DiceRoll>>();
  // add() fills the buffer through the member, while this load keeps its own pointer, so a later
  // load that replaces the member cannot take these rolls away.
  _buffer = buffer;
  if (std::shared_ptr<DiceFeed> feed = ref.watch(diceFeedProvider(_campaignId))) {
    const QMetaObject::Connection rolls =
        QObject::connect(feed.get(), &DiceFeed::rolls, [this](const protocol::DiceRoll& roll) { add(roll); });
    const QMetaObject::Connection live =
        QObject::connect(feed.get(), &DiceFeed::wentLive, [ref] { ref.invalidateSelf(); });
    // Each load with a feed connects anew; without this the old handlers would pile up, and the
    // first could call add() through `this` after disposal.
    ref.onDispose([rolls, live] {
      QObject::disconnect(rolls);
      QObject::disconnect(live);
    });
  }
  // Read, not watched: a changed client does not by itself reload the history.
  const std::shared_ptr<DiceRepository> repository = ref.read(diceRepositoryProvider);
  const QString campaignId = _campaignId;
  std::vector<protocol::DiceRoll> loaded = co_await repository->history(campaignId);
  if (_buffer == buffer) _buffer.reset();  // a newer load keeps its own buffer
  co_return joined(*buffer, std::move(loaded));
}

const platform::Provider<std::shared_ptr<DiceRepository>> diceRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<DiceRepository>(ref.watch(apiClientProvider)); }};

const platform::Family<std::shared_ptr<DiceFeed>, QString> diceFeedProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& campaignId) -> std::shared_ptr<DiceFeed> {
      return std::make_shared<SessionDice>(ref.watch(campaignSessionProvider(campaignId)));
    }};

const platform::Provider<DiceRoller> diceRollerProvider{[](platform::Ref& ref) -> DiceRoller {
  // Reading inside the call rather than watching keeps the function itself from being made again
  // when a session changes.
  return [ref](QString campaignId, QString expression, protocol::RollVisibility visibility,
               std::optional<protocol::RollLabel> label) {
    return rollThrough(ref.read(campaignSessionProvider(campaignId)), std::move(expression), visibility,
                       std::move(label));
  };
}};

const platform::NotifierFamily<RollVisibilityChoice, QString> rollVisibilityProvider{
    [](const QString&) { return std::make_shared<RollVisibilityChoice>(); }};

}  // namespace app
