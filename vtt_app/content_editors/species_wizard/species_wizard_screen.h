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

// The species's texts and rules of the wizard family.
RulesWizardColumn speciesWizardColumn();

class SpeciesWizardScreen {
 public:
  // `entry`: the stored species being edited, none for a new one; `data`: what it starts from (the entry's
  // data when editing).
  static QCoro::Task<std::optional<rules::ContentEntry>> open(QWidget* context, platform::ProviderContainer& container,
                                                              ContentScope scope,
                                                              std::optional<rules::ContentEntry> entry,
                                                              base::Json data);
  // The screen itself, not yet shown.
  static std::unique_ptr<RulesWizardScreen> make(platform::ProviderContainer& container, ContentScope scope,
                                                 std::optional<rules::ContentEntry> entry, const base::Json& data);
};

}  // namespace app::content_editors
