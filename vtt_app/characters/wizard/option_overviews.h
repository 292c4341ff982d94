#pragma once
// What a species or a background gives, as the builder and the content editors' review steps show it.
// A species shows its facts, its size chips when it offers several sizes, and its traits, each trait with
// a choice as a row over its option cards; a background shows its facts, the feat it grants and its
// starting equipment.
//
//   auto* species = new SpeciesOverview({.entry = elf, .sheet = sheet, .size = size, .onSize = setSize,
//                                        .onChoose = choose});
//   auto* background = new BackgroundOverview({.entry = sage, .library = library});
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/creature_size.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/decision.h"

namespace app::characters {

// The name of the option stored for a granted feat: the feat's option with that key, else the stored
// choice itself (no entry, not a feat, no such option).
std::string featOptionName(const rules::ContentEntry* feat, const std::string& choice);

// Nothing could be picked any more: every option is taken and none may be taken again.
bool nothingLeftToPick(const rules::Decision& decision);

struct SpeciesOverviewOptions {
  // A species entry.
  rules::ContentEntry entry;
  // None in the species editor's preview, which makes each trait's decision on the spot.
  std::optional<rules::CharacterSheet> sheet = std::nullopt;
  std::optional<rules::Size> size = std::nullopt;
  std::function<void(rules::Size)> onSize = nullptr;
  std::function<void(const std::string& key, std::vector<std::string> picks)> onChoose = nullptr;
};

class SpeciesOverview : public QWidget {
  Q_OBJECT

 public:
  explicit SpeciesOverview(SpeciesOverviewOptions options, QWidget* parent = nullptr);

 private:
  SpeciesOverviewOptions _options;
};

struct BackgroundOverviewOptions {
  // A background entry.
  rules::ContentEntry entry;
  // Where the background's feat and its packages' items are found.
  rules::ContentLibrary library = {};
};

class BackgroundOverview : public QWidget {
  Q_OBJECT

 public:
  explicit BackgroundOverview(BackgroundOverviewOptions options, QWidget* parent = nullptr);
};

}  // namespace app::characters
