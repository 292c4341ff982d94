#pragma once
// The providers behind every REST call: the service address, the one HTTP client, the outdated-app notifier
// and `makeApiClient`, which builds a client from them. The signed-in client, `apiClientProvider`, is the
// sign-in controller's (vtt_app/auth/auth_controller.h); sign-in code itself calls without a token.
//
//   platform::ProviderContainer container({platform::override(app::serverUrlProvider, service.url())});
//   app::ApiClient anonymous = app::makeApiClient(ref);
#include <QNetworkAccessManager>
#include <QUrl>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/api/api_path.h"

namespace app {

// The service address the app was built for (the build setting BRINDLE_SERVER_URL), ending in "/".
QUrl defaultServerUrl();

// The service address, always ending in "/": the build's unless the start-up was given another. Test
// players' containers override it, and the HTTP client with it.
inline const platform::Provider<QUrl> serverUrlProvider{[](platform::Ref&) { return defaultServerUrl(); }};

// One HTTP client for the whole container, closed when the container disposes of it.
inline const platform::Provider<std::shared_ptr<QNetworkAccessManager>> httpClientProvider{
    [](platform::Ref&) { return std::make_shared<QNetworkAccessManager>(); }};

// The last problem with code "UNSUPPORTED_VERSION" that any client received; none at start, never reset.
class AppOutdated final : public platform::Notifier<std::optional<ApiProblem>> {
 public:
  void report(const ApiProblem& problem) { setState(problem); }

 private:
  std::optional<ApiProblem> build(platform::Ref&) override { return std::nullopt; }
};

inline const platform::NotifierProvider<AppOutdated> appOutdatedProvider;

// A REST client of the container's service address and HTTP client, sending the running version
// (`currentVersionProvider`, when it parses) and reporting outdated-protocol answers to `appOutdatedProvider`.
// Without `accessToken` it calls without signing in.
ApiClient makeApiClient(const platform::Ref& ref, AccessTokenSource accessToken = {});

}  // namespace app
