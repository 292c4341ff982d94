#include "vtt_app/ui/sheet/sheet_share_scope.h"

namespace app {

namespace {

SheetShareScope* sheetShareScopeHeldBy(const QObject* widget) {
  for (QObject* child : widget->children()) {
    if (auto* held = qobject_cast<SheetShareScope*>(child)) return held;
  }
  return nullptr;
}

}  // namespace

void SheetShareScope::provide(QWidget& scope, std::optional<SheetShare> share) {
  SheetShareScope* held = sheetShareScopeHeldBy(&scope);
  if (!share) {
    delete held;
    return;
  }
  if (!held) held = new SheetShareScope(&scope);
  held->_share = std::move(*share);
  emit held->changed();
}

SheetShareScope* SheetShareScope::of(const QWidget* widget) {
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    if (SheetShareScope* held = sheetShareScopeHeldBy(at)) return held;
  }
  return nullptr;
}

}  // namespace app
