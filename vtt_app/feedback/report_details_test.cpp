/*
 * Pins the exact layout of the report text, the rounding of the window line, and the two cuts made
 * to the log: by characters within a line and by bytes over the whole block. All of it runs on
 * fixed arguments, without a window or settings.
 */
#include "vtt_app/feedback/report_details.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Fixes the host, system, version and window line, so a test varies just the log and the place.
QString detailsOf(const QStringList& lines, const ReportPlace& place = {QStringLiteral("hall"), {}, {}, {}}) {
  return buildReportDetails(lines, place, QStringLiteral("vtt.example"), QStringLiteral("11"), QStringLiteral("0.18.0"),
                            QStringLiteral("Window 1280×720 at 100%"));
}

TEST(ReportDetailsTest, WritesTheFactsThePlaceAndTheLog) {
  // The protocol number comes from the protocol's own constant, so raising that constant means
  // changing this text too.
  EXPECT_EQ(detailsOf({QStringLiteral("a"), QStringLiteral("b")}),
            QStringLiteral("App\nBrindlemoor 0.18.0 (protocol 9)\nWindows 11\nWindow 1280×720 at 100%\n"
                           "Server vtt.example\n\nWhere\nPlace: hall\n\nRecent log\na\nb"));
  const QString full = detailsOf({}, {.place = QStringLiteral("table"),
                                      .role = QStringLiteral("gm"),
                                      .campaignId = QStringLiteral("c1"),
                                      .sceneId = QStringLiteral("s1")});
  EXPECT_TRUE(full.endsWith(QStringLiteral("Where\nPlace: table\nRole: gm\nCampaign c1\nScene s1\n\nRecent log\n")))
      << full.toStdString();
}

TEST(ReportDetailsTest, WindowLineRoundsHalvesAwayFromZero) {
  // In doubles 1.15 × 100 falls just below 115, so cutting instead of rounding would print 114%.
  EXPECT_EQ(reportWindowLine(1920, 1080, 1.15), QStringLiteral("Window 1920×1080 at 115%"));
  EXPECT_EQ(reportWindowLine(1279.5, 719.4, 1.125), QStringLiteral("Window 1280×719 at 113%"));
}

TEST(ReportDetailsTest, CutsLongLinesToTheirFirst500Characters) {
  const QString details = detailsOf({QString(700, QLatin1Char('x'))});
  EXPECT_TRUE(details.endsWith(QStringLiteral("Recent log\n") + QString(500, QLatin1Char('x'))));
}

TEST(ReportDetailsTest, DropsTheOldestLinesByTheirUtf8Bytes) {
  // 500 characters of three bytes each: 1,500 bytes a line, so 200 lines are far past the cap.
  QStringList lines;
  // The three-digit number makes each line unique. A line takes 3 + 497 × 3 = 1,494 bytes, and 200
  // of them 298,800.
  for (int i = 0; i < 200; ++i)
    lines << QString::number(i).rightJustified(3, QLatin1Char('0')) + QString(497, QChar(0x20AC));
  const QString details = detailsOf(lines);
  const QByteArray bytes = details.toUtf8();
  EXPECT_LE(bytes.size(), reportDetailsByteLimit);
  // Dropping stops at the first fit, so the space left over is less than one line and its break.
  EXPECT_GT(bytes.size(), reportDetailsByteLimit - 1502);  // no more dropped than needed
  EXPECT_TRUE(details.contains(QStringLiteral("\nRecent log (older lines dropped)\n")));
  EXPECT_TRUE(details.endsWith(lines.last()));
  EXPECT_FALSE(details.contains(lines.first()));

  // The same count of ASCII characters fits.
  QStringList ascii;
  // 200 × 500 characters and 199 breaks are 100,199 bytes, well under the limit.
  for (int i = 0; i < 200; ++i) ascii << QString(500, QLatin1Char('a'));
  EXPECT_FALSE(detailsOf(ascii).contains(QStringLiteral("dropped")));
}

}  // namespace
}  // namespace app
