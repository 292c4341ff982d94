/*
 * Builds the two forms with which a sheet's own attacks and resources are added or edited, and
 * turns their results into request patches. In both, a make function creates the fields first,
 * around state that the field callbacks share, because the base dialog needs its finished spec
 * when it is constructed. The constructor then puts the dialog into a shared slot, through which
 * callbacks made earlier can reach it. Typing changes the shared state; submitting reads it and
 * passes a trimmed value to the caller's save.
 */
#include "vtt_app/characters/sheet/custom_row_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/dice_text.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString customRowText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Text of blanks alone counts as not given, so "  " becomes none rather than an empty string.
std::optional<std::string> trimmedOrNone(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? std::nullopt : std::optional<std::string>(trimmed.toStdString());
}

QWidget* customRowGap(int height) {
  auto* gap = new QWidget;
  gap->setFixedHeight(height);
  return gap;
}

// The save of a form, run by value so that nothing it holds belongs to the dialog.
QCoro::Task<> saveCustomAttack(CustomAttackSave onSave, rules::CustomAttack attack) {
  // Both parameters live in the coroutine's own frame, so the callback and the attack last until
  // the save ends, even if the dialog closes first.
  co_await onSave(std::move(attack));
}

QCoro::Task<> saveCustomResource(CustomResourceSave onSave, CustomResourceValues values) {
  co_await onSave(std::move(values));
}

// The dialog's recharge choice, in the order of its segments.
enum class CustomRecharge { shortRest, longRest, never };

}  // namespace

// Removes each space, inner ones too, so "2d4 + 1" becomes "2d4+1". Validation and saving both go
// through this, which keeps what is checked and what is stored the same.
QString typedDice(const QString& text) {
  QString dice = text;
  dice.remove(QLatin1Char(' '));
  return dice;
}

std::optional<QString> customAttackDiceProblem(const QString& text) {
  const QString dice = typedDice(text);
  // Empty dice are no problem, since an attack may have no damage. Text that is present must
  // satisfy isDice.
  if (dice.isEmpty() || rules::isDice(dice.toStdString())) return std::nullopt;
  return QStringLiteral("Dice look like 1d6 or 2d4+1");
}

CustomAttackForm CustomAttackForm::of(const rules::CustomAttack& attack) {
  // Missing texts become empty fields. A missing damage type becomes bludgeoning so that the
  // select has a value to show; attack() drops it again while there are no dice.
  return {.name = customRowText(attack.name()),
          .ability = attack.ability(),
          .proficient = attack.proficient(),
          .dice = customRowText(attack.dice().value_or(std::string())),
          .type = attack.damageType().value_or(rules::DamageType::bludgeoning),
          .range = customRowText(attack.range().value_or(std::string())),
          .notes = customRowText(attack.notes().value_or(std::string()))};
}

// Only the name is required. Unreadable dice block the save, empty dice do not.
bool CustomAttackForm::canSubmit() const { return !name.trimmed().isEmpty() && !customAttackDiceProblem(dice); }

rules::CustomAttack CustomAttackForm::attack(std::string id) const {
  const QString compact = typedDice(dice);
  // Dice and damage type are saved together or not at all. "2d4 + 1" with fire gives "2d4+1" and
  // fire; an empty field gives none for both, whatever the select shows.
  const bool hasDice = !compact.isEmpty();
  return rules::CustomAttack({.id = std::move(id),
                              .name = name.trimmed().toStdString(),
                              .ability = ability,
                              .proficient = proficient,
                              .dice = hasDice ? std::optional<std::string>(compact.toStdString()) : std::nullopt,
                              .damageType = hasDice ? std::optional<rules::DamageType>(type) : std::nullopt,
                              .range = trimmedOrNone(range),
                              .notes = trimmedOrNone(notes)});
}

base::Json customAttackPatch(const rules::CustomAttack& attack) {
  base::Json patch = base::Json::object();
  // The optional keys start as null and are then overwritten by those the attack has. A range the
  // user has cleared is thus sent as an explicit null instead of being left out, which tells a
  // cleared field from an untouched one.
  for (const char* key : {"ability", "dice", "damageType", "range", "notes"}) patch[key] = nullptr;
  // Kept in a local because items() refers to the object it walks, and a temporary would be gone
  // before the loop body runs.
  const base::Json body = attack.toRequestJson();
  for (const auto& [key, value] : body.items()) patch[key] = value;
  return patch;
}

