#pragma once
// The background editor: the content wizard screen over the background's data, in six steps (basics,
// abilities, feat, proficiencies, equipment, review). The data is a plain deep copy; a missing name, fewer
// than three abilities or no feat blocks saving. The feat step makes an Origin feat on the spot in the
// feat editor and grants it once the scope's library holds it.
//
//   std::optional<rules::ContentEntry> made =
//       co_await BackgroundWizardScreen::open(this, container, scope, std::nullopt, newBackgroundData());
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/content_editors/rules_wizard_screen.h"
#include "vtt_rules/content_entry.h"

namespace app::content_editors {

// "A background needs <a name, three abilities and a feat> before it can be saved.", of the blocking gaps.
QString backgroundBlockedText(const std::vector<RulesWizardGap>& blocking);

// The background's wizard: its texts and rules, and its model.
struct BackgroundWizard {
  static RulesWizardColumn column();
  static std::unique_ptr<RulesWizardModel> model(const WizardStart& start);
};
// `open(context, container, scope, entry, data)`: `entry` the stored background being edited, none for a new one.
using BackgroundWizardScreen = KindWizardScreen<BackgroundWizard>;

}  // namespace app::content_editors
