#include "vtt_app/api/api_providers.h"

#include <gtest/gtest.h>

#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/app/app_version.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::Reply;
using testing_support::TestService;

// The container's client without a sign-in, as the sign-in code builds it.
const platform::Provider<std::shared_ptr<ApiClient>> anonymousClient{
    [](platform::Ref& ref) { return std::make_shared<ApiClient>(makeApiClient(ref)); }};

const platform::Provider<std::shared_ptr<ApiClient>> signedInClient{[](platform::Ref& ref) {
  return std::make_shared<ApiClient>(
      makeApiClient(ref, [](bool, QString) -> QCoro::Task<QString> { co_return QStringLiteral("t1"); }));
}};

class ApiProvidersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.start()); }
  TestService service;
};

TEST_F(ApiProvidersTest, AClientOfTheContainerCallsItsServiceAndReportsAnOutdatedApp) {
  service.on("GET", "/api/auth/methods",
             Reply::json({{"code", "UNSUPPORTED_VERSION"}, {"detail", "Update the app"}, {"update", "client"}}, 426));
  platform::ProviderContainer container({platform::override(serverUrlProvider, service.url())});
  std::vector<std::optional<ApiProblem>> seen;
  platform::Subscription gate =
      container.listen(appOutdatedProvider, [&](const std::optional<ApiProblem>& problem) { seen.push_back(problem); });
  EXPECT_EQ(container.read(appOutdatedProvider), std::nullopt);

  EXPECT_THROW(await(container.read(anonymousClient)->get("api/auth/methods")), ApiProblem);
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_TRUE(seen[0]);
  EXPECT_TRUE(seen[0]->appMustUpdate());
  EXPECT_EQ(container.read(appOutdatedProvider), seen[0]);

  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].header("X-VTT-Client"), "0.18.0");
  EXPECT_EQ(service.requests()[0].header("Authorization"), std::nullopt);
}

TEST_F(ApiProvidersTest, SendsTheRunningVersionOnlyWhenItParsesAndTheTokenOfTheGivenSource) {
  service.on("GET", "/api/me", Reply::json({{"id", "u1"}}));
  platform::ProviderContainer container({platform::override(serverUrlProvider, service.url()),
                                         platform::override(currentVersionProvider, QString("0.18.0-test"))});
  EXPECT_EQ(await(container.read(signedInClient)->get("api/me")), base::Json({{"id", "u1"}}));

  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].header("X-VTT-Client"), std::nullopt);
  EXPECT_EQ(service.requests()[0].header("X-VTT-Protocol"), "9");
  EXPECT_EQ(service.requests()[0].header("Authorization"), "Bearer t1");
}

}  // namespace
}  // namespace app
