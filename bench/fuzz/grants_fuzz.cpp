// libFuzzer target for the grants the user gave AI assistants ("api/mcp/grants" and one grant): any answer
// must give grants or a reader error, never a crash or another exception. A scope this app does not know is
// never granted: it is kept apart, and no switch turns it on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "bench/fuzz/reader_errors_only.h"
#include "bench/fuzz/service_answer.h"
#include "vtt_app/connections/connection.h"

namespace {

using fuzz_support::require;

void check(const app::Connection& grant) {
  for (const QString& scope : grant.scopes()) require(app::isAssistantScope(scope) && grant.hasScope(scope));
  for (const QString& scope : grant.unknownScopes()) {
    require(!app::isAssistantScope(scope) && !grant.hasScope(scope));
    require(!grant.withScope(scope, true).hasScope(scope));
  }
  for (const app::AssistantScope& known : app::assistantScopes()) {
    const QString scope = QString::fromUtf8(known.scope);
    require(grant.withScope(scope, true).hasScope(scope) && !grant.withScope(scope, false).hasScope(scope));
  }
  for (const QString& campaign : grant.campaignIds()) {
    require(grant.coversCampaign(campaign) && !grant.withCampaign(campaign, false).coversCampaign(campaign));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<base::Json> json = fuzz_support::serviceAnswer(data, size);
  if (!json) return 0;
  fuzz_support::readerErrorsOnly([&] { check(app::Connection::fromJson(*json)); });
  fuzz_support::readerErrorsOnly([&] {
    const app::Connections all = app::Connections::fromJson(*json);
    for (const app::Connection& grant : all.grants()) {
      check(grant);
      require(all.grant(grant.id()) != nullptr);
    }
  });
  return 0;
}
