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
#include <optional>
#include <set>
#include <vector>

#include "tabletop_core/token_types.h"
#include "vtt_app/characters/character.h"

namespace app::characters {

// The table's initiative hook: where a rolled total goes, and the characters whose initiative the scene's
// encounter awaits now.
struct SheetInitiative {
  std::function<void(const QString& characterId, int total, int bonus)> rolled;
  std::set<QString> awaited;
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
  // None: a fixed sentence for every failure.
  SheetErrorWording describeError = {};

  bool folded() const { return narrow || compact; }
};

}  // namespace app::characters
