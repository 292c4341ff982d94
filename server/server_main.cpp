// `brindle_server`: the embedded server on 127.0.0.1 that the app plays on when no other service is named
// (scripts/run). Prints its address on the first line and serves until it is ended. With
// "--sample" it starts with the sample campaign and prints its open invitation on the second line; with
// "--early-access" creating campaigns needs early access; a request for it stays pending; with
// "--many-homebrew" the developer "Game Master" finds 5,000 entries of every kind in their homebrew. With
// "--sample" "Game Master" has also connected the assistant "Claude Code"; with "--no-mcp" the service
// offers no assistant connections at all.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "server/local_service.h"
#include "server/sample_content.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = application.arguments().mid(1);
  for (const QString& argument : arguments) {
    if (argument != QStringLiteral("--sample") && argument != QStringLiteral("--early-access") &&
        argument != QStringLiteral("--many-homebrew") && argument != QStringLiteral("--no-mcp")) {
      std::fprintf(stderr, "Unknown argument: %s (known: --sample, --early-access, --many-homebrew, --no-mcp)\n",
                   argument.toUtf8().constData());
      return 2;
    }
  }
  server::LocalService local;
  // A long-running server keeps no copy of what it was sent.
  local.service().keepRequests = false;
  local.setEarlyAccessRequired(arguments.contains(QStringLiteral("--early-access")));
  local.setMcpOffered(!arguments.contains(QStringLiteral("--no-mcp")));
  const QString invite = arguments.contains(QStringLiteral("--sample")) ? local.addSample() : QString();
  if (arguments.contains(QStringLiteral("--sample"))) {
    local.addGrant(QStringLiteral("dev-game-master"), QStringLiteral("Claude Code"), QStringLiteral("127.0.0.1"));
  }
  // The developer's ("Game Master") homebrew at size: 5,000 entries of every kind.
  if (arguments.contains(QStringLiteral("--many-homebrew"))) {
    for (base::Json& entry : server::manyHomebrewEntries("dev-game-master", "Game Master", 5000)) {
      local.addHomebrewEntry(QStringLiteral("dev-game-master"), std::move(entry));
    }
  }
  if (!local.start()) {
    std::fprintf(stderr, "The local service could not listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("%s\n", local.url().toString().toUtf8().constData());
  if (!invite.isEmpty()) std::printf("Sample campaign's invite code: %s\n", invite.toUtf8().constData());
  std::fflush(stdout);
  return application.exec();
}
