/*
 * Keeps one websocket session with the service alive and in step. A loop fetches a ticket,
 * connects, runs the connection until it ends and tries again after a growing delay. Frames pass
 * from the socket through `onFrame` to `dispatch`, which hands snapshots and consecutive events to
 * the listener and settles the commands waiting in `pending`. `lastSeq` ties these together: it
 * orders events, decides when an acknowledged command is done and tells the service where to
 * resume. The state sits in a shared engine, which the running coroutines keep alive even after
 * the client object is gone. Commands are accepted only after `start` has led to a live
 * connection.
 */
#include "vtt_app/realtime/realtime_client.h"

#include <QPointer>
#include <QUrlQuery>
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/uuid.h"
#include "platform/state/completion.h"
#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_unreachable.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

namespace {

const QString tag = QStringLiteral("ws");

// Raised inside dispatch to drop the connection and resume from the last sequence number; never leaves the
// client.
struct Resync {};

// True when a transient's payload names its sender, as the service stamps it on every transient it passes on.
bool hasSender(const protocol::Envelope& envelope) {
  const base::Json* payload = envelope.payload();
  // A missing payload, one that is not an object, a `userId` of 7 and an empty `userId` all count
  // as having no sender.
  if (!payload || !payload->is_object()) return false;
  const auto found = payload->find("userId");
  return found != payload->end() && found->is_string() && !found->get_ref<const std::string&>().empty();
}

QString kindName(protocol::MessageKind kind) {
  const std::string_view text = protocol::wireText(kind);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The name of an error's type, for log lines that must not carry its text.
QString errorTypeName(std::exception_ptr error) {
  // Rethrowing exposes the type behind the pointer, which must not be null. The first matching
  // handler wins, so the specific types have to stay above `std::exception`.
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem&) {
    return QStringLiteral("ApiProblem");
  } catch (const ApiUnreachable&) {
    return QStringLiteral("ApiUnreachable");
  } catch (const RealtimeTimeout&) {
    return QStringLiteral("RealtimeTimeout");
  } catch (const RealtimeSocketError&) {
    return QStringLiteral("RealtimeSocketError");
  } catch (const protocol::Problem&) {
    return QStringLiteral("Problem");
  } catch (const base::FormatError&) {
    return QStringLiteral("FormatError");
  } catch (const base::TypeError&) {
    return QStringLiteral("TypeError");
  } catch (const base::ArgumentError&) {
    return QStringLiteral("ArgumentError");
  } catch (const base::StateError&) {
    return QStringLiteral("StateError");
  } catch (const std::exception&) {
    return QStringLiteral("exception");
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// The ticket, or RealtimeTimeout when it takes longer than `limit` on `clock`.
QCoro::Task<QString> ticketWithin(RealtimeTicketSource source, std::shared_ptr<platform::Clock> clock,
                                  std::chrono::milliseconds limit) {
  // The ticket and the timer race to settle `done`, and the caller gets whichever comes first. The
  // source's task is detached, so a time-out ends the wait but not the request itself.
  auto done = std::make_shared<platform::Completion<QString>>();
  platform::Timer timer =
      clock->singleShot(limit, [done, limit] { done->fail(std::make_exception_ptr(RealtimeTimeout(limit))); });
  try {
    platform::detach(platform::settleWithResultOf(source(), done), "realtime ticket", {});
  } catch (...) {
    // A source that throws before it returns a task fails the same completion, so the caller sees
    // one kind of failure path.
    done->fail(std::current_exception());
  }
  co_return co_await done->wait();
}

}  // namespace

QString toString(RealtimeStatus status) {
  switch (status) {
    case RealtimeStatus::offline:
      return QStringLiteral("offline");
    case RealtimeStatus::refused:
      return QStringLiteral("refused");
    case RealtimeStatus::connecting:
      return QStringLiteral("connecting");
    case RealtimeStatus::syncing:
      return QStringLiteral("syncing");
    case RealtimeStatus::live:
      return QStringLiteral("live");
  }
  // Reached only by a value outside the enumeration. Having no `default` above lets the compiler
  // warn about a status that was added but not named.
  return QStringLiteral("offline");
}

protocol::Problem notConnectedProblem() { return protocol::Problem("NOT_CONNECTED", "Not connected to the server"); }

struct RealtimeClient::Engine : std::enable_shared_from_this<Engine> {
  // One command in flight.
  struct Pending {
    QString id;
    std::shared_ptr<platform::Completion<CommandOutcome>> done =
        std::make_shared<platform::Completion<CommandOutcome>>();
    platform::Timer timer;
    // The sequence number that must be applied before the command counts as done, taken from its
    // ack or from its own event. Empty while neither has come.
    std::optional<std::int64_t> ackSeq;
    std::optional<base::Json> reply;
    bool dropped = false;  // its connection ended before it was settled
  };

  // One connection's run; `ended` settles when it is over.
  struct Run {
    std::shared_ptr<RealtimeSocket> socket;
    std::shared_ptr<platform::Completion<>> ended = std::make_shared<platform::Completion<>>();
    bool live = false;
    bool failed = false;  // ended by a message that could not be applied
  };

  explicit Engine(RealtimeClientOptions given) : options(std::move(given)) {
    if (!options.ticket) throw base::ArgumentError("ticket", "must be given");
    if (!options.listener) throw base::ArgumentError("listener", "must be given");
    if (!options.transport) throw base::ArgumentError("transport", "must be given");
    if (!options.clock) throw base::ArgumentError("clock", "must be given");
    if (!options.random) {
      // `std::function` may be copied, and the shared pointer makes such copies draw from one
      // sequence instead of each repeating the same numbers.
      options.random = [engine = std::make_shared<std::mt19937_64>(std::random_device{}())] {
        return std::uniform_real_distribution<double>(0.0, 1.0)(*engine);
      };
    }
  }

  AppLog& log() const { return options.log ? *options.log : AppLog::shared(); }

  platform::FailureSink sink() { return log().failureSink(tag); }

  // ---- observables ----

  void setStatus(RealtimeStatus next) {
    // The engine's own field follows the connection to the end, even when the facade is gone or
    // disposed and the observable must stay as it is.
    status = next;
    if (facade && !disposed) statusValue->set(next);
  }

  void setLastError(std::exception_ptr error) {
    lastError = std::move(error);
    if (facade && !disposed) lastErrorValue->set(lastError);
  }

  void clearLastError() {
    if (!lastError) return;
    setLastError(nullptr);
  }

  // ---- start, loop, stop ----

  void start() {
    // Nothing sets `refused` back to false, so a refused client cannot be started again.
    if (running || refused) return;
    running = true;
    lastTick = options.clock->now();
    // The periodic check holds the engine weakly, so it does not prolong the engine's life.
    std::weak_ptr<Engine> weak = weak_from_this();
    sleepCheck = options.clock->periodic(sleepCheckInterval, [weak] {
      if (auto core = weak.lock()) core->sleepTick();
    });
    // Only one loop may run at a time. After a quick stop and start the earlier one may not have
    // ended yet, and then no second is launched.
    if (!loopDone || loopDone->isSettled()) {
      loopDone = std::make_shared<platform::Completion<>>();
      platform::detach(loop(shared_from_this()), "realtime connection", sink());
    }
  }

  // `self` keeps the client's state alive while the loop runs.
  QCoro::Task<> loop([[maybe_unused]] std::shared_ptr<Engine> self) {
    // Counts the tries since the last good connection and sets the backoff. A wake-up sets it back
    // to 0 too.
    int attempt = 0;
    while (running) {
      setStatus(RealtimeStatus::connecting);
      try {
        // Each try asks for its own ticket, and the address is built only after it arrives, with
        // the `lastSeq` of that moment.
        const QString ticket = co_await ticketWithin(options.ticket, options.clock, ticketTimeout);
        std::shared_ptr<RealtimeSocket> connected = co_await options.transport->connect(socketAddress(ticket));
        // A stop or shutdown may have come during the two awaits above, when neither `socket` nor
        // `current` was set for it to close. The new socket is therefore closed here.
        if (!running) {
          co_await connected->close();
          break;
        }
        socket = connected;
        setStatus(RealtimeStatus::syncing);
        log().add(
            LogLevel::info, tag,
            attempt == 0 ? QStringLiteral("connected") : QStringLiteral("connected (attempt %1)").arg(attempt + 1));
        const std::shared_ptr<const Run> run = co_await runConnection(connected);
        log().add(LogLevel::info, tag,
                  run->live ? QStringLiteral("closed") : QStringLiteral("closed before going live"));
        // A connection dropped for a message that could not be applied keeps counting, so a service that
        // keeps sending one is not asked for a snapshot twice a second.
        if (run->live && !run->failed) attempt = 0;
      } catch (const ApiProblem& problem) {
        log().add(LogLevel::warn, tag,
                  QStringLiteral("no ticket: %1 %2").arg(QString::number(problem.status()), problem.code()));
        setLastError(std::current_exception());
        // These answers are taken as final, so the loop ends as refused. Any other problem, a 500
        // for example, goes on to the backoff below.
        if (problem.status() == 403 || problem.status() == 404 || problem.unsupportedVersion()) {
          refused = true;
          running = false;
        }
      } catch (...) {
        // Only the type is logged, since the address being opened holds the ticket and an error's
        // text may quote it.
        log().add(LogLevel::warn, tag, QStringLiteral("couldn't connect: ") + errorTypeName(std::current_exception()));
        setLastError(std::current_exception());
      }
      socket.reset();
      watchdog.cancel();
      // No answer can come on the ended connection any more. The mark lets the next `synced`
      // message decide these commands, unless their time-out fires first.
      for (const auto& entry : pending) entry->dropped = true;
      if (!running || refused) break;

      setStatus(RealtimeStatus::connecting);
      // A wake-up that came while connecting or during the run skips the wait altogether and
      // starts the count afresh.
      if (wakeRequested) {
        wakeRequested = false;
        attempt = 0;
        continue;
      }
      const std::chrono::milliseconds delay = backoffDelay(attempt);
      ++attempt;
      log().add(LogLevel::info, tag, QStringLiteral("reconnect attempt %1 in %2ms").arg(attempt).arg(delay.count()));
      // The timer and `wakeBackoff` settle the same completion, so the wait ends at the delay or
      // at an earlier wake-up. The flag checked afterwards tells the two apart.
      auto wake = std::make_shared<platform::Completion<>>();
      backoffWake = wake;
      backoffTimer = options.clock->singleShot(delay, [wake] { wake->settle(); });
      co_await wake->wait();
      backoffTimer.cancel();
      backoffWake.reset();
      if (wakeRequested) {
        wakeRequested = false;
        attempt = 0;
      }
    }
    sleepCheck.cancel();
    setStatus(refused ? RealtimeStatus::refused : RealtimeStatus::offline);
    // Settled last, so that a caller awaiting `stop` finds the final status already set.
    loopDone->settle();
  }

  // 500 ms × 2^min(attempt, 16), at most 15 s, times 1 to 1.5; whole milliseconds, rounded up.
  std::chrono::milliseconds backoffDelay(int attempt) const {
    // For attempt 3 the base is 500 ms × 8 = 4 s, and a random value of 0.5 makes it 5 s. From
    // attempt 5 on, 16 s and more are cut to 15 s, which jitter can stretch to 22.5 s. Limiting
    // the shift to 16 keeps a long outage from overflowing it.
    const std::int64_t baseMicros =
        std::min<std::int64_t>(std::chrono::microseconds(backoffBase).count() << std::min(attempt, 16),
                               std::chrono::microseconds(backoffCap).count());
    const double r = std::clamp(options.random(), 0.0, 1.0);
    const auto micros = static_cast<std::int64_t>(static_cast<double>(baseMicros) * (1.0 + 0.5 * r) + 0.5);
    // Adding 999 before the division rounds up: 1,234,001 µs become 1235 ms.
    return std::chrono::milliseconds((micros + 999) / 1000);
  }

  QCoro::Task<> stop([[maybe_unused]] std::shared_ptr<Engine> self) {
    // Cleared before anything is woken or closed, so that the loop, once it resumes, leaves
    // instead of reconnecting.
    running = false;
    watchdog.cancel();
    sleepCheck.cancel();
    wakeBackoff();
    if (auto run = current) {
      current.reset();
      run->ended->settle();
      co_await run->socket->close();
    } else if (auto open = socket) {
      co_await open->close();
    }
    // Waits for the loop to finish, which includes a ticket or connect still under way. It is null
    // if the client was never started.
    if (loopDone) co_await loopDone->wait();
    // Nothing will answer the remaining commands, so they end as lost instead of leaving their
    // senders waiting for the time-out.
    settleAllLost();
  }

  // The client is going away: nothing is awaited.
  void shutdown() {
    running = false;
    watchdog.cancel();
    sleepCheck.cancel();
    backoffTimer.cancel();
    wakeBackoff();
    closeCurrent();
    settleAllLost();
    // The destructor calls this while the QObject still exists, so the pointer would not be null
    // by itself yet. Clearing it keeps a loop that is still unwinding from touching the
    // observables or emitting signals.
    facade = nullptr;
  }

  void retryNow() {
    // With a socket already open there is nothing to hurry. During a ticket request or connect the
    // flag is kept and cancels the backoff if that try fails.
    if (!running || socket) return;
    wakeRequested = true;
    wakeBackoff();
  }

  void wakeBackoff() {
    if (backoffWake) backoffWake->settle();
  }

  void sleepTick() {
    const base::Timestamp now = options.clock->now();
    // Timers stand still while the machine sleeps but the clock moves on, so a gap well beyond the
    // tick interval shows up as a sleep.
    const std::int64_t gapMicros = now.micros() - lastTick.micros();
    lastTick = now;
    if (gapMicros <= std::chrono::microseconds(sleepGap).count()) return;
    log().add(LogLevel::info, tag, QStringLiteral("woke after %1 s").arg(gapMicros / 1'000'000));
    wakeRequested = true;
    // A socket from before the sleep may be dead without having said so. Dropping it now avoids
    // waiting for the watchdog, and the flag set above makes the loop reconnect at once.
    if (current) {
      closeCurrent();
    } else {
      wakeBackoff();
    }
  }

  // ---- one connection ----

  // The run, once it has ended.
  QCoro::Task<std::shared_ptr<const Run>> runConnection(std::shared_ptr<RealtimeSocket> open) {
    auto run = std::make_shared<Run>();
    run->socket = open;
    // Set before listening starts, so that a frame which must end the run finds it here.
    current = run;
    snapshotThisRun = false;
    armWatchdog();
    // The callbacks hold the engine weakly but the run strongly, so they can still end the run
    // when the engine is gone.
    std::weak_ptr<Engine> weak = weak_from_this();
    open->listen({.onMessage =
                      [weak, run](const QString& text) {
                        if (auto core = weak.lock()) core->onFrame(run, text);
                      },
                  .onError =
                      [weak, run](std::exception_ptr error) {
                        auto core = weak.lock();
                        // An error that follows the end of the run, such as one caused by closing
                        // the socket, does not replace the error that ended it.
                        if (core && !run->ended->isSettled()) core->setLastError(error);
                        run->ended->settle();
                      },
                  .onClosed = [run] { run->ended->settle(); }});
    co_await run->ended->wait();
    // Usually whoever ended the run has cleared this already. It is still set when the socket
    // itself closed or failed.
    if (current == run) current.reset();
    open->stopListening();
    co_return run;
  }

  // Closes the running connection and ends its run.
  void closeCurrent() {
    // Emptying `current` first turns a second call into a no-op, even one made from within the
    // settling or closing below.
    auto run = std::exchange(current, nullptr);
    if (!run) return;
    run->ended->settle();
    // The callers are plain functions that cannot await, so the close runs detached and a failure
    // goes to the log.
    platform::detach(run->socket->close(), "closing the realtime socket", sink());
  }

  void armWatchdog() {
    // Every frame replaces the timer, so it fires only after a full period of silence.
    watchdog.cancel();
    if (!running) return;
    std::weak_ptr<Engine> weak = weak_from_this();
    watchdog = options.clock->singleShot(watchdogTimeout, [weak] {
      if (auto core = weak.lock()) {
        core->log().add(LogLevel::warn, tag, QStringLiteral("no message for 45 s"));
        core->closeCurrent();
      }
    });
  }

  void onFrame(const std::shared_ptr<Run>& run, const QString& text) {
    // Frames still delivered after the run has ended are ignored, or they could change state that
    // the next connection resumes from.
    if (run->ended->isSettled()) return;
    // Restarted before decoding, because even an unreadable frame shows that the connection is
    // alive.
    armWatchdog();
    std::optional<protocol::Envelope> envelope;
    try {
      envelope.emplace(protocol::Envelope::decode(text.toStdString()));
    } catch (const base::FormatError&) {
      log().add(LogLevel::warn, tag, QStringLiteral("dropped a frame that is not an envelope"),
                std::current_exception());
      setLastError(std::current_exception());
      // The connection stays up. If the lost frame was an event, the next event's number reveals
      // the gap and forces a resync.
      return;
    }
    try {
      if (dispatch(*envelope)) run->live = true;
    } catch (const Resync&) {
      // `lastSeq` is kept, so the next connection resumes after the last applied event. The run is
      // compared because a listener called in dispatch may already have ended it.
      if (current == run) closeCurrent();
    } catch (...) {
      log().add(LogLevel::warn, tag,
                QStringLiteral("couldn't apply a %1 message, resyncing").arg(kindName(envelope->kind())),
                std::current_exception());
      setLastError(std::current_exception());
      // Without a number the next address carries no `lastSeq`, unlike after a plain resync, since
      // the local state can no longer be relied on to continue from.
      lastSeq.reset();
      run->failed = true;
      if (current == run) closeCurrent();
    }
  }

  // True when the client went live.
  bool dispatch(const protocol::Envelope& envelope) {
    using protocol::MessageKind;
    switch (envelope.kind()) {
      case MessageKind::command:
      case MessageKind::heartbeat:
        return false;
      case MessageKind::ack: {
        if (auto entry = find(envelope.cmdId())) {
          // An ack may overtake its event: with `lastSeq` 8, an ack for 9 waits until event 9 is
          // applied, so the sender resumes with the change already visible. An ack without a
          // number counts as 0 and settles at once.
          entry->ackSeq = envelope.seq().value_or(0);
          if (envelope.payload()) entry->reply = *envelope.payload();
          settleAcks();
        }
        return false;
      }
      case MessageKind::reject: {
        if (!find(envelope.cmdId())) return false;
        // Read before the command is taken out, so that a throw here leaves it pending rather than
        // removed and never settled.
        protocol::Problem problem = protocol::Problem::fromPayload(envelope.payload());
        if (auto entry = take(envelope.cmdId())) {
          entry->timer.cancel();
          entry->done->settle(CommandRejected{std::move(problem)});
        }
        return false;
      }
      case MessageKind::event:
        onEvent(envelope);
        return false;
      case MessageKind::direct:
        if (facade && !disposed) emit facade->directReceived(envelope);
        return false;
      case MessageKind::transient:
        // The service stamps the sender on every transient it passes on; one without a sender did not come
        // through it and is not shown.
        if (!hasSender(envelope)) {
          log().add(LogLevel::warn, tag, QStringLiteral("dropped a transient without a sender"));
          return false;
        }
        if (facade && !disposed) emit facade->transientReceived(envelope);
        return false;
      case MessageKind::snapshot: {
        const std::int64_t seq = envelope.seq().value_or(0);
        lastSeq.reset();  // a snapshot that fails to apply leaves it unknown
        options.listener->snapshot(envelope.payload() ? *envelope.payload() : base::Json::object());
        lastSeq = seq;
        snapshotThisRun = true;
        // The snapshot already contains the events up to `seq`, so commands acknowledged at or
        // below it are done although their events will not arrive singly.
        settleAcks();
        return false;
      }
      case MessageKind::synced:
        return onSynced(envelope);
      case MessageKind::error: {
        protocol::Problem problem = protocol::Problem::fromPayload(envelope.payload());
        const bool unsupported = problem.code() == protocol::Problem::unsupportedVersion;
        setLastError(std::make_exception_ptr(std::move(problem)));
        // Only an unsupported version is final: once this connection ends, the loop stops as
        // refused. Other problems are recorded and the connection goes on.
        if (unsupported) {
          refused = true;
          running = false;
        }
        return false;
      }
    }
    return false;
  }

  void onEvent(const protocol::Envelope& envelope) {
    if (!envelope.seq()) return;
    const std::int64_t seq = *envelope.seq();
    if (lastSeq && *lastSeq >= seq) return;  // a repeat
    // With `lastSeq` 7, event 7 is skipped, 8 is applied and 9 forces a resync because 8 is
    // missing. Without any base to build on, every numbered event does so.
    if (!lastSeq || seq != *lastSeq + 1) throw Resync();
    // An event that cannot be read or folded fails the dispatch: skipping it would leave the table apart
    // from the service's for the rest of the session, so the next connection asks for a snapshot instead.
    options.listener->event(envelope);
    lastSeq = seq;
    // An event that comes before its ack confirms the command by itself, and the command then
    // settles without a reply.
    if (auto entry = find(envelope.cmdId()); entry && !entry->ackSeq) entry->ackSeq = seq;
    settleAcks();
  }

  bool onSynced(const protocol::Envelope& envelope) {
    const std::int64_t seq = envelope.seq().value_or(0);
    // Both sides must agree on the position before going live. A missing number counts as 0 on
    // either side, so an empty history matches.
    if (seq != lastSeq.value_or(0)) throw Resync();
    const protocol::Synced synced = protocol::Synced::fromPayload(envelope.payload());
    epoch = synced.epoch() ? std::optional<QString>(QString::fromStdString(*synced.epoch())) : std::nullopt;
    // Without a snapshot the missed events were replayed one by one, so a command whose event did
    // not appear was not saved. After a snapshot, absence from the committed list proves that only
    // if the service calls the list complete; otherwise the outcome is unknown.
    const bool lost = snapshotThisRun ? synced.complete().value_or(false) : true;
    const auto committed = [&](const QString& id) {
      if (!synced.committed()) return false;
      const std::string wanted = id.toStdString();
      return std::find(synced.committed()->begin(), synced.committed()->end(), wanted) != synced.committed()->end();
    };
    std::vector<std::shared_ptr<Pending>> kept;
    std::vector<std::pair<std::shared_ptr<Pending>, CommandOutcome>> settled;
    for (auto& entry : pending) {
      // Commands not cut off by a lost connection still await their answer. Those already
      // acknowledged wait for their event, which `settleAcks` will notice.
      if (!entry->dropped || entry->ackSeq) {
        kept.push_back(entry);
      } else if (committed(entry->id)) {
        settled.emplace_back(entry, CommandAcked{seq, std::nullopt});
      } else if (lost) {
        settled.emplace_back(entry, CommandLost{});
      } else {
        settled.emplace_back(entry, CommandUnknown{});
      }
    }
    // The list is brought up to date before anything settles, because settling can resume a sender
    // that sends again and so changes `pending`.
    pending = std::move(kept);
    for (auto& [entry, outcome] : settled) {
      entry->timer.cancel();
      entry->done->settle(std::move(outcome));
    }
    clearLastError();
    // Going live uses up the wake-up. Left set, it would make the next drop skip its backoff.
    wakeRequested = false;
    setStatus(RealtimeStatus::live);
    return true;
  }

  // Settles, in the order sent, every command whose acknowledged event has been applied.
  void settleAcks() {
    const std::int64_t applied = lastSeq.value_or(0);
    std::vector<std::shared_ptr<Pending>> kept;
    std::vector<std::shared_ptr<Pending>> done;
    // With `lastSeq` 8, commands acknowledged at 7 and 8 are done, while one at 9 or without an
    // ack stays. Splitting in order keeps both lists in the order sent.
    for (auto& entry : pending) {
      (entry->ackSeq && *entry->ackSeq <= applied ? done : kept).push_back(entry);
    }
    if (done.empty()) return;
    pending = std::move(kept);
    for (auto& entry : done) {
      entry->timer.cancel();
      entry->done->settle(CommandAcked{entry->ackSeq, entry->reply});
    }
  }

  void settleAllLost() {
    // Emptied first, so that a sender resumed by the settling cannot alter the list being walked.
    auto all = std::exchange(pending, {});
    for (auto& entry : all) {
      entry->timer.cancel();
      entry->done->settle(CommandLost{});
    }
  }

  std::shared_ptr<Pending> find(const std::optional<std::string>& cmdId) const {
    if (!cmdId) return nullptr;
    const QString id = QString::fromStdString(*cmdId);
    for (const auto& entry : pending) {
      if (entry->id == id) return entry;
    }
    return nullptr;
  }

  std::shared_ptr<Pending> take(const std::optional<std::string>& cmdId) {
    auto entry = find(cmdId);
    if (entry) pending.erase(std::find(pending.begin(), pending.end(), entry));
    return entry;
  }

  // ---- sending ----

  bool sendOnSocket(const std::string& text) {
    try {
      if (!socket) throw RealtimeSocketError("The socket is not open");
      socket->send(QString::fromStdString(text));
      return true;
    } catch (...) {
      setLastError(std::current_exception());
      // A failed send ends the whole connection, and the loop reconnects. Callers see only the
      // returned false.
      closeCurrent();
      return false;
    }
  }

  std::shared_ptr<Pending> record(const QString& id) {
    if (auto earlier = take(id.toStdString())) {
      // Acks for this id now belong to the new command.
      earlier->timer.cancel();
      earlier->done->settle(CommandUnknown{});
    }
    auto entry = std::make_shared<Pending>();
    entry->id = id;
    std::weak_ptr<Engine> weak = weak_from_this();
    // The entry owns the timer, so a strong pointer in the callback would make the entry keep
    // itself alive.
    std::weak_ptr<Pending> weakEntry = entry;
    entry->timer = options.clock->singleShot(commandTimeout, [weak, weakEntry] {
      auto core = weak.lock();
      auto timedOut = weakEntry.lock();
      if (!core || !timedOut) return;
      auto position = std::find(core->pending.begin(), core->pending.end(), timedOut);
      // Not in the list means that the command was settled in the meantime, and it must not get a
      // second outcome.
      if (position == core->pending.end()) return;
      core->pending.erase(position);
      timedOut->done->settle(CommandTimedOut{});
    });
    pending.push_back(entry);
    return entry;
  }

  QUrl socketAddress(const QString& ticket) const {
    const QUrl& base = options.serviceAddress;
    // Relative resolution replaces what follows the last slash: the path `/c/1/` gives `/c/1/ws`,
    // but `/c/1` gives `/c/ws`.
    QUrl address = base.resolved(QUrl(QStringLiteral("ws")));
    address.setScheme(base.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    // Encoding keeps reserved characters from splitting the query: `a+b&c` is sent as `a%2Bb%26c`.
    QByteArray query = "ticket=" + QUrl::toPercentEncoding(ticket);
    if (lastSeq) {
      query += "&lastSeq=" + QByteArray::number(static_cast<qlonglong>(*lastSeq));
      // The epoch is sent only along with a number, as the service's label for the history that
      // the number belongs to.
      if (epoch) query += "&epoch=" + QUrl::toPercentEncoding(*epoch);
    }
    address.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    address.setFragment({});
    return address;
  }

  RealtimeClientOptions options;
  QPointer<RealtimeClient> facade;
  bool disposed = false;

  RealtimeStatus status = RealtimeStatus::offline;
  std::exception_ptr lastError;
  // What others watch: `status` and `lastError` until the client is disposed or destroyed.
  std::shared_ptr<platform::ObservableValue<RealtimeStatus>> statusValue =
      std::make_shared<platform::ObservableValue<RealtimeStatus>>(RealtimeStatus::offline);
  std::shared_ptr<platform::ObservableValue<std::exception_ptr>> lastErrorValue =
      std::make_shared<platform::ObservableValue<std::exception_ptr>>(nullptr);
  // Number of the last snapshot or event applied in full. Empty means that the local state is not
  // known to match any point.
  std::optional<std::int64_t> lastSeq;
  std::optional<QString> epoch;
  bool snapshotThisRun = false;
  std::vector<std::shared_ptr<Pending>> pending;  // in the order sent
  std::shared_ptr<RealtimeSocket> socket;         // while a connection runs
  std::shared_ptr<Run> current;                   // the run that close-current ends
  bool running = false;
  bool refused = false;
  bool wakeRequested = false;

  platform::Timer watchdog;
  platform::Timer backoffTimer;
  std::shared_ptr<platform::Completion<>> backoffWake;
  platform::Timer sleepCheck;
  base::Timestamp lastTick;
  std::shared_ptr<platform::Completion<>> loopDone;  // settles when the connect loop has ended
};

RealtimeClient::RealtimeClient(RealtimeClientOptions options, QObject* parent)
    : QObject(parent), _engine(std::make_shared<Engine>(std::move(options))) {
  _engine->facade = this;
}

RealtimeClient::~RealtimeClient() { _engine->shutdown(); }

RealtimeStatus RealtimeClient::status() const { return _engine->status; }
std::exception_ptr RealtimeClient::lastError() const { return _engine->lastError; }
std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> RealtimeClient::statusValue() const {
  return _engine->statusValue;
}
std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> RealtimeClient::lastErrorValue() const {
  return _engine->lastErrorValue;
}
std::optional<std::int64_t> RealtimeClient::lastSeq() const { return _engine->lastSeq; }
std::optional<QString> RealtimeClient::epoch() const { return _engine->epoch; }
bool RealtimeClient::isRunning() const { return _engine->running; }

void RealtimeClient::start() { _engine->start(); }

QCoro::Task<> RealtimeClient::stop() {
  // The local copy keeps the engine alive should the client be destroyed while this coroutine is
  // suspended.
  std::shared_ptr<Engine> core = _engine;
  co_await core->stop(core);
}

void RealtimeClient::dispose() {
  // Silences the observables and signals only. The connection keeps running until `stop` or
  // destruction.
  _engine->disposed = true;
  QObject::disconnect(this, nullptr, nullptr, nullptr);
}

void RealtimeClient::retryNow() { _engine->retryNow(); }

QCoro::Task<CommandOutcome> RealtimeClient::send(QString type, base::Json payload, std::optional<QString> cmdId,
                                                 std::optional<QString> sceneId) {
  std::shared_ptr<Engine> core = _engine;
  // A socket alone is not enough: while syncing, the state is still catching up, so commands are
  // turned away until the status is live.
  if (!core->socket || core->status != RealtimeStatus::live) {
    co_return CommandOutcome(CommandRejected{notConnectedProblem()});
  }
  const QString id = cmdId.value_or(QString::fromStdString(base::newUuid()));
  std::optional<std::string> scene;
  if (sceneId) scene = sceneId->toStdString();
  // A payload JSON cannot hold fails here, before anything is recorded or sent.
  const std::string text =
      protocol::Envelope::command(type.toStdString(), id.toStdString(), std::move(payload), std::move(scene)).encode();
  // Recorded before sending, so that the answer always finds its entry. If the send fails, the
  // entry waits for the next `synced` message or its time-out.
  std::shared_ptr<Engine::Pending> entry = core->record(id);
  core->sendOnSocket(text);  // a failed send leaves the command pending
  auto done = entry->done;
  co_return co_await done->wait();
}

bool RealtimeClient::sendTransient(const QString& type, base::Json payload, const QString& sceneId) {
  // Transients are neither recorded nor confirmed. False means that this one was not handed to the
  // socket, and true does not promise that it arrived.
  if (!_engine->socket || _engine->status != RealtimeStatus::live) return false;
  std::string text;
  try {
    text = protocol::Envelope::transient(type.toStdString(), std::move(payload), sceneId.toStdString()).encode();
  } catch (const base::ArgumentError&) {
    return false;
  }
  return _engine->sendOnSocket(text);
}

QUrl RealtimeClient::socketAddress(const QString& ticket) const { return _engine->socketAddress(ticket); }

}  // namespace app