// Carries what make builds across to the constructor, since the base class takes the spec before
// any member of the dialog exists.
struct CustomAttackDialog::Made {
  SheetFormSpec spec;
  std::shared_ptr<QPointer<SheetFormDialog>> dialog;
  // Brings the submit button, dice message and type select in line with the form; run once by the
  // constructor and then on edits of name and dice.
  std::function<void()> follow;
  QWidget* first = nullptr;
};

// The attack goes to both arguments without a move, because the order in which arguments are
// evaluated is not fixed and a move could empty it before make reads it.
CustomAttackDialog::CustomAttackDialog(std::optional<rules::CustomAttack> attack, CustomAttackSave onSave,
                                       std::function<void()> onRemove)
    : CustomAttackDialog(make(attack, std::move(onSave), std::move(onRemove)), attack) {}

CustomAttackDialog::CustomAttackDialog(const std::shared_ptr<Made>& made, std::optional<rules::CustomAttack> attack)
    : SheetFormDialog(std::move(made->spec)), _attack(std::move(attack)), _firstField(made->first) {
  *made->dialog = this;
  // Must come after the slot is filled, because follow skips a dialog it cannot see. It sets the
  // opening state: a new attack has an empty name, so it cannot be submitted yet.
  made->follow();
}

std::shared_ptr<CustomAttackDialog::Made> CustomAttackDialog::make(const std::optional<rules::CustomAttack>& attack,
                                                                   CustomAttackSave onSave,
                                                                   std::function<void()> onRemove) {
  // One form shared by the field callbacks and the submit, so each edit is seen by the others. It
  // lives as long as any callback holding it.
  const auto form = std::make_shared<CustomAttackForm>(attack ? CustomAttackForm::of(*attack) : CustomAttackForm{});
  // Empty for a new attack; an edited one keeps its id through the save.
  const std::string id = attack ? attack->id() : std::string();
  // These slots are empty now, because the dialog and the two fields are created later than the
  // callbacks that use them. The shared pointer lets the callbacks see the later value, and the
  // QPointer inside turns null when the widget is destroyed.
  const auto dialog = std::make_shared<QPointer<SheetFormDialog>>();
  const auto diceField = std::make_shared<QPointer<SheetFormField>>();
  const auto typeSelect = std::make_shared<QPointer<BrindleSelect>>();
  // The submit button, the dice's message and the type select follow every keystroke.
  const auto follow = [form, dialog, diceField, typeSelect] {
    if (*dialog) (*dialog)->setCanSubmit(form->canSubmit());
    if (*diceField) (*diceField)->setError(customAttackDiceProblem(form->dice));
    if (*typeSelect) {
      // Without dice the select gets no handler, so a pick cannot change form->type. The type
      // chosen earlier stays in the form and applies again once dice are typed.
      if (typedDice(form->dice).isEmpty()) {
        (*typeSelect)->setOnChanged({});
      } else {
        (*typeSelect)->setOnChanged([form](const QVariant& value) {
          form->type = static_cast<rules::DamageType>(value.toInt());
        });
      }
    }
  };

  auto* name = new SheetFormField({.label = QStringLiteral("Name"),
                                   .hint = QStringLiteral("Bite"),
                                   .maxLength = 60,
                                   .text = form->name,
                                   .key = QStringLiteral("custom-attack-name"),
                                   .onChanged = [form, follow](const QString& text) {
                                     // The form is updated first, since follow reads the form and
                                     // not the field.
                                     form->name = text;
                                     follow();
                                   }});

  // -1 stands for no ability in the menu; the other items carry the enum's number, which must
  // therefore not be negative.
  std::vector<BrindleMenuItem> abilities{
      {.value = -1, .label = QStringLiteral("None"), .key = QStringLiteral("custom-attack-ability-none")}};
  for (const auto& word : rules::kAbilityWords) {
    abilities.push_back({.value = static_cast<int>(word.value),
                         .label = customRowText(word.label),
                         .key = QStringLiteral("custom-attack-ability-") + customRowText(word.json)});
  }
  auto* ability = new BrindleSelect(std::move(abilities));
  ability->setObjectName(QStringLiteral("custom-attack-ability"));
  ability->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Ability")});
  ability->setValue(form->ability ? static_cast<int>(*form->ability) : -1);
  ability->setOnChanged([form](const QVariant& value) {
    const int picked = value.toInt();
    // Reverses the menu's coding: a negative value becomes none, and other values are cast back to
    // the enum.
    form->ability = picked < 0 ? std::nullopt : std::optional<rules::Ability>(static_cast<rules::Ability>(picked));
  });

  auto* proficient = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Proficient"), form->proficient);
  proficient->setObjectName(QStringLiteral("custom-attack-proficient"));
  proficient->setOnChanged([form, proficient = QPointer<BrindleToggleRow>(proficient)](bool on) {
    form->proficient = on;
    // The row is given its new value by the handler, through a QPointer so that the handler holds
    // no dangling pointer to it.
    if (proficient) proficient->setValue(on);
  });

  auto* damage = new QWidget;
  auto* damageRow = new QHBoxLayout(damage);
  damageRow->setContentsMargins(0, 0, 0, 0);
  damageRow->setSpacing(12);
  auto* dice = new SheetFormField({.label = QStringLiteral("Damage"),
                                   .hint = QStringLiteral("1d6"),
                                   .text = form->dice,
                                   .key = QStringLiteral("custom-attack-dice"),
                                   .onChanged = [form, follow](const QString& text) {
                                     form->dice = text;
                                     follow();
                                   }});
  // The dice keep a fixed width, and the type select, with stretch 1, takes the rest of the row.
  dice->setFixedWidth(140);
  damageRow->addWidget(dice, 0, Qt::AlignTop);
  std::vector<BrindleMenuItem> types;
  // Each item carries the enum's number, which the handler set by follow casts back to a
  // DamageType.
  for (const auto& word : rules::kDamageTypeWords) {
    types.push_back({.value = static_cast<int>(word.value),
                     .label = customRowText(word.label),
                     .key = QStringLiteral("custom-attack-type-") + customRowText(word.json)});
  }
  auto* type = new BrindleSelect(std::move(types));
  type->setObjectName(QStringLiteral("custom-attack-type"));
  type->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Type")});
  type->setValue(static_cast<int>(form->type));
  damageRow->addWidget(type, 1, Qt::AlignBottom);
  *diceField = dice;
  *typeSelect = type;

  // Range and notes only store their text. Neither affects whether the form can be submitted, the
  // dice message or the type select, so they need no follow.
  auto* range = new SheetFormField({.label = QStringLiteral("Range"),
                                    .hint = QStringLiteral("Reach 5 ft."),
                                    .maxLength = 40,
                                    .text = form->range,
                                    .key = QStringLiteral("custom-attack-range"),
                                    .onChanged = [form](const QString& text) { form->range = text; }});
  auto* notes = new SheetFormField({.label = QStringLiteral("Notes"),
                                    .maxLength = 2000,
                                    .lines = 3,
                                    .text = form->notes,
                                    .key = QStringLiteral("custom-attack-notes"),
                                    .onChanged = [form](const QString& text) { form->notes = text; }});

  // onSubmit is an ordinary lambda that calls a coroutine with values. Were it a coroutine itself,
  // it would reach its captures through the lambda object, which could be destroyed with the
  // dialog while a save is waiting. The attack is read from the form at the press, so it has the
  // latest edits.
  return std::make_shared<Made>(Made{
      .spec = {.key = QStringLiteral("custom-attack-dialog"),
               .title = attack ? customRowText(attack->name()) : QStringLiteral("Add an attack"),
               .width = 480,
               .submitLabel = attack ? QStringLiteral("Save") : QStringLiteral("Add"),
               .children = {name, customRowGap(12), ability, customRowGap(4), proficient, customRowGap(4), damage,
                            customRowGap(12), range, customRowGap(12), notes},
               .onSubmit = [form, onSave = std::move(onSave), id] { return saveCustomAttack(onSave, form->attack(id)); },
               .onRemove = std::move(onRemove)},
      .dialog = dialog,
      .follow = follow,
      .first = name->editor()});
}

