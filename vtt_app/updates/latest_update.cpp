/*
 * Runs the update check as a chain of coroutines: check() calls fetch(), which gets the two
 * release files in turn through get(), which downloads with getSmallFile() and parses. build()
 * gathers everything they need into one shared Setup, tidies up after earlier updates and starts
 * the timers. A file that fails in any way becomes a console line and an empty result, so one bad
 * file does not hide the other. Each wait may outlast the notifier, so the code looks at the ended
 * flag or mounted() before it touches the console, the log or the state.
 */
#include "vtt_app/updates/latest_update.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <string_view>

#include "base/errors.h"
#include "base/json_parse.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/http_transfer.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/updates/update_errors.h"
#include "vtt_app/updates/update_keys.h"
#include "vtt_app/updates/update_reply.h"
#include "vtt_app/updates/update_tidy.h"

namespace app {

// Read once from the container and then shared by the running checks, so a check resumed after a
// wait does not need the container again.
struct LatestUpdate::Setup {
  QString running;  // the running version's text
  std::shared_ptr<QNetworkAccessManager> http;
  QUrl source;
  std::shared_ptr<platform::Clock> clock;
  UpdateKeys keys;
  DebugConsole console;
  AppLog* log;
  // Set when the notifier is disposed: a check still in flight then says nothing, as its console and log
  // may be gone with the container that gave them.
  std::shared_ptr<bool> ended = std::make_shared<bool>(false);
};

namespace {

const QString updateTag = QStringLiteral("update");

QString supportFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (folder.isEmpty()) throw base::StateError("The system gives no application support folder");
  return folder;
}

struct CheckAnswer {
  int status = 0;
  QByteArray body;
};

// A plain GET of one small file, within `limit` for the whole exchange. An answer longer than `maxBytes`
// fails with base::FormatError, silence with TransferTimeout, a broken connection with TransferBroken.
QCoro::Task<CheckAnswer> getSmallFile(std::shared_ptr<QNetworkAccessManager> http, QUrl url,
                                      std::shared_ptr<platform::Clock> clock, std::chrono::milliseconds limit,
                                      qint64 maxBytes) {
  if (!http) throw TransferBroken("no HTTP client");
  auto stop = std::make_shared<HttpTransferStop>();
  // Armed before the request and kept as a local across the wait, so the limit covers connecting,
  // headers and body together. When it fires, the stop ends the transfer with TransferTimeout as
  // its failure.
  const platform::Timer whole = clock->singleShot(
      limit, [stop] { stop->stop(std::make_exception_ptr(TransferTimeout("timeout"))); });
  HttpTransferOptions options{.maxBytes = maxBytes, .clock = clock, .stop = stop};
  HttpOutcome outcome = co_await runHttpTransfer(http->get(QNetworkRequest(url)), std::move(options));
  switch (outcome.end) {
    case HttpEnd::failed:
      std::rethrow_exception(outcome.failure);
    case HttpEnd::tooLarge:
      throw base::FormatError("The file is longer than " + std::to_string(maxBytes) + " bytes");
    case HttpEnd::closed:
      throw TransferBroken("the HTTP client was closed");
    case HttpEnd::idle:
    case HttpEnd::finished:
      break;
  }
  // An error status is an answer; a transfer that broke is not.
  const QVariant& status = outcome.status;
  // A 404 comes with a network error as well, yet its status is the answer. A 200 with an error
  // means the body broke off midway, so it falls through to TransferBroken and the partial body is
  // not parsed.
  if (status.isValid() && (outcome.error == QNetworkReply::NoError || status.toInt() != 200)) {
    co_return CheckAnswer{status.toInt(), std::move(outcome.body)};
  }
  throw TransferBroken(updateNetworkErrorName(outcome.error).toStdString());
}

ReleaseInfo parseLegacyRelease(const QByteArray& bytes) {
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // Malformed UTF-8 is an error, as malformed JSON is.
  return LegacyRelease::parse(base::parseJson(text, 16, "latest.json"));
}

}  // namespace

QString defaultUpdatesDirectory() { return supportFolder() + QStringLiteral("/updates"); }

QString defaultOldUpdateCache() { return supportFolder() + QStringLiteral("/latest_release.json"); }

QCoro::Task<std::optional<ReleaseInfo>> LatestUpdate::build(platform::Ref& ref) {
  // The order of these values must match the order of Setup's fields; `ended` is left to its
  // default.
  _setup = std::make_shared<const Setup>(Setup{
      ref.read(currentVersionProvider),
      ref.read(httpClientProvider),
      ref.read(updatesUrlProvider),
      ref.read(platform::clockProvider),
      ref.read(trustedUpdateKeysProvider),
      ref.read(updateConsoleProvider),
      ref.read(updateLogProvider),
  });
  // Setup is const, but the flag sits behind a pointer, so it can still be flipped here and seen
  // by the checks that share it.
  ref.onDispose([this, setup = _setup] {
    *setup->ended = true;
    _first.cancel();
    _every.cancel();
  });
  const std::optional<AppVersion> current = checkingVersion(_setup->running);
  // Without a usable running version there is nothing to compare with, so neither the tidy-up nor
  // the timers start.
  if (current) {
    const DebugConsole& console = _setup->console;
    try {
      forgetOldUpdateCache(ref.read(oldUpdateCacheProvider));
    } catch (...) {  // no support folder: nothing to forget
    }
    // A try of its own, so a failure over the old cache does not skip the installers' folder, and
    // neither failure stops the checks from starting.
    try {
      const QString updates = ref.read(updatesDirectoryProvider);
      forgetInstalledUpdates(updates, *current, console);
      tidyAfterInstall(updates, console);
    } catch (...) {  // no support folder: nothing to tidy
    }
    startChecks(ref.read(updateScheduleProvider));
  }
  // The first value is none at once; nobody waits for the network, and a release found later
  // arrives through setData().
  co_return std::nullopt;
}

