#pragma once
// What every pack page shares: the wording of the service's pack problems, deleting a pack after asking,
// saving a copy of a pack where the user chooses, and the save dialog that picks the place.
//
//   label->setText(packProblemText(*pack.error));
//   if (co_await deletePack(this, container, pack)) container.invalidate(packsProvider);
//   co_await savePackCopy(this, container, pack, [this](qint64 written, qint64 total) { showProgress(...); });
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/packs/pack_records.h"

class QWidget;

namespace app {

// The pack codes in words ("PACK_FORMAT", "PACK_TOO_LARGE", "PACK_UNSAFE", "PACK_UNSUPPORTED_VERSION",
// "PACK_UNSUPPORTED_RULES"); any other code by its detail, and an empty detail as "Something went wrong.
// Try again." rather than an empty line.
QString packProblemText(const ApiProblem& problem);

// "<sent> of <total>" for a pack file on its way: the total as a size; what was sent as a size below 1 MiB,
// else in whole MiB without a unit ("12 of 300 MB").
QString packTransferLine(qint64 sent, qint64 total);

// "<name>.brindlemoor-pack.zip".
QString packCopyName(const QString& packName);

// Picks where a copy goes, from a suggested file name: the chosen path, or none when cancelled.
using PackSaveLocationPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString suggested)>;
// The system's save dialog; tests override it with a scripted path.
extern const platform::Provider<PackSaveLocationPicker> packSaveLocationProvider;
QCoro::Task<std::optional<QString>> pickPackSaveLocation(QWidget* context, platform::ProviderContainer& container,
                                                         QString suggested);

// Asks "Delete <name>?", then deletes the pack on the service: whether it did. A failure is an error toast
// over `context` while it is shown, and false; so is a context gone while the question was open.
QCoro::Task<bool> deletePack(QWidget* context, platform::ProviderContainer& container, PackSummary pack);

// Offers "<name>.brindlemoor-pack.zip", saves the copy there and toasts "Saved a copy of <name>"; a failure is
// an error toast. `onProgress` hears the bytes written and the total (the answer's length, else the pack's
// size) as the copy arrives.
using PackCopyProgress = std::function<void(qint64 written, qint64 total)>;
QCoro::Task<void> savePackCopy(QWidget* context, platform::ProviderContainer& container, PackSummary pack,
                               PackCopyProgress onProgress = {});

}  // namespace app
