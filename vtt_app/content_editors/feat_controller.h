#pragma once
// The feat editor's state: the name, a private copy of the feat's data without its ability score increase
// benefit, that increase with its switch, and the benefits created since the controller took its data. The
// increase is lifted out of the benefit list when the data is taken and put back at its front whenever the
// feat is stored, previewed or shown as JSON (`whole`). New benefits (and an increase made by the switch) get
// keys from their names only in what is stored (`saved`), so until the feat is stored and opened again their
// keys follow their names, and a key never counts as an unsaved change.
//
//   FeatRulesController controller(rules::newFeatData(rules::FeatCategory::general), QString());
//   controller.setIncrease(true);
//   store(controller.saved());   // the increase first in "benefits"
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_app/content_editors/rules_controller.h"
#include "vtt_rules/feat_edit.h"
#include "vtt_rules/json_mark.h"
#include "vtt_rules/rules_steps.h"

namespace app::content_editors {

class FeatRulesController final : public RulesController<rules::FeatStep> {
  Q_OBJECT

 public:
  FeatRulesController(const base::Json& data, QString name, QObject* parent = nullptr);

  // The live data the pages edit, without the increase.
  base::Json& data() { return _data; }
  const base::Json& data() const { return _data; }
  // The increase while the switch is on, else null.
  base::Json* increase() { return _increaseOn && _increase ? &*_increase : nullptr; }
  const base::Json* increase() const { return _increaseOn && _increase ? &*_increase : nullptr; }
  rules::JsonIdentitySet& added() { return _added; }
  // Switches the increase; the first switch on makes one up to 30 for an epic boon, else 20, which stays
  // when the switch goes off and on again. Notifies.
  void setIncrease(bool on);

  // The data with the increase first in "benefits" while the switch is on.
  base::Json whole() const;
  // `whole`, with keys from their names for the benefits created since the data was taken.
  base::Json saved() const override;
  // {"name", "data": `whole`}: the keys given at saving never count as a change.
  std::string snapshot() const override;

  std::vector<RulesStep<rules::FeatStep>> steps() const override { return everyStep<rules::FeatStep>(); }
  QWidget* page(rules::FeatStep step, const rules::ContentLibrary& library, GoToStep goTo) override;
  QString title(rules::FeatStep step) const override;
  QString explainer(rules::FeatStep step) const override;
  QWidget* summary(const rules::ContentLibrary& library) override;
  // One per feat gap, none of them blocking.
  std::vector<RulesGap> gaps() const override;
  std::vector<rules::FeatGap> featGapList() const;
  // What the feat's modifiers may refer to: the resources and states its benefits define, the library's
  // states and spells, levels worded as the character's; every type of modifier.
  ModifierContext modifierContext(const rules::ContentLibrary& library) const;

 protected:
  void take(const base::Json& data) override;
  rules::ContentKind kind() const override { return rules::ContentKind::feat; }

 private:
  base::Json _data;
  std::optional<base::Json> _increase;
  bool _increaseOn = false;
  rules::JsonIdentitySet _added;
};

}  // namespace app::content_editors
