#pragma once
// The answers the app's screens need so far, held in memory over the loopback test service: developer
// sign-in, token renewal and sign-out. `brindle_local_service` runs it as a program for `scripts/run`;
// tests use it in-process. It is a stand-in to run the app on a machine without the service, never the
// service itself, and grows with each screen that needs more.
//
//   testing_support::LocalService local;
//   ASSERT_TRUE(local.start());
//   container({platform::override(app::serverUrlProvider, local.url())});
#include <QString>
#include <QUrl>
#include <map>

#include "testing/test_service.h"

namespace testing_support {

class LocalService {
 public:
  LocalService();

  bool start() { return _service.start(); }
  QUrl url() const { return _service.url(); }
  TestService& service() { return _service; }

 private:
  struct User {
    QString id;
    QString displayName;
  };

  Reply signIn(const User& user);

  TestService _service;
  std::map<QString, User> _refreshTokens;  // refresh token → its user
  int _issued = 0;
};

}  // namespace testing_support
