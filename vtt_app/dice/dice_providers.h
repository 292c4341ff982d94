#pragma once
// Dice in the provider container: the one roll function every roll button calls, each campaign's live roll
// feed and roll history, and the free-roll visibility each campaign remembers.
//
//   const app::DiceRoller& roll = container.read(app::diceRollerProvider);
//   protocol::DiceRoll made = co_await roll(campaignId, "1d20+5", protocol::RollVisibility::public_, label);
//   container.read(app::rollHistoryProvider(campaignId).notifier()).add(made);
//   const auto& history = container.read(app::rollHistoryProvider(campaignId));   // AsyncValue<RollList>
//   container.read(app::rollVisibilityProvider(campaignId).notifier()).pick(protocol::RollVisibility::gm);
//
// The history joins the stored rolls (REST), the announced ones (`DiceFeed::rolls`) and the user's own
// (`add`), newest first, each id once, at most 200. Announced rolls that come while the stored ones load
// wait in a load buffer; the history loads again each time the session goes live, since nothing missed
// while offline is replayed.
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/dice/dice_repository.h"
#include "vtt_app/dice/session_dice.h"
#include "vtt_protocol/dice_roll.h"

namespace app {

// One campaign's rolls, newest first, ids unique. No value equality (rolls have none): two lists are equal
// only when they share storage, so every replacement is a change and an add that changes nothing is not.
class RollList {
 public:
  RollList() : _rolls(std::make_shared<const std::vector<protocol::DiceRoll>>()) {}
  explicit RollList(std::vector<protocol::DiceRoll> rolls)
      : _rolls(std::make_shared<const std::vector<protocol::DiceRoll>>(std::move(rolls))) {}

  const std::vector<protocol::DiceRoll>& rolls() const { return *_rolls; }
  std::size_t size() const { return _rolls->size(); }
  bool contains(const std::string& id) const;

  bool isSameAs(const RollList& other) const { return _rolls == other._rolls; }
  friend bool operator==(const RollList& a, const RollList& b) { return a.isSameAs(b); }

 private:
  std::shared_ptr<const std::vector<protocol::DiceRoll>> _rolls;
};

class RollHistory final : public platform::AsyncNotifier<RollList> {
 public:
  explicit RollHistory(QString campaignId) : _campaignId(std::move(campaignId)) {}
  const QString& campaignId() const { return _campaignId; }

  // A roll this user made, or one announced: it goes ahead of the list unless its id is there already (the
  // copy held stays), and the oldest past 200 drops off. While the list loads it also waits in the load
  // buffer; without a list (first load, or it failed) nothing else happens.
  void add(protocol::DiceRoll roll);

  // The list a load makes: the buffered rolls newest first (the last to arrive first) without those the
  // loaded list holds, then the loaded list as received, cut to 200.
  static RollList joined(const std::vector<protocol::DiceRoll>& buffered, std::vector<protocol::DiceRoll> loaded);

 private:
  QCoro::Task<RollList> build(platform::Ref& ref) override;

  QString _campaignId;
  std::shared_ptr<std::vector<protocol::DiceRoll>> _buffer;  // only while a load runs
};

// The free-roll visibility of one campaign (the dice panel's and the chat's roll command), public at first.
class RollVisibilityChoice final : public platform::Notifier<protocol::RollVisibility> {
 public:
  void pick(protocol::RollVisibility visibility) { setState(visibility); }

 private:
  protocol::RollVisibility build(platform::Ref&) override { return protocol::RollVisibility::public_; }
};

// The roll function: campaign id, expression, visibility, label. Empty means rolling is unavailable.
using DiceRoller = std::function<QCoro::Task<protocol::DiceRoll>(
    QString campaignId, QString expression, protocol::RollVisibility visibility, std::optional<protocol::RollLabel> label)>;

// A DiceRepository over the signed-in REST client, made again when that client changes.
extern const platform::Provider<std::shared_ptr<DiceRepository>> diceRepositoryProvider;
// The campaign's SessionDice over its session; null would mean no live feed (the history then loads once).
extern const platform::Family<std::shared_ptr<DiceFeed>, QString> diceFeedProvider;
// Reads the campaign's session on each call and rolls through a SessionDice made for that roll; when no page
// holds the session, the one made then is not live yet and the roll fails at once with "NOT_CONNECTED".
extern const platform::Provider<DiceRoller> diceRollerProvider;
// Made when first watched, released when nothing watches or listens to it.
inline const platform::NotifierFamily<RollHistory, QString> rollHistoryProvider{platform::autoDispose};
// Kept for the container's life.
extern const platform::NotifierFamily<RollVisibilityChoice, QString> rollVisibilityProvider;

}  // namespace app
