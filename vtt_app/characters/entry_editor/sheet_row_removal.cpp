/*
 * Removes one row of a character's sheet through the list of the character's home and offers to
 * put it back. The row that the removal returns travels from `removeSheetRow` into the toast's
 * action, and pressing Undo starts `undoRemoval` as a detached task with it. Failures of either
 * step end in `rowError`, which stays silent once the page has gone.
 */
#include "vtt_app/characters/entry_editor/sheet_row_removal.h"

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/route.h"

namespace app::characters {

namespace {

QString nameInSentence(const Character& character) {
  return character.name().isEmpty() ? QStringLiteral("the character") : character.name();
}

// Takes its values by copy because it runs detached: its own frame keeps them while the restore
// waits, whatever becomes of the toast and its lambda.
QCoro::Task<> undoRemoval(QPointer<QWidget> context, platform::ProviderContainer* container, Character character,
                          RemovedRow removed, QString title, SheetErrorWording describeError) {
  try {
    CharactersController& list = container->read(charactersProvider(character.campaignId()).notifier());
    QCoro::Task<GivenRow> restoring = list.restoreRow(character.id(), removed);
    co_await std::move(restoring);
  } catch (...) {
    rowError(context, std::current_exception(), title, character, describeError);
  }
}

}  // namespace

bool rowContextShown(QWidget* context) {
  if (!context) return false;
  // A context without a route passes this test; only a route that is found and inactive stops it.
  if (const Route* route = Route::of(context); route && !route->isActive()) return false;
  return Overlay::of(context) != nullptr;
}

// `error` must not be null, as `std::rethrow_exception` requires. A failure of any other type
// answers false.
bool isRowGone(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    return problem.code() == QLatin1String("CHARACTER_ROW_GONE");
  } catch (...) {
    return false;
  }
}

void rowError(QWidget* context, const std::exception_ptr& error, const QString& title, const Character& character,
              const SheetErrorWording& describeError) {
  if (!rowContextShown(context)) return;
  try {
    std::rethrow_exception(error);
  } catch (const ApiProblem& problem) {
    if (problem.code() == QLatin1String("CHARACTER_ROW_GONE")) {
      BrindleToast::show(context, title + QStringLiteral(" isn't on ") + nameInSentence(character) +
                                      QStringLiteral(" any more"));
      return;
    }
  } catch (...) {
  }
  // Reached by an `ApiProblem` with another code and, through the empty catch, by other
  // exceptions. Without a `describeError` the fixed sentence stands in.
  BrindleToast::show(context, describeError ? describeError(error) : QStringLiteral("Something went wrong. Try again."));
}

QCoro::Task<> removeSheetRow(QPointer<QWidget> context, platform::ProviderContainer& container, Character character,
                             QString entryId, SheetRowKind kind, QString title, SheetErrorWording describeError) {
  std::optional<RemovedRow> removed;
  try {
    CharactersController& list = container.read(charactersProvider(character.campaignId()).notifier());
    QCoro::Task<RemovedRow> removing = list.removeRow(character.id(), kind, entryId);
    removed = co_await std::move(removing);
  } catch (...) {
    rowError(context, std::current_exception(), title, character, describeError);
    co_return;
  }
  // The row is already removed here, so a closed page loses only the toast and its Undo.
  if (!rowContextShown(context)) co_return;
  platform::ProviderContainer* home = &container;
  // `removed` is set by now, since a failure returned above. The action copies the row but keeps
  // only the container's address, so the container must outlive the toast.
  BrindleToast::show(context, QStringLiteral("Removed ") + title + QStringLiteral(" from ") + nameInSentence(character),
                     BrindleToastAction{QStringLiteral("Undo"),
                                        [context, home, character, row = *removed, title, describeError] {
                                          platform::detach(undoRemoval(context, home, character, row, title, describeError),
                                                           "restoring a sheet row", {});
                                        }},
                     -1, QStringLiteral("sheet-row-removed"));
}

}  // namespace app::characters
