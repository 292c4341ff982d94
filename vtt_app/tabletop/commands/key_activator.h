#pragma once
// The keys that run a table command: a single key held with exactly the named modifiers, or a typed
// character ("?"). Key-ups never count; a repeat counts only for a single key that takes repeats.
//
//   SingleKeyActivator undo = commandKey(Qt::Key_Z, /*shift=*/false, /*includeRepeats=*/false);
//   if (activatorAccepts(undo, event)) ...
#include <QString>
#include <Qt>
#include <variant>

#include "platform/game/game_events.h"

namespace app {

struct SingleKeyActivator {
  int key = 0;  // Qt::Key
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;
  bool includeRepeats = false;

  // A key-down of the key, or a repeat when repeats count, with each of Control, Shift, Alt and Meta held
  // exactly when its flag is set.
  bool accepts(const platform::KeyEvent& event) const;
  friend bool operator==(const SingleKeyActivator&, const SingleKeyActivator&) = default;
};

struct CharacterActivator {
  QString character;
  bool alt = false;
  bool control = false;
  bool meta = false;

  // The key-down that types the character, Shift being part of typing it.
  bool accepts(const platform::KeyEvent& event) const;
  friend bool operator==(const CharacterActivator&, const CharacterActivator&) = default;
};

using KeyActivator = std::variant<SingleKeyActivator, CharacterActivator>;

bool activatorAccepts(const KeyActivator& activator, const platform::KeyEvent& event);

// Control and the key (Shift only when asked), never Alt or Meta. Control is the Control key everywhere.
SingleKeyActivator commandKey(int key, bool shift = false, bool includeRepeats = true);

// The key's name as the platform shows it on a key cap or in a tooltip: "V", "Esc".
QString keyLabel(int key);

}  // namespace app
