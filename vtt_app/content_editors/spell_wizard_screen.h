#pragma once
// The spell wizard: the content wizard screen over a `SpellRulesController` on a prepared copy of the
// spell's data, in five steps (basics, casting, effect, lists, review). It stores the cleaned spell through
// the scope's `ContentController` and completes with the stored entry, or none when closed unsaved.
//
//   std::optional<rules::ContentEntry> made =
//       co_await SpellWizardScreen::open(this, container, scope, newContentData(rules::ContentKind::spell));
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

// The spell's texts and rules of the wizard family.
RulesWizardColumn spellWizardColumn();

class SpellWizardScreen {
 public:
  // `data`: what the spell starts from (the entry's data when editing); `entry`: the stored spell being
  // edited, none for a new one.
  static QCoro::Task<std::optional<rules::ContentEntry>> open(QWidget* context, platform::ProviderContainer& container,
                                                              ContentScope scope, base::Json data,
                                                              std::optional<rules::ContentEntry> entry = std::nullopt);
  // The screen itself, not yet shown.
  static std::unique_ptr<RulesWizardScreen> make(platform::ProviderContainer& container, ContentScope scope,
                                                 const base::Json& data, std::optional<rules::ContentEntry> entry);
};

}  // namespace app::content_editors
