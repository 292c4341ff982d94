/*
 * Fits the shared rules wizard to classes. `column` gives its wording and first step, and `model`
 * wraps a `ClassRulesController` with callbacks for gaps and unmarked data.
 */
#include "vtt_app/content_editors/class_wizard/class_wizard_screen.h"

#include <utility>

#include "vtt_app/content_editors/class_wizard/class_controller.h"
#include "vtt_app/content_editors/item_wizard_screen.h"
#include "vtt_app/content_editors/spell_wizard_screen.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

RulesWizardColumn ClassWizard::column() {
  return wordedWizardColumn(rules::ContentKind::characterClass, QStringLiteral("class"), QStringLiteral("A"),
                            static_cast<int>(ClassStep::basics));
}

std::unique_ptr<RulesWizardModel> ClassWizard::model(const WizardStart& start) {
  auto controller = std::make_unique<ClassRulesController>(start.data, start.name());
  // A new class has no entry, and so no key to set.
  if (start.entry) controller->setEditedKey(start.entry->key());
  // Made on the spot, spells and items are stored at once in the class's scope.
  controller->setOpeners(
      [&container = start.container, scope = start.scope](QWidget* context, base::Json made) {
        // The container is held by reference and must outlive the controller; the scope is a copy.
        return SpellWizardScreen::open(context, container, scope, std::nullopt, made);
      },
      [&container = start.container, scope = start.scope](QWidget* context, base::Json made) {
        return ItemWizardScreen::open(context, container, scope, std::nullopt, made);
      });
  // The model owns the controller. Its callbacks read the live rules at each call, so they reflect
  // the latest edits.
  return std::make_unique<RulesWizardModelWith<ClassStep, ClassRulesController>>(
      std::move(controller), [](const ClassRulesController& rules) { return plainWizardGaps(rules.classGapList()); },
      [](const ClassRulesController& rules) { return rules::withoutJsonMarks(rules.data()); });
}

}  // namespace app::content_editors
