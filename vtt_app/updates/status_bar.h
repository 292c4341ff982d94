#pragma once
// The one app-wide condition most worth knowing now, for the strip above every page: the service refusing
// this version without demanding an update, the open table's connection trouble, an update under way, ready
// or failed, and a newer version on offer; the lowest rank wins. `statusBarProvider` derives it from the
// sign-in state, `appOutdatedProvider`, `activeConnectionProvider` and `updateStateProvider`;
// `statusLookOf` words a message and names its actions.
//
//   const std::optional<StatusMessage>& message = container.read(statusBarProvider);
//   StatusLook look = statusLookOf(*message, operations, windowIsWide);
#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/realtime/active_connection.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/updates/release_info.h"
#include "vtt_app/updates/update_state.h"

namespace app {

// The service refused this version but does not demand an update of the app.
struct OutOfDate {
  ApiProblem problem;
  friend bool operator==(const OutOfDate& a, const OutOfDate& b) { return a.problem.detail() == b.problem.detail(); }
};

struct ConnectionLost {
  ConnectionTrouble trouble;
  friend bool operator==(const ConnectionLost&, const ConnectionLost&) = default;
};

// Checking, downloading, ready (not put off) or failed.
struct UpdateProgress {
  UpdateState state;
  friend bool operator==(const UpdateProgress&, const UpdateProgress&) = default;
};

struct UpdateAvailable {
  ReleaseInfo release;
  QString runningVersion;
  friend bool operator==(const UpdateAvailable&, const UpdateAvailable&) = default;
};

using StatusMessage = std::variant<OutOfDate, ConnectionLost, UpdateProgress, UpdateAvailable>;

// 2 for OutOfDate up to 5 for UpdateAvailable; the lowest shows.
int statusRank(const StatusMessage& message);

// The message from its sources; `outdated` is the last "UNSUPPORTED_VERSION" problem.
std::optional<StatusMessage> pickStatusMessage(bool signedIn, const std::optional<ApiProblem>& outdated,
                                               const std::optional<ConnectionTrouble>& trouble,
                                               const UpdateState& update, const QString& runningVersion);

extern const platform::Provider<std::optional<StatusMessage>> statusBarProvider;

// The bar's colours.
struct StatusBarColors {
  static constexpr QColor plain = argb(0xFF211D1A);
  static constexpr QColor alarm = argb(0xFF4A1F1D);
  static constexpr QColor warning = argb(0xFF4A3815);
  static constexpr QColor text = argb(0xFFE6DCC8);
  static constexpr QColor detail = argb(0xFFB3A893);
  static constexpr QColor gold = argb(0xFFEED9AE);
  static constexpr QColor red = argb(0xFFE5635A);
  static constexpr QColor line = argb(0xFF3B342E);
  static constexpr QColor track = argb(0xFF3B332E);
};

struct StatusAction {
  QString key;
  QString label;
  std::function<void()> run;
  bool primary = false;
};

struct StatusLook {
  std::vector<StatusAction> actions;
  QColor background;
  char32_t icon = 0;
  QColor iconColor;
  QString text;
  std::optional<double> progress;  // 0..1, or -1 for an unmeasured amount
  std::optional<QString> detail;
  std::optional<QString> spokenLabel;  // its own; else the text and the trimmed detail
  QString key;

  // What screen readers hear.
  QString spoken() const;
};

// What the bar's buttons call.
struct StatusOperations {
  std::function<void()> openDownloadPage;  // the fixed download page in the browser
  std::function<void()> retry;             // unused: a connection carries its own
  std::function<void()> cancelDownload, later, download, openUpdatePage;
  std::function<void()> restart;
  std::function<void(const ReleaseInfo&)> whatsNew;
};

StatusLook statusLookOf(const StatusMessage& message, const StatusOperations& operations);

// The detail of a connection's last error, as the bar words it.
std::optional<QString> reconnectingDetail(const std::exception_ptr& error);
QString refusedDetail(const std::exception_ptr& error);

}  // namespace app
