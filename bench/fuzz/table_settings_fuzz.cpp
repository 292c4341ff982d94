// libFuzzer target for the table's per-device settings ("table_settings.json"): any stored text restored as
// a remembered table restores it must give the defaults or its string values, never a crash or an exception
// on the settings' worker; every string value of a stored object the restore takes reads back under its key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "vtt_app/tabletop/settings/table_settings.h"

namespace {

class FuzzInput final : public app::TableSettingsStorage {
 public:
  explicit FuzzInput(std::string text) : _text(std::move(text)) {}
  std::optional<std::string> read() override { return _text; }
  void write(const std::string&) override {}

 private:
  std::string _text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  app::TableSettings settings({.remember = true, .storage = std::make_shared<FuzzInput>(text)});
  settings.waitForDisk();
  base::Json json;
  try {
    json = base::parseJson(text, 16, "The table settings");
  } catch (const base::FormatError&) {
    return 0;
  }
  if (!json.is_object()) return 0;
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (!it.value().is_string()) continue;
    if (settings[QString::fromStdString(it.key())] != QString::fromStdString(it.value().get<std::string>())) {
      std::abort();
    }
  }
  return 0;
}
