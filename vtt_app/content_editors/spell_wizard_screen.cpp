/*
 * Fits spells into the shared rules wizard. column() supplies its wording and starting step, and
 * model() pairs a SpellRulesController with two callbacks that list the gaps and give the JSON to
 * show. Both callbacks receive the controller when they are called, so they report the spell as it
 * stands then.
 */
#include "vtt_app/content_editors/spell_wizard_screen.h"

#include <utility>

#include "vtt_app/content_editors/spell_controller.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/rules_steps.h"
#include "vtt_rules/spell_gaps.h"

namespace app::content_editors {

namespace {

std::vector<RulesWizardGap> spellGaps(const SpellRulesController& spell) {
  std::vector<RulesWizardGap> gaps;
  for (const rules::SpellGap& gap : spell.spellGapList()) {
    // The step enum becomes the plain number the shared wizard works with, and blocks tells it
    // whether the gap stops the save.
    gaps.push_back(
        {.step = static_cast<int>(gap.step), .text = QString::fromStdString(gap.text), .blocks = rules::blocksSaving(gap)});
  }
  return gaps;
}

}  // namespace

RulesWizardColumn SpellWizard::column() {
  RulesWizardColumn column = wordedWizardColumn(rules::ContentKind::spell, QStringLiteral("spell"), QStringLiteral("A"),
                                                static_cast<int>(rules::SpellStep::basics));
  column.gapBlockingLine = QStringLiteral(
      "A spell needs its casting time, range and duration, and dice for its damage, before it can be saved.");
  return column;
}

// The live data, blank rows and all, is what Edit as JSON shows, as the steps see it.
std::unique_ptr<RulesWizardModel> SpellWizard::model(const WizardStart& start) {
  return std::make_unique<RulesWizardModelWith<rules::SpellStep, SpellRulesController>>(
      std::make_unique<SpellRulesController>(start.data, start.name()), spellGaps,
      [](const SpellRulesController& spell) { return rules::withoutJsonMarks(spell.data()); });
}

}  // namespace app::content_editors
