#pragma once
// The readable description of a sheet row (an attack, a spell, a feature, a stat block entry): what its
// hover card and its opened row show, and what sharing it to chat sends.
//
//   const SheetDescription fireBolt = SheetDescription::text("Fire Bolt", "Cantrip", "You hurl a mote of fire.");
//   fireBolt.shown();   // the parts with text to show
//   fireBolt.plain();   // what goes to chat
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct SheetDescriptionPart {
  std::optional<QString> name = std::nullopt;
  QString text = {};  // the markdown subset
};

struct SheetDescriptionNote {
  QString key;  // its view key
  QString text;
};

struct SheetDescription {
  QString title = {};
  QString kind = {};  // may be empty
  std::vector<SheetDescriptionPart> parts = {};
  // The id of the library entry it comes from (the entry itself is the rules' business, above this kit).
  std::optional<std::string> entryId = std::nullopt;
  std::vector<SheetDescriptionNote> notes = {};

  // One unnamed part of `text`.
  static SheetDescription text(QString title, QString kind, QString text,
                               std::optional<std::string> entryId = std::nullopt,
                               std::vector<SheetDescriptionNote> notes = {});

  // The parts whose text is not blank once trimmed, in order.
  std::vector<SheetDescriptionPart> shown() const;
  // No part to show (notes do not count).
  bool isEmpty() const { return shown().empty(); }
  // What goes to chat: each shown part's trimmed text, after its name and a line break when named, the parts
  // parted by a blank line.
  QString plain() const;
};

}  // namespace app
