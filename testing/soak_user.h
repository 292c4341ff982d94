#pragma once
// One user at a long live table, headless: a provider container of its own holding what a table page holds
// (the app's CampaignSession with its RealtimeClient and folded CampaignState, the chat log and the roll
// history), signed in over REST and seated at the campaign's table over WebSockets. Once told to play, a
// player moves their own token every 150 to 250 ms, snapped to the grid and stopped by walls; the GM moves
// monsters, opens and closes doors, reveals and hides fog, draws and erases, hides and shows a goblin and
// moves the initiative on; everyone chats and rolls every 6 to 14 s. The table soak (testing/table_soak.h)
// drives users of this kind in its own process or each in a process of its own (bench/soak_user_main.cpp):
// it gives them orders (`soakOrder`) and hears back notes, both JSON objects whose "k" names them.
//
// Orders: "set" (the GM: walls, the players' tokens, initiative; note "set"), "play" (once the table has
// folded up to "seq"; notes "memory" and "playing"), "memory" (note "memory" now, "at" "middle"), "sample"
// (the next heap sample is the last: note "memory", "at" "last"), "quiet" (stop acting; note "idle" once
// nothing is in flight), "check" (once folded up to "seq": the table against the service's "snapshot", the
// chat against the service's page; notes "memory", "problem" for each breach, "report").
// A user measuring its memory also samples its heap while playing (note "memory", "at" "sample"): the first
// once its chat log and roll history hold their caps, then one every `sampleEvery`, each the median of three
// readings taken at moments the lists hold just their caps, at least 2 s apart (testing/soak_memory.h).
// Notes besides: "seated", "live" and "down" (the connection), "sent" and "unsent" (a move timed, and one
// no longer awaited), "seen" (a watched token folded at a new place), "problem". Times ("us") are steady
// clock microseconds, CLOCK_MONOTONIC on Linux, so they compare between processes.
//
//   testing_support::SoakUser user(options, [](const base::Json& note) { ... });
//   user.seat();
//   testing_support::soakOrder(user, {{"k", "play"}, {"seq", seq}, {"gm", gmId}});
#include <malloc.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/json.h"
#include "platform/state/detached_task.h"
#include "testing/soak_memory.h"
#include "platform/state/state.h"
#include "tabletop_core/drawing_edit.h"
#include "tabletop_core/fog_edit.h"
#include "tabletop_core/token_commit.h"
#include "tabletop_core/vision/movement.h"
#include "tabletop_core/vision/wall_edit.h"
#include "tabletop_core/vision/wall_index.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/combat/encounter_commands.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_protocol/adapters/drawing_wire.h"
#include "vtt_protocol/adapters/fog_wire.h"
#include "vtt_protocol/adapters/token_wire.h"
#include "vtt_protocol/adapters/wall_wire.h"

namespace testing_support {

// Now on the steady clock, in microseconds.
inline std::int64_t soakMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The heap this process has in use, in kB: what it allocated and has not freed, however much of the freed
// the allocator keeps (resident memory keeps it, and counts file pages that a crowded machine evicts).
inline std::int64_t heapInUseKb() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<std::int64_t>((heap.uordblks + heap.hblkhd) / 1024);
}

// A line of /proc/self/status in kB ("VmRSS", "RssAnon"); 0 where there is none.
inline std::int64_t residentKb(const QByteArray& key = "VmRSS") {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const QByteArray prefix = key + ':';
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').front().toLongLong();
  }
  return 0;
}

// Runs the event loop until `task` ends or `limit` passes; its value, or its failure passed on.
template <class T>
T soakAwait(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto done = std::make_shared<bool>(false);
  auto failure = std::make_shared<std::exception_ptr>();
  auto value = std::make_shared<std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>>();
  auto run = [](QCoro::Task<T> inner, auto done, auto failure, auto value) -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(inner);
      } else {
        value->emplace(co_await std::move(inner));
      }
    } catch (...) {
      *failure = std::current_exception();
    }
    *done = true;
  };
  QCoro::Task<> running = run(std::move(task), done, failure, value);
  QElapsedTimer timer;
  timer.start();
  while (!*done) {
    if (timer.elapsed() > limit.count()) throw std::runtime_error("a step of the soak did not finish in time");
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  if (*failure) std::rethrow_exception(*failure);
  if constexpr (!std::is_void_v<T>) return std::move(**value);
}

