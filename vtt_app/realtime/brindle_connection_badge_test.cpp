/*
 * Checks the badge through its public getters, its tooltip and a grabbed image. One test builds a
 * new badge for each row of a table, while the other keeps one badge and changes its sources,
 * expecting set() to have reached it by the next line. Texts and colours are compared exactly, so
 * a new wording or palette value must be changed here too.
 */
#include "vtt_app/realtime/brindle_connection_badge.h"

#include <gtest/gtest.h>

#include <QImage>

#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/realtime/realtime_transport.h"
#include "vtt_app/ui/palette.h"
#include "vtt_protocol/envelope.h"

namespace app {
namespace {

// The first two fields are the input, the other three what the badge must show for it.
struct BadgeCase {
  RealtimeStatus status;
  std::exception_ptr lastError;
  QString label;
  QColor color;
  QString tooltip;
};

TEST(ConnectionBadgeTest, ShowsEachStatusWithItsColourLabelAndTooltip) {
  const auto apiProblem =
      std::make_exception_ptr(ApiProblem(403, "FORBIDDEN", "You are not a member of this campaign"));
  const auto problem = std::make_exception_ptr(protocol::Problem("UNSUPPORTED_VERSION", "Update the app to play"));
  // Neither of the two problem types, so it takes the fallback path: ignored while connecting, and
  // replaced by the general text when refused.
  const auto socketError = std::make_exception_ptr(RealtimeSocketError("Connection refused"));
  const std::vector<BadgeCase> cases = {
      {RealtimeStatus::live, nullptr, "Live", argb(0xFF5BB974), "Changes are saved as you make them"},
      {RealtimeStatus::syncing, nullptr, "Syncing…", argb(0xFFE0A63A), "Catching up with the server"},
      {RealtimeStatus::connecting, socketError, "Reconnecting…", argb(0xFFE0A63A),
       "Changes are not saved until the server is back"},
      {RealtimeStatus::refused, apiProblem, "Disconnected", argb(0xFFE5635A), "You are not a member of this campaign"},
      {RealtimeStatus::refused, problem, "Disconnected", argb(0xFFE5635A), "Update the app to play"},
      {RealtimeStatus::refused, socketError, "Disconnected", argb(0xFFE5635A), "The server refused the connection"},
      {RealtimeStatus::refused, nullptr, "Disconnected", argb(0xFFE5635A), "The server refused the connection"},
      {RealtimeStatus::offline, nullptr, "Offline", argb(0xFFE5635A), "Not connected to the server"},
  };
  for (const BadgeCase& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    auto status = std::make_shared<platform::ObservableValue<RealtimeStatus>>(c.status);
    auto lastError = std::make_shared<platform::ObservableValue<std::exception_ptr>>(c.lastError);
    BrindleConnectionBadge badge(status, lastError);
    EXPECT_EQ(badge.label(), c.label);
    EXPECT_EQ(badge.color(), c.color);
    EXPECT_EQ(badge.toolTip(), c.tooltip);
  }
}

TEST(ConnectionBadgeTest, FollowsItsSourcesAndPaintsTheDotInTheStatusColour) {
  auto status = std::make_shared<platform::ObservableValue<RealtimeStatus>>(RealtimeStatus::connecting);
  auto lastError = std::make_shared<platform::ObservableValue<std::exception_ptr>>(nullptr);
  BrindleConnectionBadge badge(status, lastError);
  const int narrow = badge.sizeHint().width();

  status->set(RealtimeStatus::live);
  EXPECT_EQ(badge.label(), "Live");
  EXPECT_EQ(badge.toolTip(), "Changes are saved as you make them");
  EXPECT_LT(badge.sizeHint().width(), narrow);  // "Live" is shorter than "Reconnecting…"

  status->set(RealtimeStatus::refused);
  EXPECT_EQ(badge.toolTip(), "The server refused the connection");
  // The status stays refused, so only the error subscription can bring the new tooltip.
  lastError->set(std::make_exception_ptr(ApiProblem(404, "NOT_FOUND", "No such campaign")));
  EXPECT_EQ(badge.toolTip(), "No such campaign");  // the error alone changed

  status->set(RealtimeStatus::live);
  // No layout sizes this badge, so it is given its hint by hand before it is grabbed.
  badge.resize(badge.sizeHint());
  const QImage image = badge.grab().toImage();
  // The image may have more pixels than the widget has units. With a badge 50 wide and an image
  // 100 wide, 100 * 10 / 2 / 50 gives pixel 10, the middle of the dot.
  const QColor centre =
      image.pixelColor(image.width() * badge.style().glyphSize / 2 / badge.width(), image.height() / 2);
  EXPECT_EQ(centre.rgb(), argb(0xFF5BB974).rgb());
  // 10 + 6 + 10: the label must add at least 10 to the dot and gap.
  EXPECT_GE(badge.sizeHint().width(), badge.style().glyphSize + badge.style().gap + 10);
  testing_support::saveSnapshot(badge, "connection-badge-live");
}

}  // namespace
}  // namespace app
