#pragma once
// For the dice and chat tests: roll records at a second of one fixed minute, and the ids of a roll list.
#include <string>
#include <vector>

#include "base/timestamp.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_protocol/dice_roll.h"

namespace app {

// A public roll of "1d20" that came up 7, at second `second` of 2024-05-01T10:00.
inline protocol::DiceRoll testRoll(const std::string& id, int second) {
  const base::Timestamp at = base::Timestamp::parse("2024-05-01T10:00:00Z").plusMicros(second * 1'000'000LL);
  protocol::DiceTerm d20(false, 7, 1, 20, std::nullopt, {protocol::Die(7, false)}, false, false);
  return protocol::DiceRoll(id, "c1", "u1", "Ada", "1d20", protocol::RollResult({d20}, 7),
                            protocol::RollVisibility::public_, std::nullopt, std::nullopt, at);
}

inline std::vector<std::string> rollIds(const RollList& list) {
  std::vector<std::string> ids;
  for (const protocol::DiceRoll& roll : list.rolls()) ids.push_back(roll.id());
  return ids;
}

}  // namespace app
