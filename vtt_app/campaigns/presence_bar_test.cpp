/*
 * Exercises the presence bar and the member avatars against a local service with scripted replies,
 * so member lists and pictures arrive asynchronously as answers to requests. The fixture signs
 * Gail in, creates a campaign and holds the set of online ids that it shares with the bar. A bar
 * test scripts the member list, builds the bar, then changes the set and reads back which avatars
 * are shown. The avatar test builds the widgets directly on Gail's HTTP client. What arrives by
 * request has to be waited for, while a change of the set is checked at once.
 */
#include "vtt_app/campaigns/presence_bar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/member_avatar.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::Reply;
using testing_support::waitUntil;

// Without an avatar the "avatarUrl" key is left out altogether instead of being written as null.
base::Json presenceMember(const char* userId, const char* name, const char* role,
                          std::optional<QString> avatar = std::nullopt) {
  base::Json member{{"userId", userId},
                    {"displayName", name},
                    {"role", role},
                    {"owner", false},
                    {"joinedAt", "2026-01-02T00:00:00Z"}};
  if (avatar) member["avatarUrl"] = avatar->toStdString();
  return member;
}

// Builds the record without going through JSON. An empty `avatar` text still counts as set, which
// differs from the default of none.
CampaignMember avatarMember(const char* name, std::optional<QString> avatar = std::nullopt) {
  return CampaignMember({.userId = "u1", .displayName = name, .avatarUrl = std::move(avatar)});
}

// Gail's campaign with a scripted member list, and pictures served by the same local service.
class PresenceOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The campaign has to be created first: its id becomes part of the path under which
  // scriptMembers registers the reply.
  PresenceOnLocalService() {
    campaignId = await(gail().read(campaignRepositoryProvider)->create("Ash")).id();
    // One colour throughout, so a pixel taken from the drawn picture can be compared exactly, and
    // twice as wide as high, so it does not fit a square avatar unchanged.
    picture = testing_support::encodedImage(testing_support::filledImage(40, 20, QColor(0x2E, 0x7D, 0x5B)), "PNG");
    local.service().on("GET", "/pictures/ada.png", Reply::text(200, picture, "image/png"));
  }
  platform::ProviderContainer& gail() { return signedIn("Gail"); }
  QString pictureUrl(const QString& name) const { return local.url().toString() + "pictures/" + name; }
  // Call it before building the bar, so that the reply is in place when the list is asked for. A
  // `delay` holds the answer back long enough to check the loading state.
  void scriptMembers(const base::Json& members, std::chrono::milliseconds delay = 0ms) {
    local.service().on("GET", "/api/campaigns/" + campaignId + "/members", Reply::json(members).after(delay));
  }
  // Comparing this list checks the shown members, their order and the role marking in one go.
  static std::vector<QString> tooltips(const PresenceBar& bar) {
    std::vector<QString> shown;
    for (MemberAvatar* avatar : bar.avatars()) shown.push_back(avatar->toolTip());
    return shown;
  }

  QString campaignId;
  QByteArray picture;
  // Shared with the bar under test, so a set() here reaches it directly. It starts with nobody
  // online.
  std::shared_ptr<PresenceBar::OnlineIds> online = std::make_shared<PresenceBar::OnlineIds>(std::set<QString>{});
};

TEST_F(PresenceOnLocalService, ShowsTheOnlineMembersInMemberOrder) {
  scriptMembers(base::Json::array({presenceMember("g1", "Ada", "GM", pictureUrl("ada.png")),
                                   presenceMember("p1", "Bo", "PLAYER"), presenceMember("p2", "  ", "PLAYER"),
                                   presenceMember("p3", "Cy", "PLAYER"), presenceMember("p4", "Dee", "PLAYER")}),
                300ms);
  // No member has the id "stranger", so these three ids must lead to two avatars.
  online->set({"p1", "g1", "stranger"});
  QWidget host;  // the bar's own size is nothing while nobody is shown
  host.resize(120, 30);
  PresenceBar bar(gail(), campaignId, online, &host);
  // Loading: nobody, whatever the session says.
  EXPECT_TRUE(bar.avatars().empty());
  // The count follows the avatars shown, not the ids in the set, which already holds three.
  EXPECT_EQ(bar.accessibleName(), "0 online");
  testing_support::saveSnapshot(host, "presence-bar-nobody");

  ASSERT_TRUE(waitUntil([&] { return !bar.avatars().empty(); }));
  EXPECT_EQ(tooltips(bar), (std::vector<QString>{"Ada (GM)", "Bo"}));
  EXPECT_EQ(bar.accessibleName(), "2 online");
  // Two avatars of 26 and 2 more between them make a width of 54 at a height of 26.
  EXPECT_EQ(bar.sizeHint(), QSize(2 * 26 + 2, 26));

  // Nothing waits between this call and the checks, so the bar has to update within set() itself.
  online->set({"p1"});
  EXPECT_EQ(tooltips(bar), (std::vector<QString>{"Bo"}));
  testing_support::saveSnapshot(host, "presence-bar-one");

  // Held across the next change, in which Bo moves from index 0 to index 1.
  MemberAvatar* bo = bar.avatars()[0];
  // Cy (p3) stays offline, which leaves a gap in the middle of the member list, and the blank name
  // of p2 must come through as it is.
  online->set({"p4", "p2", "p1", "g1"});
  EXPECT_EQ(tooltips(bar), (std::vector<QString>{"Ada (GM)", "Bo", "  ", "Dee"}));
  EXPECT_EQ(bar.avatars()[1], bo);  // an unchanged member keeps its avatar
  EXPECT_EQ(bar.accessibleName(), "4 online");
  // The picture comes with its own request, later than the avatar, so the snapshot has to wait for
  // it.
  ASSERT_TRUE(waitUntil([&] { return bar.avatars()[0]->hasPicture(); }));
  testing_support::saveSnapshot(host, "presence-bar-four");

  online->set({});  // the connection dropped
  EXPECT_TRUE(bar.avatars().empty());
  EXPECT_EQ(bar.accessibleName(), "0 online");
}

