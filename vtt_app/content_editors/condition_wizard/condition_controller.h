#pragma once
// The state of a condition being edited, as the content wizard screen asks for it: a copy of the data map,
// the name as typed, the scope's other conditions, and the four steps with their titles, pages and summary.
// A new condition's key follows its trimmed name ("condition" while it has none) until it is saved; an edited
// one keeps its entry's key. What is stored, compared and shown as JSON is `savedCondition` of the data.
//
//   ConditionRulesController controller(newConditionData(), QString(), std::nullopt);
//   controller.useLibrary(library);
//   store(controller.saved());
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/condition_wizard/condition_json.h"
#include "vtt_app/content_editors/rules_controller.h"
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/library_states.h"

namespace app::content_editors {

// The scope's conditions other than the edited one, in the library's order (by name).
struct ConditionOthers {
  std::vector<rules::KeyedName> names;
  rules::ConditionNames nameOf;
  OtherConditions data;
  std::vector<rules::ContentEntry> entries;
};

class ConditionRulesController final : public RulesController<ConditionStep> {
  Q_OBJECT

 public:
  // `key`: the edited entry's key, none for a new condition.
  ConditionRulesController(const base::Json& data, QString name, std::optional<std::string> key,
                           QObject* parent = nullptr);

  base::Json& data() { return _data; }
  const base::Json& data() const { return _data; }
  // The key the condition has, or would have if created now.
  std::string key() const;
  void useLibrary(const rules::ContentLibrary& library);
  const ConditionOthers& others() const { return _others; }
  // What a token marked with the condition at level 1 gets, with what it includes; none without a preview.
  rules::ConditionEffects sampleEffects(const std::optional<rules::ContentEntry>& preview) const;

  std::vector<RulesStep<ConditionStep>> steps() const override { return everyStep<ConditionStep>(); }
  QWidget* page(ConditionStep step, const rules::ContentLibrary& library, GoToStep goTo) override;
  QString title(ConditionStep step) const override;
  QString explainer(ConditionStep step) const override;
  QWidget* summary(const rules::ContentLibrary& library) override;
  // Only the name blocks, which the screen checks itself.
  std::vector<RulesGap> gaps() const override;
  std::vector<ConditionGap> conditionGapList() const;
  base::Json saved() const override { return savedCondition(_data); }

 protected:
  void take(const base::Json& data) override;
  rules::ContentKind kind() const override { return rules::ContentKind::condition; }
  std::string previewKey() const override { return key(); }

 private:
  base::Json _data;
  std::optional<std::string> _editedKey;
  ConditionOthers _others;
  std::optional<rules::ContentLibrary> _library;
};

// Why an edited map can't be taken: an "effects" that is not a list of objects, a "levels" that is not a
// whole number, an "icon" or "description" that is not text; none when it can (null counts as absent).
std::optional<QString> conditionJsonRefusal(const base::Json& edited);

}  // namespace app::content_editors
