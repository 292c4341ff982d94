#pragma once
// The answers the app's screens need so far, held in memory over the loopback test service: developer
// sign-in, token renewal and sign-out, and the scene resource of any campaign for a signed-in caller
// (list, create, update, delete, reorder under "api/campaigns/{campaign}/scenes"), answering scene
// records as the service writes them: its own ids and sort order, names trimmed. `brindle_local_service` runs it as a program for `scripts/run`;
// tests use it in-process. It is a stand-in to run the app on a machine without the service, never the
// service itself, and grows with each screen that needs more.
//
//   testing_support::LocalService local;
//   ASSERT_TRUE(local.start());
//   container({platform::override(app::serverUrlProvider, local.url())});
//   local.setSceneFault(LocalService::Fault::refused);   // every scene call refused until set back to none
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <map>
#include <set>
#include <vector>

#include "base/json.h"

#include "testing/test_service.h"

namespace testing_support {

class LocalService {
 public:
  LocalService();

  // How scene calls go wrong, for tests: refused with a problem (403 "FORBIDDEN", nothing changed),
  // slow (done at once, answered after `slowAnswer`), or unreachable (the connection dropped, nothing
  // changed).
  enum class Fault { none, refused, slow, unreachable };
  static constexpr std::chrono::milliseconds slowAnswer{300};

  bool start() { return _service.start(); }
  QUrl url() const { return _service.url(); }
  TestService& service() { return _service; }

  void setSceneFault(Fault fault) { _sceneFault = fault; }
  // The scene records of a campaign as stored, in order.
  const std::vector<base::Json>& scenes(const QString& campaignId) { return _scenes[campaignId]; }

 private:
  struct User {
    QString id;
    QString displayName;
  };

  Reply signIn(const User& user);
  Reply answerOther(const RecordedRequest& request);
  Reply answerScenes(const RecordedRequest& request, const QString& campaignId, const QStringList& rest);

  TestService _service;
  std::map<QString, User> _refreshTokens;  // refresh token → its user
  std::set<QString> _accessTokens;
  std::map<QString, std::vector<base::Json>> _scenes;  // campaign id → its scene records in order
  Fault _sceneFault = Fault::none;
  int _issued = 0;
};

}  // namespace testing_support
