#include "vtt_app/content_editors/species_wizard/species_wizard_screen.h"

#include <QPointer>
#include <utility>

#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/species_wizard/species_controller.h"
#include "vtt_app/content_editors/spell_wizard_screen.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

namespace {

class SpeciesWizardModel final : public RulesWizardModelOf<SpeciesStep> {
 public:
  explicit SpeciesWizardModel(std::unique_ptr<SpeciesRulesController> controller)
      : RulesWizardModelOf(std::move(controller)) {}

  std::vector<RulesWizardGap> gapList() const override {
    std::vector<RulesWizardGap> gaps;
    for (const SpeciesGap& gap : rulesOfSpecies().speciesGapList()) {
      gaps.push_back({.step = static_cast<int>(gap.step), .text = QString::fromStdString(gap.text), .blocks = false});
    }
    return gaps;
  }
  base::Json jsonData() const override { return rules::withoutJsonMarks(rulesOfSpecies().whole()); }

 private:
  const SpeciesRulesController& rulesOfSpecies() const { return static_cast<const SpeciesRulesController&>(*_rules); }
};

// A new spell made from a modifier, in the species's scope; its key and name, or none when left unsaved.
QCoro::Task<std::optional<rules::KeyedName>> createSpeciesSpell(QPointer<QWidget> context,
                                                                platform::ProviderContainer& container,
                                                                ContentScope scope) {
  if (!context) co_return std::nullopt;
  auto opening = SpellWizardScreen::open(context, container, std::move(scope), newContentData(rules::ContentKind::spell));
  const std::optional<rules::ContentEntry> made = co_await std::move(opening);
  if (!made) co_return std::nullopt;
  rules::KeyedName spell{.key = made->key(), .name = made->name()};
  co_return spell;
}

}  // namespace

RulesWizardColumn speciesWizardColumn() {
  return {.kind = rules::ContentKind::species,
          .noun = QStringLiteral("species"),
          .newTitle = QStringLiteral("New species"),
          .emptyNameError = QStringLiteral("A species needs a name."),
          .discardTitle = QStringLiteral("Discard this species?"),
          .unsavedNew = QStringLiteral("The species hasn't been saved."),
          .nameBlockingLine = QStringLiteral("A species needs a name before it can be saved."),
          .gapBlockingLine = QString(),
          .notesBlockingSentences = false,
          .fallbackStep = static_cast<int>(SpeciesStep::basics)};
}

std::unique_ptr<RulesWizardScreen> SpeciesWizardScreen::make(platform::ProviderContainer& container, ContentScope scope,
                                                             std::optional<rules::ContentEntry> entry,
                                                             const base::Json& data) {
  const QString name = entry ? QString::fromStdString(entry->name()) : QString();
  auto controller = std::make_unique<SpeciesRulesController>(data, name);
  SpeciesRulesController* rules = controller.get();
  auto screen = std::make_unique<RulesWizardScreen>(container, scope, speciesWizardColumn(),
                                                    std::make_unique<SpeciesWizardModel>(std::move(controller)),
                                                    std::move(entry));
  const QPointer<QWidget> context = screen.get();
  rules->setSpellCreator([context, &container, scope] { return createSpeciesSpell(context, container, scope); });
  return screen;
}

QCoro::Task<std::optional<rules::ContentEntry>> SpeciesWizardScreen::open(QWidget* context,
                                                                          platform::ProviderContainer& container,
                                                                          ContentScope scope,
                                                                          std::optional<rules::ContentEntry> entry,
                                                                          base::Json data) {
  auto screen = make(container, std::move(scope), std::move(entry), data);
  co_return co_await RulesWizardScreen::open(context, std::move(screen));
}

}  // namespace app::content_editors
