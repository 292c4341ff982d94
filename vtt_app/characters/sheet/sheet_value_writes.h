#pragma once
// The hand-adjustment writes of a sheet: storing one, resetting one with "Undo", and resetting several
// adjustments and feature copies with one "Undo". They read the home's controller from the provider
// container when they run, so a reset and its Undo finish after the sheet has closed; notices show only
// while the sheet is still there.
//
//   platform::detach(SheetValueWrites::reset(target, sheet, "Stealth"), "Resetting", sink);
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/provider_container.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/adjustment.h"
#include "vtt_rules/feature_copies.h"
#pragma pop_macro("slots")

namespace app::characters {

// One character of one home, as the writes reach it.
struct SheetValueTargetCharacter {
  platform::ProviderContainer* container = nullptr;
  std::optional<QString> campaignId;
  QString characterId;
};

struct SheetValueWrites {
  static QCoro::Task<> save(SheetValueTargetCharacter at, std::string key, rules::Adjustment adjustment);
  // Resets the adjustment, then toasts "Reset <label>" with "Undo" while `sheet` is shown.
  static QCoro::Task<> reset(SheetValueTargetCharacter at, QPointer<QWidget> sheet, std::string key, QString label);
  // The adjustments under `keys`, then the differing features of each copy, in order; the first failure
  // stops it. One toast tells how many were reset, and its "Undo" puts back only those.
  static QCoro::Task<> resetAll(SheetValueTargetCharacter at, QPointer<QWidget> sheet, std::vector<std::string> keys,
                                std::vector<rules::FeatureCopy> copies);

  // "Reset 2 changes", "Reset 1 change", "Reset <copy name>" (one copy, nothing failed); after a failure
  // "<text> of <asked>: <error>".
  static QString resetAllText(int reset, int asked, std::optional<QString> onlyCopy, std::optional<QString> error);
};

}  // namespace app::characters
