/*
 * Builds the text block that goes with a feedback report. reportDetailsHere gathers the live
 * values from the window, the settings and the log, and passes them to buildReportDetails, which
 * works on its arguments alone. The block is put together in two parts: the facts and the place,
 * which are kept whole, and the log, which gives up its oldest lines when the UTF-8 size passes
 * the limit.
 */
#include "vtt_app/feedback/report_details.h"

#include <QSysInfo>
#include <QWidget>
#include <cmath>

#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_protocol/envelope.h"

namespace app {

QString reportWindowLine(double width, double height, double scale) {
  // Converting to an integer first gives plain digits; a double would print in QString's general
  // format, with six significant digits.
  const auto whole = [](double value) { return QString::number(static_cast<long long>(std::round(value))); };
  return QStringLiteral("Window ") + whole(width) + QStringLiteral("×") + whole(height) + QStringLiteral(" at ") +
         whole(scale * 100) + QStringLiteral("%");
}

QString buildReportDetails(const QStringList& lines, const ReportPlace& place, const QString& host,
                           const QString& system, const QString& version, const QString& window) {
  QString block;
  const auto line = [&block](const QString& text) { block += text + QLatin1Char('\n'); };
  line(QStringLiteral("App"));
  line(QStringLiteral("Brindlemoor ") + version + QStringLiteral(" (protocol ") +
       QString::number(protocol::protocolVersion) + QStringLiteral(")"));
  line(QStringLiteral("Windows ") + system);
  line(window);
  line(QStringLiteral("Server ") + host);
  line(QString());
  line(QStringLiteral("Where"));
  line(QStringLiteral("Place: ") + place.place);
  // An absent role, campaign or scene leaves out its whole line, so no empty label appears.
  if (place.role) line(QStringLiteral("Role: ") + *place.role);
  if (place.campaignId) line(QStringLiteral("Campaign ") + *place.campaignId);
  if (place.sceneId) line(QStringLiteral("Scene ") + *place.sceneId);

  std::vector<QByteArray> log;
  log.reserve(lines.size());
  // Lines are cut by characters but stored as bytes, because the limit is counted in UTF-8.
  for (const QString& text : lines) log.push_back(text.left(reportLogLineLimit).toUtf8());

  // The block already ends in a line break, so this one makes the empty line before the heading.
  const QByteArray head = block.toUtf8() + "\nRecent log";
  qsizetype total = head.size() + 1;  // the line break after the heading
  // Breaks stand between log lines, not after the last: "a" and "b" add 1 + 1 + 1 = 3 bytes.
  for (std::size_t i = 0; i < log.size(); ++i) total += log[i].size() + (i + 1 < log.size() ? 1 : 0);

  std::size_t first = 0;
  QByteArray heading = head;
  if (total > reportDetailsByteLimit) {
    static constexpr char dropped[] = " (older lines dropped)";
    heading += dropped;
    // The note takes room too, so it is counted before lines are dropped. The 1 taken off is the
    // terminating zero.
    total += qsizetype(sizeof(dropped) - 1);
    while (total > reportDetailsByteLimit && first < log.size()) {
      total -= log[first].size() + 1;
      ++first;
    }
  }
  QByteArray text = heading + '\n';
  for (std::size_t i = first; i < log.size(); ++i) {
    if (i > first) text += '\n';
    text += log[i];
  }
  // Whole lines were dropped, so no character is split at the cut.
  return QString::fromUtf8(text);
}

QString reportDetailsHere(const QWidget& page, platform::ProviderContainer& container, const ReportPlace& place) {
  const QWidget* window = page.window();
  // The scale serves twice: to turn the page's size back into the window's, such as 1000 × 1.15 =
  // 1150, and as the percentage shown.
  const double scale = container.read(appSettingsProvider).scale();
  // The pages are laid out at the window's size divided by the scale; the user sees the window's own size.
  const QString windowLine = window && window->isVisible()
                                 ? reportWindowLine(window->width() * scale, window->height() * scale, scale)
                                 : QStringLiteral("Window unknown");
  return buildReportDetails(AppLog::shared().tail(), place, container.read(serverUrlProvider).host(),
                            QSysInfo::productVersion(), container.read(currentVersionProvider), windowLine);
}

}  // namespace app
