#pragma once
// What the editors opened from a sheet's row share (the entry editor and the feature editor): watching the
// character and its library, reading them again, asking before unsaved changes go, leaving the page, and
// taking the submit key ahead of the focused field.
//
//   _watching = watchCharacterAndLibrary(_container, _home, [this] { rebuild(); });
//   const CharacterAndLibrary read = readCharacterAndLibrary(_container, _home, _characterId);
//   if (read.gone) { goneWhileOpen(true); return; }
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_rules/sheet/content_library.h"

class QEvent;
class QObject;

namespace app::content_editors {

// Calls `changed` whenever the character list or the library of the character's home changes.
std::vector<platform::Subscription> watchCharacterAndLibrary(platform::ProviderContainer& container,
                                                             const characters::CharacterHome& home,
                                                             std::function<void()> changed);

// The character and its home's library as they stand; `gone` once the list is read without the character.
struct CharacterAndLibrary {
  std::optional<characters::Character> character;
  std::optional<rules::ContentLibrary> library;
  bool gone = false;
};
CharacterAndLibrary readCharacterAndLibrary(platform::ProviderContainer& container,
                                            const characters::CharacterHome& home, const QString& characterId);

// Asks "Discard your changes to <shown>?" over `page`; calls `discard` when the user agrees and the page is
// still there.
QCoro::Task<> askBeforeDiscarding(QPointer<QWidget> page, QString shown, std::function<void()> discard);

// Pops the route that holds `page`, and the routes above it (a question, a picker) first; nothing when the
// page is not on an active route.
void leaveRouteOf(QWidget* page);

// Makes `page` an event filter of the whole app while it is shown, so its keys come ahead of the focused field.
void filterAppWhileShown(QWidget* page);

// Whether `event` is the submit key pressed within `page`; the press then calls `submit`, and the key is
// taken from the focused field (the description would turn it into a new line).
bool tookSubmitKey(QWidget* page, QObject* watched, QEvent* event, const std::function<void()>& submit);

}  // namespace app::content_editors
