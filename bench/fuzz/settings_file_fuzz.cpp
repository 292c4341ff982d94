// libFuzzer target for the app-wide settings file ("app_settings.json"), read from disk as the app reads it:
// any bytes must give settings (the defaults for a broken file, key by key for a broken value), never a
// crash or an exception, with a scale the settings page offers. Settings read must write out to JSON that
// reads back to them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "bench/fuzz/local_file.h"
#include "vtt_app/app/app_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using app::AppSettings;
  const app::AppSettingsFile file(fuzz_support::writeLocalFile(QStringLiteral("app_settings.json"), data, size));
  const AppSettings settings = file.read();
  if (std::find(std::begin(AppSettings::scales), std::end(AppSettings::scales), settings.scale()) ==
      std::end(AppSettings::scales)) {
    std::abort();
  }
  if (!(AppSettings::fromJson(settings.toJson()) == settings)) std::abort();
  return 0;
}
