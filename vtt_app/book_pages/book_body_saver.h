#pragma once
// The book editor's saving of block bodies: the newest unsaved body of each changed block waits here, and
// one serial chain of save runs sends them, each put into the book state first (so every view shows it at
// once) and then sent as the block's PATCH {"body"}. A change restarts an 800 ms timer, so a burst of typing
// gives one request per changed block carrying only its newest body.
//
//   auto saver = std::make_shared<BookBodySaver>(container, campaignId);
//   saver->setOnChanged([this] { refreshStatus(); });
//   saver->changed(block.id(), body);          // "Saving…" at once, sent 800 ms after the last change
//   co_await saver->flush()->wait();           // sent now, after any run in flight
//
// No typed text is lost: a body that fails stays pending (unless a newer one was queued meanwhile) and goes
// with the next flush, and the failure shows until a later run succeeds. A body whose block is no longer in
// the book (deleted by another GM, or while its save was in flight) can never be saved: it is dropped, and
// with nothing else pending the failure clears. The saver outlives the editor page while a run holds it, so
// what the page flushed as it closed still goes out.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"
#include "platform/state/completion.h"
#include "platform/state/state.h"

namespace app {

class Book;

class BookBodySaver : public std::enable_shared_from_this<BookBodySaver> {
 public:
  static constexpr std::chrono::milliseconds delay{800};

  BookBodySaver(platform::ProviderContainer& container, QString campaignId);
  ~BookBodySaver();
  BookBodySaver(const BookBodySaver&) = delete;
  BookBodySaver& operator=(const BookBodySaver&) = delete;

  // Told after each change of what the save status shows; none once the page is gone.
  void setOnChanged(std::function<void()> onChanged) { _onChanged = std::move(onChanged); }

  // The block's newest body, replacing an older pending one; the timer starts again.
  void changed(const QString& blockId, base::Json body);
  // Cancels the timer and queues one save run after those queued before; settles when that run has ended.
  std::shared_ptr<platform::Completion<>> flush();
  // Cancels the timer without saving.
  void stopTimer() { _timer.stop(); }
  bool timerRunning() const { return _timer.isActive(); }
  // A handout or table page's own save, counted in the status.
  void track(QCoro::Task<> save);

  // The block's pending body, or null.
  const base::Json* pendingOf(const QString& blockId) const;
  // Takes the block's pending body out (none when it had none).
  std::optional<base::Json> take(const QString& blockId);
  // Puts a body back that was taken out, unless a newer one was queued for the block meanwhile.
  bool restore(const QString& blockId, base::Json body);
  // Drops the bodies of blocks the book no longer holds; with nothing left pending, a failure clears.
  void prune(const Book& book);
  // Drops the bodies of these blocks (a deleted node's); with nothing left pending, a failure clears.
  void forget(const std::vector<QString>& blockIds);

  const std::vector<std::pair<QString, base::Json>>& pending() const { return _pending; }
  int saving() const { return _saving; }
  bool failed() const { return _failed; }
  const std::optional<QString>& failure() const { return _failure; }
  bool hasUnsaved() const { return !_pending.empty() || _saving > 0; }
  // "Try again": the failure line goes and everything pending is sent.
  void retry();
  // Whether the save chain has no run queued or running.
  bool idle() const { return _chainEnd->isSettled(); }
  // How many bodies were sent so far (each a PATCH), answered or not.
  int sentBodies() const { return _sent; }

 private:
  QCoro::Task<> runAfter(std::shared_ptr<platform::Completion<>> before, std::shared_ptr<platform::Completion<>> end);
  QCoro::Task<> saveWaiting();
  QCoro::Task<> tracked(QCoro::Task<> save);
  void clearFailureIfDone();
  void notify();
  // The container still holds the book state: a run that outlived the page and its container stops at once.
  bool live() const { return _holding.isActive(); }

  platform::ProviderContainer& _container;
  QString _campaignId;
  std::function<void()> _onChanged;
  std::vector<std::pair<QString, base::Json>> _pending;  // in the order the blocks were first changed
  QTimer _timer;
  int _saving = 0;
  int _sent = 0;
  bool _failed = false;
  std::optional<QString> _failure;
  std::shared_ptr<platform::Completion<>> _chainEnd;
  // Keeps the campaign's book state alive while bodies wait or go out.
  platform::Subscription _holding;
};

}  // namespace app
