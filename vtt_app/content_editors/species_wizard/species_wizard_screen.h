#pragma once
// The species editor: the content wizard screen over a `SpeciesRulesController`, in four steps (basics,
// traits, lineages, review). The lineage trait is held apart from the traits while the page is open and put
// back in its place when the species is stored, through the scope's `ContentController`; it completes with
// the stored entry, or none when closed unsaved.
//
//   std::optional<rules::ContentEntry> made =
//       co_await SpeciesWizardScreen::open(this, container, scope, std::nullopt, data);   // a new species
#include <qcoro/qcorotask.h>

#include <QWidget>
#include <memory>
#include <optional>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "vtt_rules/content_entry.h"

namespace app::content_editors {

// The species's wizard: its texts and rules, and its model.
struct SpeciesWizard {
  static RulesWizardColumn column();
  static std::unique_ptr<RulesWizardModel> model(const WizardStart& start);
  static void made(RulesWizardScreen& screen, platform::ProviderContainer& container, const ContentScope& scope);
};
// `open(context, container, scope, entry, data)`: `entry` the stored species being edited, none for a new one.
using SpeciesWizardScreen = KindWizardScreen<SpeciesWizard>;

}  // namespace app::content_editors
