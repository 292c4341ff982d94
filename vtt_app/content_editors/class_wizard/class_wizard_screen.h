#pragma once
// The class editor: the content wizard screen over a `ClassRulesController` on a prepared copy of the
// class's data, in six steps (basics, proficiencies, spellcasting, features, equipment, review). It stores
// the class with its proficiency bonus and slot columns worked out and its new features keyed, through the
// scope's `ContentController`, and completes with the stored entry, or none when closed unsaved.
//
//   std::optional<rules::ContentEntry> made =
//       co_await ClassWizardScreen::open(this, container, scope, std::nullopt, data);   // a new class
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

// The class's wizard: its texts and rules, and its model.
struct ClassWizard {
  static RulesWizardColumn column();
  static std::unique_ptr<RulesWizardModel> model(const WizardStart& start);
};
// `open(context, container, scope, entry, data)`: `entry` the stored class being edited, none for a new one.
using ClassWizardScreen = KindWizardScreen<ClassWizard>;

}  // namespace app::content_editors
