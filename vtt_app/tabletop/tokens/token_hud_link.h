#pragma once
// What the token HUD reads of the campaign and asks of it: the campaign token link's answers and actions,
// handed down as hooks since the link lives above the table. Every hook is installed by whoever makes it;
// the HUD treats a missing one as an answer of none.
//
//   TokenHudLink link = campaignLink.hudLink();
//   auto* hud = new TokenHud(game, &link, quickBars, map);   // the link outlives the HUD
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/state/subscription.h"
#include "tabletop_core/token_model.h"
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/movement.h"

// The rules name members `slots`, which Qt defines as a keyword macro: set aside while they are read.
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/light_sources.h"
#pragma pop_macro("slots")

namespace app {

struct LinkedHitPoints {
  int current = 0;
  int max = 0;
  int temp = 0;
  friend bool operator==(const LinkedHitPoints&, const LinkedHitPoints&) = default;
};

// A stat block's senses in feet, 0 where it names none.
struct LinkedSenses {
  double blindsight = 0;
  double darkvision = 0;
  double tremorsense = 0;
  double truesight = 0;
  friend bool operator==(const LinkedSenses&, const LinkedSenses&) = default;
};

// One light a character can light: what it is, the detail shown beside it and whether it can be lit now.
struct LightSourceOffer {
  std::string detail;
  rules::LightSourceOption option;
  bool usable = false;
};

// A character's known forms that the library has, (monster id, name); the current form's name; uses left.
struct WildShapeOffer {
  std::vector<std::pair<std::string, std::string>> forms = {};
  std::optional<std::string> current = std::nullopt;
  std::optional<int> usesLeft = std::nullopt;
};

using MovementSpeeds = std::map<rules::Movement, int>;

struct TokenHudLink {
  std::function<platform::Subscription(std::function<void()>)> listen;
  // Whether the local user plays the character (the GM plays every one).
  std::function<bool(const std::string&)> plays;
  // Every non-draft character of the campaign, id to name.
  std::function<std::map<std::string, std::string>()> characters;
  // The players' display names by user id.
  std::function<std::map<std::string, std::string>()> members;
  // The campaign's condition catalogue by key; empty until the content library has arrived.
  std::function<rules::ConditionLibrary()> conditions;

  // By character id: its hit points (none while withheld from this user), armour class, speeds and
  // initiative modifier from its sheet; its light options and wild shape.
  std::function<std::optional<LinkedHitPoints>(const std::string&)> hitPoints;
  std::function<void(const std::string&, int)> setCurrentHp;
  std::function<std::optional<int>(const std::string&)> armorClass;
  std::function<std::optional<MovementSpeeds>(const std::string&)> speeds;
  std::function<std::optional<int>(const std::string&)> initiative;
  std::function<void(const std::string&)> openSheet;
  std::function<std::optional<std::vector<LightSourceOffer>>(const std::string&)> lightSources;
  std::function<std::optional<WildShapeOffer>(const std::string&)> wildShape;
  std::function<QCoro::Task<>(const std::string&, const std::string&)> shape;
  std::function<QCoro::Task<>(const std::string&)> revert;

  // By monster entry id: its speeds (none when the library has no such entry), initiative and senses.
  std::function<std::optional<MovementSpeeds>(const std::string&)> monsterSpeeds;
  std::function<std::optional<int>(const std::string&)> monsterInitiative;
  std::function<std::optional<LinkedSenses>(const std::string&)> monsterSenses;
  // A content entry's name, or none.
  std::function<std::optional<std::string>(const std::string&)> contentName;
  // The senses a token sees with: a character's token takes darkvision and blindsight from its sheet.
  std::function<tabletop::TokenVision(const tabletop::TokenModel&)> visionOf;

  // By token: whether it waits in the scene's encounter for an initiative; its roll; a light from a
  // character's option.
  std::function<bool(const std::string&)> waitsForInitiative;
  std::function<QCoro::Task<>(const tabletop::TokenModel&)> rollInitiative;
  std::function<QCoro::Task<>(const tabletop::TokenModel&, const LightSourceOffer&)> lightFrom;
};

}  // namespace app
