/*
 * Writes, resets and restores hand adjustments and feature copies of one character. Each operation
 * takes its controller from the target's container, so the sheet widget serves only for showing
 * toasts and errors. A reset collects what the controller removed, and the toast's Undo closure
 * carries its own copies of that data to write back later. resetAll runs adjustments first, then
 * copies, then reloads the last character answered, and reports even a half-finished batch so that
 * the finished part can be undone.
 */
#include "vtt_app/characters/sheet/sheet_value_writes.h"

#include <utility>

#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/show_with_library.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app::characters {

namespace {

// Looked up when a write or an Undo starts. The container pointer is dereferenced unchecked, so a
// target needs one set before it gets here.
CharactersController& writesController(const SheetValueTargetCharacter& at) {
  return at.container->read(charactersProvider(at.campaignId).notifier());
}

QString featureText(const base::Json* feature, const char* field) {
  if (!feature || !feature->is_object()) return {};
  const auto it = feature->find(field);
  return it != feature->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// What a reset feature held, to put back.
struct KeptFeature {
  QString key;
  QString name;
  QString description;
  base::Json effects;
};
// entryId is the id after the copy's last successful reset, which is where an Undo has to start.
struct KeptCopy {
  QString name;
  QString entryId;
  std::vector<KeptFeature> features;
};

// Takes its arguments by value because the coroutine can outlive the call that started it. A throw
// ends the Undo at that write, before the reload.
QCoro::Task<> undoResets(SheetValueTargetCharacter at, std::vector<ResetAdjustment> resets, std::vector<KeptCopy> copies) {
  CharactersController& controller = writesController(at);
  for (const ResetAdjustment& reset : resets) {
    co_await controller.putAdjustment(at.characterId, reset.key, reset.removed);
  }
  std::optional<Character> last;
  for (const KeptCopy& copy : copies) {
    QString entryId = copy.entryId;
    for (const KeptFeature& feature : copy.features) {
      const RulesSaved saved = co_await controller.saveFeature(at.characterId, entryId, feature.key, feature.description,
                                                               feature.effects, feature.name);
      // The next feature of the same copy is saved under the id this save answered, not the one it
      // was sent with, in case they differ.
      entryId = QString::fromStdString(saved.entry.id());
      last = saved.character;
    }
  }
  if (last) co_await showWithLibrary(*at.container, at.campaignId, *last);
}

}  // namespace

// The copy's name is used only for a single result without an error. One change of three with the
// error "Offline" reads "Reset 1 change of 3: Offline"; the error is appended after arg(), so a
// percent sign in it stays as it is.
QString SheetValueWrites::resetAllText(int reset, int asked, std::optional<QString> onlyCopy, std::optional<QString> error) {
  if (reset == 1 && onlyCopy && !error) return QStringLiteral("Reset ") + *onlyCopy;
  QString text = reset == 1 ? QStringLiteral("Reset 1 change") : QStringLiteral("Reset %1 changes").arg(reset);
  if (error) text += QStringLiteral(" of %1: ").arg(asked) + *error;
  return text;
}

QCoro::Task<> SheetValueWrites::save(SheetValueTargetCharacter at, std::string key, rules::Adjustment adjustment) {
  co_await writesController(at).putAdjustment(at.characterId, QString::fromStdString(key), std::move(adjustment));
}

QCoro::Task<> SheetValueWrites::reset(SheetValueTargetCharacter at, QPointer<QWidget> sheet, std::string key, QString label) {
  std::optional<ResetAdjustment> done;
  // `done` is captured by reference: it lives in this coroutine's frame, which waits for the
  // action below. It stays empty when the reset throws.
  std::function<QCoro::Task<>()> action = [&done, at, key]() -> QCoro::Task<> {
    done = co_await writesController(at).resetAdjustment(at.characterId, QString::fromStdString(key));
  };
  co_await guarded(sheet.data(), std::move(action));
  // The sheet can close during the await, which nulls the QPointer; the reset then stands without
  // a toast.
  if (!done || !sheet) co_return;
  QPointer<QWidget> window = sheet->window();
  ResetAdjustment removed = *done;
  BrindleToast::show(sheet.data(), QStringLiteral("Reset ") + label,
                     BrindleToastAction{QStringLiteral("Undo"),
                                        [at, removed, window] {
                                          std::function<QCoro::Task<>()> undo = [at, removed]() -> QCoro::Task<> {
                                            co_await writesController(at).putAdjustment(at.characterId, removed.key,
                                                                                        removed.removed);
                                          };
                                          platform::detach(guarded(window.data(), std::move(undo)), "Undoing a reset",
                                                           platform::defaultFailureSink());
                                        }},
                     -1, QStringLiteral("value-reset-toast"));
}

QCoro::Task<> SheetValueWrites::resetAll(SheetValueTargetCharacter at, QPointer<QWidget> sheet, std::vector<std::string> keys,
                                         std::vector<rules::FeatureCopy> copies) {
  // Taken before the first await, while the sheet can still tell its window. The Undo is guarded
  // on the window, which can outlast the sheet inside it.
  QPointer<QWidget> window = sheet ? QPointer<QWidget>(sheet->window()) : QPointer<QWidget>();
  CharactersController& controller = writesController(at);
  std::vector<ResetAdjustment> resets;
  std::vector<KeptCopy> kept;
  std::optional<Character> last;
  std::exception_ptr failure;
  try {
    for (const std::string& key : keys) {
      // Added only once the reset has answered, so a throw leaves the list holding just what was
      // removed.
      resets.push_back(co_await controller.resetAdjustment(at.characterId, QString::fromStdString(key)));
    }
    for (const rules::FeatureCopy& copy : copies) {
      QString entryId = QString::fromStdString(copy.entry().id());
      KeptCopy record{QString::fromStdString(copy.entry().name()), entryId, {}};
      const rules::ContentEntry* shared = copy.shared() ? &*copy.shared() : nullptr;
      for (const std::string& featureKey : copy.keys()) {
        // A feature the shared entry lacks has nothing to go back to, and one that equals it needs
        // no reset. A copy without a shared entry skips every key.
        if (!shared || !rules::featureJson(*shared, featureKey) || !rules::featureDiffers(copy.entry(), shared, featureKey)) {
          continue;
        }
        const base::Json* present = rules::featureJson(copy.entry(), featureKey);
        // Read before the reset, since the Undo needs the old values; a feature without effects is
        // kept with an empty array.
        KeptFeature feature{QString::fromStdString(featureKey), featureText(present, "name"),
                            featureText(present, "description"),
                            present && present->contains("effects") ? present->at("effects") : base::Json::array()};
        try {
          const RulesSaved answer = co_await controller.resetFeature(at.characterId, entryId, feature.key);
          record.entryId = entryId = QString::fromStdString(answer.entry.id());
          last = answer.character;
          record.features.push_back(std::move(feature));
        } catch (...) {
          // A copy reset halfway is still recorded, so its finished features can be undone; the
          // rethrow then stops the remaining copies.
          if (!record.features.empty()) kept.push_back(std::move(record));
          throw;
        }
      }
      if (!record.features.empty()) kept.push_back(std::move(record));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (last) {
    // The resets are stored whatever the reload does: their toast and its Undo still show, with the
    // reload's failure when nothing else failed.
    try {
      co_await showWithLibrary(*at.container, at.campaignId, *last);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (!sheet) co_return;
  // A copy counts once, whatever the number of its features: two adjustments and one copy with
  // three reset features make 3.
  const int count = static_cast<int>(resets.size() + kept.size());
  if (count == 0) {
    if (failure) showError(sheet.data(), failure);
    co_return;
  }
  const std::optional<QString> onlyCopy =
      count == 1 && kept.size() == 1 ? std::optional<QString>(kept.front().name) : std::nullopt;
  const int asked = static_cast<int>(keys.size() + copies.size());
  const std::optional<QString> error = failure ? std::optional<QString>(describeError(failure)) : std::nullopt;
  BrindleToast::show(sheet.data(), resetAllText(count, asked, onlyCopy, error),
                     BrindleToastAction{QStringLiteral("Undo"),
                                        [at, resets, kept, window] {
                                          std::function<QCoro::Task<>()> undo = [at, resets, kept]() -> QCoro::Task<> {
                                            co_await undoResets(at, resets, kept);
                                          };
                                          platform::detach(guarded(window.data(), std::move(undo)), "Undoing resets",
                                                           platform::defaultFailureSink());
                                        }},
                     -1, QStringLiteral("value-reset-toast"));
}

}  // namespace app::characters
