#include "vtt_app/content_editors/condition_wizard/condition_wizard_screen.h"

#include <utility>

#include "vtt_app/content_editors/condition_wizard/condition_controller.h"

namespace app::content_editors {

namespace {

class ConditionWizardModel final : public RulesWizardModelOf<ConditionStep> {
 public:
  explicit ConditionWizardModel(std::unique_ptr<ConditionRulesController> controller)
      : RulesWizardModelOf(std::move(controller)) {}

  std::vector<RulesWizardGap> gapList() const override {
    std::vector<RulesWizardGap> gaps;
    for (const ConditionGap& gap : condition().conditionGapList()) {
      gaps.push_back({.step = static_cast<int>(gap.step), .text = QString::fromStdString(gap.text)});
    }
    return gaps;
  }
  base::Json jsonData() const override { return savedCondition(condition().data()); }
  std::optional<QString> refusal(const base::Json& edited) const override { return conditionJsonRefusal(edited); }
  void useLibrary(const rules::ContentLibrary& library) override {
    static_cast<ConditionRulesController&>(*_rules).useLibrary(library);
  }

 private:
  const ConditionRulesController& condition() const { return static_cast<const ConditionRulesController&>(*_rules); }
};

}  // namespace

RulesWizardColumn conditionWizardColumn() {
  return {.kind = rules::ContentKind::condition,
          .noun = QStringLiteral("condition"),
          .newTitle = QStringLiteral("New condition"),
          .emptyNameError = QStringLiteral("A condition needs a name."),
          .discardTitle = QStringLiteral("Discard this condition?"),
          .unsavedNew = QStringLiteral("The condition hasn't been saved."),
          .nameBlockingLine = QStringLiteral("A condition needs a name before it can be saved."),
          .gapBlockingLine = QString(),
          .notesBlockingSentences = false,
          .jsonClearsError = true,
          .firstStep = static_cast<int>(ConditionStep::basics),
          .fallbackStep = static_cast<int>(ConditionStep::basics)};
}

std::unique_ptr<RulesWizardScreen> ConditionWizardScreen::make(platform::ProviderContainer& container,
                                                               ContentScope scope,
                                                               std::optional<rules::ContentEntry> entry,
                                                               const base::Json& data) {
  const QString name = entry ? QString::fromStdString(entry->name()) : QString();
  std::optional<std::string> key = entry ? std::optional<std::string>(entry->key()) : std::nullopt;
  auto model = std::make_unique<ConditionWizardModel>(
      std::make_unique<ConditionRulesController>(data, name, std::move(key)));
  return std::make_unique<RulesWizardScreen>(container, std::move(scope), conditionWizardColumn(), std::move(model),
                                             std::move(entry));
}

QCoro::Task<std::optional<rules::ContentEntry>> ConditionWizardScreen::open(QWidget* context,
                                                                            platform::ProviderContainer& container,
                                                                            ContentScope scope,
                                                                            std::optional<rules::ContentEntry> entry,
                                                                            base::Json data) {
  auto screen = make(container, std::move(scope), std::move(entry), data);
  co_return co_await RulesWizardScreen::open(context, std::move(screen));
}

}  // namespace app::content_editors
