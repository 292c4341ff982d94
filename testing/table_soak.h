#pragma once
// A long evening at one live table in one process, against the local service running in it: the sample
// campaign's GM and a number of players, each a headless user with a provider container of their own (its
// CampaignSession, folded CampaignState, chat log and roll history, as a table page holds them; no windows).
// For the given time the players move their own tokens about five times a second, snapped to the grid and
// stopped by walls; the GM moves monsters, opens and closes doors, reveals and hides fog, draws and erases,
// hides and shows a goblin and moves the initiative on; everyone chats and rolls now and then. Meanwhile the
// service closes one connection every 15 to 20 s, loses an ack now and then, holds one reader's frames for
// 2 s and spoils one event a minute. Once all is quiet every user's table must equal the service's own, chat
// tail included, no command may be applied twice or lost without its user being told, and no player may
// hold what only the GM may see; `problems` lists every way it was not so. Header-only: only the app's test
// binary and the benchmarks, which link the app, include it.
//
//   testing_support::LocalService local;
//   local.start();
//   TableSoakResult soak = testing_support::runTableSoak(local, {.players = 3, .duration = std::chrono::seconds(10)});
//   EXPECT_THAT(soak.problems, testing::IsEmpty());
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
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

#include "platform/state/detached_task.h"
#include "platform/state/state.h"
#include "tabletop_core/drawing_edit.h"
#include "tabletop_core/fog_edit.h"
#include "tabletop_core/token_commit.h"
#include "tabletop_core/vision/movement.h"
#include "tabletop_core/vision/wall_edit.h"
#include "tabletop_core/vision/wall_index.h"
#include "testing/local_service.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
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

