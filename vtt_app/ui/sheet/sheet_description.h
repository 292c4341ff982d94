#pragma once
// The readable description of a sheet row (an attack, a spell, a feature, a stat block entry): what its
// hover card shows and what sharing it to chat sends.
//
//   SheetDescription fireBolt{.title = "Fire Bolt", .kind = "Evocation cantrip",
//                             .parts = {{std::nullopt, "You hurl a mote of fire."}}};
//   fireBolt.shown();   // the parts with text to show
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct SheetDescriptionPart {
  std::optional<QString> name = std::nullopt;
  QString text = {};  // the markdown subset
};

struct SheetDescription {
  QString title = {};
  QString kind = {};  // may be empty
  std::vector<SheetDescriptionPart> parts = {};
  std::optional<std::string> entryId = std::nullopt;  // the library entry it comes from
  QString notes = {};

  // The parts whose text is not blank once trimmed, in order.
  std::vector<SheetDescriptionPart> shown() const;
};

}  // namespace app
