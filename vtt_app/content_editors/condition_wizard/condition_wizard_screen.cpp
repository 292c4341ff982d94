/*
 * Plugs conditions into the shared rules wizard: `column` gives the texts, and `model` wraps a new
 * `ConditionRulesController`, which it owns, with the functions that list the gaps, build the data
 * to store and refuse unreadable JSON.
 */
#include "vtt_app/content_editors/condition_wizard/condition_wizard_screen.h"

#include <utility>

#include "vtt_app/content_editors/condition_wizard/condition_controller.h"

namespace app::content_editors {

namespace {

// Edit as JSON refuses a map the steps could not read.
class ConditionWizardModel final : public RulesWizardModelWith<ConditionStep, ConditionRulesController> {
 public:
  explicit ConditionWizardModel(std::unique_ptr<ConditionRulesController> controller)
      : RulesWizardModelWith(
            std::move(controller), [](const ConditionRulesController& rules) { return plainWizardGaps(rules.conditionGapList()); },
            [](const ConditionRulesController& rules) { return savedCondition(rules.data()); }) {}

  std::optional<QString> refusal(const base::Json& edited) const override { return conditionJsonRefusal(edited); }
};

}  // namespace

RulesWizardColumn ConditionWizard::column() {
  RulesWizardColumn column = wordedWizardColumn(rules::ContentKind::condition, QStringLiteral("condition"),
                                                QStringLiteral("A"), static_cast<int>(ConditionStep::basics));
  // A map accepted by Edit as JSON also removes the refusal line an earlier one left.
  column.jsonClearsError = true;
  return column;
}

std::unique_ptr<RulesWizardModel> ConditionWizard::model(const WizardStart& start) {
  // Without a key the controller derives one from the name, `Bog Rot` giving `bog-rot`; a stored
  // entry's key is passed on so that a rename keeps it.
  std::optional<std::string> key = start.entry ? std::optional<std::string>(start.entry->key()) : std::nullopt;
  return std::make_unique<ConditionWizardModel>(
      std::make_unique<ConditionRulesController>(start.data, start.name(), std::move(key)));
}

}  // namespace app::content_editors
