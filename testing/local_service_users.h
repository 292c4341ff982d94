#pragma once
// For the app's tests: the local service in-process and one provider container per developer user signed in
// to it, so several users (a GM and a player) work on the same campaigns. Header-only: only the app's test
// binary, which links the app, includes it.
//
//   class MyTest : public testing_support::LocalServiceUsers {};
//   platform::ProviderContainer& gm = signedIn("Gail");
//   platform::ProviderContainer& player = signedIn("Pat");
//   EXPECT_EQ(problemCode(repository->remove(id)), "FORBIDDEN");
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"

namespace testing_support {

class LocalServiceUsers : public ::testing::Test {
 protected:
  LocalServiceUsers() { EXPECT_TRUE(local.start()); }
  // A call the service never answered (a test's silent reply) would hold its container's HTTP client, and the
  // client's network thread, past the test to race the application's own end; each such call is ended here, as
  // a lost connection would end it, while the containers are still there, and the clients are let go.
  ~LocalServiceUsers() override {
    // An answer already in (a command's acknowledgement that came with the event a test waited for) is taken up
    // while the containers its caller goes on to read are still there.
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    std::vector<std::weak_ptr<QNetworkAccessManager>> clients;
    for (auto& [name, container] : _containers) {
      const std::shared_ptr<QNetworkAccessManager> http = container->read(app::httpClientProvider);
      for (QNetworkReply* call : http->findChildren<QNetworkReply*>()) {
        if (call->isRunning()) call->abort();
      }
      clients.push_back(http);
    }
    _watching.clear();
    _containers.clear();
    QDeadlineTimer deadline(std::chrono::seconds(2));
    while (!deadline.hasExpired() && std::any_of(clients.begin(), clients.end(), [](const auto& c) { return !c.expired(); })) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // The container of the developer user of that name (and local user key, when given), signed in on first use.
  platform::ProviderContainer& signedIn(const QString& name, std::optional<QString> key = std::nullopt) {
    auto& slot = _containers[name + QLatin1Char('/') + key.value_or(QString())];
    if (!slot) {
      std::vector<platform::Override> overrides{
          platform::override(app::serverUrlProvider, local.url()),
          platform::override(app::refreshTokenStoreProvider, std::shared_ptr<app::RefreshTokenStore>(
                                                                  std::make_shared<app::MemoryRefreshTokenStore>()))};
      for (platform::Override& more : moreOverrides()) overrides.push_back(std::move(more));
      slot = std::make_unique<platform::ProviderContainer>(std::move(overrides));
      await(slot->read(app::authProvider.future()));
      await(slot->read(app::authProvider.notifier()).signInDev(name, key));
    }
    return *slot;
  }

  // What every user's container overrides besides the service address and the token store.
  virtual std::vector<platform::Override> moreOverrides() { return {}; }

  // Keeps a provider alive for the rest of the test.
  template <class P>
  void keepWatching(platform::ProviderContainer& container, const P& provider) {
    _watching.push_back(container.listen(provider, [](const auto&) {}));
  }

  // The code of the ApiProblem that `task` fails with; empty when it fails otherwise or not at all.
  template <class T>
  static QString problemCode(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (const app::ApiProblem& problem) {
      return problem.code();
    } catch (...) {
    }
    return {};
  }

  LocalService local;
  EventDrain drain;

 private:
  std::map<QString, std::unique_ptr<platform::ProviderContainer>> _containers;
  std::vector<platform::Subscription> _watching;
};

}  // namespace testing_support
