/*
 * Keeps at most one share per widget, and `provide` emits `changed` after storing it, even when an
 * equal share replaces it.
 */
#include "vtt_app/ui/sheet/sheet_share_scope.h"

namespace app {

void SheetShareScope::provide(QWidget& scope, std::optional<SheetShare> share) {
  if (SheetShareScope* held = hold<SheetShareScope>(scope, share.has_value())) {
    held->_share = std::move(*share);
    emit held->changed();
  }
}

SheetShareScope* SheetShareScope::of(const QWidget* widget) { return nearest<SheetShareScope>(widget); }

}  // namespace app
