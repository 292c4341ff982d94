#pragma once
// The feat wizard: the content wizard screen over a `FeatRulesController`, in four steps (basics,
// requirements, benefits, review). A feat's gaps never hold it back; only an empty name, or data that does
// not read as a feat, stops it from being stored. Edit as JSON shows the whole feat, its ability score
// increase first among the benefits.
//
//   std::optional<rules::ContentEntry> made =
//       co_await FeatWizardScreen::open(this, container, scope, std::nullopt, rules::newFeatData(rules::FeatCategory::general));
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

// The feat's wizard: its texts and rules, and its model.
struct FeatWizard {
  static RulesWizardColumn column();
  static std::unique_ptr<RulesWizardModel> model(const WizardStart& start);
};
// `open(context, container, scope, entry, data)`: `entry` the stored feat being edited, none for a new one.
using FeatWizardScreen = KindWizardScreen<FeatWizard>;

}  // namespace app::content_editors
