// libFuzzer target for the app's two small line files, "last_campaign" (an id, a line feed and a time) and
// "table_sidebar" ("open" or "closed", a line feed and a tab's label), which share their shape and their
// reader's first step (UTF-8, split into lines): any bytes must give a choice or none, never a crash or an
// exception. A last campaign read has an id that is not blank; a sidebar choice must write out to bytes that
// read back to it.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "bench/fuzz/reader_errors_only.h"
#include "vtt_app/campaigns/last_campaign.h"
#include "vtt_app/scenes/sidebar_controller.h"

using fuzz_support::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const std::optional<app::LastPlayed> last = app::LastCampaign::decode(bytes)) {
    require(!last->campaignId().trimmed().isEmpty());
  }
  if (const std::optional<app::SidebarController::Choice> choice = app::SidebarController::decode(bytes)) {
    require(app::SidebarController::decode(app::SidebarController::encode(*choice)) == choice);
  }
  return 0;
}
