#pragma once
// The sheet's forms for the rows a player adds by hand: a custom attack (a bite) and a custom resource (luck
// points). Each only builds what was typed and hands it to the caller's save, which writes it; both are
// `SheetFormDialog`s, so a failing save keeps the dialog open with the typed values, and an edited row's
// "Remove" closes the dialog before the caller removes the row. What was typed lives in the dialog's own
// fields' callbacks (`CustomAttackForm` for the attack), not in a separate state object.
//
//   co_await showCustomAttackDialog(sheet, [&](rules::CustomAttack attack) -> QCoro::Task<> { ... }, std::nullopt, {});
//   co_await showCustomResourceDialog(sheet, save, [=] { remove(); }, resource);
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/ability.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/rest.h"
#include "vtt_rules/sheet/custom_attack.h"
#include "vtt_rules/sheet/custom_resource.h"
#pragma pop_macro("slots")

namespace app::characters {

// The dice field's text without its spaces.
QString typedDice(const QString& text);
// "Dice look like 1d6 or 2d4+1" for typed dice that are not dice; none for dice or an empty field.
std::optional<QString> customAttackDiceProblem(const QString& text);

// What the custom attack form holds; a new attack starts with Strength, proficient and bludgeoning.
struct CustomAttackForm {
  QString name = {};
  std::optional<rules::Ability> ability = rules::Ability::strength;
  bool proficient = true;
  QString dice = {};
  rules::DamageType type = rules::DamageType::bludgeoning;
  QString range = {};
  QString notes = {};

  static CustomAttackForm of(const rules::CustomAttack& attack);
  // A name that is not blank and no dice problem.
  bool canSubmit() const;
  // The attack typed: trimmed texts, none for an empty one, a damage type only with dice.
  rules::CustomAttack attack(std::string id) const;
};

// The patch of an edited attack: "ability", "dice", "damageType", "range" and "notes" null, then the attack's
// request body, so a field cleared in the form is cleared on the service.
base::Json customAttackPatch(const rules::CustomAttack& attack);

using CustomAttackSave = std::function<QCoro::Task<>(rules::CustomAttack attack)>;

// "custom-attack-dialog": "Add an attack", or the edited attack's name; the attack being edited (none for a
// new one), the save, and the remove action (none for a new attack).
class CustomAttackDialog final : public SheetFormDialog {
  Q_OBJECT

 public:
  CustomAttackDialog(std::optional<rules::CustomAttack> attack, CustomAttackSave onSave, std::function<void()> onRemove);

  const std::optional<rules::CustomAttack>& attack() const { return _attack; }
  // The name field, which takes the focus when the dialog opens.
  QWidget* firstField() const { return _firstField; }

 private:
  struct Made;
  static std::shared_ptr<Made> make(const std::optional<rules::CustomAttack>& attack, CustomAttackSave onSave,
                                    std::function<void()> onRemove);
  CustomAttackDialog(const std::shared_ptr<Made>& made, std::optional<rules::CustomAttack> attack);

  std::optional<rules::CustomAttack> _attack;
  QWidget* _firstField = nullptr;
};

// Shows a `CustomAttackDialog`; completes when it closes.
QCoro::Task<> showCustomAttackDialog(QWidget* context, CustomAttackSave onSave, std::optional<rules::CustomAttack> attack,
                                     std::function<void()> onRemove);

// What the custom resource form hands its save.
struct CustomResourceValues {
  int max = 1;
  QString name = {};
  std::optional<rules::Rest> recharge = std::nullopt;  // none: it never comes back
  friend bool operator==(const CustomResourceValues&, const CustomResourceValues&) = default;
};

// The most uses the form's stepper allows: 99, or an edited resource's maximum when that is higher.
int customResourceMost(const std::optional<rules::CustomResource>& resource);
// {"name", "max", "recharge": "SHORT_REST", "LONG_REST" or null}.
base::Json customResourcePatch(const CustomResourceValues& values);

using CustomResourceSave = std::function<QCoro::Task<>(CustomResourceValues values)>;

// "custom-resource-dialog": "Add a resource", or the edited resource's name; the resource being edited (none
// for a new one), the save, and the remove action (none for a new resource).
class CustomResourceDialog final : public SheetFormDialog {
  Q_OBJECT

 public:
  CustomResourceDialog(std::optional<rules::CustomResource> resource, CustomResourceSave onSave,
                       std::function<void()> onRemove);

  const std::optional<rules::CustomResource>& resource() const { return _resource; }
  // The name field, which takes the focus when the dialog opens.
  QWidget* firstField() const { return _firstField; }

 private:
  struct Made;
  static std::shared_ptr<Made> make(const std::optional<rules::CustomResource>& resource, CustomResourceSave onSave,
                                    std::function<void()> onRemove);
  CustomResourceDialog(const std::shared_ptr<Made>& made, std::optional<rules::CustomResource> resource);

  std::optional<rules::CustomResource> _resource;
  QWidget* _firstField = nullptr;
};

// Shows a `CustomResourceDialog`; completes when it closes.
QCoro::Task<> showCustomResourceDialog(QWidget* context, CustomResourceSave onSave, std::function<void()> onRemove,
                                       std::optional<rules::CustomResource> resource);

}  // namespace app::characters
