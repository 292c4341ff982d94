/*
 * Collects changed block bodies and sends them in runs that never overlap. The timer or a caller
 * starts flush(), which links a new completion to the end of the chain; runAfter() waits for the
 * link before it, lets saveWaiting() send what is pending, then settles its own link. Pages' own
 * saves go through tracked() instead, outside the chain but sharing the saving count and the
 * failure state. The coroutines keep the saver alive through shared_from_this(), so it must be
 * owned by a shared_ptr before the first flush.
 */
#include "vtt_app/book_pages/book_body_saver.h"

#include <algorithm>
#include <exception>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

namespace {

bool bookHoldsBlock(const Book& book, const QString& blockId) {
  return std::any_of(book.blocks().begin(), book.blocks().end(),
                     [&blockId](const BookBlock& block) { return block.id() == blockId; });
}

// The detail a failed save shows: the service's, for its answers under 500 only.
std::optional<QString> bookSaveDetail(const std::exception_ptr& error) {
  // An exception_ptr can't be looked into, so it is thrown again here to sort it by type. A 422
  // gives its detail; a 503, or an error that isn't an ApiProblem, gives none.
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    if (problem.status() < 500) return problem.detail();
  } catch (...) {
  }
  return std::nullopt;
}

bool bookBlockMissing(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    return problem.status() == 404;
  } catch (...) {
  }
  return false;
}

}  // namespace

BookBodySaver::BookBodySaver(platform::ProviderContainer& container, QString campaignId)
    : _container(container), _campaignId(std::move(campaignId)), _chainEnd(std::make_shared<platform::Completion<>>()) {
  // The chain starts with a settled link, so idle() is true from the start and the first flush has
  // nothing to wait for.
  _chainEnd->settle();
  _timer.setSingleShot(true);
  _timer.setInterval(delay);
  // Capturing this is enough because the timer is a member and can't fire after the saver is gone.
  QObject::connect(&_timer, &QTimer::timeout, [this] { flush(); });
  _holding = _container.listen(bookProvider(_campaignId), [](const auto&) {});
}

BookBodySaver::~BookBodySaver() = default;

void BookBodySaver::notify() {
  if (_onChanged) _onChanged();
}

void BookBodySaver::changed(const QString& blockId, base::Json body) {
  const auto found = std::find_if(_pending.begin(), _pending.end(), [&blockId](const auto& entry) { return entry.first == blockId; });
  if (found != _pending.end()) {
    // Replacing in place keeps one entry per block and the block's position in the sending order.
    found->second = std::move(body);
  } else {
    _pending.emplace_back(blockId, std::move(body));
  }
  _timer.start();
  notify();
}

const base::Json* BookBodySaver::pendingOf(const QString& blockId) const {
  for (const auto& entry : _pending) {
    if (entry.first == blockId) return &entry.second;
  }
  return nullptr;
}

std::optional<base::Json> BookBodySaver::take(const QString& blockId) {
  const auto found = std::find_if(_pending.begin(), _pending.end(), [&blockId](const auto& entry) { return entry.first == blockId; });
  if (found == _pending.end()) return std::nullopt;
  base::Json body = std::move(found->second);
  _pending.erase(found);
  notify();
  return body;
}

bool BookBodySaver::restore(const QString& blockId, base::Json body) {
  // The body in the queue is the newer one, so the caller's is dropped and false tells it so. A
  // restored body doesn't start the timer: it goes out with the next flush.
  if (pendingOf(blockId)) return false;
  _pending.emplace_back(blockId, std::move(body));
  notify();
  return true;
}

void BookBodySaver::clearFailureIfDone() {
  // While a save is still out its result decides the failure state, so nothing is cleared before
  // the count is back at 0.
  if (_pending.empty() && _saving == 0 && _failed) {
    _failed = false;
    _failure.reset();
  }
}

void BookBodySaver::prune(const Book& book) {
  const auto before = _pending.size();
  std::erase_if(_pending, [&book](const auto& entry) { return !bookHoldsBlock(book, entry.first); });
  if (_pending.size() == before) return;
  clearFailureIfDone();
  notify();
}

void BookBodySaver::forget(const std::vector<QString>& blockIds) {
  std::erase_if(_pending, [&blockIds](const auto& entry) {
    return std::find(blockIds.begin(), blockIds.end(), entry.first) != blockIds.end();
  });
  clearFailureIfDone();
  notify();
}

