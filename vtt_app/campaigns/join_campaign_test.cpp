/*
 * Checks code parsing and date text as plain functions, then takes one account through early
 * access on a local service: not required, required and refused, asked for, granted. That last
 * test is one sequence, as its steps build on the service state left by the steps before.
 * Standings are read through a helper that drops the cached value first, while the answers to
 * requests are checked directly.
 */
#include "vtt_app/campaigns/join_campaign.h"

#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/early_access.h"

namespace app {
namespace {

using testing_support::await;

TEST(ParseInviteCode, ReadsCodesAndLinksAndRefusesAnythingElse) {
  const struct {
    const char* text;
    std::optional<QString> code;
  } cases[] = {
      {"abcd-efgh", QString("ABCDEFGH")},
      {"  ab cd ef gh\n", QString("ABCDEFGH")},
      {"https://play.example/join/ABCD-EFGH?from=mail#top", QString("ABCDEFGH")},
      {"https://play.example/join/abcd-efgh/", QString("ABCDEFGH")},
      {"https://play.example/join/x/join/WXYZ-2345", QString("WXYZ2345")},
      {"https://play.example/JOIN/ABCD-EFGH", std::nullopt},
      {"oilL-0123", QString("0111" "0123")},
      {"ABCD-EFGU", std::nullopt},
      {"ABCD-EFG", std::nullopt},
      {"ABCD-EFGHJ", std::nullopt},
      {"../../campaigns", std::nullopt},
      {"ABCD%2FEF", std::nullopt},
      {"", std::nullopt},
  };
  // The row's text is printed on failure, as the rows share this one line.
  for (const auto& row : cases) EXPECT_EQ(parseInviteCode(QString::fromUtf8(row.text)), row.code) << row.text;
}

TEST(ShortDate, IsTheDayAndTheEnglishMonth) {
  EXPECT_EQ(shortDate(QDate(2026, 2, 3)), "3 Feb");
  EXPECT_EQ(shortDate(QDate(2026, 12, 25)), "25 Dec");
  // An invalid date gives an empty text.
  EXPECT_EQ(shortDate(QDate()), "");
}

class EarlyAccessOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  EarlyAccess standing(platform::ProviderContainer& user) {
    // Without this a second read could give back the standing fetched before the service's
    // settings changed.
    user.invalidate(earlyAccessProvider);
    keepWatching(user, earlyAccessProvider);
    return await(user.read(earlyAccessProvider.future()));
  }
};

TEST_F(EarlyAccessOnLocalService, AnAccountWithoutTheStandingNeedsNoneAndARequestSendsTheTrimmedNote) {
  platform::ProviderContainer& ada = signedIn("Ada");
  EXPECT_EQ(standing(ada), EarlyAccess());

  local.setEarlyAccessRequired(true);
  const EarlyAccess before = standing(ada);
  EXPECT_TRUE(before.required());
  EXPECT_FALSE(before.request());
  EXPECT_EQ(problemCode(ada.read(campaignRepositoryProvider)->create("Keep")), "EARLY_ACCESS");

  // A note of white space alone trims to nothing and must go out as JSON null, not as an empty
  // string.
  const EarlyAccess blank = await(requestEarlyAccess(ada.read(apiClientProvider), "   \n "));
  EXPECT_EQ(local.service().requests("POST", "/api/me/access-request").back().json(), (base::Json{{"note", nullptr}}));
  ASSERT_TRUE(blank.request());
  EXPECT_EQ(blank.request()->state(), AccessRequestState::pending);

  // 604 characters in all: trimming leaves 600 and the cut leaves 500. Cutting before trimming
  // would leave only 498 x's.
  const QString longNote = "  " + QString(600, 'x') + "  ";
  const EarlyAccess noted = await(requestEarlyAccess(ada.read(apiClientProvider), longNote));
  const base::Json sent = local.service().requests("POST", "/api/me/access-request").back().json();
  EXPECT_EQ(sent["note"].get<std::string>(), std::string(accessNoteLimit, 'x'));
  EXPECT_EQ(noted.request()->note(), QString(accessNoteLimit, 'x'));

  local.decideAccessRequest("dev-ada", true);
  EXPECT_TRUE(standing(ada).granted());
  EXPECT_EQ(await(ada.read(campaignRepositoryProvider)->create("Keep")).name(), "Keep");
}

}  // namespace
}  // namespace app
