#pragma once
// The item wizard: the content wizard screen over an `ItemRulesController`, in five steps (kind, basics,
// weapon or armor, magic, review), the gear step offered only for a weapon, armor or a shield. An item with
// a gap that blocks is never stored: finishing opens the gaps dialog with "Finish anyway" off, new or not.
//
//   std::optional<rules::ContentEntry> made =
//       co_await ItemWizardScreen::open(this, container, scope, rules::newItemData(rules::ItemCategory::weapon));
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

// The item's texts and rules of the wizard family.
RulesWizardColumn itemWizardColumn();

class ItemWizardScreen {
 public:
  static QCoro::Task<std::optional<rules::ContentEntry>> open(QWidget* context, platform::ProviderContainer& container,
                                                              ContentScope scope, base::Json data,
                                                              std::optional<rules::ContentEntry> entry = std::nullopt);
  static std::unique_ptr<RulesWizardScreen> make(platform::ProviderContainer& container, ContentScope scope,
                                                 const base::Json& data, std::optional<rules::ContentEntry> entry);
};

}  // namespace app::content_editors
