#include "vtt_app/content_editors/class_wizard/class_wizard_screen.h"

#include <utility>

#include "vtt_app/content_editors/class_wizard/class_controller.h"
#include "vtt_app/content_editors/item_wizard_screen.h"
#include "vtt_app/content_editors/spell_wizard_screen.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

namespace {

class ClassWizardModel final : public RulesWizardModelOf<ClassStep> {
 public:
  explicit ClassWizardModel(std::unique_ptr<ClassRulesController> controller)
      : RulesWizardModelOf(std::move(controller)) {}

  std::vector<RulesWizardGap> gapList() const override {
    std::vector<RulesWizardGap> gaps;
    for (const ClassGap& gap : rulesOfClass().classGapList()) {
      gaps.push_back({.step = static_cast<int>(gap.step), .text = QString::fromStdString(gap.text), .blocks = false});
    }
    return gaps;
  }
  base::Json jsonData() const override { return rules::withoutJsonMarks(rulesOfClass().data()); }

 private:
  const ClassRulesController& rulesOfClass() const { return static_cast<const ClassRulesController&>(*_rules); }
};

}  // namespace

RulesWizardColumn classWizardColumn() {
  return {.kind = rules::ContentKind::characterClass,
          .noun = QStringLiteral("class"),
          .newTitle = QStringLiteral("New class"),
          .emptyNameError = QStringLiteral("A class needs a name."),
          .discardTitle = QStringLiteral("Discard this class?"),
          .unsavedNew = QStringLiteral("The class hasn't been saved."),
          .nameBlockingLine = QStringLiteral("A class needs a name before it can be saved."),
          .gapBlockingLine = QString(),
          .notesBlockingSentences = false,
          .fallbackStep = static_cast<int>(ClassStep::basics)};
}

std::unique_ptr<RulesWizardScreen> ClassWizardScreen::make(platform::ProviderContainer& container, ContentScope scope,
                                                           std::optional<rules::ContentEntry> entry,
                                                           const base::Json& data) {
  const QString name = entry ? QString::fromStdString(entry->name()) : QString();
  auto controller = std::make_unique<ClassRulesController>(data, name);
  if (entry) controller->setEditedKey(entry->key());
  // Made on the spot, spells and items are stored at once in the class's scope.
  controller->setOpeners(
      [&container, scope](QWidget* context, base::Json made) {
        return SpellWizardScreen::open(context, container, scope, std::move(made));
      },
      [&container, scope](QWidget* context, base::Json made) {
        return ItemWizardScreen::open(context, container, scope, std::move(made));
      });
  auto model = std::make_unique<ClassWizardModel>(std::move(controller));
  return std::make_unique<RulesWizardScreen>(container, std::move(scope), classWizardColumn(), std::move(model),
                                             std::move(entry));
}

QCoro::Task<std::optional<rules::ContentEntry>> ClassWizardScreen::open(QWidget* context,
                                                                        platform::ProviderContainer& container,
                                                                        ContentScope scope,
                                                                        std::optional<rules::ContentEntry> entry,
                                                                        base::Json data) {
  auto screen = make(container, std::move(scope), std::move(entry), data);
  co_return co_await RulesWizardScreen::open(context, std::move(screen));
}

}  // namespace app::content_editors
