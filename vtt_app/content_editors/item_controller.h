#pragma once
// The item editor's state: the name and one `ItemDraft`, whose data the step pages change in place before
// calling `touched` (or `restarted`, after starting from a standard item). The gear step is offered only for
// a weapon, armor or a shield; the titles and explanations of the gear step follow the category.
//
//   ItemRulesController controller(rules::newItemData(rules::ItemCategory::weapon), QString());
//   if (!blockingTexts(controller.gaps()).isEmpty()) ...; store(controller.saved());
#include <QString>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_app/content_editors/rules_controller.h"
#include "vtt_rules/item_category.h"
#include "vtt_rules/item_draft.h"
#include "vtt_rules/item_gaps.h"
#include "vtt_rules/rules_steps.h"

namespace app::content_editors {

// "Not for a potion", "Not for ammunition": why the gear step is not offered.
QString gearNote(rules::ItemCategory category);

class ItemRulesController final : public RulesController<rules::ItemStep> {
  Q_OBJECT

 public:
  ItemRulesController(const base::Json& data, QString name, QObject* parent = nullptr);

  rules::ItemDraft& draft() { return _draft; }
  const rules::ItemDraft& draft() const { return _draft; }

  std::vector<RulesStep<rules::ItemStep>> steps() const override;
  QWidget* page(rules::ItemStep step, const rules::ContentLibrary& library, GoToStep goTo) override;
  QString title(rules::ItemStep step) const override { return title(step, _draft.category()); }
  QString explainer(rules::ItemStep step) const override { return explainer(step, _draft.category()); }
  // Also asked with a category by the character's entry editor.
  static QString title(rules::ItemStep step, rules::ItemCategory category);
  static QString explainer(rules::ItemStep step, rules::ItemCategory category);
  QWidget* summary(const rules::ContentLibrary& library) override;
  // One per item gap, in order, holding only its blocking sentence.
  std::vector<RulesGap> gaps() const override;
  std::vector<rules::ItemGap> itemGapList() const;
  base::Json saved() const override { return _draft.saved(); }
  // What an item's modifiers may refer to: the library's spells, by name; no counters, resources or states.
  static ModifierContext modifierContext(const rules::ContentLibrary& library);

 protected:
  void take(const base::Json& data) override { _draft = rules::ItemDraft(data); }
  rules::ContentKind kind() const override { return rules::ContentKind::item; }

 private:
  rules::ItemDraft _draft;
};

}  // namespace app::content_editors