struct TableSoakOptions {
  int players = 12;
  std::chrono::milliseconds duration{120'000};
  // One connection closed by the service after each wait drawn from this range.
  std::chrono::milliseconds dropEvery{15'000};
  std::chrono::milliseconds dropSpread{5'000};
  std::chrono::milliseconds spoilEvery{60'000};  // one spoiled event, the first after half of this
  std::chrono::milliseconds loseAckEvery{7'000};
  std::chrono::milliseconds stall{2'000};  // one reader stops this long, a third into the run
  std::uint64_t seed = 7;
};

struct TableSoakFigures {
  double seconds = 0;
  std::size_t commands = 0;  // every command settled: table commands, messages and rolls
  std::size_t blockedMoves = 0;
  std::vector<double> moveMillis;    // a move sent, to the move folded at another user's table
  std::vector<double> resyncMillis;  // a connection closed or a bad event sent, to that user live again
  std::size_t resyncs = 0;           // times a user went live again after the first
  std::size_t drops = 0, lostAcks = 0, spoiled = 0, stalls = 0;
  // The resident memory of this process, which holds every user and the service, once all are seated and at the end.
  std::int64_t rssStartKb = 0, rssEndKb = 0;
  // The anonymous share of it (heap and stacks); the rest is pages of code and files mapped in.
  std::int64_t anonStartKb = 0, anonEndKb = 0;
};

struct TableSoakResult {
  TableSoakFigures figures;
  std::vector<std::string> problems;
};

namespace table_soak_detail {

constexpr double kCell = 70.0;
constexpr double kSceneWidth = 2800.0;
constexpr double kSceneHeight = 2100.0;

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

// The centre of the cell under `point`, kept inside the scene.
inline tabletop::WorldPoint snapped(double x, double y) {
  const auto centre = [](double v, double limit) {
    const double cell = std::clamp(std::floor(v / kCell), 0.0, limit / kCell - 1);
    return (cell + 0.5) * kCell;
  };
  return {centre(x, kSceneWidth), centre(y, kSceneHeight)};
}

// One user at the table.
struct SoakUser {
  QString name, key, userId;
  bool gm = false;
  std::unique_ptr<platform::ProviderContainer> container;
  std::shared_ptr<app::CampaignSession> session;
  std::vector<platform::Subscription> holding;
  QMetaObject::Connection noticed, cameLive;
  std::string tokenId;  // a player's own token
  // What became of this user's commands, and what they were told.
  std::size_t acked = 0, unsure = 0, failed = 0, notices = 0, talkFailures = 0;
  std::size_t lives = 0;
  std::optional<std::chrono::steady_clock::time_point> cutAt;  // the service closed it or sent it a bad event
  std::chrono::steady_clock::time_point nextMove{}, nextTalk{};
  int talked = 0;
};

class TableSoak {
 public:
  TableSoak(LocalService& local, TableSoakOptions options)
      : _local(local), _options(options), _random(options.seed) {}

  TableSoakResult run() {
    try {
      seat();
    } catch (const std::exception& error) {
      _result.problems.push_back(std::string("the table could not be set: ") + error.what());
      return std::move(_result);
    }
    play();
    settle();
    check();
    leave();
    return std::move(_result);
  }

  ~TableSoak() { leave(); }

 private:
  using Clock = std::chrono::steady_clock;

  void problem(std::string text) { _result.problems.push_back(std::move(text)); }

  std::chrono::milliseconds between(std::chrono::milliseconds low, std::chrono::milliseconds high) {
    return std::chrono::milliseconds(std::uniform_int_distribution<std::int64_t>(low.count(), high.count())(_random));
  }
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(_random); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(_random) < p; }

  // ---- Setting the table

  SoakUser& signIn(const QString& name, const QString& key, bool gm) {
    SoakUser& user = _users.emplace_back();
    user.name = name;
    user.key = key;
    user.gm = gm;
    user.container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(app::serverUrlProvider, _local.url()),
        platform::override(app::refreshTokenStoreProvider,
                           std::shared_ptr<app::RefreshTokenStore>(std::make_shared<app::MemoryRefreshTokenStore>()))});
    soakAwait(user.container->read(app::authProvider.future()));
    soakAwait(user.container->read(app::authProvider.notifier()).signInDev(name, key));
    const auto& auth = user.container->read(app::authProvider);
    if (!auth.value() || !*auth.value()) throw std::runtime_error("a user could not sign in");
    user.userId = (*auth.value())->user().id();
    return user;
  }

  void sitDown(SoakUser& user) {
    platform::ProviderContainer& container = *user.container;
    user.holding.push_back(container.listen(app::campaignSessionProvider(_campaign), [](const auto&) {}));
    user.holding.push_back(container.listen(app::chatLogProvider(_campaign), [](const auto&) {}));
    user.holding.push_back(container.listen(app::rollHistoryProvider(_campaign), [](const auto&) {}));
    user.session = container.read(app::campaignSessionProvider(_campaign));
    user.noticed = QObject::connect(user.session.get(), &app::CampaignSession::notices,
                                    [&user](const protocol::Problem&) { ++user.notices; });
    user.cameLive = QObject::connect(user.session.get(), &app::CampaignSession::wentLive, [this, &user] {
      if (++user.lives > 1) ++_result.figures.resyncs;
      if (_spoilVictim == &user) _spoilVictim = nullptr;
      if (user.cutAt) {
        _result.figures.resyncMillis.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - *user.cutAt).count());
        user.cutAt.reset();
      }
    });
  }

  bool settled(SoakUser& user) {
    const auto& log = user.container->read(app::chatLogProvider(_campaign));
    return user.session->status()->value() == app::RealtimeStatus::live && log.hasValue() && !log.isLoading() &&
           !user.container->read(app::rollHistoryProvider(_campaign)).isLoading();
  }

  void seat() {
    const QString code = _local.addSample().remove(QLatin1Char('-'));  // shown with a dash
    _local.seedDice(_options.seed);
    SoakUser& gm = signIn(QStringLiteral("Game Master"), QString(), true);
    // The sample's own player first; the others join by its invitation.
    signIn(QStringLiteral("Player"), QStringLiteral("player"), false);
    for (int i = 1; i < _options.players; ++i) {
      SoakUser& player = signIn(QStringLiteral("Player %1").arg(i), QStringLiteral("player-%1").arg(i), false);
      const app::Campaign joined = soakAwait(player.container->read(app::membershipRepositoryProvider)->accept(code));
      _campaign = joined.id();
    }
    if (_campaign.isEmpty()) throw std::runtime_error("a soak needs at least two players");
    for (SoakUser& user : _users) sitDown(user);
    if (!soakSpinUntil([&] { return std::all_of(_users.begin(), _users.end(), [&](SoakUser& u) { return settled(u); }); },
                       std::chrono::seconds(20)))
      throw std::runtime_error("the users did not all sit down");
    const auto scene = gm.session->activeSceneId()->value();
    if (!scene) throw std::runtime_error("the sample has no active scene");
    _scene = scene->toStdString();

    // Walls across the scene with a door in each, so some moves are stopped until the GM opens it.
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
    expectAcked(soakAwait(gm.session->command(QString::fromStdString(wallCommand.type), wallCommand.payload, {},
                                              QString::fromStdString(_scene))),
                "the walls");
    // A token of each player's own, the sample's player keeping theirs.
    base::Json tokens = base::Json::array();
    for (std::size_t i = 1; i < _users.size(); ++i) {
      SoakUser& player = _users[i];
      const tabletop::WorldPoint at = snapped(105.0 + 210.0 * static_cast<double>((i - 1) % 12), 315.0 + 560.0 * static_cast<double>(i % 3));
      if (player.key == QStringLiteral("player")) continue;
      player.tokenId = "soak-token-" + std::to_string(i);
      tokens.push_back({{"id", player.tokenId}, {"name", player.name.toStdString()}, {"x", at.x()}, {"y", at.y()},
                        {"width", 1.0}, {"height", 1.0}, {"rotation", 0.0}, {"layer", "TOKEN"},
                        {"z", static_cast<std::int64_t>(10 + i)}, {"visibility", "VISIBLE"},
                        {"ownerIds", base::Json::array({player.userId.toStdString()})},
                        {"conditions", base::Json::array()}, {"hpVisibility", "DESCRIPTIVE"}});
    }
    if (!tokens.empty())
      expectAcked(soakAwait(gm.session->command(QStringLiteral("TOKEN_CREATE"), {{"tokens", tokens}}, {},
                                                QString::fromStdString(_scene))),
                  "the players' tokens");
    for (SoakUser& user : _users) {
      if (!user.gm && user.tokenId.empty()) {
        for (const tabletop::TokenModel& token : gm.session->state().value().tokensOn(_scene)) {
          if (std::find(token.ownerIds().begin(), token.ownerIds().end(), user.userId.toStdString()) != token.ownerIds().end())
            user.tokenId = token.id();
        }
      }
    }
    // The initiative order of every token on the scene but the players'.
    app::EncounterCommands encounter(gm.session, _scene);
    std::vector<tabletop::TokenModel> monsters;
    for (const tabletop::TokenModel& token : gm.session->state().value().tokensOn(_scene)) {
      if (token.ownerIds().empty()) monsters.push_back(token);
    }
    const auto started = soakAwait(encounter.addTokens(monsters, {}));
    if (started) expectAcked(*started, "the encounter");
    if (!soakSpinUntil([&] { return quiet(); }, std::chrono::seconds(20))) throw std::runtime_error("setting the table never ended");
    _local.countAppliedCommands();
    _result.figures.rssStartKb = residentKb();
    _result.figures.anonStartKb = residentKb("RssAnon");
  }

  void expectAcked(const app::CommandOutcome& outcome, const char* what) {
    if (!std::holds_alternative<app::CommandAcked>(outcome))
      throw std::runtime_error(std::string(what) + ": " + app::toString(outcome).toStdString());
  }

  // ---- Playing

  void play() {
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + _options.duration;
    for (SoakUser& user : _users) {
      user.nextMove = start + between(std::chrono::milliseconds(0), std::chrono::milliseconds(200));
      user.nextTalk = start + between(std::chrono::milliseconds(1'000), std::chrono::milliseconds(8'000));
    }
    Clock::time_point nextDrop = start + between(_options.dropEvery, _options.dropEvery + _options.dropSpread);
    Clock::time_point nextSpoil = start + _options.spoilEvery / 2;
    Clock::time_point nextLoss = start + _options.loseAckEvery / 2;
    Clock::time_point stallAt = start + _options.duration / 3;
    bool stalled = false;
    int losses = 0;

    // Observers of the moves: the GM sees the players', the sample's player the monsters'.
    SoakUser& observerOfPlayers = _users[0];
    SoakUser& observerOfMonsters = _users[1];
    const auto watch = [this](SoakUser& observer, bool players) {
      return observer.session->state().listen([this, players](const table_state::CampaignState& now) {
        auto& tracked = players ? _playerMoves : _monsterMoves;
        const tabletop::TokenMap& tokens = now.tokensOn(_scene);
        for (auto entry = tracked.begin(); entry != tracked.end();) {
          const tabletop::TokenModel* token = tokens.find(entry->first);
          if (token && token->position() == entry->second.to) {
            _result.figures.moveMillis.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - entry->second.sent).count());
            entry = tracked.erase(entry);
          } else {
            ++entry;
          }
        }
      });
    };
    platform::Subscription seeingPlayers = watch(observerOfPlayers, true);
    platform::Subscription seeingMonsters = watch(observerOfMonsters, false);

    Clock::time_point nextGm = start;
    while (Clock::now() < end) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      const Clock::time_point now = Clock::now();
      for (SoakUser& user : _users) {
        if (!user.gm && now >= user.nextMove) {
          user.nextMove = now + between(std::chrono::milliseconds(150), std::chrono::milliseconds(250));
          movePlayer(user);
        }
        if (now >= user.nextTalk) {
          user.nextTalk = now + between(std::chrono::milliseconds(6'000), std::chrono::milliseconds(14'000));
          talk(user);
        }
      }
      if (now >= nextGm) {
        nextGm = now + between(std::chrono::milliseconds(150), std::chrono::milliseconds(350));
        gmActs(_users[0]);
      }
      // The user sent a spoiled event is spared the other faults until it is live again, so that going
      // live again shows it resynced for that event.
      if (now >= nextDrop) {
        nextDrop = now + between(_options.dropEvery, _options.dropEvery + _options.dropSpread);
        SoakUser& user = anyUserBut(_spoilVictim);
        user.cutAt = now;
        _local.dropTablesOf(user.userId);
        ++_result.figures.drops;
      }
      if (now >= nextSpoil && !_spoilVictim) {
        SoakUser& user = anyUserBut(nullptr);
        if (live(user) && !user.cutAt) {
          nextSpoil = now + _options.spoilEvery;
          user.cutAt = now;
          _spoilVictim = &user;
          _local.spoilNextEventOf(user.userId);
          ++_result.figures.spoiled;
        }
      }
      if (now >= nextLoss) {
        nextLoss = now + _options.loseAckEvery;
        // Table commands and chat take turns; the chat's loss strikes whoever speaks next.
        if (++losses % 2 == 1 || _spoilVictim) {
          SoakUser* user = &anyUserBut(_spoilVictim);
          if (user->gm) user = (&_users[1] == _spoilVictim) ? &_users[2] : &_users[1];
          _local.loseNextTableAckOf(user->userId);
        } else {
          _local.loseNextTalkAck();
        }
        ++_result.figures.lostAcks;
      }
      if (!stalled && now >= stallAt) {
        stalled = true;
        _local.stallReadingOf(_users.back().userId, _options.stall);
        ++_result.figures.stalls;
      }
    }
    _result.figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }

  SoakUser& anyUserBut(const SoakUser* spared) {
    for (;;) {
      SoakUser& user = _users[static_cast<std::size_t>(pick(static_cast<int>(_users.size())))];
      if (&user != spared) return user;
    }
  }

  struct Tracked {
    tabletop::WorldPoint to;
    Clock::time_point sent;
  };

  bool live(const SoakUser& user) const {
    return user.session->status()->value() == app::RealtimeStatus::live;
  }

  // Sends a table command as the table does: its change shown at once, a failure told to the user.
  void send(SoakUser& user, const protocol::WireCommand& command, app::CampaignSession::Fold fold,
            std::optional<std::pair<std::string, bool>> move = std::nullopt) {
    ++_inFlight;
    platform::detach(follow(user, user.session->command(QString::fromStdString(command.type), command.payload,
                                                        std::move(fold), QString::fromStdString(_scene)),
                            move),
                     "a soak command", {});
  }

  QCoro::Task<> follow(SoakUser& user, QCoro::Task<app::CommandOutcome> sent,
                       std::optional<std::pair<std::string, bool>> move) {
    const app::CommandOutcome outcome = co_await std::move(sent);
    settleOutcome(user, outcome);
    if (move && !std::holds_alternative<app::CommandAcked>(outcome))
      (move->second ? _playerMoves : _monsterMoves).erase(move->first);
    --_inFlight;
  }

  void settleOutcome(SoakUser& user, const app::CommandOutcome& outcome) {
    ++_result.figures.commands;
    if (std::holds_alternative<app::CommandAcked>(outcome)) {
      ++user.acked;
    } else if (std::holds_alternative<app::CommandUnknown>(outcome) ||
               std::holds_alternative<app::CommandTimedOut>(outcome)) {
      ++user.unsure;
    } else {
      ++user.failed;
    }
    if (!std::holds_alternative<app::CommandAcked>(outcome)) ++_expectedNotices[&user];
  }

  // A step of one or two cells, snapped; where the walls stop it, it is not sent.
  std::optional<tabletop::WorldPoint> stepOf(const table_state::CampaignState& state, tabletop::WorldPoint from) {
    const tabletop::WorldPoint target =
        snapped(from.x() + kCell * (pick(5) - 2), from.y() + kCell * (pick(5) - 2));
    if (target == from) return std::nullopt;
    const tabletop::WallList& walls = state.wallsOn(_scene);
    tabletop::WallIndex index(std::span<const tabletop::Wall>(*walls), 4 * kCell);
    const tabletop::WorldPoint to = tabletop::Movement::landing(from, target, {}, index);
    if (to == from) {
      ++_result.figures.blockedMoves;
      return std::nullopt;
    }
    return to;
  }

  void moveToken(SoakUser& user, const tabletop::TokenModel& token, bool player) {
    const std::optional<tabletop::WorldPoint> to = stepOf(user.session->state().value(), token.position());
    if (!to) return;
    const tabletop::TokenCommit commit(tabletop::TokenCommitKind::move,
                                       {tabletop::TokenChange(token, token.copyWith({.position = *to}))});
    const std::optional<protocol::WireCommand> command = protocol::TokenWire::command(commit);
    if (!command) return;
    // A hidden monster's moves never reach the players, so only the shown ones are timed.
    if (player || token.visibility() == tabletop::TokenVisibility::visible)
      (player ? _playerMoves : _monsterMoves).insert_or_assign(token.id(), Tracked{*to, Clock::now()});
    send(user, *command, [scene = _scene, commit](const table_state::CampaignState& state) {
      return state.applyCommit(scene, commit);
    }, std::pair(token.id(), player));
  }

  void movePlayer(SoakUser& user) {
    if (!live(user)) return;
    const tabletop::TokenModel* token = user.session->state().value().tokensOn(_scene).find(user.tokenId);
    if (token) moveToken(user, *token, true);
  }

  void gmActs(SoakUser& gm) {
    if (!live(gm)) return;
    const table_state::CampaignState& state = gm.session->state().value();
    const int roll = pick(100);
    if (roll < 40) {
      std::vector<const tabletop::TokenModel*> monsters;
      for (const tabletop::TokenModel& token : state.tokensOn(_scene)) {
        if (token.ownerIds().empty()) monsters.push_back(&token);
      }
      if (!monsters.empty()) moveToken(gm, *monsters[static_cast<std::size_t>(pick(static_cast<int>(monsters.size())))], false);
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
      send(gm, protocol::WallWire::doorCommand(door, next),
           [scene = _scene, edit](const table_state::CampaignState& s) { return s.applyEdit(scene, edit); });
    } else if (roll < 70) {
      const tabletop::FogModel& fog = state.fogOn(_scene);
      if (fog.regions().size() >= 6 || (!fog.regions().empty() && chance(0.4))) {
        const std::string id = fog.regions()[static_cast<std::size_t>(pick(static_cast<int>(fog.regions().size())))].id();
        const tabletop::FogRemove edit({id});
        send(gm, protocol::FogWire::command(edit),
             [scene = _scene, edit](const table_state::CampaignState& s) { return s.applyEdit(scene, edit); });
      } else {
        const double x = kCell * pick(30);
        const double y = kCell * pick(20);
        const tabletop::FogAdd edit({tabletop::FogRegion(
            "soak-fog-" + std::to_string(++_made), chance(0.5) ? tabletop::FogOperation::reveal : tabletop::FogOperation::hide,
            tabletop::FogShape(tabletop::FogRect(tabletop::WorldRect::fromLTWH(x, y, 4 * kCell, 3 * kCell))))});
        send(gm, protocol::FogWire::command(edit),
             [scene = _scene, edit](const table_state::CampaignState& s) { return s.applyEdit(scene, edit); });
      }
    } else if (roll < 85) {
      const tabletop::DrawingList& drawings = state.drawingsOn(_scene);
      if (drawings->size() >= 8 || (!drawings->empty() && chance(0.4))) {
        const std::string id = (*drawings)[static_cast<std::size_t>(pick(static_cast<int>(drawings->size())))].id();
        const tabletop::DrawingRemove edit({id});
        send(gm, protocol::DrawingWire::command(edit),
             [scene = _scene, edit](const table_state::CampaignState& s) { return s.applyEdit(scene, edit); });
      } else {
        const double x = kCell * pick(35);
        const double y = kCell * pick(25);
        // Some only the GMs may see.
        const tabletop::DrawingAdd edit({tabletop::Drawing(
            "soak-drawing-" + std::to_string(++_made), tabletop::DrawingKind::rect,
            {tabletop::WorldPoint(x, y), tabletop::WorldPoint(x + 2 * kCell, y + kCell)}, 0xffcc3300, 3,
            gm.userId.toStdString(), chance(0.3) ? tabletop::DrawingVisibility::gms : tabletop::DrawingVisibility::everyone)});
        send(gm, protocol::DrawingWire::command(edit),
             [scene = _scene, edit](const table_state::CampaignState& s) { return s.applyEdit(scene, edit); });
      }
    } else if (roll < 93) {
      // A goblin hidden from the players, or shown again.
      for (const tabletop::TokenModel& token : state.tokensOn(_scene)) {
        if (token.name() != "Goblin") continue;
        _monsterMoves.erase(token.id());
        const tabletop::TokenVisibility next = token.visibility() == tabletop::TokenVisibility::gmOnly
                                                   ? tabletop::TokenVisibility::visible
                                                   : tabletop::TokenVisibility::gmOnly;
        const tabletop::TokenCommit commit(tabletop::TokenCommitKind::edit,
                                           {tabletop::TokenChange(token, token.copyWith({.visibility = next}))});
        if (const auto command = protocol::TokenWire::command(commit)) {
          send(gm, *command, [scene = _scene, commit](const table_state::CampaignState& s) {
            return s.applyCommit(scene, commit);
          });
        }
        break;
      }
    } else {
      app::EncounterCommands encounter(gm.session, _scene);
      if (const std::optional<app::Encounter> current = encounter.encounter()) {
        ++_inFlight;
        platform::detach(follow(gm, encounter.next(*current), std::nullopt), "a soak turn", {});
      }
    }
  }

  void talk(SoakUser& user) {
    if (!live(user)) return;
    ++_talkInFlight;
    platform::detach(talkOnce(user), "a soak message", {});
  }

  QCoro::Task<> talkOnce(SoakUser& user) {
    platform::ProviderContainer& container = *user.container;
    const int kind = pick(10);
    const std::string body = user.name.toStdString() + " says " + std::to_string(++user.talked);
    try {
      if (kind < 6) {
        app::ChatSendOptions options;
        if (kind == 0 && !user.gm) options.whisperTo.push_back(_users[0].userId);  // a whisper to the GM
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
      ++user.acked;
    } catch (const protocol::Problem& problem) {
      // What the chat shows the user; "UNKNOWN" may have been stored.
      ++user.talkFailures;
      ++(problem.code() == "UNKNOWN" ? user.unsure : user.failed);
    } catch (...) {
      ++user.talkFailures;
      ++user.failed;
    }
    ++_result.figures.commands;
    --_talkInFlight;
  }

  // ---- The end

  // Every session ended while this object stands: commands still in flight settle here, not later.
  void leave() {
    for (SoakUser& user : _users) {
      QObject::disconnect(user.noticed);
      QObject::disconnect(user.cameLive);
      if (user.session && !user.session->isDisposed()) {
        try {
          soakAwait(user.session->dispose());
        } catch (const std::exception&) {
        }
      }
    }
    soakSpinUntil([&] { return _inFlight == 0 && _talkInFlight == 0; }, std::chrono::seconds(10));
    for (SoakUser& user : _users) user.holding.clear();
  }

  bool quiet() {
    if (_inFlight > 0 || _talkInFlight > 0) return false;
    const std::int64_t seq = _local.tableSeqOf(_campaign);
    return std::all_of(_users.begin(), _users.end(), [&](SoakUser& user) {
      return settled(user) && user.session->state().pendingCount() == 0 && user.session->client() &&
             user.session->client()->lastSeq() == seq;
    });
  }

  void settle() {
    if (!soakSpinUntil([&] { return quiet(); }, std::chrono::seconds(40))) {
      problem("the table never came quiet after the run");
    }
    // A last page of chat that is still on its way.
    soakSpinUntil([] { return false; }, std::chrono::milliseconds(300));
    _result.figures.rssEndKb = residentKb();
    _result.figures.anonEndKb = residentKb("RssAnon");
  }

  void check() {
    if (const std::size_t twice = _local.commandsAppliedTwice()) problem(std::to_string(twice) + " commands applied twice");
    if (_spoilVictim) problem(_spoilVictim->name.toStdString() + " was sent a spoiled event and never resynced");
    for (SoakUser& user : _users) {
      const std::string who = user.name.toStdString();
      const table_state::CampaignState& confirmed = user.session->state().confirmed();
      const table_state::CampaignState expected =
          table_state::CampaignState::fromSnapshot(_local.tableSnapshotOf(_campaign, user.userId));
      if (!(confirmed == expected)) problem(who + "'s table differs from the service's: " + differences(confirmed, expected));
      if (!(user.session->state().value() == confirmed)) problem(who + "'s table still shows a change not confirmed");
      if (!user.gm) {
        for (const tabletop::TokenModel& token : confirmed.tokensOn(_scene)) {
          if (token.visibility() == tabletop::TokenVisibility::gmOnly) problem(who + " holds the hidden token " + token.id());
        }
        for (const tabletop::Drawing& drawing : *confirmed.drawingsOn(_scene)) {
          if (drawing.visibility() == tabletop::DrawingVisibility::gms) problem(who + " holds the GMs' drawing " + drawing.id());
        }
        if (const protocol::EncounterDto* encounter = confirmed.encounterOn(_scene)) {
          for (const protocol::EncounterEntryDto& entry : encounter->entries()) {
            if (entry.hidden()) problem(who + " holds the hidden initiative entry " + entry.id());
          }
        }
      }
      checkChat(user);
      // Every command either applied once with its user told it was, or not applied with the user told why;
      // one whose fate is unknown, either way, with the user told so.
      const std::size_t applied = _local.commandsAppliedOf(user.userId);
      if (applied < user.acked || applied > user.acked + user.unsure)
        problem(who + ": " + std::to_string(applied) + " commands applied, " + std::to_string(user.acked) + " acked and " +
                std::to_string(user.unsure) + " of unknown fate");
      if (user.notices != _expectedNotices[&user])
        problem(who + " was told of " + std::to_string(user.notices) + " failed commands, not " +
                std::to_string(_expectedNotices[&user]));
    }
  }

  void checkChat(SoakUser& user) {
    std::vector<protocol::ChatFeedEntry> page;
    try {
      page = soakAwait(user.container->read(app::chatRepositoryProvider)->page(_campaign));
    } catch (const std::exception& error) {
      problem(user.name.toStdString() + "'s chat page could not be read: " + error.what());
      return;
    }
    const auto& log = user.container->read(app::chatLogProvider(_campaign)).value();
    if (!log) {
      problem(user.name.toStdString() + " has no chat log");
      return;
    }
    const app::ChatFeedList& entries = log->entries();
    for (std::size_t i = 0; i < page.size(); ++i) {
      if (i >= entries.size() || entries[i].id() != page[i].id()) {
        problem(user.name.toStdString() + "'s chat differs from the service's at entry " + std::to_string(i));
        return;
      }
    }
  }

  std::string differences(const table_state::CampaignState& held, const table_state::CampaignState& expected) const {
    std::string parts;
    const auto note = [&](bool same, const char* what) {
      if (!same) parts += parts.empty() ? what : std::string(", ") + what;
    };
    note(held.tokensOn(_scene).values() == expected.tokensOn(_scene).values(), "tokens");
    note(*held.wallsOn(_scene) == *expected.wallsOn(_scene), "walls");
    note(held.fogOn(_scene) == expected.fogOn(_scene), "fog");
    note(*held.drawingsOn(_scene) == *expected.drawingsOn(_scene), "drawings");
    const protocol::EncounterDto* a = held.encounterOn(_scene);
    const protocol::EncounterDto* b = expected.encounterOn(_scene);
    note((a == nullptr) == (b == nullptr) && (!a || *a == *b), "initiative");
    return parts.empty() ? std::string("elsewhere") : parts;
  }

  LocalService& _local;
  TableSoakOptions _options;
  std::mt19937_64 _random;
  QString _campaign;
  std::string _scene;
  int _made = 0;
  int _inFlight = 0;
  int _talkInFlight = 0;
  std::map<std::string, Tracked> _playerMoves, _monsterMoves;  // token id → its newest move not yet seen
  std::map<const SoakUser*, std::size_t> _expectedNotices;
  const SoakUser* _spoilVictim = nullptr;  // sent a spoiled event, not live again since
  TableSoakResult _result;
  // Last, so the users' sessions go before what their commands' endings write to.
  std::deque<SoakUser> _users;  // the GM first, then the sample's player; a deque keeps their places
};

}  // namespace table_soak_detail

// The soak of a table against `local` (started, with nothing in it yet); its figures and problems.
inline TableSoakResult runTableSoak(LocalService& local, TableSoakOptions options) {
  table_soak_detail::TableSoak soak(local, options);
  return soak.run();
}

}  // namespace testing_support
