#pragma once
// A long evening at one live table against the local service running in this process: the sample
// campaign's GM and a number of players, each a headless user (testing/soak_user.h) who plays their part.
// The users live in this process (`runTableSoak`) or each in a process of its own (`runTableSoakInProcesses`,
// the program bench/soak_user_main.cpp, so each one's resident memory is its own); the harness is the same
// for both. Meanwhile the service closes one connection every 15 to 20 s, loses an ack now and then, one
// reader stops reading for 2 s and one event a minute is spoiled. Once all is quiet every user's table must
// equal the service's own, chat tail included, no command may be applied twice or lost without its user
// being told, and no player may hold what only the GM may see; `problems` lists every way it was not so.
// Header-only: only the app's test binary and the benchmarks, which link the app, include it.
//
//   testing_support::LocalService local;
//   local.start();
//   TableSoakResult soak = testing_support::runTableSoak(local, {.players = 3, .duration = std::chrono::seconds(10)});
//   EXPECT_THAT(soak.problems, testing::IsEmpty());
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/json.h"
#include "testing/local_service.h"
#include "testing/soak_memory.h"
#include "testing/soak_user.h"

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
  std::chrono::milliseconds talkEvery{10'000};  // each user's messages and rolls, on average
  // Each user's heap samples (users in processes of their own only); a last one once the run is over.
  std::chrono::milliseconds sampleEvery{180'000};
  bool hoardChat = false;  // every user keeps all its chat log lets go (see SoakUserOptions)
};

// One user's memory in its own process, once seated, halfway through and at the end; and its heap samples
// while its bounded lists held their caps, the baseline first and the last taken after the run.
struct SoakUserMemory {
  std::string name;
  std::int64_t rssStartKb = 0, rssMiddleKb = 0, rssEndKb = 0;
  std::int64_t anonStartKb = 0, anonMiddleKb = 0, anonEndKb = 0;  // the anonymous share (heap and stacks)
  std::int64_t heapStartKb = 0, heapMiddleKb = 0, heapEndKb = 0;  // the heap in use (what is freed not counted)
  std::vector<SoakHeapSample> samples;
  bool lastSampled = false;
};

struct TableSoakFigures {
  double seconds = 0;
  std::size_t commands = 0;  // every command settled: table commands, messages and rolls
  std::size_t blockedMoves = 0;
  std::vector<double> moveMillis;    // a move sent, to the move folded at another user's table
  std::vector<double> resyncMillis;  // a connection closed or a bad event sent, to that user live again
  std::size_t resyncs = 0;           // times a user went live again after the first
  std::size_t drops = 0, lostAcks = 0, spoiled = 0, stalls = 0;
  // The resident memory of this process (the service, the harness and any users in it) once all are
  // seated and at the end, and its anonymous share; the rest is pages of code and files mapped in.
  std::int64_t rssStartKb = 0, rssEndKb = 0;
  std::int64_t anonStartKb = 0, anonEndKb = 0;
  std::int64_t heapStartKb = 0, heapEndKb = 0;  // its heap in use
  std::size_t moveNotes = 0;                     // the harness's own record of moves sent and seen, kept to the end
  // Each user's own, when each is a process of its own; in seat order, the GM first.
  std::vector<SoakUserMemory> users;
};

struct TableSoakResult {
  TableSoakFigures figures;
  std::vector<std::string> problems;
};

namespace table_soak_detail {

// How the harness reaches its users. Their notes go to the listener given to `seat`, with the user's index.
class SoakSeats {
 public:
  using Hear = std::function<void(std::size_t, const base::Json&)>;
  virtual ~SoakSeats() = default;
  // Starts seating the users, in order; throws when one could not be started.
  virtual void seat(const std::vector<SoakUserOptions>& users, Hear hear) = 0;
  virtual void order(std::size_t user, const base::Json& order) = 0;
  // The user stops reading its connection for `pause`.
  virtual void stall(std::size_t user, const QString& userId, std::chrono::milliseconds pause) = 0;
  // Why a user can no longer be reached, if one cannot.
  virtual std::optional<std::string> lost() const { return std::nullopt; }
  // Each user in a process of its own.
  virtual bool ownProcesses() const = 0;
  // Every user gone; commands still in flight settled.
  virtual void leave() = 0;
};

// The users in this process, seated one after the other; a reader's stall is the service's.
class SeatsHere final : public SoakSeats {
 public:
  explicit SeatsHere(LocalService& local) : _local(local) {}
  ~SeatsHere() override { leave(); }

  void seat(const std::vector<SoakUserOptions>& users, Hear hear) override {
    for (std::size_t i = 0; i < users.size(); ++i) {
      _users.push_back(std::make_unique<SoakUser>(users[i], [hear, i](const base::Json& note) { hear(i, note); }));
      _users.back()->seat();
    }
  }
  void order(std::size_t user, const base::Json& order) override { soakOrder(*_users.at(user), order); }
  void stall(std::size_t, const QString& userId, std::chrono::milliseconds pause) override {
    _local.stallReadingOf(userId, pause);
  }
  bool ownProcesses() const override { return false; }
  void leave() override {
    for (auto& user : _users) user->leave();
    _users.clear();
  }

 private:
  LocalService& _local;
  std::deque<std::unique_ptr<SoakUser>> _users;
};

// Each user a process of `program` (bench/soak_user_main.cpp): orders one JSON object a line on its
// standard input, notes the same way on its standard output. Every process is killed at the end.
class SeatsInProcesses final : public SoakSeats {
 public:
  explicit SeatsInProcesses(QString program) : _program(std::move(program)) {}
  ~SeatsInProcesses() override {
    for (auto& process : _processes) {
      // The harness that heard them is gone.
      process->disconnect();
      if (process->state() == QProcess::NotRunning) continue;
      process->kill();
      process->waitForFinished(5000);
    }
  }

  void seat(const std::vector<SoakUserOptions>& users, Hear hear) override {
    for (std::size_t i = 0; i < users.size(); ++i) {
      const SoakUserOptions& user = users[i];
      QStringList arguments{QStringLiteral("--service"), user.service.toString(), QStringLiteral("--name"), user.name,
                            QStringLiteral("--key"), user.key, QStringLiteral("--seed"), QString::number(user.seed),
                            QStringLiteral("--watch"),
                            user.watch == SoakUserOptions::Watch::players    ? QStringLiteral("players")
                            : user.watch == SoakUserOptions::Watch::monsters ? QStringLiteral("monsters")
                                                                             : QStringLiteral("none")};
      arguments << QStringLiteral("--talk-ms") << QString::number(user.talkEvery.count()) << QStringLiteral("--sample-ms")
                << QString::number(user.sampleEvery.count());
      if (user.hoardChat) arguments << QStringLiteral("--hoard-chat");
      if (user.gm) arguments << QStringLiteral("--gm");
      if (!user.code.isEmpty()) arguments << QStringLiteral("--code") << user.code;
      auto& process = _processes.emplace_back(std::make_unique<QProcess>());
      auto& pending = _pending.emplace_back();
      process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      // Without the per-thread caches of freed chunks, which the heap in use counts as used, so its
      // figure is what the user holds.
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=0"));
      process->setProcessEnvironment(environment);
      QProcess* running = process.get();
      QByteArray* buffer = &pending;
      QObject::connect(running, &QProcess::readyReadStandardOutput, [running, buffer, hear, i] {
        *buffer += running->readAllStandardOutput();
        for (qsizetype end = buffer->indexOf('\n'); end >= 0; end = buffer->indexOf('\n')) {
          const QByteArray line = buffer->left(end);
          buffer->remove(0, end + 1);
          base::Json note = base::Json::parse(line.toStdString(), nullptr, false);
          if (!note.is_object()) note = {{"k", "problem"}, {"text", "a user wrote a line that is no note: " + line.toStdString()}};
          hear(i, note);
        }
      });
      const std::string name = user.name.toStdString();
      QObject::connect(running, &QProcess::finished, [this, name](int code, QProcess::ExitStatus status) {
        if (!_leaving && !_lost)
          _lost = name + "'s process ended early (" +
                  (status == QProcess::CrashExit ? std::string("crashed") : "exit code " + std::to_string(code)) + ")";
      });
      process->start(_program, arguments);
      if (!process->waitForStarted(10'000)) throw std::runtime_error("a user's process did not start: " + _program.toStdString());
    }
  }
  void order(std::size_t user, const base::Json& order) override {
    QProcess& process = *_processes.at(user);
    if (process.state() != QProcess::Running) return;
    const std::string line = order.dump() + '\n';
    process.write(line.data(), static_cast<qint64>(line.size()));
  }
  void stall(std::size_t user, const QString&, std::chrono::milliseconds pause) override {
    const base::Json stalling = {{"k", "stall"}, {"ms", pause.count()}};
    order(user, stalling);
  }
  std::optional<std::string> lost() const override { return _lost; }
  bool ownProcesses() const override { return true; }
  // Each user told to leave by the end of its input, and given a while to do so.
  void leave() override {
    _leaving = true;
    for (auto& process : _processes) process->closeWriteChannel();
    for (auto& process : _processes) {
      if (process->state() != QProcess::NotRunning && !process->waitForFinished(10'000)) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
  }

 private:
  QString _program;
  std::vector<std::unique_ptr<QProcess>> _processes;
  std::deque<QByteArray> _pending;  // what each has written after its last full line; a deque keeps their places
  bool _leaving = false;
  std::optional<std::string> _lost;
};

class TableSoak {
 public:
  TableSoak(LocalService& local, TableSoakOptions options, SoakSeats& seats)
      : _local(local), _options(options), _seats(seats), _random(options.seed) {}

  TableSoakResult run() {
    try {
      seat();
    } catch (const std::exception& error) {
      problem(std::string("the table could not be set: ") + error.what());
      _seats.leave();
      return std::move(_result);
    }
    play();
    if (_seats.ownProcesses() && !_seats.lost()) sampleLast();
    if (const auto lost = _seats.lost()) {
      // Its table can no longer be compared, nor its commands counted.
      problem(*lost);
    } else {
      settle();
      check();
    }
    _seats.leave();
    return std::move(_result);
  }

 private:
  using Clock = std::chrono::steady_clock;

  // One user as the harness knows it from its notes.
  struct Seat {
    std::string name;
    QString userId;
    bool gm = false;
    bool seated = false, live = false, playing = false, idle = false, reported = false;
    std::size_t lives = 0;
    std::optional<std::int64_t> cutAt;  // the service closed it or sent it a bad event (µs)
    base::Json report;
    SoakUserMemory memory;
  };

  // A timed move sent, one no longer awaited, or a watched token seen at a new place.
  struct MoveNote {
    enum class Kind { sent, unsent, seen } kind;
    std::size_t token;  // in _tokenIds
    double x = 0, y = 0;
    std::int64_t us = 0;
  };

  void problem(std::string text) { _result.problems.push_back(std::move(text)); }

  std::chrono::milliseconds between(std::chrono::milliseconds low, std::chrono::milliseconds high) {
    return std::chrono::milliseconds(std::uniform_int_distribution<std::int64_t>(low.count(), high.count())(_random));
  }
  std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(_random); }

  // ---- What the users tell

  void hear(std::size_t index, const base::Json& note) {
    Seat& seat = _users.at(index);
    const std::string kind = note.value("k", std::string());
    if (kind == "sent" || kind == "unsent" || kind == "seen") {
      const std::string token = note.at("token").get<std::string>();
      auto [id, added] = _tokenIndex.try_emplace(token, _tokenIndex.size());
      _moves.push_back({kind == "sent" ? MoveNote::Kind::sent : kind == "seen" ? MoveNote::Kind::seen : MoveNote::Kind::unsent,
                        id->second, note.value("x", 0.0), note.value("y", 0.0), note.value("us", std::int64_t(0))});
    } else if (kind == "live") {
      seat.live = true;
      if (++seat.lives > 1) ++_result.figures.resyncs;
      if (_spoilVictim == static_cast<int>(index)) _spoilVictim = -1;
      if (seat.cutAt) {
        _result.figures.resyncMillis.push_back(static_cast<double>(note.at("us").get<std::int64_t>() - *seat.cutAt) / 1000.0);
        seat.cutAt.reset();
      }
    } else if (kind == "down") {
      seat.live = false;
    } else if (kind == "seated") {
      seat.seated = seat.live = true;
      seat.userId = QString::fromStdString(note.at("user").get<std::string>());
      const QString campaign = QString::fromStdString(note.at("campaign").get<std::string>());
      if (!_campaign.isEmpty() && campaign != _campaign) problem(seat.name + " sat down at another campaign");
      _campaign = campaign;
    } else if (kind == "set") {
      _tableSet = true;
    } else if (kind == "playing") {
      seat.playing = true;
    } else if (kind == "idle") {
      seat.idle = true;
    } else if (kind == "memory") {
      const std::string at = note.at("at").get<std::string>();
      const auto into = [&](std::int64_t& start, std::int64_t& middle, std::int64_t& end, const char* key) {
        (at == "start" ? start : at == "middle" ? middle : end) = note.value(key, std::int64_t(0));
      };
      SoakUserMemory& memory = seat.memory;
      if (at == "sample" || at == "last") {
        const double minutes = static_cast<double>(note.value("us", std::int64_t(0)) - _playStartUs) / 60e6;
        memory.samples.push_back({minutes, note.value("heap", std::int64_t(0)), note.value("anon", std::int64_t(0)),
                                  note.value("rss", std::int64_t(0))});
        memory.lastSampled = memory.lastSampled || at == "last";
        return;
      }
      into(memory.rssStartKb, memory.rssMiddleKb, memory.rssEndKb, "rss");
      into(memory.anonStartKb, memory.anonMiddleKb, memory.anonEndKb, "anon");
      into(memory.heapStartKb, memory.heapMiddleKb, memory.heapEndKb, "heap");
    } else if (kind == "problem") {
      problem(note.value("text", std::string("a problem without words")));
    } else if (kind == "report") {
      seat.report = note;
      seat.reported = true;
    }
  }

  template <class Condition>
  void awaitAll(Condition condition, std::chrono::milliseconds limit, const char* what) {
    const bool held = soakSpinUntil(
        [&] { return _seats.lost() || std::all_of(_users.begin(), _users.end(), [&](const Seat& s) { return condition(s); }); },
        limit);
    if (const auto lost = _seats.lost()) throw std::runtime_error(*lost);
    if (!held) throw std::runtime_error(what);
  }

  void orderAll(const base::Json& order) {
    for (std::size_t i = 0; i < _users.size(); ++i) _seats.order(i, order);
  }

  // ---- Setting the table

  void seat() {
    const QString code = _local.addSample().remove(QLatin1Char('-'));  // shown with a dash
    _local.seedDice(_options.seed);
    // The GM sees the players' moves, the sample's own player the monsters'; the other players join by
    // the sample's invitation.
    std::vector<SoakUserOptions> users;
    const auto user = [&](QString name, QString key, bool gm, QString joinBy, SoakUserOptions::Watch watch) {
      SoakUserOptions options{.service = _local.url(), .name = std::move(name), .key = std::move(key), .gm = gm,
                              .code = std::move(joinBy), .seed = _options.seed * 100 + users.size(), .watch = watch,
                              .measureMemory = _seats.ownProcesses(), .talkEvery = _options.talkEvery,
                              .sampleEvery = _options.sampleEvery, .hoardChat = _options.hoardChat};
      users.push_back(std::move(options));
      Seat& seat = _users.emplace_back();
      seat.name = seat.memory.name = users.back().name.toStdString();
      seat.gm = gm;
    };
    user(QStringLiteral("Game Master"), QString(), true, QString(), SoakUserOptions::Watch::players);
    user(QStringLiteral("Player"), QStringLiteral("player"), false, QString(), SoakUserOptions::Watch::monsters);
    for (int i = 1; i < _options.players; ++i)
      user(QStringLiteral("Player %1").arg(i), QStringLiteral("player-%1").arg(i), false, code, SoakUserOptions::Watch::none);
    _seats.seat(users, [this](std::size_t index, const base::Json& note) { hear(index, note); });
    awaitAll([](const Seat& s) { return s.seated; }, std::chrono::seconds(60), "the users did not all sit down");
    if (_users.size() < 3) throw std::runtime_error("a soak needs at least two players");

    base::Json players = base::Json::array();
    for (std::size_t i = 1; i < _users.size(); ++i) players.push_back({{"id", _users[i].userId.toStdString()}, {"name", _users[i].name}});
    const base::Json set = {{"k", "set"}, {"players", players}};
    _seats.order(0, set);
    if (!soakSpinUntil([&] { return _tableSet || _seats.lost() || !_result.problems.empty(); }, std::chrono::seconds(40)) ||
        !_tableSet)
      throw std::runtime_error(_seats.lost().value_or("the GM did not set the table"));

    _local.countAppliedCommands();
    const base::Json play = {{"k", "play"}, {"seq", _local.tableSeqOf(_campaign)}, {"gm", _users[0].userId.toStdString()}};
    orderAll(play);
    awaitAll([](const Seat& s) { return s.playing; }, std::chrono::seconds(40), "the users did not all start playing");
    _result.figures.rssStartKb = residentKb();
    _result.figures.anonStartKb = residentKb("RssAnon");
    _result.figures.heapStartKb = heapInUseKb();
  }

  // ---- Playing: the users act on their own; the harness drives the faults.

  void play() {
    const Clock::time_point start = Clock::now();
    _playStartUs = soakMicros();
    const Clock::time_point end = start + _options.duration;
    Clock::time_point nextDrop = start + between(_options.dropEvery, _options.dropEvery + _options.dropSpread);
    Clock::time_point nextSpoil = start + _options.spoilEvery / 2;
    Clock::time_point nextLoss = start + _options.loseAckEvery / 2;
    const Clock::time_point stallAt = start + _options.duration / 3;
    const Clock::time_point middle = start + _options.duration / 2;
    bool stalled = false, measured = false;
    int losses = 0;
    while (Clock::now() < end && !_seats.lost()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      const Clock::time_point now = Clock::now();
      // The user sent a spoiled event is spared the other faults until it is live again, so that going
      // live again shows it resynced for that event.
      if (now >= nextDrop) {
        nextDrop = now + between(_options.dropEvery, _options.dropEvery + _options.dropSpread);
        Seat& user = _users[anyUserBut(_spoilVictim)];
        user.cutAt = soakMicros();
        _local.dropTablesOf(user.userId);
        ++_result.figures.drops;
      }
      if (now >= nextSpoil && _spoilVictim < 0) {
        const std::size_t index = anyUserBut(-1);
        Seat& user = _users[index];
        if (user.live && !user.cutAt) {
          nextSpoil = now + _options.spoilEvery;
          user.cutAt = soakMicros();
          _spoilVictim = static_cast<int>(index);
          _local.spoilNextEventOf(user.userId);
          ++_result.figures.spoiled;
        }
      }
      if (now >= nextLoss) {
        nextLoss = now + _options.loseAckEvery;
        // Table commands and chat take turns; the chat's loss strikes whoever speaks next.
        if (++losses % 2 == 1 || _spoilVictim >= 0) {
          std::size_t index = anyUserBut(_spoilVictim);
          if (_users[index].gm) index = _spoilVictim == 1 ? 2 : 1;
          _local.loseNextTableAckOf(_users[index].userId);
        } else {
          _local.loseNextTalkAck();
        }
        ++_result.figures.lostAcks;
      }
      if (!measured && now >= middle) {
        measured = true;
        if (_seats.ownProcesses()) orderAll({{"k", "memory"}});
      }
      if (!stalled && now >= stallAt) {
        stalled = true;
        _seats.stall(_users.size() - 1, _users.back().userId, _options.stall);
        ++_result.figures.stalls;
      }
    }
    _result.figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }

  // Each user's last heap sample, taken while it still plays: the lists stay full only while talk comes.
  void sampleLast() {
    orderAll({{"k", "sample"}});
    try {
      awaitAll([](const Seat& s) { return s.memory.lastSampled; }, std::chrono::minutes(5),
               "a user took no last heap sample in 5 minutes");
    } catch (const std::exception& error) {
      problem(error.what());
    }
  }

  std::size_t anyUserBut(int spared) {
    for (;;) {
      const std::size_t index = pick(_users.size());
      if (static_cast<int>(index) != spared) return index;
    }
  }

  // ---- The end

  void settle() {
    const base::Json quiet = {{"k", "quiet"}};
    orderAll(quiet);
    try {
      awaitAll([](const Seat& s) { return s.idle; }, std::chrono::seconds(40), "the table never came quiet after the run");
    } catch (const std::exception& error) {
      problem(error.what());
    }
    // Each user checks itself once it has folded all there is, against the service's table for it.
    const std::int64_t seq = _local.tableSeqOf(_campaign);
    for (std::size_t i = 0; i < _users.size(); ++i) {
      const base::Json check = {{"k", "check"}, {"seq", seq}, {"snapshot", _local.tableSnapshotOf(_campaign, _users[i].userId)}};
      _seats.order(i, check);
    }
    try {
      awaitAll([](const Seat& s) { return s.reported; }, std::chrono::seconds(60), "a user never reported on its table");
    } catch (const std::exception& error) {
      problem(error.what());
    }
    _result.figures.rssEndKb = residentKb();
    _result.figures.anonEndKb = residentKb("RssAnon");
    _result.figures.heapEndKb = heapInUseKb();
    _result.figures.moveNotes = _moves.size();
  }

  void check() {
    if (const std::size_t twice = _local.commandsAppliedTwice()) problem(std::to_string(twice) + " commands applied twice");
    if (_spoilVictim >= 0) problem(_users[static_cast<std::size_t>(_spoilVictim)].name + " was sent a spoiled event and never resynced");
    for (const Seat& user : _users) {
      if (_seats.ownProcesses()) _result.figures.users.push_back(user.memory);
      if (!user.reported) continue;
      const auto count = [&](const char* key) { return user.report.value(key, std::size_t(0)); };
      _result.figures.commands += count("commands");
      _result.figures.blockedMoves += count("blocked");
      // Every command either applied once with its user told it was, or not applied with the user told why;
      // one whose fate is unknown, either way, with the user told so.
      const std::size_t applied = _local.commandsAppliedOf(user.userId);
      const std::size_t acked = count("acked"), unsure = count("unsure");
      if (applied < acked || applied > acked + unsure)
        problem(user.name + ": " + std::to_string(applied) + " commands applied, " + std::to_string(acked) + " acked and " +
                std::to_string(unsure) + " of unknown fate");
      if (count("notices") != count("expectedNotices"))
        problem(user.name + " was told of " + std::to_string(count("notices")) + " failed commands, not " +
                std::to_string(count("expectedNotices")));
    }
    timeMoves();
  }

  // Each timed move to the first time it was seen at its place at the watching user's table, the newest
  // move of a token replacing one not yet seen; the notes in the order they happened, whichever user's
  // line came first.
  void timeMoves() {
    std::stable_sort(_moves.begin(), _moves.end(), [](const MoveNote& a, const MoveNote& b) { return a.us < b.us; });
    std::map<std::size_t, const MoveNote*> awaited;
    for (const MoveNote& move : _moves) {
      switch (move.kind) {
        case MoveNote::Kind::sent: awaited.insert_or_assign(move.token, &move); break;
        case MoveNote::Kind::unsent: awaited.erase(move.token); break;
        case MoveNote::Kind::seen:
          if (const auto sent = awaited.find(move.token);
              sent != awaited.end() && sent->second->x == move.x && sent->second->y == move.y) {
            _result.figures.moveMillis.push_back(static_cast<double>(move.us - sent->second->us) / 1000.0);
            awaited.erase(sent);
          }
          break;
      }
    }
  }

  LocalService& _local;
  TableSoakOptions _options;
  SoakSeats& _seats;
  std::mt19937_64 _random;
  QString _campaign;
  bool _tableSet = false;
  std::vector<Seat> _users;  // the GM first, then the sample's player
  int _spoilVictim = -1;     // sent a spoiled event, not live again since
  std::int64_t _playStartUs = 0;
  std::map<std::string, std::size_t> _tokenIndex;
  std::vector<MoveNote> _moves;
  TableSoakResult _result;
};

}  // namespace table_soak_detail

// The soak of a table against `local` (started, with nothing in it yet), every user in this process; its
// figures and problems.
inline TableSoakResult runTableSoak(LocalService& local, TableSoakOptions options) {
  table_soak_detail::SeatsHere seats(local);
  table_soak_detail::TableSoak soak(local, options, seats);
  return soak.run();
}

// The same with each user a process of `program` (bench/soak_user_main.cpp), killed by the end; the
// figures then hold each user's own resident memory.
inline TableSoakResult runTableSoakInProcesses(LocalService& local, TableSoakOptions options, QString program) {
  table_soak_detail::SeatsInProcesses seats(std::move(program));
  table_soak_detail::TableSoak soak(local, options, seats);
  return soak.run();
}

}  // namespace testing_support