QCoro::Task<> showCustomAttackDialog(QWidget* context, CustomAttackSave onSave, std::optional<rules::CustomAttack> attack,
                                     std::function<void()> onRemove) {
  // Without an attack the dialog is titled "Add an attack" and submits an empty id; with one it
  // takes the attack's name as title and submits under its id.
  auto* dialog = new CustomAttackDialog(std::move(attack), std::move(onSave), std::move(onRemove));
  co_await showSheetForm(context, dialog, dialog->firstField());
}

int customResourceMost(const std::optional<rules::CustomResource>& resource) {
  // The limit is 99, raised to the stored maximum where that is larger. A resource with 150 uses
  // can thus be opened without being cut down, while one with 20 can go up to 99.
  return resource ? std::max(99, resource->max()) : 99;
}

base::Json customResourcePatch(const CustomResourceValues& values) {
  base::Json patch = base::Json::object();
  patch["name"] = values.name.toStdString();
  patch["max"] = values.max;
  // A resource that never comes back sends recharge as null rather than leaving the key out, so an
  // earlier choice of rest is cleared.
  if (values.recharge) {
    patch["recharge"] = std::string(rules::jsonText(*values.recharge));
  } else {
    patch["recharge"] = nullptr;
  }
  return patch;
}

struct CustomResourceDialog::Made {
  SheetFormSpec spec;
  std::shared_ptr<QPointer<SheetFormDialog>> dialog;
  // The opening state of the submit button. A plain flag is enough here, because later only the
  // name field changes it.
  bool canSubmit = false;
  QWidget* first = nullptr;
};

