#pragma once
// The Actions tab's resources: one `UseRow` per resource ("resource-<key>": its name, the mark of a maximum
// changed by hand, its recharge and its use pips), spending through `withResourceSpent`, which also switches
// on what spending starts; or "None yet.". A row whose resource, spent uses and mark stay is kept across
// rebuilds; its pips and value menu act on the sheet and uses of the last `setInputs`.
//
//   auto* resources = new SheetResources;
//   resources->setInputs(sheet, character.uses(), canEdit ? onUses : nullptr);
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/ui/keyed_rows.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/character_uses.h"
#pragma pop_macro("slots")

class QVBoxLayout;

namespace app::characters {

// "short rest", "long rest", "by hand" for a custom one, else the source in lower case; then ", <n> on a
// short rest" when a short rest gives some back.
QString resourceRecharge(const rules::SheetResource& resource);

// One resource line: the name, its adjusted mark, the recharge text cut to one line and the pips.
class UseRow : public QWidget {
  Q_OBJECT

 public:
  UseRow(const rules::CharacterSheet& sheet, const rules::SheetResource& resource, int used,
         std::function<void(int used)> onChanged, QWidget* parent = nullptr);
};

class SheetResources : public QWidget {
  Q_OBJECT

 public:
  explicit SheetResources(QWidget* parent = nullptr);

  void setInputs(const rules::CharacterSheet& sheet, const rules::CharacterUses& uses,
                 std::function<void(const rules::CharacterUses&)> onUses);
  // The value targets of a row by its key ("described-resource-<key>"), for the value menu that will wrap it.
  std::vector<rules::AdjustmentTarget> targetsOf(const QString& key) const;

 private:
  QWidget* resourceRow(const rules::SheetResource& resource, int used, bool spends);
  // A pip's spend, on the sheet and uses of now.
  void spend(const std::string& key, int used);

  QVBoxLayout* _column;
  KeyedRows _rows;
  std::optional<rules::CharacterSheet> _sheet;
  rules::CharacterUses _uses;
  std::function<void(const rules::CharacterUses&)> _onUses;
  std::vector<std::pair<QString, std::vector<rules::AdjustmentTarget>>> _targets;
};

}  // namespace app::characters