void LatestUpdate::startChecks(const UpdateSchedule& schedule) {
  const std::shared_ptr<platform::Clock> clock = _setup->clock;
  AppLog* log = _setup->log;
  // The periodic timer starts only when the first one fires, so with the default schedule checks
  // run at 5 s, 6 h 5 s, 12 h 5 s and so on.
  _first = clock->singleShot(schedule.first, [this, clock, log, every = schedule.every] {
    platform::detach(check(), "Checking for updates", log->failureSink(updateTag));
    _every = clock->periodic(
        every, [this, log] { platform::detach(check(), "Checking for updates", log->failureSink(updateTag)); });
  });
}

QCoro::Task<bool> LatestUpdate::check() {
  // Holds the notifier while this coroutine is suspended; without it the members used after the
  // wait could be gone.
  const std::shared_ptr<void> alive = keepAlive();
  // A copy of its own, so the whole check works with one setup even if build() puts another in its
  // place meanwhile.
  const std::shared_ptr<const Setup> setup = _setup;
  if (!setup) co_return false;
  const std::optional<AppVersion> current = checkingVersion(setup->running);
  if (!current) co_return false;
  // Taken before the first wait, so turns are numbered by when checks begin, not by when they end.
  const std::uint64_t turn = ++_started;

  const std::optional<ReleaseInfo> fetched = co_await fetch(setup);
  // After disposal the log may be gone, so this comes before the first line that writes to it.
  if (!mounted()) co_return false;
  if (!fetched) {
    setup->log->add(LogLevel::warn, updateTag, QStringLiteral("check: couldn't fetch the release"));
    co_return false;
  }
  const bool newer = fetched->version() > *current;
  setup->log->add(LogLevel::info, updateTag,
                  newer ? QStringLiteral("check: %1 available").arg(fetched->version().toString())
                        : QStringLiteral("check: up to date (%1)").arg(fetched->version().toString()));
  // A check begun before one that has already published is stale: what it fetched may be older.
  if (turn > _published) {
    _published = turn;
    // Publishing none matters too: it withdraws a release announced by an earlier check. If check
    // 1 ends after check 2 has published, 1 > 2 fails and its result is dropped, though check()
    // still answers true.
    setData(newer ? fetched : std::nullopt);
  }
  co_return true;
}

QCoro::Task<std::optional<ReleaseInfo>> LatestUpdate::fetch(std::shared_ptr<const Setup> setup) {
  // Named, not temporaries of the co_await expressions: g++ 12 may destroy those twice.
  const UpdateKeys keys = setup->keys;
  // The keys are copied into the function, which therefore does not depend on the lifetime of the
  // setup.
  const std::function<ReleaseInfo(const QByteArray&)> verifySigned = [keys](const QByteArray& bytes) {
    return SignedManifest::verify(bytes, keys);
  };
  const std::function<ReleaseInfo(const QByteArray&)> parseLegacy = &parseLegacyRelease;
  const QString signedName = QStringLiteral("update.json");
  const QString legacyName = QStringLiteral("latest.json");
  const std::optional<ReleaseInfo> signedRelease = co_await get(setup, signedName, verifySigned);
  // Disposed during the first download: the second file is not even requested.
  if (*setup->ended) co_return std::nullopt;
  const std::optional<ReleaseInfo> legacy = co_await get(setup, legacyName, parseLegacy);
  if (*setup->ended) co_return std::nullopt;
  // Also covers the case where both files failed: legacy is then none, which check() reports as no
  // release fetched.
  if (!signedRelease) co_return legacy;
  // Strictly newer, so on equal versions the signed release wins and keeps its downloads.
  if (legacy && legacy->version() > signedRelease->version()) {
    setup->console(QStringLiteral("Update check: update.json is older than latest.json"));
    co_return legacy;
  }
  co_return signedRelease;
}

QCoro::Task<std::optional<ReleaseInfo>> LatestUpdate::get(std::shared_ptr<const Setup> setup, QString name,
                                                          std::function<ReleaseInfo(const QByteArray&)> parse) {
  std::optional<QString> failure;
  try {
    // Resolving replaces whatever follows the last slash, so the source must end in one:
    // "releases/" gives "releases/update.json", while "releases" would lose its folder.
    const QUrl url = setup->source.resolved(QUrl(name));
    const std::chrono::milliseconds limit = fetchLimit;
    const CheckAnswer answer = co_await getSmallFile(setup->http, url, setup->clock, limit, maxFileBytes);
    if (answer.status != 200) {
      failure = QStringLiteral("Update check failed: %1 HTTP %2").arg(name).arg(answer.status);
    } else {
      // Parsed inside the try, so a malformed or rejected file ends as a console line just like a
      // failed download.
      co_return parse(answer.body);
    }
  } catch (const TransferTimeout&) {
    failure = QStringLiteral("Update check failed: ") + name + QStringLiteral(" timeout");
  } catch (const ManifestRejected& rejected) {
    failure = QStringLiteral("Update check failed: ") + rejected.reason();
  } catch (...) {
    failure =
        QStringLiteral("Update check failed: ") + name + QLatin1Char(' ') + errorTypeName(std::current_exception());
  }
  // Each path that reaches this line has set `failure`. The flag is read only now because disposal
  // may have come during the download.
  if (!*setup->ended) setup->console(*failure);
  co_return std::nullopt;
}

}  // namespace app
