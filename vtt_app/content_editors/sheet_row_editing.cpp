/*
 * Carries the shared life of an editor page opened from a sheet's row: it subscribes to the
 * character's data, reads it again on demand, asks before edits are dropped and pops the page's
 * route. Cancelling and a vanished character or row both end in SheetRowEditorLife::close, which
 * acts once. For the submit key, filterAppWhileShown lets the page see the application's events
 * first, and tookSubmitKey decides whether an event is that key pressed within the page.
 */
#include "vtt_app/content_editors/sheet_row_editing.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app::content_editors {

std::vector<platform::Subscription> watchCharacterAndLibrary(platform::ProviderContainer& container,
                                                             const characters::CharacterHome& home,
                                                             std::function<void()> changed) {
  const std::optional<QString> campaignId = home.campaignId();
  // The new value is ignored: the callback only says that something changed, and the editor reads
  // both sources again.
  const auto onChange = [changed = std::move(changed)](const auto&) { changed(); };
  std::vector<platform::Subscription> watching;
  if (campaignId) {
    watching.push_back(container.listen(contentLibraryProvider(*campaignId), onChange));
  } else {
    // A character outside a campaign draws on the homebrew library. readCharacterAndLibrary makes
    // the same choice, and the two must stay in step or the editor would watch one library and
    // read another.
    watching.push_back(container.listen(scopeLibraryProvider(ContentScope::homebrew()), onChange));
  }
  watching.push_back(container.listen(characters::charactersProvider(campaignId), onChange));
  return watching;
}

CharacterAndLibrary readCharacterAndLibrary(platform::ProviderContainer& container,
                                            const characters::CharacterHome& home, const QString& characterId) {
  const std::optional<QString> campaignId = home.campaignId();
  const auto& list = container.read(characters::charactersProvider(campaignId));
  CharacterAndLibrary read;
  read.library = campaignId ? container.read(contentLibraryProvider(*campaignId)).value()
                            : container.read(scopeLibraryProvider(ContentScope::homebrew())).value();
  // A list without a value leaves `gone` false, so a list that can't be read yet is not taken for
  // a missing character. A list that is read but empty does set it.
  if (!list.value()) return read;
  for (const characters::Character& listed : *list.value()) {
    if (listed.id() == characterId) read.character = listed;
  }
  read.gone = !read.character;
  return read;
}

// The arguments are taken by value because the coroutine outlives the call that started it.
QCoro::Task<> askBeforeDiscarding(QPointer<QWidget> page, QString shown, std::function<void()> discard) {
  if (!page) co_return;
  QCoro::Task<bool> asking = confirm(page, QStringLiteral("Discard your changes to ") + shown + QStringLiteral("?"),
                                     QStringLiteral("What you've changed here isn't saved."), QStringLiteral("Discard"),
                                     QStringLiteral("Keep editing"));
  const bool discarded = co_await std::move(asking);
  // The page is tested again because it may have been destroyed while the question was open.
  if (page && discarded) discard();
}

void SheetRowEditorLife::close() {
  if (_closed) return;
  // Set before the route is popped, so a second close during the pop returns at once. The
  // subscriptions go next, so no change reaches an editor that is leaving.
  _closed = true;
  _watching.clear();
  leaveRouteOf(_page);
}

void SheetRowEditorLife::cancel(bool changed, const QString& shown, const char* asking) {
  if (!changed) {
    close();
    return;
  }
  // The callback holds a bare `this`. That works because it runs only while the page exists, and
  // this life is a member of the page.
  platform::detach(askBeforeDiscarding(_page, shown, [this] { close(); }), asking,
                   AppLog::shared().failureSink("characters"));
}

void SheetRowEditorLife::goneWhileOpen(std::function<std::optional<QString>()> message) {
  // Later calls are ignored even if the first message turned out to have nothing to tell.
  if (_gone) return;
  _gone = true;
  // The page is the timer's context, so this life (a member of it) is alive whenever the timer fires.
  QTimer::singleShot(0, _page, [this, message = std::move(message)] {
    if (_closed) return;
    // Asked when the timer fires and not when it was set, so the words fit the state at that
    // moment.
    const std::optional<QString> told = message();
    if (!told) return;
    close();
    toastOnOpener(*told);
  });
}

// The message is dropped, not kept for later, when the opener is destroyed or hidden.
void SheetRowEditorLife::toastOnOpener(const QString& message) const {
  if (openerShown()) BrindleToast::show(_opener.data(), message);
}

QString goneWords(const QString& what, bool characterGone, const QString& character) {
  return characterGone ? what + QStringLiteral(" isn't there any more")
                       : what + QStringLiteral(" isn't on ") + character + QStringLiteral(" any more");
}

void leaveRouteOf(QWidget* page) {
  Route* route = Route::of(page);
  if (!route || !route->isActive() || !route->stack()) return;
  // The stack is fetched first, so the route need not be asked for anything once popping starts.
  PageStack* stack = route->stack();
  // Stops with the page's own route on top; the pop below then removes that one.
  stack->popUntil([route](const Route& other) { return &other == route; });
  stack->pop();
}

namespace {

// Follows the page's showing and hiding; the page stops filtering when this goes with it.
class AppFilterWhileShown final : public QObject {
 public:
  explicit AppFilterWhileShown(QWidget* page) : QObject(page), _page(page) {
    page->installEventFilter(this);
    // A page that is already visible gets no Show event for this, so the filter is installed
    // directly.
    if (page->isVisible()) qApp->installEventFilter(page);
  }
  ~AppFilterWhileShown() override {
    if (_page) qApp->removeEventFilter(_page);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt runs the filter installed last first, and installing one again moves it to the front
    // without doubling it. Each showing therefore puts the page ahead again.
    if (watched == _page && event->type() == QEvent::Show) qApp->installEventFilter(_page);
    if (watched == _page && event->type() == QEvent::Hide) qApp->removeEventFilter(_page);
    // Only observes, so the page still handles its own events.
    return false;
  }

 private:
  QWidget* _page;
};

}  // namespace

void filterAppWhileShown(QWidget* page) { new AppFilterWhileShown(page); }

bool tookSubmitKey(QWidget* page, QObject* watched, QEvent* event, const std::function<void()>& submit) {
  // Qt sends ShortcutOverride ahead of KeyPress. Accepting it keeps a shortcut from claiming the
  // key, and since only the KeyPress calls `submit`, one press submits once. Both types are
  // QKeyEvents, which the cast below relies on.
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  const auto& key = static_cast<const QKeyEvent&>(*event);
  // The filter sees the whole application, so keys in other windows and pages are left alone here.
  if (!widget || (widget != page && !page->isAncestorOf(widget)) || !characters::SheetFormDialog::isSubmitKey(key)) {
    return false;
  }
  if (event->type() == QEvent::KeyPress) submit();
  event->accept();
  return true;
}

}  // namespace app::content_editors