void BookBodySaver::retry() {
  _failed = false;
  _failure.reset();
  notify();
  flush();
}

std::shared_ptr<platform::Completion<>> BookBodySaver::flush() {
  _timer.stop();
  // The old end is kept and replaced before the run starts, so runs line up: a second flush during
  // run A waits for A, and a third waits for the second.
  std::shared_ptr<platform::Completion<>> before = _chainEnd;
  auto end = std::make_shared<platform::Completion<>>();
  _chainEnd = end;
  platform::detach(runAfter(std::move(before), end), "Saving book blocks", AppLog::shared().failureSink(QStringLiteral("book")));
  return end;
}

QCoro::Task<> BookBodySaver::runAfter(std::shared_ptr<platform::Completion<>> before,
                                      std::shared_ptr<platform::Completion<>> end) {
  const std::shared_ptr<BookBodySaver> self = shared_from_this();
  // Bodies are picked up only after this wait, so a change made while the run was queued still
  // goes with it.
  co_await before->wait();
  try {
    co_await saveWaiting();
  } catch (...) {
    // The error must stop here: if the link below were left unsettled, each later run would wait
    // forever.
    AppLog::error(QStringLiteral("Saving book blocks failed"), std::current_exception());
  }
  end->settle();
}

QCoro::Task<> BookBodySaver::saveWaiting() {
  if (_pending.empty() || !live()) co_return;
  const std::shared_ptr<BookBodySaver> self = shared_from_this();
  // Emptying the queue lets edits made during the run gather for the next one. It also means
  // pendingOf() returns null for a body that is on its way.
  std::vector<std::pair<QString, base::Json>> run = std::exchange(_pending, {});
  ++_saving;
  notify();
  struct Refused {
    QString blockId;
    base::Json body;
    std::optional<QString> detail;
  };
  std::vector<Refused> refused;
  bool missing = false;
  const std::shared_ptr<BookRepository> books = _container.read(bookRepositoryProvider);
  for (std::pair<QString, base::Json>& entry : run) {
    if (!live()) co_return;
    try {
      _container.read(bookProvider(_campaignId).notifier()).putBody(entry.first, entry.second);
      // Made before the await: a braced temporary inside a co_await expression is destroyed twice by g++ 12.
      const BookBlockChange change{.body = entry.second};
      auto sending = books->changeBlock(_campaignId, entry.first, change);
      ++_sent;
      co_await std::move(sending);
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      // One refused block doesn't end the run: the error is noted and the loop goes on to the next
      // body.
      missing = missing || bookBlockMissing(error);
      refused.push_back({entry.first, std::move(entry.second), bookSaveDetail(error)});
    }
  }
  // A block that is gone can never take its body: the book is loaded again to learn which ones are.
  if (missing && live()) {
    try {
      co_await _container.read(bookProvider(_campaignId).notifier()).reload();
    } catch (...) {
    }
  }
  if (!live()) co_return;
  const std::optional<Book>& book = _container.read(bookProvider(_campaignId)).value();
  bool failed = false;
  std::optional<QString> detail;
  for (Refused& each : refused) {
    // With no book value to check against, each refused body is kept, since nothing shows that its
    // block is gone.
    if (book && !bookHoldsBlock(*book, each.blockId)) continue;
    failed = true;
    // The last refused block still in the book sets the detail, even to none: a 409 followed by a
    // 503 shows no detail.
    detail = each.detail;
    // A newer body queued meanwhile wins over the one that failed.
    if (!pendingOf(each.blockId)) _pending.emplace_back(each.blockId, std::move(each.body));
  }
  --_saving;
  _failed = failed;
  _failure = failed ? detail : std::nullopt;
  notify();
}

QCoro::Task<> BookBodySaver::tracked(QCoro::Task<> save) {
  // Holds the saver until the page's save has ended. This save isn't a link of the chain, so
  // idle() doesn't wait for it, though hasUnsaved() counts it.
  const std::shared_ptr<BookBodySaver> self = shared_from_this();
  ++_saving;
  notify();
  try {
    co_await std::move(save);
    --_saving;
    _failed = false;
    _failure.reset();
  } catch (...) {
    --_saving;
    _failed = true;
    _failure = bookSaveDetail(std::current_exception());
  }
  notify();
}

void BookBodySaver::track(QCoro::Task<> save) {
  platform::detach(tracked(std::move(save)), "Saving a book page", AppLog::shared().failureSink(QStringLiteral("book")));
}

}  // namespace app
