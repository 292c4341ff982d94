/*
 * Adapts items to the shared rules wizard. `column` supplies the wording and the step numbers, and
 * `model` wraps an `ItemRulesController` that the model owns, with `itemGaps` and `saved` as the
 * two questions it asks of it. Steps cross this border as plain ints cast from `rules::ItemStep`.
 */
#include "vtt_app/content_editors/item_wizard_screen.h"

#include <utility>

#include "vtt_app/content_editors/item_controller.h"
#include "vtt_rules/rules_steps.h"

namespace app::content_editors {

namespace {

std::vector<RulesWizardGap> itemGaps(const ItemRulesController& item) {
  std::vector<RulesWizardGap> gaps;
  for (const rules::ItemGap& gap : item.itemGapList()) {
    // A gap without a blocking sentence gets an empty text and `blocks` false, so the flag and not
    // the text decides.
    gaps.push_back({.step = static_cast<int>(gap.step),
                    .text = QString::fromStdString(gap.label),
                    .blocking = gap.blocking ? QString::fromStdString(*gap.blocking) : QString(),
                    .blocks = gap.blocking.has_value()});
  }
  return gaps;
}

}  // namespace

RulesWizardColumn ItemWizard::column() {
  RulesWizardColumn column = wordedWizardColumn(rules::ContentKind::item, QStringLiteral("item"), QStringLiteral("An"),
                                                static_cast<int>(rules::ItemStep::basics));
  column.notesBlockingSentences = true;
  column.firstStep = static_cast<int>(rules::ItemStep::kind);
  return column;
}

std::unique_ptr<RulesWizardModel> ItemWizard::model(const WizardStart& start) {
  return std::make_unique<RulesWizardModelWith<rules::ItemStep, ItemRulesController>>(
      std::make_unique<ItemRulesController>(start.data, start.name()), itemGaps,
      [](const ItemRulesController& item) { return item.saved(); });
}

}  // namespace app::content_editors
