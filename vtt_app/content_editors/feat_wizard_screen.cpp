/*
 * Fits the general rules wizard to feats: `column` gives its wording and first step, and `model`
 * pairs a new `FeatRulesController` with the two functions that read its gaps and its finished
 * data.
 */
#include "vtt_app/content_editors/feat_wizard_screen.h"

#include <utility>

#include "vtt_app/content_editors/feat_controller.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/rules_steps.h"

namespace app::content_editors {

RulesWizardColumn FeatWizard::column() {
  return wordedWizardColumn(rules::ContentKind::feat, QStringLiteral("feat"), QStringLiteral("A"),
                            static_cast<int>(rules::FeatStep::basics));
}

std::unique_ptr<RulesWizardModel> FeatWizard::model(const WizardStart& start) {
  // The finished data is the whole feat with its JSON marks stripped.
  return std::make_unique<RulesWizardModelWith<rules::FeatStep, FeatRulesController>>(
      std::make_unique<FeatRulesController>(start.data, start.name()),
      [](const FeatRulesController& feat) { return plainWizardGaps(feat.featGapList()); },
      [](const FeatRulesController& feat) { return rules::withoutJsonMarks(feat.whole()); });
}

}  // namespace app::content_editors
