#pragma once
// The spell editor's state: the name and the live spell data map, owned here and changed in place by the
// step pages, which then call `touched`. Data coming in is a private copy with blank dice rows to type into;
// `saved` cleans a copy, so a blank row left open is never stored and never counts as a change.
//
//   SpellRulesController controller(data, name);
//   auto* page = controller.page(rules::SpellStep::basics, library, goTo);
//   store(controller.saved());
#include <QString>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/rules_controller.h"
#include "vtt_rules/rules_steps.h"
#include "vtt_rules/spell_gaps.h"

namespace app::content_editors {

class SpellRulesController final : public RulesController<rules::SpellStep> {
  Q_OBJECT

 public:
  SpellRulesController(const base::Json& data, QString name, QObject* parent = nullptr);

  base::Json& data() { return _data; }
  const base::Json& data() const { return _data; }

  std::vector<RulesStep<rules::SpellStep>> steps() const override;
  QWidget* page(rules::SpellStep step, const rules::ContentLibrary& library, GoToStep goTo) override;
  QString title(rules::SpellStep step) const override;
  QString explainer(rules::SpellStep step) const override;
  QWidget* summary(const rules::ContentLibrary& library) override;
  // One per spell gap, in order, with its text only where it blocks saving.
  std::vector<RulesGap> gaps() const override;
  std::vector<rules::SpellGap> spellGapList() const;
  base::Json saved() const override;
  // Makes `withDiceFields` of a copy the data and returns it; does not notify.
  base::Json& takeData(const base::Json& data);

 protected:
  void take(const base::Json& data) override;
  rules::ContentKind kind() const override { return rules::ContentKind::spell; }

 private:
  base::Json _data;
};

}  // namespace app::content_editors
