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

// The condition's wizard: its texts and rules, and its model.
struct ConditionWizard {
  static RulesWizardColumn column();
  static std::unique_ptr<RulesWizardModel> model(const WizardStart& start);
};
// `open(context, container, scope, entry, data)`: `entry` the stored condition being edited, none for a new one.
using ConditionWizardScreen = KindWizardScreen<ConditionWizard>;

}  // namespace app::content_editors
