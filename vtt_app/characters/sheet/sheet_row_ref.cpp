/*
 * Works out the id a row goes by, and sets, replaces or looks up what row and value scopes hold
 * for the widgets inside them.
 */
#include "vtt_app/characters/sheet/sheet_row_ref.h"

namespace app::characters {

QString SheetRowRef::id() const {
  if (featureKey) return QStringLiteral("feature-") + *featureKey;
  if (rowId) return *rowId;
  return QStringLiteral("decision-") + name;
}

void SheetRowActions::provide(QWidget& scope, std::optional<SheetRowCallbacks> callbacks) {
  // Called without callbacks too, since that ends the scope; it must then return null, because the
  // optional is dereferenced unchecked.
  if (SheetRowActions* held = hold<SheetRowActions>(scope, callbacks.has_value())) {
    held->_callbacks = std::move(*callbacks);
    emit held->changed();
  }
}

SheetRowActions* SheetRowActions::of(const QWidget* widget) { return nearest<SheetRowActions>(widget); }

void SheetValueActions::provide(QWidget& scope, std::vector<SheetValueAction> actions) {
  if (SheetValueActions* held = hold<SheetValueActions>(scope, !actions.empty())) {
    held->_actions = std::move(actions);
    // Emitted after the store, so a listener reads the new actions.
    emit held->changed();
  }
}

SheetValueActions* SheetValueActions::of(const QWidget* widget) { return nearest<SheetValueActions>(widget); }

}  // namespace app::characters