TEST(MemberAvatarInitial, IsTheFirstGraphemeUpperCased) {
  // Leading blanks are skipped before the first character is taken.
  EXPECT_EQ(MemberAvatar::initialOf("  ada "), "A");
  EXPECT_EQ(MemberAvatar::initialOf(""), "?");
  // A name of blanks alone counts as no name, just like the empty one.
  EXPECT_EQ(MemberAvatar::initialOf(" \t "), "?");
  // An "e" with a combining accent is two QChars but one grapheme: taking only the first QChar
  // would lose the accent.
  EXPECT_EQ(MemberAvatar::initialOf(QString("e") + QChar(0x0301) + "mile"), QString("E") + QChar(0x0301));
  // Each indicator needs a surrogate pair in UTF-16, so this single grapheme is four QChars long.
  const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");  // two regional indicators
  EXPECT_EQ(MemberAvatar::initialOf(flag + "x"), flag);
}

TEST_F(PresenceOnLocalService, AvatarsLoadOnlyWebPicturesWithinTheLimits) {
  auto http = gail().read(httpClientProvider);
  // The number is half the side of the widget: 24 gives the 48 by 48 checked below.
  MemberAvatar round(http, avatarMember("ada", pictureUrl("ada.png")), 13, AvatarShape::round);
  MemberAvatar square(http, avatarMember("ada", pictureUrl("ada.png")), 24, AvatarShape::square);
  MemberAvatar plainRound(http, avatarMember("ada"), 13, AvatarShape::round);
  MemberAvatar plainSquare(http, avatarMember(""), 24, AvatarShape::square);
  EXPECT_EQ(square.size(), QSize(48, 48));
  ASSERT_TRUE(waitUntil([&] { return round.hasPicture() && square.hasPicture(); }));
  EXPECT_EQ(square.grab().toImage().pixelColor(24, 24), QColor(0x2E, 0x7D, 0x5B));
  // Taken near the left edge, away from the middle, to read the background and not the sign drawn
  // on it.
  EXPECT_EQ(plainSquare.grab().toImage().pixelColor(1, 24), QColor(0x3B, 0x33, 0x2E));
  testing_support::saveSnapshot(round, "member-avatar-round-picture");
  testing_support::saveSnapshot(square, "member-avatar-square-picture");
  testing_support::saveSnapshot(plainRound, "member-avatar-round-initial");
  testing_support::saveSnapshot(plainSquare, "member-avatar-square-unnamed");

  // Too large, not a picture, failing, or not a web address: the initial stays, and nothing else is asked.
  local.service().on("GET", "/pictures/huge.png",
                     Reply::text(200, picture + QByteArray(MemberAvatar::maxPictureBytes, '\0'), "image/png"));
  // The status and the content type both look right, so only decoding the bytes can tell that this
  // is no picture.
  local.service().on("GET", "/pictures/junk.png", Reply::text(200, "not a picture", "image/png"));
  local.service().on("GET", "/pictures/gone.png", Reply::problem(404, "NOT_FOUND"));
  // The first address is an ordinary web one; only the redirect leads to a local file.
  Reply elsewhere = Reply::empty(302);
  elsewhere.headers.append(std::pair<QByteArray, QByteArray>("Location", "file:///etc/hostname"));
  local.service().on("GET", "/pictures/moved.png", elsewhere);
  std::vector<std::unique_ptr<MemberAvatar>> refused;
  // The first four point at the local service, the last three are a file, an FTP and an empty
  // address.
  for (const QString& url :
       {pictureUrl("huge.png"), pictureUrl("junk.png"), pictureUrl("gone.png"), pictureUrl("moved.png"),
        QString("file:///etc/hostname"), QString("ftp://127.0.0.1/a.png"), QString("")}) {
    // Kept by pointer, since a widget can be neither copied nor moved into a vector.
    refused.push_back(std::make_unique<MemberAvatar>(http, avatarMember("bo", url), 13, AvatarShape::round));
  }
  // An avatar has no picture before its request either, so the checks below mean something only
  // once the requests were made.
  ASSERT_TRUE(waitUntil([&] { return local.service().requests("GET", "/pictures/gone.png").size() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return local.service().requests("GET", "/pictures/huge.png").size() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return local.service().requests("GET", "/pictures/moved.png").size() == 1; }));
  // A recorded request does not mean that its answer was handled, so late answers get time to
  // arrive before their absence is checked.
  QTest::qWait(200);
  for (const auto& avatar : refused) EXPECT_FALSE(avatar->hasPicture()) << avatar->member().avatarUrl()->toStdString();
}

}  // namespace
}  // namespace app
