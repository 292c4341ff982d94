#pragma once
// The class and background editors' step of starting equipment: lettered packages ("A", "B" ...), each item
// lines with quantities and an amount of gold, of which a new character takes one, and the equipment in
// words under the host's key. It edits the entry's data in place and calls `onChanged` after every change.
// (The character builder's equipment step is another thing.)
//
//   auto* step = new StartingPackagesStep({.data = &data, .library = &library, .onChanged = touched,
//                                          .textKey = "startingEquipment", .intro = ..., .caption = ...});
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_app/characters/wizard/item_picker.h"
#include "vtt_app/characters/wizard/wizard_parts.h"

namespace rules {
class ContentLibrary;
}

namespace app {
class BrindleButton;
}

namespace app::content_editors {

class SpellTextBox;

// The most packages: one per capital letter.
inline constexpr int kMostPackages = 26;

// What a package line shows: "One of: " and the names of a choice line, else its own "name", else the
// library's name for its item, else the key.
QString packageLineText(const base::Json& line, const rules::ContentLibrary* library);

struct StartingPackagesStepOptions {
  // The entry's data; outlives the step.
  base::Json* data = nullptr;
  // Names items and offers them; may be null.
  const rules::ContentLibrary* library = nullptr;
  std::function<void()> onChanged = nullptr;
  std::string textKey = "startingEquipment";
  QString intro = {};
  QString caption = {};
  characters::CreateItem onCreateItem = nullptr;
};

class StartingPackagesStep : public characters::StepPage {
  Q_OBJECT

 public:
  explicit StartingPackagesStep(StartingPackagesStepOptions options, QWidget* parent = nullptr);

  // Lays the packages out afresh from the data.
  void refresh();
  void addPackage();
  void removePackage(std::size_t index);
  // Appends a line of the item with `key`, quantity 1, to the package at `index`.
  void appendItem(std::size_t index, const std::string& key);
  // The item picker for the package at `index`; a picked or new item becomes a line.
  QCoro::Task<> addItem(std::size_t index);

  BrindleButton* addPackageButton() const { return _addPackage; }
  SpellTextBox* textField() const { return _text; }

 private:
  base::Json& packages();
  QWidget* card(std::size_t index);
  void changed();

  StartingPackagesStepOptions _options;
  QWidget* _cards;
  BrindleButton* _addPackage;
  SpellTextBox* _text;
};

}  // namespace app::content_editors
