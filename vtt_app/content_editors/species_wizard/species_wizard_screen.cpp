/*
 * Plugs the species rules into the shared content wizard and lets a modifier inside a species ask
 * for a new spell. The screen takes its wording, gaps and data to store from here. A spell creator
 * is then set on its controller; when called, it opens the spell wizard over the species and hands
 * back the new spell's key and name.
 */
#include "vtt_app/content_editors/species_wizard/species_wizard_screen.h"

#include <QPointer>
#include <utility>

#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/species_wizard/species_controller.h"
#include "vtt_app/content_editors/spell_wizard_screen.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

namespace {

// A new spell made from a modifier, in the species's scope; its key and name, or none when left unsaved.
QCoro::Task<std::optional<rules::KeyedName>> createSpeciesSpell(QPointer<QWidget> context,
                                                                platform::ProviderContainer& container,
                                                                ContentScope scope) {
  // The tracked pointer turns null once the species screen is destroyed, so a request that starts
  // after that ends with no spell.
  if (!context) co_return std::nullopt;
  auto opening =
      SpellWizardScreen::open(context, container, std::move(scope), std::nullopt, newContentData(rules::ContentKind::spell));
  // Nothing past this wait touches `context`, so the species screen may be gone by the time the
  // spell wizard completes.
  const std::optional<rules::ContentEntry> made = co_await std::move(opening);
  if (!made) co_return std::nullopt;
  rules::KeyedName spell{.key = made->key(), .name = made->name()};
  co_return spell;
}

}  // namespace

RulesWizardColumn SpeciesWizard::column() {
  return wordedWizardColumn(rules::ContentKind::species, QStringLiteral("species"), QStringLiteral("A"),
                            static_cast<int>(SpeciesStep::basics));
}

std::unique_ptr<RulesWizardModel> SpeciesWizard::model(const WizardStart& start) {
  return std::make_unique<RulesWizardModelWith<SpeciesStep, SpeciesRulesController>>(
      std::make_unique<SpeciesRulesController>(start.data, start.name()),
      [](const SpeciesRulesController& rules) { return plainWizardGaps(rules.speciesGapList()); },
      [](const SpeciesRulesController& rules) { return rules::withoutJsonMarks(rules.whole()); });
}

// A spell made from a modifier opens over the species's own screen.
void SpeciesWizard::made(RulesWizardScreen& screen, platform::ProviderContainer& container, const ContentScope& scope) {
  const QPointer<QWidget> context = &screen;
  // The cast holds because `model` above builds the controller. `container` is captured by
  // reference and must outlive it.
  static_cast<SpeciesRulesController&>(screen.controller()).setSpellCreator([context, &container, scope] {
    return createSpeciesSpell(context, container, scope);
  });
}

}  // namespace app::content_editors
