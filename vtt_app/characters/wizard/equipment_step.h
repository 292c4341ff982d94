#pragma once
// The builder's equipment page: the starting packages of the class and the background (with the item
// choices of the picked package), other item grants, the carried items as tiles (quantity, magic bonus,
// worn or equipped, attuned, a name of the player's own), rows that convert equipment typed in before items
// were carried, the gold and a hint about values set by hand.
//
// The page keeps no state: every change goes to `onUpdate` as a new build, and the wizard passes the new
// build and sheet back with `rebuild`. "Add item" calls `onAddItem`, which opens the item picker and adds the
// pick with `withNewItem`.
//
//   auto* equipment = new EquipmentStep({.build = build, .sheet = sheet, .library = library, .onUpdate = keep,
//                                        .onAddItem = [this] { addItem(); }});
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/decision.h"

namespace app::characters {

class NumberField;
class StepPickers;

// The build with a new carried item for `entry` at the end, worn at once when it is armor or a shield and
// nothing of its kind is worn yet.
rules::CharacterBuild withNewItem(const rules::CharacterBuild& build, const rules::ContentLibrary& library,
                                  const rules::ContentEntry& entry);
// The build with its item at `index` replaced; putting on a shield takes the other shields off, putting on
// body armor the other body armor. Other changes touch no other item.
rules::CharacterBuild withItem(const rules::CharacterBuild& build, const rules::ContentLibrary& library,
                                      std::size_t index, const rules::CarriedItem& changed);
// How many carried items are attuned and need attunement.
int attuned(const rules::CharacterBuild& build, const rules::ContentLibrary& library);
// "Typed-in armor: <name> (<category>, AC <base>). It is worn while no armor item is."
QString typedArmorText(const rules::Armor& armor);
// The first library item named as the typed armor (trimmed, in any case); none without one.
std::optional<std::string> typedArmorItem(const rules::ContentLibrary& library, const rules::Armor& armor);
// The first library item named "Shield" in any case.
std::optional<std::string> shieldItem(const rules::ContentLibrary& library);
// A package decision whose options carry their package's summary as description.
rules::Decision withSummaries(const rules::Decision& decision, const rules::CharacterBuild& build,
                                     const rules::ContentLibrary& library, rules::StartingSource source);
// The item a tile's name gives: the name set, or cleared when it is the entry's own; none when unchanged.
std::optional<rules::CarriedItem> renamedItem(const rules::SheetItem& item, const QString& name);

struct EquipmentStepOptions {
  rules::CharacterBuild build;
  rules::CharacterSheet sheet{rules::CharacterSheet::Fields{}};
  rules::ContentLibrary library;
  std::function<void(rules::CharacterBuild)> onUpdate = nullptr;
  std::function<void()> onAddItem = nullptr;
};

class EquipmentStep : public QWidget {
  Q_OBJECT

 public:
  explicit EquipmentStep(EquipmentStepOptions options, QWidget* parent = nullptr);

  void rebuild(EquipmentStepOptions options);
  const EquipmentStepOptions& options() const { return _options; }
  NumberField* goldField() const { return _gold; }

 private:
  void refresh();
  void update(const rules::CharacterBuild& build);
  void addPackages(rules::StartingSource source);
  void addCarried();
  void addLegacyRows();

  EquipmentStepOptions _options;
  QWidget* _packages;
  StepPickers* _grants;
  QWidget* _carried;
  NumberField* _gold;
};

}  // namespace app::characters
