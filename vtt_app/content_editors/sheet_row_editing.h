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
#include "vtt_app/characters/wizard/wizard_frame.h"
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

// What such an editor keeps about its own life: the page it was opened from, what it watches, whether it is
// closed, and whether its character or row went while it was open.
class SheetRowEditorLife {
 public:
  SheetRowEditorLife(QWidget* page, QWidget* opener) : _page(page), _opener(opener) {}

  bool closed() const { return _closed; }
  bool gone() const { return _gone; }
  QWidget* opener() const { return _opener.data(); }
  void watch(std::vector<platform::Subscription> watching) { _watching = std::move(watching); }

  // Stops watching and leaves the page's route; once.
  void close();
  // Closes at once when nothing changed, else asks before discarding the changes to `shown`.
  void cancel(bool changed, const QString& shown, const char* asking);
  // Once, on the next turn of the event loop: closes the page and tells the opener `message()` — unless the page
  // closed meanwhile or `message` has nothing to tell.
  void goneWhileOpen(std::function<std::optional<QString>()> message);
  bool openerShown() const { return _opener && _opener->isVisible(); }
  void toastOnOpener(const QString& message) const;

 private:
  QWidget* _page;
  QPointer<QWidget> _opener;
  std::vector<platform::Subscription> _watching;
  bool _closed = false;
  bool _gone = false;
};

// "<what> isn't there any more" when the character went, else "<what> isn't on <character> any more".
QString goneWords(const QString& what, bool characterGone, const QString& character);

// The popup frame of such an editor, at step `current`: its steps, primary button (when it can save) and close
// call back into the editor while it is there. The caller fills in what the frame shows.
template <class Editor>
characters::WizardFrameOptions rowEditorFrame(const QPointer<Editor>& self, int current, bool canSave, bool busy) {
  characters::WizardFrameOptions options;
  options.popup = true;
  options.current = current;
  options.onStep = [self](int step) {
    if (self) self->goTo(step);
  };
  if (canSave) {
    options.onPrimary = [self] {
      if (self) self->save();
    };
  }
  options.onClose = [self] {
    if (self) self->cancel();
  };
  options.busy = busy;
  return options;
}

// Pops the route that holds `page`, and the routes above it (a question, a picker) first; nothing when the
// page is not on an active route.
void leaveRouteOf(QWidget* page);

// Makes `page` an event filter of the whole app while it is shown, so its keys come ahead of the focused field.
void filterAppWhileShown(QWidget* page);

// Whether `event` is the submit key pressed within `page`; the press then calls `submit`, and the key is
// taken from the focused field (the description would turn it into a new line).
bool tookSubmitKey(QWidget* page, QObject* watched, QEvent* event, const std::function<void()>& submit);

}  // namespace app::content_editors
