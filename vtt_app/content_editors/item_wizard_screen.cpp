#include "vtt_app/content_editors/item_wizard_screen.h"

#include <utility>

#include "vtt_app/content_editors/item_controller.h"
#include "vtt_rules/rules_steps.h"

namespace app::content_editors {

namespace {

class ItemWizardModel final : public RulesWizardModelOf<rules::ItemStep> {
 public:
  explicit ItemWizardModel(std::unique_ptr<ItemRulesController> controller) : RulesWizardModelOf(std::move(controller)) {}

  std::vector<RulesWizardGap> gapList() const override {
    std::vector<RulesWizardGap> gaps;
    for (const rules::ItemGap& gap : item().itemGapList()) {
      gaps.push_back({.step = static_cast<int>(gap.step),
                      .text = QString::fromStdString(gap.label),
                      .blocking = gap.blocking ? QString::fromStdString(*gap.blocking) : QString(),
                      .blocks = gap.blocking.has_value()});
    }
    return gaps;
  }
  base::Json jsonData() const override { return item().saved(); }

 private:
  const ItemRulesController& item() const { return static_cast<const ItemRulesController&>(*_rules); }
};

}  // namespace

RulesWizardColumn itemWizardColumn() {
  return {.kind = rules::ContentKind::item,
          .noun = QStringLiteral("item"),
          .newTitle = QStringLiteral("New item"),
          .emptyNameError = QStringLiteral("An item needs a name."),
          .discardTitle = QStringLiteral("Discard this item?"),
          .unsavedNew = QStringLiteral("The item hasn't been saved."),
          .nameBlockingLine = QStringLiteral("An item needs a name before it can be saved."),
          .gapBlockingLine = QString(),
          .notesBlockingSentences = true,
          .firstStep = static_cast<int>(rules::ItemStep::kind),
          .fallbackStep = static_cast<int>(rules::ItemStep::basics)};
}

std::unique_ptr<RulesWizardScreen> ItemWizardScreen::make(platform::ProviderContainer& container, ContentScope scope,
                                                          const base::Json& data,
                                                          std::optional<rules::ContentEntry> entry) {
  const QString name = entry ? QString::fromStdString(entry->name()) : QString();
  auto model = std::make_unique<ItemWizardModel>(std::make_unique<ItemRulesController>(data, name));
  return std::make_unique<RulesWizardScreen>(container, std::move(scope), itemWizardColumn(), std::move(model),
                                             std::move(entry));
}

QCoro::Task<std::optional<rules::ContentEntry>> ItemWizardScreen::open(QWidget* context,
                                                                       platform::ProviderContainer& container,
                                                                       ContentScope scope, base::Json data,
                                                                       std::optional<rules::ContentEntry> entry) {
  auto screen = make(container, std::move(scope), data, std::move(entry));
  co_return co_await RulesWizardScreen::open(context, std::move(screen));
}

}  // namespace app::content_editors
