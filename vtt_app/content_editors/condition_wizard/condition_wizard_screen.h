#pragma once
// The condition editor: the content wizard screen over a `ConditionRulesController` on a copy of the
// condition's data, in four steps (basics, levels, effects, review). It stores `savedCondition` of the data
// through the scope's `ContentController` and completes with the stored entry, or none when closed unsaved.
// Edit as JSON refuses a map the steps could not read, and keeps the data.
//
//   std::optional<rules::ContentEntry> made =
//       co_await ConditionWizardScreen::open(this, container, scope, std::nullopt, newConditionData());
#include <qcoro/qcorotask.h>

#include <QWidget>
#include <memory>
#include <optional>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "vtt_rules/content_entry.h"

namespace app::content_editors {

// The condition's texts and rules of the wizard family.
RulesWizardColumn conditionWizardColumn();

class ConditionWizardScreen {
 public:
  // `entry`: the stored condition being edited, none for a new one; `data`: what it starts from.
  static QCoro::Task<std::optional<rules::ContentEntry>> open(QWidget* context, platform::ProviderContainer& container,
                                                              ContentScope scope,
                                                              std::optional<rules::ContentEntry> entry,
                                                              base::Json data);
  // The screen itself, not yet shown.
  static std::unique_ptr<RulesWizardScreen> make(platform::ProviderContainer& container, ContentScope scope,
                                                 std::optional<rules::ContentEntry> entry, const base::Json& data);
};

}  // namespace app::content_editors
