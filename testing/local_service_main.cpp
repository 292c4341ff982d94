// `brindle_local_service`: the local service on 127.0.0.1 for running the app on a machine without the
// service (scripts/run). Prints its address on the first line and serves until it is ended. With
// "--early-access" creating campaigns needs early access; a request for it stays pending.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "testing/local_service.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  testing_support::LocalService local;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--early-access") == 0) local.setEarlyAccessRequired(true);
  }
  if (!local.start()) {
    std::fprintf(stderr, "The local service could not listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("%s\n", local.url().toString().toUtf8().constData());
  std::fflush(stdout);
  return application.exec();
}
