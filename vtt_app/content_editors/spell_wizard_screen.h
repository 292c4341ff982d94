#pragma once
// The spell wizard: the content wizard screen over a `SpellRulesController` on a prepared copy of the
// spell's data, in five steps (basics, casting, effect, lists, review). It stores the cleaned spell through
// the scope's `ContentController` and completes with the stored entry, or none when closed unsaved.
//
//   std::optional<rules::ContentEntry> made =
//       co_await SpellWizardScreen::open(this, container, scope, std::nullopt, newContentData(rules::ContentKind::spell));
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

// The spell's wizard: its texts and rules, and its model.
struct SpellWizard {
  static RulesWizardColumn column();
  static std::unique_ptr<RulesWizardModel> model(const WizardStart& start);
};
// `open(context, container, scope, entry, data)`: `entry` the stored spell being edited, none for a new one.
using SpellWizardScreen = KindWizardScreen<SpellWizard>;

}  // namespace app::content_editors
