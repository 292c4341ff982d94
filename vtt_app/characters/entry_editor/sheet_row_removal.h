#pragma once
// Removing a given row from a character, at once and with "Undo" on its toast, and the one reporter of row
// failures: a row the service no longer has is worded as such, anything else as the app words failures.
//
//   co_await removeSheetRow(this, container, hero, rowId, SheetRowKind::item, "Torch", describeError);
//   // toast "Removed Torch from Ada" [Undo]
//
// Toasts show only while the context still stands on a page. The Undo reads the home's list when pressed,
// so it still works after the page that removed the row has closed.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>

#include "platform/state/state.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_configuration.h"

namespace app::characters {

// Whether `context` still stands on a page of the app: not deleted, not on a popped route, under an overlay.
bool rowContextShown(QWidget* context);

// Whether the failure is the service saying the row is gone ("CHARACTER_ROW_GONE").
bool isRowGone(const std::exception_ptr& error);

// "<title> isn't on <name> any more" for "CHARACTER_ROW_GONE", else `describeError`'s sentence; nothing once
// the context is gone.
void rowError(QWidget* context, const std::exception_ptr& error, const QString& title, const Character& character,
              const SheetErrorWording& describeError);

// `removeRow` through the list of the character's home, then "Removed <title> from <name>" (key
// "sheet-row-removed") with "Undo", which restores the row. Never throws: failures go to `rowError`.
QCoro::Task<> removeSheetRow(QPointer<QWidget> context, platform::ProviderContainer& container, Character character,
                             QString entryId, SheetRowKind kind, QString title, SheetErrorWording describeError = {});

}  // namespace app::characters
