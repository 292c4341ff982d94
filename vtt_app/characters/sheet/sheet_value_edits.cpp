/*
 * Puts the editing data on a scope widget and finds it again from the widgets below.
 */
#include "vtt_app/characters/sheet/sheet_value_edits.h"

namespace app::characters {

void SheetValueEdits::provide(QWidget& scope, std::optional<SheetValueEditing> editing) {
  SheetValueEdits* held = hold<SheetValueEdits>(scope, editing.has_value());
  if (!held) return;
  const bool differs = !held->_editing || held->_editing->userId != editing->userId ||
                       !(held->_editing->character == editing->character) ||
                       !(held->_editing->library == editing->library);
  // Stored even when nothing differs, so that the callbacks are this call's; std::function has no
  // comparison, so new callbacks alone are not announced.
  held->_editing = std::move(editing);
  if (differs) emit held->changed();
}

SheetValueEdits* SheetValueEdits::of(const QWidget* widget) { return nearest<SheetValueEdits>(widget); }

}  // namespace app::characters
