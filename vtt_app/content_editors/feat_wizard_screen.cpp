#include "vtt_app/content_editors/feat_wizard_screen.h"

#include <utility>

#include "vtt_app/content_editors/feat_controller.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/rules_steps.h"

namespace app::content_editors {

namespace {

class FeatWizardModel final : public RulesWizardModelOf<rules::FeatStep> {
 public:
  explicit FeatWizardModel(std::unique_ptr<FeatRulesController> controller) : RulesWizardModelOf(std::move(controller)) {}

  std::vector<RulesWizardGap> gapList() const override {
    std::vector<RulesWizardGap> gaps;
    for (const rules::FeatGap& gap : feat().featGapList()) {
      gaps.push_back({.step = static_cast<int>(gap.step), .text = QString::fromStdString(gap.text)});
    }
    return gaps;
  }
  base::Json jsonData() const override { return rules::withoutJsonMarks(feat().whole()); }

 private:
  const FeatRulesController& feat() const { return static_cast<const FeatRulesController&>(*_rules); }
};

}  // namespace

RulesWizardColumn featWizardColumn() {
  return {.kind = rules::ContentKind::feat,
          .noun = QStringLiteral("feat"),
          .newTitle = QStringLiteral("New feat"),
          .emptyNameError = QStringLiteral("A feat needs a name."),
          .discardTitle = QStringLiteral("Discard this feat?"),
          .unsavedNew = QStringLiteral("The feat hasn't been saved."),
          .nameBlockingLine = QStringLiteral("A feat needs a name before it can be saved."),
          .gapBlockingLine = QString(),
          .notesBlockingSentences = false,
          .firstStep = static_cast<int>(rules::FeatStep::basics),
          .fallbackStep = static_cast<int>(rules::FeatStep::basics)};
}

std::unique_ptr<RulesWizardScreen> FeatWizardScreen::make(platform::ProviderContainer& container, ContentScope scope,
                                                          const base::Json& data,
                                                          std::optional<rules::ContentEntry> entry) {
  const QString name = entry ? QString::fromStdString(entry->name()) : QString();
  auto model = std::make_unique<FeatWizardModel>(std::make_unique<FeatRulesController>(data, name));
  return std::make_unique<RulesWizardScreen>(container, std::move(scope), featWizardColumn(), std::move(model),
                                             std::move(entry));
}

QCoro::Task<std::optional<rules::ContentEntry>> FeatWizardScreen::open(QWidget* context,
                                                                       platform::ProviderContainer& container,
                                                                       ContentScope scope, base::Json data,
                                                                       std::optional<rules::ContentEntry> entry) {
  auto screen = make(container, std::move(scope), data, std::move(entry));
  co_return co_await RulesWizardScreen::open(context, std::move(screen));
}

}  // namespace app::content_editors
