// One user of the table soak in a process of its own (testing/soak_user.h), so that its resident memory is
// its own: started by the soak's harness with the service's address and the user's part, it signs in and
// sits down, then carries out the orders on its standard input, one JSON object a line, and writes its notes
// to its standard output the same way. "stall" stops it for the given milliseconds, reading nothing, as a
// slow reader does. At the end of its input it leaves the table and ends; it also ends with its harness.
//
//   brindle_soak_user --service http://127.0.0.1:PORT --name "Player 3" --key player-3 --code ABCDEFGH
//                     --seed 703 --watch none [--talk-ms 10000] [--sample-ms 180000] [--hoard-chat] [--gm]
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>

#include "testing/soak_user.h"

namespace {

void tell(const base::Json& note) {
  const std::string line = note.dump() + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

testing_support::SoakUserOptions optionsOf(const QStringList& arguments) {
  testing_support::SoakUserOptions options;
  options.measureMemory = true;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& name = arguments[i];
    if (name == QStringLiteral("--gm")) {
      options.gm = true;
      continue;
    }
    if (name == QStringLiteral("--hoard-chat")) {
      options.hoardChat = true;
      continue;
    }
    if (i + 1 >= arguments.size()) throw std::runtime_error("no value for " + name.toStdString());
    const QString& value = arguments[++i];
    if (name == QStringLiteral("--service")) {
      options.service = QUrl(value);
    } else if (name == QStringLiteral("--name")) {
      options.name = value;
    } else if (name == QStringLiteral("--key")) {
      options.key = value;
    } else if (name == QStringLiteral("--code")) {
      options.code = value;
    } else if (name == QStringLiteral("--seed")) {
      options.seed = value.toULongLong();
    } else if (name == QStringLiteral("--talk-ms")) {
      options.talkEvery = std::chrono::milliseconds(std::max(100LL, value.toLongLong()));
    } else if (name == QStringLiteral("--sample-ms")) {
      options.sampleEvery = std::chrono::milliseconds(std::max(1'000LL, value.toLongLong()));
    } else if (name == QStringLiteral("--watch")) {
      options.watch = value == QStringLiteral("players")    ? testing_support::SoakUserOptions::Watch::players
                      : value == QStringLiteral("monsters") ? testing_support::SoakUserOptions::Watch::monsters
                                                            : testing_support::SoakUserOptions::Watch::none;
    } else {
      throw std::runtime_error("no such option: " + name.toStdString());
    }
  }
  if (!options.service.isValid() || options.name.isEmpty()) throw std::runtime_error("--service and --name are needed");
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  // Never outlives the harness, however that ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 1;
  QCoreApplication app(argc, argv);
  testing_support::SoakUserOptions options;
  try {
    options = optionsOf(QCoreApplication::arguments());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "brindle_soak_user: %s\n", error.what());
    return 2;
  }
  testing_support::SoakUser user(options, tell);
  const auto fail = [&](const std::string& what) {
    tell({{"k", "problem"}, {"text", options.name.toStdString() + " " + what}});
  };
  try {
    user.seat();
  } catch (const std::exception& error) {
    fail(std::string("could not sit down: ") + error.what());
    return 3;
  }

  // Orders are carried out one at a time, in order: one that runs the event loop meanwhile (setting the
  // table) holds back those that come in the while.
  std::string input;
  std::deque<std::string> orders;
  bool busy = false;
  const auto carryOut = [&] {
    if (busy) return;
    busy = true;
    while (!orders.empty()) {
      const base::Json order = base::Json::parse(orders.front(), nullptr, false);
      orders.pop_front();
      const std::string kind = order.is_object() ? order.value("k", std::string()) : std::string();
      try {
        if (kind == "stall") {
          std::this_thread::sleep_for(std::chrono::milliseconds(order.at("ms").get<std::int64_t>()));
        } else {
          testing_support::soakOrder(user, order);
        }
      } catch (const std::exception& error) {
        fail("could not carry out \"" + kind + "\": " + error.what());
        user.leave();
        QCoreApplication::exit(4);
        break;
      }
    }
    busy = false;
  };
  QSocketNotifier reading(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&reading, &QSocketNotifier::activated, [&] {
    char buffer[65536];
    const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (read <= 0) {
      reading.setEnabled(false);
      user.leave();
      QCoreApplication::quit();
      return;
    }
    input.append(buffer, static_cast<std::size_t>(read));
    for (std::size_t end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
      orders.push_back(input.substr(0, end));
      input.erase(0, end + 1);
    }
    carryOut();
  });
  return QCoreApplication::exec();
}
