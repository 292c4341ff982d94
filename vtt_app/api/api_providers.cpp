#include "vtt_app/api/api_providers.h"

#include "vtt_app/app/app_version.h"

namespace app {

QUrl defaultServerUrl() { return withTrailingSlash(QUrl(QStringLiteral(BRINDLE_SERVER_URL))); }

ApiClient makeApiClient(const platform::Ref& ref, AccessTokenSource accessToken) {
  std::weak_ptr<platform::detail::NotifierBase> outdated = ref.read(appOutdatedProvider.notifier()).weak_from_this();
  return ApiClient(*ref.read(httpClientProvider),
                   {.serviceAddress = ref.read(serverUrlProvider),
                    .clientVersion = clientVersionFor(ref.read(currentVersionProvider)),
                    .accessToken = std::move(accessToken),
                    // A call may end after the container is gone; then nobody is left to tell.
                    .onOutdated =
                        [outdated](const ApiProblem& problem) {
                          auto notifier = std::static_pointer_cast<AppOutdated>(outdated.lock());
                          if (notifier && notifier->mounted()) notifier->report(problem);
                        },
                    .clock = ref.read(platform::clockProvider)});
}

}  // namespace app
