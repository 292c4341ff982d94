#pragma once
// What a host gives the character sheet: which character of which home, how it closes, how much room it
// has, and what only the live table knows (whose turn it is, the token's conditions and dead flag, the
// initiative the encounter awaits, the companions on the table). The full-screen page gives the home and
// the character and leaves the table's fields empty.
//
//   CharacterSheetConfig config{.home = CharacterHome::inRoster(), .characterId = id, .titlePage = true};
//   config.onClose = [this] { PageStack::of(this)->maybePop(); };
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/state/subscription.h"
#include "tabletop_core/token_types.h"
#include "vtt_app/characters/character.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/condition_effects.h"
#pragma pop_macro("slots")

namespace app::characters {

// The table's initiative hook: where a rolled total goes, and the characters whose initiative the scene's
// encounter awaits now.
struct SheetInitiative {
  std::function<void(const QString& characterId, int total, int bonus)> rolled;
  std::set<QString> awaited;
};

// The table's marks on the character's tokens: which token to act on, its conditions and dead flag, marking
// and clearing them, the campaign's conditions, and listening to every change of the scene.
struct SheetConditionMarks {
  std::function<std::optional<std::string>(const std::string& characterId)> tokenOf;
  std::function<rules::ConditionLibrary()> conditions;
  std::function<std::vector<tabletop::TokenCondition>(const std::string& tokenId)> conditionsOf;
  std::function<bool(const std::string& tokenId)> deadOf;
  std::function<void(const std::string& tokenId, const std::vector<tabletop::TokenCondition>& conditions)> mark;
  std::function<void(const std::string& characterId, const std::string& key)> clear;
  std::function<platform::Subscription(std::function<void()>)> listen;
};

// The app's one sentence for a failure (`describeError`, which lives above the sheet's area).
using SheetErrorWording = std::function<QString(const std::exception_ptr&)>;

struct CharacterSheetConfig {
  CharacterHome home = CharacterHome::inRoster();
  QString characterId;
  std::function<void()> onClose = {};
  std::function<void()> onPopOut = {};  // docked only
  std::function<void()> onExpand = {};  // a compact floating sheet only
  bool showClose = true;
  // Folds the two pages into one page of tabs.
  bool narrow = false;
  // Only the right page, without tabs.
  bool compact = false;
  std::function<void()> onPlaceToken = {};
  bool titlePage = false;
  // It is this character's turn in the scene's encounter.
  bool onTurn = false;
  std::vector<tabletop::TokenCondition> marked = {};
  bool isDead = false;
  std::optional<SheetInitiative> initiative = std::nullopt;
  std::set<QString> placedCompanions = {};
  std::function<void(const QString& companionId)> onToggleCompanion = {};
  // At the table only.
  std::shared_ptr<const SheetConditionMarks> conditionMarks = {};
  // None: a fixed sentence for every failure.
  SheetErrorWording describeError = {};

  bool folded() const { return narrow || compact; }
};

}  // namespace app::characters
