/*
 * Holds the wording and the actions that pages dealing with packs share. deletePack() and
 * savePackCopy() follow one pattern: ask the user, stop if the answer is no or the context widget
 * has gone, call the repository, and show a failure over the context if it still exists. Saving
 * takes its path from a provider, so the system dialog can be replaced.
 */
#include "vtt_app/packs/pack_actions.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <memory>

#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/packs/pack_providers.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/file_chooser.h"
#include "vtt_app/ui/size_label.h"

namespace app {

// Known codes win over any detail the problem carries; the detail matters only for codes not
// listed here.
QString packProblemText(const ApiProblem& problem) {
  const QString& code = problem.code();
  if (code == QLatin1String("PACK_FORMAT")) return QStringLiteral("This file isn't an Adventure Pack.");
  if (code == QLatin1String("PACK_TOO_LARGE")) return QStringLiteral("This Pack is too large: the limit is 512 MB.");
  if (code == QLatin1String("PACK_UNSAFE")) return QStringLiteral("This file looks unsafe, so it was refused.");
  if (code == QLatin1String("PACK_UNSUPPORTED_VERSION")) {
    return QStringLiteral("This Pack was made with a newer Brindlemoor. Update the app to open it.");
  }
  if (code == QLatin1String("PACK_UNSUPPORTED_RULES")) {
    return QStringLiteral("This Pack is for different rules than Brindlemoor supports.");
  }
  // A failed pack or job may carry a problem without a detail.
  if (problem.detail().trimmed().isEmpty()) return QStringLiteral("Something went wrong. Try again.");
  // describeError() takes an exception pointer, so the problem is wrapped in one without being
  // thrown.
  return describeError(std::make_exception_ptr(problem));
}

QString packTransferLine(qint64 sent, qint64 total) {
  constexpr qint64 mebibyte = 1024 * 1024;
  // The form depends on the total and not on what was sent, so it stays the same during a
  // transfer. With a total of 10 MiB, 400,000 bytes round to 0 and 1.5 MiB to 2.
  const QString done = total < mebibyte ? sizeLabel(sent) : QString::number(qRound64(double(sent) / double(mebibyte)));
  return done + QStringLiteral(" of ") + sizeLabel(total);
}

QString packCopyName(const QString& packName) { return packName + QStringLiteral(".brindlemoor-pack.zip"); }

const platform::Provider<PackSaveLocationPicker> packSaveLocationProvider{[](platform::Ref&) -> PackSaveLocationPicker {
  return [](QWidget* context, QString suggested) { return chooseSaveFile(context, std::move(suggested)); };
}};

QCoro::Task<std::optional<QString>> pickPackSaveLocation(QWidget* context, platform::ProviderContainer& container,
                                                         QString suggested) {
  // The picker is kept in a local so that it lives in the coroutine frame while the user chooses.
  const PackSaveLocationPicker pick = container.read(packSaveLocationProvider);
  co_return co_await pick(context, std::move(suggested));
}

QCoro::Task<bool> deletePack(QWidget* context, platform::ProviderContainer& container, PackSummary pack) {
  const QPointer<QWidget> shown(context);
  const bool yes = co_await confirm(context, QStringLiteral("Campaigns started from it keep everything they have."),
                                    QStringLiteral("Delete ") + pack.name + QLatin1Char('?'));
  // Once the request has been sent, a vanished context no longer changes the result: a completed
  // removal still returns true.
  if (!yes || !shown) co_return false;
  const std::shared_ptr<const PackRepository> repository = container.read(packRepositoryProvider);
  try {
    co_await repository->remove(pack.id);
  } catch (...) {
    if (shown) showError(shown, std::current_exception());
    co_return false;
  }
  co_return true;
}

QCoro::Task<void> savePackCopy(QWidget* context, platform::ProviderContainer& container, PackSummary pack,
                               PackCopyProgress onProgress) {
  const QPointer<QWidget> shown(context);
  const std::optional<QString> path = co_await pickPackSaveLocation(context, container, packCopyName(pack.name));
  // A cancelled choice ends quietly, without a toast. From here on the copy no longer depends on
  // the context, which is needed only for showing the outcome.
  if (!path || !shown) co_return;
  const std::shared_ptr<const PackRepository> repository = container.read(packRepositoryProvider);
  const qint64 bytes = pack.bytes;
  PackRepository::SaveProgress progress;
  // An empty callback is left unwrapped, since the wrapper would look callable and then throw when
  // it called the empty function.
  if (onProgress) {
    // A negative total means the length is unknown. With a total of -1 and a pack of 3,145,728
    // bytes, the listener hears 3,145,728.
    progress = [onProgress, bytes](qint64 written, qint64 total) { onProgress(written, total >= 0 ? total : bytes); };
  }
  try {
    co_await repository->saveTo(pack.id, *path, std::move(progress));
  } catch (...) {
    if (shown) showError(shown, std::current_exception());
    co_return;
  }
  if (shown) BrindleToast::show(shown, QStringLiteral("Saved a copy of ") + pack.name);
}

}  // namespace app
