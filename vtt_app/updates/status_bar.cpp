/*
 * Boils sign-in, version, connection and update state down to at most one message, then turns that
 * message into plain display data. The provider gathers the sources and hands them to
 * pickStatusMessage, which collects the candidates and keeps the one with the lowest rank.
 * statusLookOf is a separate, later step: it takes the chosen message plus a set of callbacks and
 * returns words, colours, an icon, progress and buttons. Apart from the provider's watching,
 * everything here depends on its arguments alone, so each step can be tested without a window.
 */
#include "vtt_app/updates/status_bar.h"

#include <algorithm>

#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/api_unreachable.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/realtime/brindle_connection_badge.h"
#include "vtt_app/realtime/realtime_transport.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/updates/update_downloader.h"
#include "vtt_app/updates/update_errors.h"
#include "vtt_app/updates/update_flow.h"

namespace app {

namespace {

QString statusReleaseVersion(const ReleaseInfo& release) { return release.version().toString(); }

// Adds the button only when the release has notes, so a release without them gets one button
// fewer. Callers place the call where the button should stand in the action list.
void addWhatsNew(std::vector<StatusAction>& actions, const ReleaseInfo& release, const StatusOperations& operations) {
  if (release.notes().isEmpty()) return;
  // Callback and release are captured by value, so the button still works after the message and
  // the operations passed in are gone.
  actions.push_back({QStringLiteral("status-bar-whats-new"), QStringLiteral("What’s new"),
                     [run = operations.whatsNew, release] {
                       // Calling an empty std::function throws, so an unset callback makes the
                       // press do nothing.
                       if (run) run(release);
                     }});
}

}  // namespace

// The rank is the position in the StatusMessage variant plus 2: OutOfDate at index 0 gives 2,
// UpdateAvailable at index 3 gives 5. Reordering the variant's alternatives therefore changes
// which message wins.
int statusRank(const StatusMessage& message) { return static_cast<int>(message.index()) + 2; }

// Collects at most one candidate per kind and returns the one with the lowest rank, or nothing.
// With a refused connection and a ready update, ranks 3 and 4 compete and the connection shows.
std::optional<StatusMessage> pickStatusMessage(bool signedIn, const std::optional<ApiProblem>& outdated,
                                               const std::optional<ConnectionTrouble>& trouble,
                                               const UpdateState& update, const QString& runningVersion) {
  const bool mustUpdate = outdated && outdated->appMustUpdate();
  std::vector<StatusMessage> found;
  // The notice needs a signed-in user; connection and update messages do not.
  if (outdated && !mustUpdate && signedIn) found.emplace_back(OutOfDate{*outdated});
  if (trouble) found.emplace_back(ConnectionLost{*trouble});
  // Once the app must update, the update-required page has taken over: no update message.
  if (!mustUpdate) {
    if (const auto* offered = std::get_if<UpdateOffered>(&update)) {
      found.emplace_back(UpdateAvailable{offered->release, runningVersion});
    } else if (const auto* ready = std::get_if<UpdateReady>(&update)) {
      // A ready update that was put off adds no candidate, which is how "Later" silences it.
      if (!ready->putOff) found.emplace_back(UpdateProgress{update});
    } else if (std::holds_alternative<UpdateChecking>(update) || std::holds_alternative<UpdateDownloading>(update) ||
               std::holds_alternative<UpdateFailedState>(update)) {
      found.emplace_back(UpdateProgress{update});
    }
  }
  // Must come before the dereference below, since min_element on an empty range returns the end
  // iterator.
  if (found.empty()) return std::nullopt;
  return *std::min_element(found.begin(), found.end(), [](const StatusMessage& a, const StatusMessage& b) {
    return statusRank(a) < statusRank(b);
  });
}

// Recomputes the message from the watched sources. The selection rules stay in pickStatusMessage,
// which takes plain values.
const platform::Provider<std::optional<StatusMessage>> statusBarProvider{
    [](platform::Ref& ref) -> std::optional<StatusMessage> {
      const auto& auth = ref.watch(authProvider);
      // Two levels have to be filled: the auth state must have a value, and that value must hold
      // something. A missing outer value counts as signed out.
      const bool signedIn = auth.value() && auth.value()->has_value();
      const std::optional<ApiProblem> outdated = ref.watch(appOutdatedProvider);
      const std::optional<ConnectionTrouble> trouble = ref.watch(activeConnectionProvider);
      const bool mustUpdate = outdated && outdated->appMustUpdate();
      // When the app must update, NoUpdate stands in and updateStateProvider is not watched on
      // this path.
      const UpdateState update = mustUpdate ? UpdateState(NoUpdate{}) : ref.watch(updateStateProvider);
      return pickStatusMessage(signedIn, outdated, trouble, update, ref.watch(currentVersionProvider));
    }};

// No error gives no detail. Otherwise the error's own wording wins, then a phrase chosen by
// exception type, then a general one.
std::optional<QString> reconnectingDetail(const std::exception_ptr& error) {
  // rethrow_exception requires a non-null pointer, so this check has to stay ahead of it.
  if (!error) return std::nullopt;
  if (std::optional<QString> own = connectionProblemDetail(error)) return own;
  try {
    // Rethrowing is how the type inside an exception_ptr is found; the catch-all keeps anything
    // unknown from escaping and falls through to the general phrase.
    std::rethrow_exception(error);
  } catch (const ApiUnreachable&) {
    return QStringLiteral("Cannot reach the server");
  } catch (const RealtimeTimeout&) {
    return QStringLiteral("The server took too long to answer");
  } catch (...) {
  }
  return QStringLiteral("The connection failed");
}

QString refusedDetail(const std::exception_ptr& error) {
  return connectionProblemDetail(error).value_or(QStringLiteral("the server refused the connection"));
}

// A look's own label replaces everything else. Otherwise text and detail are joined by a comma, as
// in "Brindlemoor 0.19.0 is out, you have 0.18.0", and a blank detail leaves just the text.
QString StatusLook::spoken() const {
  if (spokenLabel) return *spokenLabel;
  const QString trimmed = detail ? detail->trimmed() : QString();
  return trimmed.isEmpty() ? text : text + QStringLiteral(", ") + trimmed;
}

// Handles one message kind per block, returning early, so the code further down can count on the
// kinds already excluded. Actions are stored in the order they are pushed, and each holds its own
// copy of its callback.
StatusLook statusLookOf(const StatusMessage& message, const StatusOperations& operations) {
  StatusLook look;
  if (const auto* outOfDate = std::get_if<OutOfDate>(&message)) {
    look.key = QStringLiteral("out-of-date");
    look.background = StatusBarColors::alarm;
    look.icon = icons::updateMark;
    look.iconColor = StatusBarColors::text;
    look.text = outOfDate->problem.detail();
    // A service that must update itself has no page for the user to go to.
    if (outOfDate->problem.update() != QLatin1String("server")) {
      look.actions.push_back({QStringLiteral("status-bar-download-page"), QStringLiteral("Download page"),
                              operations.openDownloadPage});
    }
    return look;
  }
  if (const auto* lost = std::get_if<ConnectionLost>(&message)) {
    look.iconColor = StatusBarColors::text;
    if (const auto* refused = std::get_if<Refused>(&lost->trouble)) {
      look.key = QStringLiteral("refused");
      look.background = StatusBarColors::alarm;
      look.icon = icons::disconnected;
      look.text = QStringLiteral("Disconnected");
      look.detail = refusedDetail(refused->lastError);
      return look;
    }
    // Refused has returned already; std::get would throw if the trouble held anything but
    // Reconnecting.
    const auto& reconnecting = std::get<Reconnecting>(lost->trouble);
    look.key = QStringLiteral("connection-lost");
    look.background = StatusBarColors::warning;
    look.icon = icons::reconnecting;
    look.text = reconnecting.wasLive ? QStringLiteral("Connection lost. Reconnecting… Changes made now are not saved "
                                                      "until it is back.")
                                     : QStringLiteral("Connecting to the server…");
    look.detail = reconnectingDetail(reconnecting.lastError);
    // Retry is offered only during the connecting phase, and it runs the function carried by the
    // trouble itself.
    if (reconnecting.connecting) {
      look.actions.push_back({QStringLiteral("status-bar-retry"), QStringLiteral("Retry now"),
                              [retry = reconnecting.retry] { retry(); }});
    }
    return look;
  }
  // Shared defaults for both update kinds; the failed state below replaces the icon and its
  // colour.
  look.background = StatusBarColors::plain;
  look.icon = icons::updateMark;
  look.iconColor = StatusBarColors::gold;
  // Captures look by reference, so it must be called within this function, at the point where
  // "Later" belongs among the buttons.
  const auto later = [&] {
    look.actions.push_back({QStringLiteral("status-bar-later"), QStringLiteral("Later"), operations.later});
  };
  if (const auto* available = std::get_if<UpdateAvailable>(&message)) {
    look.key = QStringLiteral("available");
    look.text = QStringLiteral("Brindlemoor ") + statusReleaseVersion(available->release) + QStringLiteral(" is out");
    look.detail = QStringLiteral("you have ") + available->runningVersion;
    addWhatsNew(look.actions, available->release, operations);
    later();
    look.actions.push_back({QStringLiteral("status-bar-download"), QStringLiteral("Download"), operations.download});
    return look;
  }
  // UpdateProgress is the one kind left here. A state outside the four branches would leave key
  // and text empty, but pickStatusMessage does not wrap such a state.
  const UpdateState& state = std::get<UpdateProgress>(message).state;
  if (std::holds_alternative<UpdateChecking>(state)) {
    look.key = QStringLiteral("checking");
    look.text = QStringLiteral("Checking the download…");
    // -1 means under way with no known amount, unlike an empty progress, which means there is
    // none.
    look.progress = -1;
  } else if (const auto* downloading = std::get_if<UpdateDownloading>(&state)) {
    const QString version = statusReleaseVersion(downloading->release);
    look.key = QStringLiteral("downloading");
    look.text = QStringLiteral("Downloading Brindlemoor ") + version + QStringLiteral("…");
    look.detail = QStringLiteral(" ") + downloadProgressText(downloading->received, downloading->total);
    // A total of zero or less means the size is unknown; this also guards both divisions below.
    const bool measured = downloading->total > 0;
    look.progress = measured ? static_cast<double>(downloading->received) / static_cast<double>(downloading->total) : -1;
    // Integer division rounds down to quarters: 7 of 20 gives 28 / 20 = 1, then 25. Multiplying by
    // 4 first matters, as 7 / 20 alone would be 0. The spoken label thus changes in steps of 25,
    // not with each chunk received.
    const qint64 quarter = measured ? downloading->received * 4 / downloading->total * 25 : 0;
    look.spokenLabel = QStringLiteral("Downloading Brindlemoor ") + version + QStringLiteral(", ") +
                       QString::number(quarter) + QStringLiteral(" percent");
    look.actions.push_back(
        {QStringLiteral("status-bar-cancel"), QStringLiteral("Cancel"), operations.cancelDownload});
  } else if (const auto* ready = std::get_if<UpdateReady>(&state)) {
    look.key = QStringLiteral("ready");
    look.text = QStringLiteral("Brindlemoor ") + statusReleaseVersion(ready->release) + QStringLiteral(" is ready");
    look.detail = QStringLiteral("it installs when you quit");
    addWhatsNew(look.actions, ready->release, operations);
    later();
    // The trailing true marks this as the primary button, the one action here that sets it.
    look.actions.push_back(
        {QStringLiteral("status-bar-restart"), QStringLiteral("Restart now"), operations.restart, true});
  } else if (const auto* failed = std::get_if<UpdateFailedState>(&state)) {
    look.key = QStringLiteral("failed");
    look.icon = icons::errorMark;
    look.iconColor = StatusBarColors::red;
    // Only notInstalled is worded as an install failure; any other reason reads as a failed
    // download.
    look.text = failed->reason == UpdateFailure::notInstalled ? QStringLiteral("Couldn’t install the update")
                                                               : QStringLiteral("Couldn’t download the update");
    look.detail = updateFailureWords(failed->reason);
    later();
    look.actions.push_back(
        {QStringLiteral("status-bar-try-again"), QStringLiteral("Try again"), operations.download});
    // Same key as the button on the out-of-date notice, but it runs openUpdatePage instead of
    // openDownloadPage.
    look.actions.push_back(
        {QStringLiteral("status-bar-download-page"), QStringLiteral("Download page"), operations.openUpdatePage});
  }
  return look;
}

}  // namespace app
