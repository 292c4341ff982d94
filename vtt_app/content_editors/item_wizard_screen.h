#pragma once
// The item wizard: the content wizard screen over an `ItemRulesController`, in five steps (kind, basics,
// weapon or armor, magic, review), the gear step offered only for a weapon, armor or a shield. An item with
// a gap that blocks is never stored: finishing opens the gaps dialog with "Finish anyway" off, new or not.
//
//   std::optional<rules::ContentEntry> made =
//       co_await ItemWizardScreen::open(this, container, scope, std::nullopt, rules::newItemData(rules::ItemCategory::weapon));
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

// The item's wizard: its texts and rules, and its model.
struct ItemWizard {
  static RulesWizardColumn column();
  static std::unique_ptr<RulesWizardModel> model(const WizardStart& start);
};
// `open(context, container, scope, entry, data)`: `entry` the stored item being edited, none for a new one.
using ItemWizardScreen = KindWizardScreen<ItemWizard>;

}  // namespace app::content_editors