CustomResourceDialog::CustomResourceDialog(std::optional<rules::CustomResource> resource, CustomResourceSave onSave,
                                           std::function<void()> onRemove)
    : CustomResourceDialog(make(resource, std::move(onSave), std::move(onRemove)), resource) {}

CustomResourceDialog::CustomResourceDialog(const std::shared_ptr<Made>& made,
                                           std::optional<rules::CustomResource> resource)
    : SheetFormDialog(std::move(made->spec)), _resource(std::move(resource)), _firstField(made->first) {
  *made->dialog = this;
  // Set here because the name field reports changes only, and the button needs its state before
  // the first one.
  setCanSubmit(made->canSubmit);
}

std::shared_ptr<CustomResourceDialog::Made> CustomResourceDialog::make(
    const std::optional<rules::CustomResource>& resource, CustomResourceSave onSave, std::function<void()> onRemove) {
  // A new resource starts with an empty name, one use and a return on a long rest. The state is
  // shared by the field callbacks and the submit.
  struct State {
    QString name;
    int max = 1;
    CustomRecharge recharge = CustomRecharge::longRest;
  };
  const auto state = std::make_shared<State>();
  if (resource) {
    state->name = customRowText(resource->name());
    // The stepper's lowest value is 1, so a stored maximum of 0 opens as 1 and is saved that way.
    state->max = std::max(1, resource->max());
    // No recharge means never, a short rest is matched by name, and whatever else is stored shows
    // as a long rest.
    state->recharge = !resource->recharge()                              ? CustomRecharge::never
                      : *resource->recharge() == rules::Rest::shortRest ? CustomRecharge::shortRest
                                                                         : CustomRecharge::longRest;
  }
  const int most = customResourceMost(resource);
  const auto dialog = std::make_shared<QPointer<SheetFormDialog>>();

  auto* name = new SheetFormField({.label = QStringLiteral("Name"),
                                   .hint = QStringLiteral("Luck"),
                                   .maxLength = 100,
                                   .text = state->name,
                                   .key = QStringLiteral("custom-resource-name"),
                                   .onChanged = [state, dialog](const QString& text) {
                                     state->name = text;
                                     // The name alone decides, because the stepper and the
                                     // segments hold a usable value from the start.
                                     if (*dialog) (*dialog)->setCanSubmit(!text.trimmed().isEmpty());
                                   }});

  auto* uses = new QWidget;
  auto* usesRow = new QHBoxLayout(uses);
  usesRow->setContentsMargins(0, 0, 0, 0);
  usesRow->addWidget(styledLabel(QStringLiteral("Uses"), appTheme().text.bodyMedium.withColor(palette::onSurface)), 1);
  auto* stepper = new NumberStepper({.value = state->max, .min = 1, .max = most, .label = QStringLiteral("uses")});
  stepper->setObjectName(QStringLiteral("custom-resource-uses"));
  // Sets the stepper's options anew after each change so that it shows the new value. A lambda
  // cannot name itself, so it receives itself as an argument and passes a copy on to the next
  // handler. With 3 uses, raising calls onChanged(4), which stores 4 and sets the options again
  // with value 4.
  const auto stepperOptions = [state, most, stepper = QPointer<NumberStepper>(stepper)](auto self) -> void {
    if (!stepper) return;
    stepper->setOptions({.value = state->max,
                         .min = 1,
                         .max = most,
                         .label = QStringLiteral("uses"),
                         .onChanged = [state, self](int value) {
                           state->max = value;
                           self(self);
                         },
                         .canRaise = true,
                         .raiseKey = QStringLiteral("custom-resource-uses-raise")});
  };
  // The stepper was made without a handler; this first call gives it one, along with its raise
  // key.
  stepperOptions(stepperOptions);
  usesRow->addWidget(stepper);

  auto* caption = styledLabel(QStringLiteral("Comes back on"), appTheme().text.bodySmall.withColor(palette::secondary));
  std::vector<BrindleSegment> segments;
  // Pairs each choice with the ending of its segment's key; the array's order is the order on
  // screen.
  const std::pair<CustomRecharge, const char*> choices[] = {
      {CustomRecharge::shortRest, "shortRest"}, {CustomRecharge::longRest, "longRest"}, {CustomRecharge::never, "never"}};
  for (const auto& [value, key] : choices) {
    const QString label = value == CustomRecharge::shortRest  ? QStringLiteral("Short rest")
                          : value == CustomRecharge::longRest ? QStringLiteral("Long rest")
                                                              : QStringLiteral("Never");
    segments.push_back({.value = static_cast<int>(value),
                        .label = label,
                        .key = QStringLiteral("custom-resource-recharge-") + QLatin1String(key)});
  }
  auto* recharge = new BrindleSegmented(std::move(segments));
  recharge->setObjectName(QStringLiteral("custom-resource-recharge"));
  recharge->setSelected(static_cast<int>(state->recharge));
  recharge->setOnChanged([state, recharge = QPointer<BrindleSegmented>(recharge)](std::optional<QVariant> value) {
    // A change to no selection is ignored, so the state keeps one of the three choices.
    if (!value) return;
    state->recharge = static_cast<CustomRecharge>(value->toInt());
    if (recharge) recharge->setSelected(*value);
  });
  auto* rechargeRow = new QWidget;
  auto* rechargeLine = new QHBoxLayout(rechargeRow);
  rechargeLine->setContentsMargins(0, 0, 0, 0);
  rechargeLine->addWidget(recharge);
  rechargeLine->addStretch(1);

  // Reads the state when called, which is at the submit. Never becomes an empty recharge, which
  // customResourcePatch writes as null.
  const auto values = [state] {
    return CustomResourceValues{.max = state->max,
                                .name = state->name.trimmed(),
                                .recharge = state->recharge == CustomRecharge::shortRest ? std::optional(rules::Rest::shortRest)
                                            : state->recharge == CustomRecharge::longRest ? std::optional(rules::Rest::longRest)
                                                                                          : std::nullopt};
  };
  // As with the attack, onSubmit hands copies to a separate coroutine. A new resource starts with
  // the button off, since its name is empty.
  return std::make_shared<Made>(Made{
      .spec = {.key = QStringLiteral("custom-resource-dialog"),
               .title = resource ? customRowText(resource->name()) : QStringLiteral("Add a resource"),
               .width = 400,
               .submitLabel = resource ? QStringLiteral("Save") : QStringLiteral("Add"),
               .children = {name, customRowGap(12), uses, customRowGap(12), caption, customRowGap(6), rechargeRow},
               .onSubmit = [values, onSave = std::move(onSave)] { return saveCustomResource(onSave, values()); },
               .onRemove = std::move(onRemove)},
      .dialog = dialog,
      .canSubmit = !state->name.trimmed().isEmpty(),
      .first = name->editor()});
}

QCoro::Task<> showCustomResourceDialog(QWidget* context, CustomResourceSave onSave, std::function<void()> onRemove,
                                       std::optional<rules::CustomResource> resource) {
  auto* dialog = new CustomResourceDialog(std::move(resource), std::move(onSave), std::move(onRemove));
  co_await showSheetForm(context, dialog, dialog->firstField());
}

}  // namespace app::characters
