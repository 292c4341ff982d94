#pragma once
// The Gear tab: what the character wears ("Wearing": armor and shield, or "No armor"), its gold, and every
// carried item grouped by category in a fixed order ("inventory-<CATEGORY>"), the items whose library
// entry or data is gone last under "Missing". Each item row shows its quantity, its summary line and
// whether it is attuned, equipped or worn, and opens to its description. A row or heading whose data stays is
// kept across rebuilds.
//
//   auto* gear = new SheetGear;
//   gear->setInputs(sheet, character.name(), character.build().gold());
#include <QString>
#include <QWidget>
#include <optional>

#include "vtt_app/ui/keyed_rows.h"

#pragma push_macro("slots")
#undef slots
#include "vtt_rules/item_data.h"
#include "vtt_rules/sheet/character_sheet.h"
#pragma pop_macro("slots")

class QVBoxLayout;

namespace app::characters {

// The one-line summary of an item: its type line, " · AC <label>" for armor, " · <dice> <type>" for a weapon
// and, with `properties`, the weapon's property labels.
QString itemSummaryText(const rules::ItemData& item, bool properties = false);
// The item row's subtitle: the summary with " · attuned", " · equipped" or " · worn", or "No longer in the
// campaign" without item data.
QString gearItemSubtitle(const rules::SheetItem& item);
// "<armor>, <shield>", either alone, or none.
std::optional<QString> gearWearing(const rules::CharacterSheet& sheet);

class SheetGear : public QWidget {
  Q_OBJECT

 public:
  explicit SheetGear(QWidget* parent = nullptr);

  void setInputs(const rules::CharacterSheet& sheet, const QString& name, int gold);

 private:
  struct ItemRowShows;
  QWidget* itemRow(const ItemRowShows& shows, const QString& key);

  QVBoxLayout* _column;
  KeyedRows _rows;
};

}  // namespace app::characters