template <class Condition>
bool soakSpinUntil(Condition condition, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

struct SoakUserOptions {
  QUrl service;
  QString name, key;
  bool gm = false;
  QString code;  // the invitation it joins by; empty for a member already
  std::uint64_t seed = 7;
  // Whose tokens it tells of ("seen"): the players' (owned) or the monsters' (unowned).
  enum class Watch { none, players, monsters } watch = Watch::none;
  // In a process of its own, so its resident memory is its own.
  bool measureMemory = false;
  std::chrono::milliseconds talkEvery{10'000};  // on average, between its messages and rolls
  std::chrono::milliseconds sampleEvery{180'000};
  // Only to show that the soak catches growth: it keeps every entry its chat log lets go, as the log would
  // without its cap.
  bool hoardChat = false;
};

namespace soak_user_detail {

constexpr double kCell = 70.0;
constexpr double kSceneWidth = 2800.0;
constexpr double kSceneHeight = 2100.0;

// The centre of the cell under the point, kept inside the scene.
inline tabletop::WorldPoint snapped(double x, double y) {
  const auto centre = [](double v, double limit) {
    const double cell = std::clamp(std::floor(v / kCell), 0.0, limit / kCell - 1);
    return (cell + 0.5) * kCell;
  };
  return {centre(x, kSceneWidth), centre(y, kSceneHeight)};
}

}  // namespace soak_user_detail

class SoakUser {
 public:
  using Sink = std::function<void(const base::Json&)>;

  SoakUser(SoakUserOptions options, Sink sink)
      : _options(std::move(options)), _sink(std::move(sink)), _random(_options.seed) {
    _poll.setInterval(10);
    QObject::connect(&_poll, &QTimer::timeout, [this] { poll(); });
    for (QTimer* timer : {&_moveTimer, &_talkTimer}) timer->setSingleShot(true);
    QObject::connect(&_moveTimer, &QTimer::timeout, [this] { actNow(); });
    QObject::connect(&_talkTimer, &QTimer::timeout, [this] { talkNow(); });
  }
  SoakUser(const SoakUser&) = delete;
  SoakUser& operator=(const SoakUser&) = delete;
  ~SoakUser() { leave(); }

  const QString& userId() const { return _userId; }
  const QString& name() const { return _options.name; }

  // Signs in, joins by the invitation (or finds the campaign it is a member of) and sits down at its table;
  // then the note "seated". Throws when any of it fails.
  void seat() {
    _container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(app::serverUrlProvider, _options.service),
        platform::override(app::refreshTokenStoreProvider,
                           std::shared_ptr<app::RefreshTokenStore>(std::make_shared<app::MemoryRefreshTokenStore>()))});
    platform::ProviderContainer& container = *_container;
    soakAwait(container.read(app::authProvider.future()));
    soakAwait(container.read(app::authProvider.notifier()).signInDev(_options.name, _options.key));
    const auto& auth = container.read(app::authProvider);
    if (!auth.value() || !*auth.value()) throw std::runtime_error("a user could not sign in");
    _userId = (*auth.value())->user().id();
    if (!_options.code.isEmpty()) {
      _campaign = soakAwait(container.read(app::membershipRepositoryProvider)->accept(_options.code)).id();
    } else {
      const std::vector<app::Campaign> campaigns = soakAwait(container.read(app::campaignRepositoryProvider)->list());
      if (campaigns.size() != 1) throw std::runtime_error("a member of the sample is in more than one campaign");
      _campaign = campaigns.front().id();
    }
    _holding.push_back(container.listen(app::campaignSessionProvider(_campaign), [](const auto&) {}));
    // Each roll joins the chat log too, so a change of either list is a change of the log.
    _holding.push_back(container.listen(app::chatLogProvider(_campaign), [this](const auto&) { talkChanged(); }));
    _holding.push_back(container.listen(app::rollHistoryProvider(_campaign), [](const auto&) {}));
    _session = container.read(app::campaignSessionProvider(_campaign));
    _noticed = QObject::connect(_session.get(), &app::CampaignSession::notices,
                                [this](const protocol::Problem&) { ++_tally.notices; });
    _cameLive = QObject::connect(_session.get(), &app::CampaignSession::wentLive, [this] {
      _wasLive = true;
      note({{"k", "live"}, {"us", soakMicros()}});
    });
    _statusWatch = _session->status()->listen([this](app::RealtimeStatus status) {
      if (status != app::RealtimeStatus::live && _wasLive) {
        _wasLive = false;
        note({{"k", "down"}, {"us", soakMicros()}});
      }
    });
    if (!soakSpinUntil([this] { return settled(); }, std::chrono::seconds(30)))
      throw std::runtime_error("the user did not sit down");
    const auto scene = _session->activeSceneId()->value();
    if (!scene) throw std::runtime_error("the sample has no active scene");
    _scene = scene->toStdString();
    note({{"k", "seated"}, {"user", _userId.toStdString()}, {"campaign", _campaign.toStdString()}});
  }

  // The GM's table for the soak: walls across the scene with a door in each, so some moves are stopped
  // until the GM opens it; a token for each of `players` ({"id", "name"}, in their order, the sample's
  // player keeping theirs); the initiative order of every other token. Then the note "set".
  void setTable(const base::Json& players) {
    using soak_user_detail::kSceneHeight;
    std::vector<tabletop::Wall> walls;
    for (int i = 1; i <= 3; ++i) {
      const double x = 700.0 * i;
      walls.emplace_back("soak-wall-" + std::to_string(i) + "a", tabletop::WorldPoint(x, 0), tabletop::WorldPoint(x, 980));
      walls.emplace_back("soak-door-" + std::to_string(i), tabletop::WorldPoint(x, 980), tabletop::WorldPoint(x, 1120),
                         tabletop::WallTraits{.door = tabletop::DoorType::door});
      walls.emplace_back("soak-wall-" + std::to_string(i) + "b", tabletop::WorldPoint(x, 1120),
                         tabletop::WorldPoint(x, kSceneHeight));
    }
    const protocol::WireCommand wallCommand = protocol::WallWire::command(tabletop::WallAdd(walls));
    expectAcked(soakAwait(_session->command(QString::fromStdString(wallCommand.type), wallCommand.payload, {},
                                            QString::fromStdString(_scene))),
                "the walls");
    base::Json tokens = base::Json::array();
    for (std::size_t i = 1; i <= players.size(); ++i) {
      const base::Json& player = players[i - 1];
      const std::string id = player.at("id").get<std::string>();
      if (hasToken(id)) continue;
      const tabletop::WorldPoint at = soak_user_detail::snapped(105.0 + 210.0 * static_cast<double>((i - 1) % 12),
                                                                315.0 + 560.0 * static_cast<double>(i % 3));
      tokens.push_back({{"id", "soak-token-" + std::to_string(i)}, {"name", player.at("name")}, {"x", at.x()},
                        {"y", at.y()}, {"width", 1.0}, {"height", 1.0}, {"rotation", 0.0}, {"layer", "TOKEN"},
                        {"z", static_cast<std::int64_t>(10 + i)}, {"visibility", "VISIBLE"},
                        {"ownerIds", base::Json::array({id})}, {"conditions", base::Json::array()},
                        {"hpVisibility", "DESCRIPTIVE"}});
    }
    if (!tokens.empty())
      expectAcked(soakAwait(_session->command(QStringLiteral("TOKEN_CREATE"), {{"tokens", tokens}}, {},
                                              QString::fromStdString(_scene))),
                  "the players' tokens");
    app::EncounterCommands encounter(_session, _scene);
    std::vector<tabletop::TokenModel> monsters;
    for (const tabletop::TokenModel& token : _session->state().value().tokensOn(_scene)) {
      if (token.ownerIds().empty()) monsters.push_back(token);
    }
    const auto started = soakAwait(encounter.addTokens(monsters, {}));
    if (started) expectAcked(*started, "the encounter");
    note({{"k", "set"}});
  }

  // Starts playing once its table has folded up to `seq`: its resident memory then ("memory", "start"), the
  // note "playing", and from then on its moves, chat and rolls.
  void play(std::int64_t seq, QString gmId) {
    _gmId = std::move(gmId);
    waitFor(seq, [this] {
      for (const tabletop::TokenModel& token : _session->state().value().tokensOn(_scene)) {
        const auto& owners = token.ownerIds();
        if (std::find(owners.begin(), owners.end(), _userId.toStdString()) != owners.end()) _tokenId = token.id();
        if (watching(token)) _seenAt.insert_or_assign(token.id(), token.position());
      }
      if (!_options.gm && _tokenId.empty()) problem("has no token of their own");
      if (_options.watch != SoakUserOptions::Watch::none)
        _seeing = _session->state().listen([this](const table_state::CampaignState& now) { see(now); });
      noteMemory("start");
      note({{"k", "playing"}});
      _playing = true;
      _moveTimer.start(static_cast<int>(between(0, 200)));
      const std::int64_t talk = _options.talkEvery.count();
      _talkTimer.start(static_cast<int>(between(talk / 10, talk * 8 / 10)));
      if (_options.measureMemory) _sampleDueUs = soakMicros();
    });
  }

  // Stops acting; the note "idle" once nothing it sent is in flight.
  void quiet() {
    _playing = false;
    _moveTimer.stop();
    _talkTimer.stop();
    _seeing = {};
    _until = [this] { return _inFlight == 0 && _talkInFlight == 0; };
    _then = [this] { note({{"k", "idle"}}); };
    _poll.start();
  }

  // Once its table has folded up to `seq` and a last page of chat had time to come: its resident memory
  // ("memory", "end"), then every breach of its table against the service's `snapshot` of it and of its
  // chat against the service's page, and the note "report" with what became of its commands.
  void check(std::int64_t seq, base::Json snapshot) {
    waitFor(seq, [this, snapshot = std::move(snapshot)] {
      _then = [this, snapshot] { checkNow(snapshot); };
      const std::int64_t until = soakMicros() + 300'000;
      _until = [until] { return soakMicros() >= until; };
      _poll.start();
    });
  }

  // Ends its session; commands still in flight settle here, not later.
  void leave() {
    _poll.stop();
    _moveTimer.stop();
    _talkTimer.stop();
    _seeing = {};
    _statusWatch = {};
    QObject::disconnect(_noticed);
    QObject::disconnect(_cameLive);
    if (_session && !_session->isDisposed()) {
      try {
        soakAwait(_session->dispose());
      } catch (const std::exception&) {
      }
    }
    soakSpinUntil([&] { return _inFlight == 0 && _talkInFlight == 0; }, std::chrono::seconds(10));
    _holding.clear();
  }

  // Its memory now, halfway through a run ("memory", "middle").
  void noteMemoryMidway() { noteMemory("middle"); }

  // The next heap sample, as soon as it can be taken, is its last ("memory", "at" "last").
  void sampleLast() {
    if (!_options.measureMemory) return;
    _lastSample = true;
    _sampleDueUs = soakMicros();
  }

 private:
  void note(const base::Json& told) { _sink(told); }
  void problem(const std::string& text) { note({{"k", "problem"}, {"text", _options.name.toStdString() + " " + text}}); }

  std::int64_t between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(_random);
  }
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(_random); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(_random) < p; }

  static void expectAcked(const app::CommandOutcome& outcome, const char* what) {
    if (!std::holds_alternative<app::CommandAcked>(outcome))
      throw std::runtime_error(std::string(what) + ": " + app::toString(outcome).toStdString());
  }

  bool hasToken(const std::string& userId) const {
    for (const tabletop::TokenModel& token : _session->state().value().tokensOn(_scene)) {
      const auto& owners = token.ownerIds();
      if (std::find(owners.begin(), owners.end(), userId) != owners.end()) return true;
    }
    return false;
  }

  bool live() const { return _session->status()->value() == app::RealtimeStatus::live; }

  bool settled() {
    const auto& log = _container->read(app::chatLogProvider(_campaign));
    return live() && log.hasValue() && !log.isLoading() && !_container->read(app::rollHistoryProvider(_campaign)).isLoading();
  }

  // Nothing of its own pending and every event up to `seq` folded.
  bool caughtUp(std::int64_t seq) {
    if (!settled() || _session->state().pendingCount() != 0 || !_session->client()) return false;
    const std::optional<std::int64_t> last = _session->client()->lastSeq();
    return last && *last >= seq;
  }

  // Runs `then` once caught up to `seq`; a problem (and the note "report", so the harness stops waiting) if
  // that takes over 40 s.
  void waitFor(std::int64_t seq, std::function<void()> then) {
    const std::int64_t limit = soakMicros() + 40'000'000;
    _until = [this, seq, limit] {
      if (caughtUp(seq)) return true;
      if (soakMicros() < limit) return false;
      problem("never caught up with the table (its last event " +
              std::to_string(_session->client() ? _session->client()->lastSeq().value_or(-1) : -1) + ", the table's " +
              std::to_string(seq) + ")");
      _then = [this] { report(); };
      return true;
    };
    _then = std::move(then);
    _poll.start();
  }

  void poll() {
    if (!_until || !_until()) return;
    _poll.stop();
    _until = {};
    // Taken out first: the step may set the next one.
    const std::function<void()> then = std::exchange(_then, {});
    if (then) then();
  }

  void noteMemory(const char* at) {
    if (!_options.measureMemory) return;
    note({{"k", "memory"}, {"at", at}, {"rss", residentKb()}, {"anon", residentKb("RssAnon")}, {"heap", heapInUseKb()}});
  }

  // ---- Heap samples

  // Both bounded lists hold just their caps: the log right after a cut (or first reaching its cap), the
  // history full. A reconnect reads the log's newest page again, so how full it is swings through a run.
  bool listsFull() {
    const auto& log = _container->read(app::chatLogProvider(_campaign));
    const auto& rolls = _container->read(app::rollHistoryProvider(_campaign));
    if (log.isLoading() || rolls.isLoading() || !log.value() || !rolls.value()) return false;
    return log.value()->entries().size() == app::ChatLog::keptEntries &&
           rolls.value()->size() == static_cast<std::size_t>(app::DiceRepository::historyLimit);
  }

  void talkChanged() {
    if (_options.hoardChat) hoard();
    if (!_sampleDueUs || soakMicros() < *_sampleDueUs || _readingQueued || !listsFull()) return;
    if (!_readings.empty() && soakMicros() - _lastReadingUs < 2'000'000) return;
    // Read once the change is told everywhere, not while the list just replaced is still held.
    _readingQueued = true;
    QTimer::singleShot(0, &_poll, [this] {
      _readingQueued = false;
      if (_playing && listsFull()) readHeap();
    });
  }

  void readHeap() {
    _lastReadingUs = soakMicros();
    _readings.push_back(heapInUseKb());
    if (_readings.size() < 3) return;
    const bool last = std::exchange(_lastSample, false);
    note({{"k", "memory"}, {"at", last ? "last" : "sample"}, {"us", _lastReadingUs}, {"heap", medianKb(_readings)},
          {"rss", residentKb()}, {"anon", residentKb("RssAnon")}});
    _readings.clear();
    if (last) {
      _sampleDueUs.reset();
    } else {
      _sampleDueUs = _lastReadingUs + std::chrono::duration_cast<std::chrono::microseconds>(_options.sampleEvery).count();
    }
  }

  void hoard() {
    const auto& log = _container->read(app::chatLogProvider(_campaign)).value();
    if (!log) return;
    const app::ChatFeedList& entries = log->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) _hoard.try_emplace(entries[i].id(), entries[i]);
  }

  // ---- Playing

  bool watching(const tabletop::TokenModel& token) const {
    switch (_options.watch) {
      case SoakUserOptions::Watch::players: return !token.ownerIds().empty();
      case SoakUserOptions::Watch::monsters: return token.ownerIds().empty();
      case SoakUserOptions::Watch::none: return false;
    }
    return false;
  }

  void see(const table_state::CampaignState& now) {
    const std::int64_t us = soakMicros();
    for (const tabletop::TokenModel& token : now.tokensOn(_scene)) {
      if (!watching(token)) continue;
      auto [at, added] = _seenAt.try_emplace(token.id(), token.position());
      if (!added && at->second == token.position()) continue;
      at->second = token.position();
      note({{"k", "seen"}, {"token", token.id()}, {"x", token.position().x()}, {"y", token.position().y()}, {"us", us}});
    }
  }

  void actNow() {
    if (!_playing) return;
    if (_options.gm) {
      _moveTimer.start(static_cast<int>(between(150, 350)));
      gmActs();
    } else {
      _moveTimer.start(static_cast<int>(between(150, 250)));
      movePlayer();
    }
  }

  void talkNow() {
    if (!_playing) return;
    const std::int64_t talk = _options.talkEvery.count();
    _talkTimer.start(static_cast<int>(between(talk * 6 / 10, talk * 14 / 10)));
    if (!live()) return;
    ++_talkInFlight;
    platform::detach(talkOnce(), "a soak message", {});
  }

  // A step of one or two cells, snapped; where the walls stop it, it is not sent.
  std::optional<tabletop::WorldPoint> stepOf(const table_state::CampaignState& state, tabletop::WorldPoint from) {
    using soak_user_detail::kCell;
    const tabletop::WorldPoint target =
        soak_user_detail::snapped(from.x() + kCell * (pick(5) - 2), from.y() + kCell * (pick(5) - 2));
    if (target == from) return std::nullopt;
    const tabletop::WallList& walls = state.wallsOn(_scene);
    tabletop::WallIndex index(std::span<const tabletop::Wall>(*walls), 4 * kCell);
    const tabletop::WorldPoint to = tabletop::Movement::landing(from, target, {}, index);
    if (to == from) {
      ++_tally.blockedMoves;
      return std::nullopt;
    }
    return to;
  }

  void moveToken(const tabletop::TokenModel& token, bool player) {
    const std::optional<tabletop::WorldPoint> to = stepOf(_session->state().value(), token.position());
    if (!to) return;
    const tabletop::TokenCommit commit(tabletop::TokenCommitKind::move,
                                       {tabletop::TokenChange(token, token.copyWith({.position = *to}))});
    const std::optional<protocol::WireCommand> command = protocol::TokenWire::command(commit);
    if (!command) return;
    // A hidden monster's moves never reach the players, so only the shown ones are timed.
    const bool timed = player || token.visibility() == tabletop::TokenVisibility::visible;
    if (timed)
      note({{"k", "sent"}, {"token", token.id()}, {"x", to->x()}, {"y", to->y()}, {"us", soakMicros()}, {"player", player}});
    send(*command, [scene = _scene, commit](const table_state::CampaignState& state) {
      return state.applyCommit(scene, commit);
    }, timed ? std::optional<std::string>(token.id()) : std::nullopt);
  }

  void movePlayer() {
    if (!live()) return;
    const tabletop::TokenModel* token = _session->state().value().tokensOn(_scene).find(_tokenId);
    if (token) moveToken(*token, true);
  }

  void gmActs() {
    if (!live()) return;
    using soak_user_detail::kCell;
    const table_state::CampaignState& state = _session->state().value();
    const int roll = pick(100);
    if (roll < 40) {
      std::vector<const tabletop::TokenModel*> monsters;
      for (const tabletop::TokenModel& token : state.tokensOn(_scene)) {
        if (token.ownerIds().empty()) monsters.push_back(&token);
      }
      if (!monsters.empty()) moveToken(*monsters[static_cast<std::size_t>(pick(static_cast<int>(monsters.size())))], false);
    } else if (roll < 55) {
      std::vector<const tabletop::Wall*> doors;
      for (const tabletop::Wall& wall : *state.wallsOn(_scene)) {
        if (wall.door() != tabletop::DoorType::none) doors.push_back(&wall);
      }
      if (doors.empty()) return;
      const tabletop::Wall& door = *doors[static_cast<std::size_t>(pick(static_cast<int>(doors.size())))];
      const tabletop::DoorState next =
          door.doorState() == tabletop::DoorState::open ? tabletop::DoorState::closed : tabletop::DoorState::open;
      const tabletop::WallUpdate edit({door.copyWith({.doorState = next})});
      send(protocol::WallWire::doorCommand(door, next),
           [scene = _scene, edit](const table_state::CampaignState& s) { return s.applyEdit(scene, edit); });
    } else if (roll < 70) {
      const tabletop::FogModel& fog = state.fogOn(_scene);
      if (fog.regions().size() >= 6 || (!fog.regions().empty() && chance(0.4))) {
        const std::string id = fog.regions()[static_cast<std::size_t>(pick(static_cast<int>(fog.regions().size())))].id();
        const tabletop::FogRemove edit({id});
        send(protocol::FogWire::command(edit),
             [scene = _scene, edit](const table_state::CampaignState& s) { return s.applyEdit(scene, edit); });
      } else {
        const double x = kCell * pick(30);
        const double y = kCell * pick(20);
        const tabletop::FogAdd edit({tabletop::FogRegion(
            "soak-fog-" + std::to_string(++_made), chance(0.5) ? tabletop::FogOperation::reveal : tabletop::FogOperation::hide,
            tabletop::FogShape(tabletop::FogRect(tabletop::WorldRect::fromLTWH(x, y, 4 * kCell, 3 * kCell))))});
        send(protocol::FogWire::command(edit),
             [scene = _scene, edit](const table_state::CampaignState& s) { return s.applyEdit(scene, edit); });
      }
    } else if (roll < 85) {
      const tabletop::DrawingList& drawings = state.drawingsOn(_scene);
      if (drawings->size() >= 8 || (!drawings->empty() && chance(0.4))) {
        const std::string id = (*drawings)[static_cast<std::size_t>(pick(static_cast<int>(drawings->size())))].id();
        const tabletop::DrawingRemove edit({id});
        send(protocol::DrawingWire::command(edit),
             [scene = _scene, edit](const table_state::CampaignState& s) { return s.applyEdit(scene, edit); });
      } else {
        const double x = kCell * pick(35);
        const double y = kCell * pick(25);
        // Some only the GMs may see.
        const tabletop::DrawingAdd edit({tabletop::Drawing(
            "soak-drawing-" + std::to_string(++_made), tabletop::DrawingKind::rect,
            {tabletop::WorldPoint(x, y), tabletop::WorldPoint(x + 2 * kCell, y + kCell)}, 0xffcc3300, 3,
            _userId.toStdString(), chance(0.3) ? tabletop::DrawingVisibility::gms : tabletop::DrawingVisibility::everyone)});
        send(protocol::DrawingWire::command(edit),
             [scene = _scene, edit](const table_state::CampaignState& s) { return s.applyEdit(scene, edit); });
      }
    } else if (roll < 93) {
      // A goblin hidden from the players, or shown again.
      for (const tabletop::TokenModel& token : state.tokensOn(_scene)) {
        if (token.name() != "Goblin") continue;
        note({{"k", "unsent"}, {"token", token.id()}});
        const tabletop::TokenVisibility next = token.visibility() == tabletop::TokenVisibility::gmOnly
                                                   ? tabletop::TokenVisibility::visible
                                                   : tabletop::TokenVisibility::gmOnly;
        const tabletop::TokenCommit commit(tabletop::TokenCommitKind::edit,
                                           {tabletop::TokenChange(token, token.copyWith({.visibility = next}))});
        if (const auto command = protocol::TokenWire::command(commit)) {
          send(*command, [scene = _scene, commit](const table_state::CampaignState& s) {
            return s.applyCommit(scene, commit);
          });
        }
        break;
      }
    } else {
      app::EncounterCommands encounter(_session, _scene);
      if (const std::optional<app::Encounter> current = encounter.encounter()) {
        ++_inFlight;
        platform::detach(follow(encounter.next(*current), std::nullopt), "a soak turn", {});
      }
    }
  }

  // Sends a table command as the table does: its change shown at once, a failure told to the user.
  void send(const protocol::WireCommand& command, app::CampaignSession::Fold fold,
            std::optional<std::string> timedMove = std::nullopt) {
    ++_inFlight;
    platform::detach(follow(_session->command(QString::fromStdString(command.type), command.payload, std::move(fold),
                                              QString::fromStdString(_scene)),
                            std::move(timedMove)),
                     "a soak command", {});
  }

  QCoro::Task<> follow(QCoro::Task<app::CommandOutcome> sent, std::optional<std::string> timedMove) {
    const app::CommandOutcome outcome = co_await std::move(sent);
    ++_tally.commands;
    if (std::holds_alternative<app::CommandAcked>(outcome)) {
      ++_tally.acked;
    } else if (std::holds_alternative<app::CommandUnknown>(outcome) || std::holds_alternative<app::CommandTimedOut>(outcome)) {
      ++_tally.unsure;
    } else {
      ++_tally.failed;
    }
    if (!std::holds_alternative<app::CommandAcked>(outcome)) {
      ++_tally.expectedNotices;
      if (timedMove) note({{"k", "unsent"}, {"token", *timedMove}});
    }
    --_inFlight;
  }

  QCoro::Task<> talkOnce() {
    platform::ProviderContainer& container = *_container;
    const int kind = pick(10);
    const std::string body = _options.name.toStdString() + " says " + std::to_string(++_talked);
    try {
      if (kind < 6) {
        app::ChatSendOptions options;
        if (kind == 0 && !_options.gm && !_gmId.isEmpty()) options.whisperTo.push_back(_gmId);  // a whisper to the GM
        // Named: GCC 12 destroys the members of an aggregate built inside a co_await's expression twice, so
        // braced options there freed the whisper's recipients under the message still being sent.
        const protocol::ChatMessage message =
            co_await container.read(app::chatSenderProvider)(_campaign, QString::fromStdString(body), std::move(options));
        container.read(app::chatLogProvider(_campaign).notifier()).add(protocol::ChatFeedEntry(message));
      } else {
        const protocol::RollVisibility visibility =
            kind == 9 ? protocol::RollVisibility::self : kind == 8 ? protocol::RollVisibility::gm : protocol::RollVisibility::public_;
        const protocol::DiceRoll roll =
            co_await container.read(app::diceRollerProvider)(_campaign, QStringLiteral("1d20+3"), visibility, std::nullopt);
        container.read(app::rollHistoryProvider(_campaign).notifier()).add(roll);
      }
      ++_tally.acked;
    } catch (const protocol::Problem& problem) {
      // What the chat shows the user; "UNKNOWN" may have been stored.
      ++_tally.talkFailures;
      ++(problem.code() == "UNKNOWN" ? _tally.unsure : _tally.failed);
    } catch (...) {
      ++_tally.talkFailures;
      ++_tally.failed;
    }
    ++_tally.commands;
    --_talkInFlight;
  }

  // ---- The end

  void checkNow(const base::Json& snapshot) {
    noteMemory("end");
    const table_state::CampaignState& confirmed = _session->state().confirmed();
    table_state::CampaignState expected;
    try {
      expected = table_state::CampaignState::fromSnapshot(snapshot);
    } catch (const std::exception& error) {
      problem(std::string("was given a snapshot that does not read: ") + error.what());
    }
    if (!(confirmed == expected)) problem("has a table that differs from the service's: " + differences(confirmed, expected));
    if (!(_session->state().value() == confirmed)) problem("still shows a change not confirmed");
    if (!_options.gm) {
      for (const tabletop::TokenModel& token : confirmed.tokensOn(_scene)) {
        if (token.visibility() == tabletop::TokenVisibility::gmOnly) problem("holds the hidden token " + token.id());
      }
      for (const tabletop::Drawing& drawing : *confirmed.drawingsOn(_scene)) {
        if (drawing.visibility() == tabletop::DrawingVisibility::gms) problem("holds the GMs' drawing " + drawing.id());
      }
      if (const protocol::EncounterDto* encounter = confirmed.encounterOn(_scene)) {
        for (const protocol::EncounterEntryDto& entry : encounter->entries()) {
          if (entry.hidden()) problem("holds the hidden initiative entry " + entry.id());
        }
      }
    }
    checkChat();
    report();
  }

  // Its chat log begins with the service's newest page for it.
  void checkChat() {
    std::vector<protocol::ChatFeedEntry> page;
    try {
      page = soakAwait(_container->read(app::chatRepositoryProvider)->page(_campaign));
    } catch (const std::exception& error) {
      problem(std::string("could not read the chat page: ") + error.what());
      return;
    }
    const auto& log = _container->read(app::chatLogProvider(_campaign)).value();
    if (!log) {
      problem("has no chat log");
      return;
    }
    const app::ChatFeedList& entries = log->entries();
    for (std::size_t i = 0; i < page.size(); ++i) {
      if (i >= entries.size() || entries[i].id() != page[i].id()) {
        problem("has a chat that differs from the service's at entry " + std::to_string(i));
        return;
      }
    }
  }

  void report() {
    note({{"k", "report"}, {"acked", _tally.acked}, {"unsure", _tally.unsure}, {"failed", _tally.failed},
          {"notices", _tally.notices}, {"expectedNotices", _tally.expectedNotices},
          {"talkFailures", _tally.talkFailures}, {"commands", _tally.commands}, {"blocked", _tally.blockedMoves}});
  }

  std::string differences(const table_state::CampaignState& held, const table_state::CampaignState& expected) const {
    std::string parts;
    const auto part = [&](bool same, const char* what) {
      if (!same) parts += parts.empty() ? what : std::string(", ") + what;
    };
    part(held.tokensOn(_scene).values() == expected.tokensOn(_scene).values(), "tokens");
    part(*held.wallsOn(_scene) == *expected.wallsOn(_scene), "walls");
    part(held.fogOn(_scene) == expected.fogOn(_scene), "fog");
    part(*held.drawingsOn(_scene) == *expected.drawingsOn(_scene), "drawings");
    const protocol::EncounterDto* a = held.encounterOn(_scene);
    const protocol::EncounterDto* b = expected.encounterOn(_scene);
    part((a == nullptr) == (b == nullptr) && (!a || *a == *b), "initiative");
    return parts.empty() ? std::string("elsewhere") : parts;
  }

  // What became of its commands (table commands, messages and rolls) and what it was told.
  struct Tally {
    std::size_t acked = 0, unsure = 0, failed = 0, notices = 0, expectedNotices = 0, talkFailures = 0;
    std::size_t commands = 0, blockedMoves = 0;
  };

  SoakUserOptions _options;
  Sink _sink;
  std::mt19937_64 _random;
  QString _userId, _campaign, _gmId;
  std::string _scene, _tokenId;
  Tally _tally;
  int _made = 0, _talked = 0;
  int _inFlight = 0, _talkInFlight = 0;
  bool _playing = false, _wasLive = false;
  std::map<std::string, tabletop::WorldPoint> _seenAt;  // each watched token's place as last told
  std::optional<std::int64_t> _sampleDueUs;              // when the next heap sample is due; none once the last
  bool _lastSample = false, _readingQueued = false;
  std::vector<std::int64_t> _readings;  // of the sample being taken
  std::int64_t _lastReadingUs = 0;
  std::map<std::string, protocol::ChatFeedEntry> _hoard;
  // The step it waits to take, checked every 10 ms.
  std::function<bool()> _until;
  std::function<void()> _then;
  QTimer _poll, _moveTimer, _talkTimer;
  std::unique_ptr<platform::ProviderContainer> _container;
  std::shared_ptr<app::CampaignSession> _session;
  std::vector<platform::Subscription> _holding;
  platform::Subscription _seeing, _statusWatch;
  QMetaObject::Connection _noticed, _cameLive;
};

// Carries out one order (see the top of this file); throws on one it does not know or cannot carry out.
inline void soakOrder(SoakUser& user, const base::Json& order) {
  const std::string kind = order.value("k", std::string());
  if (kind == "set") {
    user.setTable(order.at("players"));
  } else if (kind == "play") {
    user.play(order.at("seq").get<std::int64_t>(), QString::fromStdString(order.at("gm").get<std::string>()));
  } else if (kind == "memory") {
    user.noteMemoryMidway();
  } else if (kind == "sample") {
    user.sampleLast();
  } else if (kind == "quiet") {
    user.quiet();
  } else if (kind == "check") {
    user.check(order.at("seq").get<std::int64_t>(), order.at("snapshot"));
  } else {
    throw std::runtime_error("no such order: " + kind);
  }
}

}  // namespace testing_support
