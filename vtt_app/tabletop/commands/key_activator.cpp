/*
 * Decides whether a key event runs a command. activatorAccepts passes the event to whichever kind
 * of activator the variant holds, and each kind compares the event's modifiers, masked to those it
 * cares about, with the set modifiersOf builds from its flags.
 */
#include "vtt_app/tabletop/commands/key_activator.h"

#include <QKeySequence>

namespace app {

namespace {

// The four modifiers a shortcut names; the keypad and layout-group flags say nothing about what was held.
constexpr Qt::KeyboardModifiers shortcutModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

Qt::KeyboardModifiers modifiersOf(bool control, bool shift, bool alt, bool meta) {
  Qt::KeyboardModifiers modifiers;
  modifiers.setFlag(Qt::ControlModifier, control);
  modifiers.setFlag(Qt::ShiftModifier, shift);
  modifiers.setFlag(Qt::AltModifier, alt);
  modifiers.setFlag(Qt::MetaModifier, meta);
  return modifiers;
}

}  // namespace

// The masked modifiers must be equal, not just include the named ones: Alt+Control+3 does not
// match an activator for Alt+3.
bool SingleKeyActivator::accepts(const platform::KeyEvent& event) const {
  if (!event.down || event.key != key || (event.autoRepeat && !includeRepeats)) return false;
  return (event.modifiers & shortcutModifiers) == modifiersOf(control, shift, alt, meta);
}

// Shift is left out of the mask, so "?" matches whether or not the layout needs Shift for it. An
// empty character matches nothing, even an event without text.
bool CharacterActivator::accepts(const platform::KeyEvent& event) const {
  if (!event.down || event.autoRepeat || character.isEmpty() || event.text != character) return false;
  const Qt::KeyboardModifiers named = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  return (event.modifiers & named) == modifiersOf(control, false, alt, meta);
}

bool activatorAccepts(const KeyActivator& activator, const platform::KeyEvent& event) {
  return std::visit([&](const auto& a) { return a.accepts(event); }, activator);
}

SingleKeyActivator commandKey(int key, bool shift, bool includeRepeats) {
  return {.key = key, .control = true, .shift = shift, .alt = false, .meta = false, .includeRepeats = includeRepeats};
}

QString keyLabel(int key) { return QKeySequence(key).toString(QKeySequence::NativeText); }

}  // namespace app
