#pragma once
// The plain-text block the feedback dialog attaches to a report: app and system facts, where the user is
// and the recent app log, at most 262,144 UTF-8 bytes (the oldest log lines go first).
//
//   const QString details = reportDetailsHere(*this, container, {.place = "table", .role = "gm"});
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/state/state.h"

class QWidget;

namespace app {

// Where a report is sent from.
struct ReportPlace {
  QString place = {};                         // "table", "hall", "page" or a page's route name
  std::optional<QString> role = std::nullopt;  // "gm" or "player"
  std::optional<QString> campaignId = std::nullopt;
  std::optional<QString> sceneId = std::nullopt;
};

inline constexpr int reportDetailsByteLimit = 262144;
inline constexpr int reportLogLineLimit = 500;

// "Window 1920×1080 at 115%": logical size and interface scale, each rounded half away from zero.
QString reportWindowLine(double width, double height, double scale);

// `lines` oldest first; `host` the service's host; `system` the operating system's version text.
QString buildReportDetails(const QStringList& lines, const ReportPlace& place, const QString& host,
                           const QString& system, const QString& version, const QString& window);

// The details for the window that shows `page`: its logical size, the interface scale of the settings,
// the running version, the system, the service host and the app log's tail. "Window unknown" when the page
// is not in a window.
QString reportDetailsHere(const QWidget& page, platform::ProviderContainer& container, const ReportPlace& place);

}  // namespace app
