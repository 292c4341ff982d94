#include "vtt_app/content_editors/spell_wizard_screen.h"

#include <utility>

#include "vtt_app/content_editors/spell_controller.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/rules_steps.h"
#include "vtt_rules/spell_gaps.h"

namespace app::content_editors {

namespace {

class SpellWizardModel final : public RulesWizardModelOf<rules::SpellStep> {
 public:
  explicit SpellWizardModel(std::unique_ptr<SpellRulesController> controller)
      : RulesWizardModelOf(std::move(controller)) {}

  std::vector<RulesWizardGap> gapList() const override {
    std::vector<RulesWizardGap> gaps;
    for (const rules::SpellGap& gap : spell().spellGapList()) {
      gaps.push_back({.step = static_cast<int>(gap.step),
                      .text = QString::fromStdString(gap.text),
                      .blocks = rules::blocksSaving(gap)});
    }
    return gaps;
  }
  // The live data, blank rows and all, as the steps see it.
  base::Json jsonData() const override { return rules::withoutJsonMarks(spell().data()); }

 private:
  const SpellRulesController& spell() const { return static_cast<const SpellRulesController&>(*_rules); }
};

}  // namespace

RulesWizardColumn spellWizardColumn() {
  return {.kind = rules::ContentKind::spell,
          .noun = QStringLiteral("spell"),
          .newTitle = QStringLiteral("New spell"),
          .emptyNameError = QStringLiteral("A spell needs a name."),
          .discardTitle = QStringLiteral("Discard this spell?"),
          .unsavedNew = QStringLiteral("The spell hasn't been saved."),
          .nameBlockingLine = QStringLiteral("A spell needs a name before it can be saved."),
          .gapBlockingLine = QStringLiteral(
              "A spell needs its casting time, range and duration, and dice for its damage, before it can be saved."),
          .notesBlockingSentences = false,
          .fallbackStep = static_cast<int>(rules::SpellStep::basics)};
}

std::unique_ptr<RulesWizardScreen> SpellWizardScreen::make(platform::ProviderContainer& container, ContentScope scope,
                                                           const base::Json& data,
                                                           std::optional<rules::ContentEntry> entry) {
  const QString name = entry ? QString::fromStdString(entry->name()) : QString();
  auto model = std::make_unique<SpellWizardModel>(std::make_unique<SpellRulesController>(data, name));
  return std::make_unique<RulesWizardScreen>(container, std::move(scope), spellWizardColumn(), std::move(model),
                                             std::move(entry));
}

QCoro::Task<std::optional<rules::ContentEntry>> SpellWizardScreen::open(QWidget* context,
                                                                        platform::ProviderContainer& container,
                                                                        ContentScope scope, base::Json data,
                                                                        std::optional<rules::ContentEntry> entry) {
  auto screen = make(container, std::move(scope), data, std::move(entry));
  co_return co_await RulesWizardScreen::open(context, std::move(screen));
}

}  // namespace app::content_editors
