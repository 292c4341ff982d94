// `brindle_local_service`: the local service on 127.0.0.1 for running the app on a machine without the
// service (scripts/run). Prints its address on the first line and serves until it is ended.
#include <QCoreApplication>
#include <cstdio>

#include "testing/local_service.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  testing_support::LocalService local;
  if (!local.start()) {
    std::fprintf(stderr, "The local service could not listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("%s\n", local.url().toString().toUtf8().constData());
  std::fflush(stdout);
  return application.exec();
}
