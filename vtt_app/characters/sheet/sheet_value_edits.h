#pragma once
// The scope of a sheet's hand adjustments, present only while the viewer may change the character: the
// character with its owner's library, the signed-in user, the sheet derived without one adjustment, and
// the writes (storing, resetting one, resetting several), which the sheet's actions fill in. Its views hear
// `changed` only when the user or the character and library change by value.
//
//   SheetValueEdits::provide(*page, SheetValueEditing{.character = hero, .library = library, ...});
//   if (const SheetValueEdits* edits = SheetValueEdits::of(row)) edits->editing().deriveWithout(key);
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_app/characters/character.h"
#include "vtt_app/ui/sheet/sheet_scope.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"
#pragma pop_macro("slots")

namespace app::characters {

struct SheetValueEditing {
  Character character;
  rules::ContentLibrary library;
  std::optional<QString> userId = std::nullopt;
  std::function<rules::CharacterSheet(const std::string& key)> deriveWithout = {};
  std::function<QCoro::Task<>(const std::string& key, const rules::Adjustment& adjustment)> save = {};
  std::function<void(const std::string& key, const QString& label)> reset = {};
  std::function<void(const std::vector<std::string>& keys)> resetAll = {};
};

class SheetValueEdits : public SheetScope {
  Q_OBJECT

 public:
  // Gives the views inside `scope` this editing; none ends the scope.
  static void provide(QWidget& scope, std::optional<SheetValueEditing> editing);
  // The nearest scope, or null while the sheet is read-only.
  static SheetValueEdits* of(const QWidget* widget);

  const SheetValueEditing& editing() const { return *_editing; }

 private:
  friend class SheetScope;
  explicit SheetValueEdits(QWidget* scope) : SheetScope(scope) {}

  std::optional<SheetValueEditing> _editing;
};

}  // namespace app::characters
