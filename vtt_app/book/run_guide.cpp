/*
 * Holds the texts and tick rules of the guide's steps and the controller behind it. The
 * constructor starts a detached read of the closed flag, while close() and reopen() change the
 * shared State, notify the listeners and start a detached write. The read reaches the State only
 * through weak pointers, so it may end after the controller without keeping the State alive.
 */
#include "vtt_app/book/run_guide.h"

#include <qcoro/qcorotask.h>

#include "platform/state/detached_task.h"
#include "table_state/revealed_book.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/run_guide_store.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

namespace {

// The parameters are taken by value because the coroutine goes on after its caller's arguments are
// gone.
QCoro::Task<> loadRunGuide(std::shared_ptr<RunGuideStore> store, QString campaignId,
                           std::weak_ptr<void> weakState, std::function<void(bool)> apply) {
  QCoro::Task<bool> reading = store->closed(campaignId);
  const bool closed = co_await std::move(reading);
  if (weakState.expired()) co_return;
  apply(closed);
}

}  // namespace

QString runStepLabel(RunStep step) {
  switch (step) {
    case RunStep::write:
      return QStringLiteral("Write a section");
    case RunStep::pin:
      return QStringLiteral("Pin an area");
    case RunStep::reveal:
      return QStringLiteral("Reveal a read-aloud");
    case RunStep::see:
      return QStringLiteral("See what they see");
  }
  // Reached only with a value outside the enumeration.
  return {};
}

QString runStepHelp(RunStep step) {
  switch (step) {
    case RunStep::write:
      return QStringLiteral("Open the book and write what happens in one place.");
    case RunStep::pin:
      return QStringLiteral("Mark where a place is on the map, so you can find it mid-session.");
    case RunStep::reveal:
      return QStringLiteral("Press the eye on a read-aloud. Your players get it in chat and in their Journal.");
    case RunStep::see:
      return QStringLiteral("Play as a test player to check what's been revealed.");
  }
  return {};
}

bool runStepOptional(RunStep step) { return step == RunStep::see; }

// Computed afresh on each call, so a step loses its tick when the book's last block or pin is
// removed.
bool runStepDone(RunStep step, const Book& book, const table_state::RevealedBook& revealed, bool seen) {
  switch (step) {
    case RunStep::write:
      return !book.blocks().empty();
    case RunStep::pin:
      return !book.pins().empty();
    case RunStep::reveal:
      return !revealed.revealed().empty();
    case RunStep::see:
      return seen;
  }
  return false;
}

RunGuideController::RunGuideController(QString campaignId, std::shared_ptr<RunGuideStore> store)
    : _campaignId(std::move(campaignId)), _store(std::move(store)) {
  std::weak_ptr<State> weak = _state;
  std::function<void(bool)> apply = [weak](bool closed) {
    std::shared_ptr<State> state = weak.lock();
    // The GM may have reopened the guide meanwhile, which the late answer must not undo.
    if (!state || state->disposed || state->loaded) return;
    state->closed = closed;
    state->loaded = true;
    state->changes.notify();
  };
  platform::detach(loadRunGuide(_store, _campaignId, std::weak_ptr<void>(_state), std::move(apply)),
                   "Reading the run guide", AppLog::shared().failureSink("book"));
}

RunGuideController::~RunGuideController() { dispose(); }

void RunGuideController::changed() {
  if (!_state->disposed) _state->changes.notify();
}

void RunGuideController::open(RunStep step) {
  if (_state->disposed) return;
  // One field holds the open step, so opening another folds the one before.
  _state->openStep = _state->openStep == step ? std::nullopt : std::optional<RunStep>(step);
  changed();
}

void RunGuideController::close() {
  if (_state->disposed) return;
  _state->closed = true;
  changed();
  record(true);
}

void RunGuideController::reopen() {
  if (_state->disposed) return;
  _state->closed = false;
  // This flag is what a late read tests before it writes closed.
  _state->loaded = true;
  changed();
  record(false);
}

void RunGuideController::markSeen() {
  if (_state->disposed) return;
  _state->seen = true;
  changed();
}

// A failed write only goes to the log's failure sink: the closed flag in the State keeps its new
// value, and nothing here tries again.
void RunGuideController::record(bool closed) {
  // The write runs on whether or not the table is still open.
  platform::detach(_store->setClosed(_campaignId, closed), "Saving the run guide",
                   AppLog::shared().failureSink("book"));
}

platform::Subscription RunGuideController::listen(std::function<void()> onChange) const {
  // After dispose() a listener can still be added but is never called, as both places that notify
  // test disposed first.
  return _state->changes.add(std::move(onChange));
}

void RunGuideController::dispose() {
  // The destructor calls this too, so a second call must do nothing.
  if (_state->disposed) return;
  _state->disposed = true;
  _state->changes = platform::ChangeNotice();
}

}  // namespace app
