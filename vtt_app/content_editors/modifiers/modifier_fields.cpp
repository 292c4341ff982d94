/*
 * Turns the JSON of one effect into a column of editing controls and writes the answers back into
 * that JSON. ModifierFields looks up the effect's schema by its type, asks field() for a control
 * per schema field and reports changes to the host through callbacks. Where a choice alters which
 * controls or labels are shown, relayout() drops them and builds them again from the JSON. The
 * effect is reached through a borrowed pointer that rebind() replaces, so a host that moves the
 * JSON has to call it before the next edit. PlainAmountField works on its own copy of an amount
 * and hands back the whole value; spell grants are found again by mark, not by position.
 */
#include "vtt_app/content_editors/modifiers/modifier_fields.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/content_editors/json_field_editor.h"
#include "vtt_app/content_editors/modifiers/level_strip.h"
#include "vtt_app/content_editors/modifiers/modifier_catalogue.h"
#include "vtt_app/content_editors/schema_choices.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/feature_keys.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

using base::Json;
using rules::FieldKind;
using rules::SchemaField;

namespace {

// The level range that a grant's level and a bonus's starting level are held to when typed.
constexpr int kModifierFirstLevel = 1;
constexpr int kModifierLastLevel = 20;
constexpr int kAmountSelectWidth = 240;
constexpr int kSmallNumberWidth = 96;
constexpr int kWideNumberWidth = 160;
constexpr int kFromLevelWidth = 220;
constexpr int kAbilitySelectWidth = 180;
constexpr int kCounterSelectWidth = 220;
// Counted in characters: "From level" has 10 and gets the 96 wide field, "From character level"
// has 20 and gets the 160 wide one.
constexpr int kShortLevelLabel = 12;
// Both the line count the values box is created with and the least height it shrinks to.
constexpr int kValuesLines = 3;
// Stands in the spell menu for an action, not a spell: the select's callback catches it before
// anything is written, so it does not reach a grant. No spell may use it as its key.
const QString kCreateSpellValue = QStringLiteral(":create");

// A missing member, one that is not text and an empty text all read as empty; where the difference
// matters, ask modifierHas.
QString modifierMemberText(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Gives none for a missing member and for anything but a whole number, so 2.5 is none, not 2.
std::optional<int> modifierMemberInt(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  // Clamped while still wide, because a plain cast would wrap: 3000000000 becomes 2147483647, not
  // a negative number.
  return static_cast<int>(std::clamp<long long>(it->get<long long>(), INT_MIN, INT_MAX));
}

// Asks for presence alone: a member holding null or a wrong type counts too. The "choose" toggle
// relies on this, as the member being there is what turns it on.
bool modifierHas(const Json& object, const char* key) { return object.is_object() && object.contains(key); }

// Items that are not text are skipped, so the result can be shorter than the array and its
// positions need not match.
QStringList modifierMemberTexts(const Json& object, const char* key) {
  QStringList texts;
  if (!object.is_object()) return texts;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return texts;
  for (const Json& item : *it) {
    if (item.is_string()) texts << QString::fromStdString(item.get<std::string>());
  }
  return texts;
}

// Starts from an explicit array, so an empty list is stored as [] and not as null.
Json modifierTextList(const QStringList& texts) {
  Json list = Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list;
}

// The whole number a typed text reads as: an optional minus and digits, nothing else.
std::optional<int> readModifierNumber(const QString& text) {
  // Empty text, a lone "-" and a number too big for int fail to convert and give none; each caller
  // decides whether that means a fallback or removing the member.
  bool read = false;
  const int value = text.trimmed().toInt(&read);
  return read ? std::optional<int>(value) : std::nullopt;
}

QLabel* modifierHelpLine(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.bodySmall.withColor(palette::secondary), parent);
  label->setWordWrap(true);
  return label;
}

// A text field; `lines` above 1 makes it a box of that many lines.
characters::SheetFormField* modifierTextField(const QString& label, const QString& text, int lines,
                                              std::function<void(const QString&)> onChanged, QWidget* parent) {
  auto* field = new characters::SheetFormField(
      {.label = label, .lines = lines, .text = text, .onChanged = std::move(onChanged)}, parent);
  // The box keeps its own height and does not take up spare room in the card, while its width
  // still follows the card.
  if (field->box()) field->box()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return field;
}

// A field of whole numbers `width` wide; it takes only "-?[0-9]*" and hands over the number, or none for a
// text that does not read as one.
characters::SheetFormField* modifierNumberField(const QString& label, std::optional<int> value, int width,
                                                std::function<void(std::optional<int>)> onChanged, QWidget* parent) {
  // The callback runs with none while the text is empty or just "-", states the validator lets
  // through during typing, so callers must expect none in the middle of an edit.
  auto* field = modifierTextField(
      label, value ? QString::number(*value) : QString(), 1,
      [onChanged = std::move(onChanged)](const QString& text) {
        if (onChanged) onChanged(readModifierNumber(text));
      },
      parent);
  static const QRegularExpression digits(QStringLiteral("-?[0-9]*"));
  // A line edit does not take ownership of its validator; making it the parent is what deletes the
  // validator along with the field.
  field->lineEdit()->setValidator(new QRegularExpressionValidator(digits, field->lineEdit()));
  field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field->setFixedWidth(width);
  return field;
}

// Comes back without a value or a callback. Callers here set the stored value first and the
// callback after it, so filling the select in cannot be taken for a pick and written back.
BrindleSelect* modifierSelect(std::vector<BrindleMenuItem> items, const QString& label, QWidget* parent) {
  auto* select = new BrindleSelect(std::move(items), parent);
  select->setLook(BrindleSelectLook::filled);
  select->setDecoration(BrindleFieldDecoration{.label = label});
  select->setExpand(true);
  return select;
}

// A counter by name: "None" first when allowed, the counters, then a name no counter has as "<name>
// (missing)", so a reference to a removed counter stays in sight. Answers the name, or none for "None".
BrindleSelect* modifierCounterSelect(const QString& label, const QString& current,
                                     const std::vector<std::string>& counters, bool allowNone,
                                     std::function<void(std::optional<QString>)> onChanged, QWidget* parent) {
  std::vector<BrindleMenuItem> items;
  if (allowNone) items.push_back({.value = QString(), .label = QStringLiteral("None")});
  // An empty name counts as listed, or a field without a counter would gain an entry reading just
  // " (missing)".
  bool listed = current.isEmpty();
  for (const std::string& counter : counters) {
    const QString name = QString::fromStdString(counter);
    items.push_back({.value = name, .label = name});
    listed = listed || name == current;
  }
  if (!listed) items.push_back({.value = current, .label = current + QStringLiteral(" (missing)")});
  auto* select = modifierSelect(std::move(items), label, parent);
  if (counters.empty()) select->setHint(QStringLiteral("No counters yet"));
  // Without a "None" entry no item has the empty value, so an empty name is passed as no value at
  // all instead of an empty text.
  select->setValue(current.isEmpty() && !allowNone ? QVariant() : QVariant(current));
  select->setOnChanged([onChanged = std::move(onChanged)](const QVariant& picked) {
    const QString name = picked.toString();
    onChanged(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
  });
  return select;
}

// A resource or state by key: "Not set", the entries, then a key no entry has as "<key> (missing)".
BrindleSelect* modifierKeySelect(const QString& label, const QString& current,
                                 const std::vector<rules::KeyedName>& entries,
                                 std::function<void(std::optional<QString>)> onChanged, QWidget* parent) {
  std::vector<BrindleMenuItem> items{{.value = QString(), .label = QStringLiteral("Not set")}};
  // Empty is covered by "Not set" and needs no "(missing)" entry.
  bool listed = current.isEmpty();
  for (const rules::KeyedName& entry : entries) {
    const QString key = QString::fromStdString(entry.key);
    // The name is shown but the key is what gets stored. A missing entry can show just its key,
    // since the effect holds no name for it.
    items.push_back({.value = key, .label = QString::fromStdString(entry.name)});
    listed = listed || key == current;
  }
  if (!listed) items.push_back({.value = current, .label = current + QStringLiteral(" (missing)")});
  auto* select = modifierSelect(std::move(items), label, parent);
  select->setValue(current);
  select->setOnChanged([onChanged = std::move(onChanged)](const QVariant& picked) {
    const QString key = picked.toString();
    // None tells the caller to remove the member, so "Not set" leaves no empty key behind in the
    // effect.
    onChanged(key.isEmpty() ? std::nullopt : std::optional<QString>(key));
  });
  return select;
}

// The card's copy of a schema field sent to `JsonFieldEditor`: its own label and hint, and optional for a
// condition or a label that says so. Made once per field.
const SchemaField& cardSchemaField(const std::string& type, const SchemaField& field) {
  // Keyed by effect type as well as field key, because the same key may have another label or hint
  // on another type. The editors are given references into this map, which stay valid as it grows:
  // std::map does not move its elements on insertion.
  static std::map<std::pair<std::string, std::string>, SchemaField> made;
  const auto key = std::make_pair(type, field.key());
  if (const auto found = made.find(key); found != made.end()) return found->second;
  const std::optional<QString> label = modifierFieldLabel(type, field.key());
  // The schema's help text is the fallback; a hint from the modifier catalogue replaces it.
  std::optional<std::string> hint = field.help();
  if (const std::optional<QString> own = modifierFieldHint(type, field.key())) hint = own->toStdString();
  // Any one of the three is enough. The label test keeps a field whose label ends in "(optional)"
  // from being treated as required when the schema does not mark it so.
  const bool optional =
      field.optional() || field.key() == "condition" || (label && label->endsWith(QStringLiteral("(optional)")));
  SchemaField copy(field.key(), label ? label->toStdString() : field.label(), field.kind(),
                   std::make_shared<const rules::SchemaOptions>(field.options()), optional, std::move(hint));
  return made.emplace(key, std::move(copy)).first->second;
}

// An empty answer means the category has no example, and the help line then says just "One per
// line". It returns a reference, so the empty text has to be static too.
const QString& proficiencyExample(const std::string& category) {
  static const std::map<std::string, QString> examples{{"ARMOR", QStringLiteral("Heavy armor")},
                                                       {"WEAPON", QStringLiteral("Martial weapons, or Longswords")},
                                                       {"TOOL", QStringLiteral("Thieves' Tools")},
                                                       {"LANGUAGE", QStringLiteral("Elvish")}};
  static const QString none;
  const auto found = examples.find(category);
  return found == examples.end() ? none : found->second;
}

// Answers null when the effect, its list or the marked grant is gone. The pointer is good until
// the list next changes, so callers look the grant up at each use and do not keep it.
Json* grantByMark(Json& effect, rules::JsonIdentity mark) {
  if (!effect.is_object()) return nullptr;
  const auto spells = effect.find("spells");
  if (spells == effect.end() || !spells->is_array()) return nullptr;
  for (Json& grant : *spells) {
    if (rules::jsonIdentity(grant) == mark) return &grant;
  }
  return nullptr;
}

// Waits for the host's new spell and puts its key into the grant the select belonged to, found again by its
// mark; nothing when the effect or the grant is gone by then.
QCoro::Task<> createGrantSpell(std::function<QCoro::Task<std::optional<rules::KeyedName>>()> create,
                               std::function<Json*()> locate, rules::JsonIdentity mark, std::function<void()> onChanged,
                               std::function<void()> onRelayout) {
  // The parameters are taken by value so that they live in the coroutine while it waits;
  // references to the select's or the fields' members could dangle by the time the spell exists.
  const std::optional<rules::KeyedName> made = co_await create();
  if (!made) co_return;
  // Asked for after the wait, not before: the author may have edited the entry meanwhile, and an
  // earlier pointer could be stale.
  Json* effect = locate ? locate() : nullptr;
  Json* grant = effect ? grantByMark(*effect, mark) : nullptr;
  if (!grant) co_return;
  (*grant)["spell"] = made->key;
  // The existing select was filled before the spell was made and has no entry for its key, so the
  // host is asked to lay out again before it hears of the change.
  if (onRelayout) onRelayout();
  if (onChanged) onChanged();
}

// 240, or as wide as the label needs to show whole, floating or in the empty select's text place.
int amountSelectWidth(const QString& label) {
  const BrindleSelectStyle& style = BrindleSelectStyle::standard();
  // The label is drawn in one font when floating and in another when it stands in the empty field,
  // so the wider of the two decides.
  const double text = std::max(QFontMetricsF(style.fieldLabel.font()).horizontalAdvance(label),
                               QFontMetricsF(style.fieldText.font()).horizontalAdvance(label));
  const int needed =
      static_cast<int>(std::ceil(text)) + 2 * style.fieldPadding + style.chevronGap + style.chevronSize + 2;
  // A label needing 200 still gets 240; one needing 300 gets 300.
  return std::max(kAmountSelectWidth, needed);
}

// The amount's kind select, standing at the bottom of a box as tall as the controls beside it, so the row's
// boxes line up at their bottom edges.
class AmountTypeHolder : public QWidget {
 public:
  // The stretch goes in first, so the select that PlainAmountField adds to this layout later is
  // pushed to the bottom.
  AmountTypeHolder(QWidget* peer, QWidget* parent) : QWidget(parent), _peer(peer) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
  }
  // With a select 40 high beside controls 56 high this asks for 56, and the stretch fills the 16
  // above the select. Hidden controls count as 0. Nothing here notices when the controls change,
  // so whoever changes them must call updateGeometry().
  QSize sizeHint() const override {
    const QSize own = QWidget::sizeHint();
    const int beside = _peer && !_peer->isHidden() ? _peer->sizeHint().height() : 0;
    return {own.width(), std::max(own.height(), beside)};
  }

 private:
  // A guarded pointer, because the controls are a sibling widget that may be destroyed before this
  // one.
  QPointer<QWidget> _peer;
};

}  // namespace

// ----- PlainAmountField -----

PlainAmountField::PlainAmountField(PlainAmountFieldOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  // An empty context stands in for none, so the code below can dereference it without checking.
  if (!_options.context) _options.context = std::make_shared<const ModifierContext>();
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(8);
  auto* row = new QWidget(this);
  auto* wrap = new WrapLayout(12, 8, row);
  wrap->setContentsMargins(0, 0, 0, 0);
  const ModifierContext& context = *_options.context;
  const QString current = _options.amount ? modifierMemberText(*_options.amount, "type") : QString();
  std::vector<BrindleMenuItem> items;
  if (_options.optional) items.push_back({.value = QString(), .label = QStringLiteral("None")});
  items.push_back({.value = QStringLiteral("fixed"), .label = QStringLiteral("A number")});
  items.push_back({.value = QStringLiteral("proficiencyBonus"), .label = QStringLiteral("Its proficiency bonus")});
  items.push_back({.value = QStringLiteral("abilityModifier"), .label = QStringLiteral("An ability modifier")});
  items.push_back({.value = QStringLiteral("perLevel"), .label = context.levelLabel});
  // Offered without any counters too when the stored amount already uses one; otherwise the select
  // would have no entry for the current type.
  if (!context.counters.empty() || current == QStringLiteral("column")) {
    items.push_back({.value = QStringLiteral("column"), .label = QStringLiteral("From a counter")});
  }
  items.push_back({.value = QStringLiteral("byLevel"), .label = QStringLiteral("Set for each level")});
  _controls = new QWidget(row);
  auto* line = new QHBoxLayout(_controls);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  line->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
  // Created after the controls, since it takes them as its peer, but added to the wrap layout
  // before them so that it stands on the left.
  _typeBox = new AmountTypeHolder(_controls, row);
  _type = modifierSelect(std::move(items), _options.label, _typeBox);
  _type->setObjectName(QStringLiteral("amount-type"));
  _type->setFixedWidth(amountSelectWidth(_options.label));
  // No amount is the empty value, the one the "None" entry carries.
  _type->setValue(_options.amount ? QVariant(current) : QVariant(QString()));
  _type->setOnChanged([this](const QVariant& picked) { this->picked(picked.toString()); });
  _typeBox->layout()->addWidget(_type);
  wrap->addWidget(_typeBox);
  wrap->addWidget(_controls);
  _column->addWidget(row);
  buildControls();
}

// Replaces the whole amount with a fresh one of the picked type, so members of the former type do
// not linger: going from "fixed" 5 to "perLevel" and back does not bring the 5 back. A type
// without a schema leaves the amount as it was.
void PlainAmountField::picked(const QString& type) {
  if (type.isEmpty()) {
    _options.amount.reset();
  } else if (type == QStringLiteral("column")) {
    const auto& counters = _options.context->counters;
    // Starts on the first counter, or on an empty name when the class table has none, as front()
    // on an empty list is undefined.
    _options.amount = Json{{"type", "column"}, {"column", counters.empty() ? std::string() : counters.front()}};
  } else if (type == QStringLiteral("byLevel")) {
    // Starts with a 1 for each level of the strip, so the list has the strip's full length from
    // the beginning.
    _options.amount = Json{{"type", "byLevel"}, {"values", Json(std::vector<int>(kStripLevels, 1))}};
  } else if (const rules::TypeSchema* schema = rules::amountSchema(type.toStdString())) {
    _options.amount = schema->defaults();
  } else {
    return;
  }
  // The controls are made to fit the new amount before the host hears of it. The type select
  // itself is not among them, so the widget whose callback is running survives the rebuild.
  buildControls();
  changed();
}

// Rebuilds what stands beside or below the type select from the current amount. Types with no
// branch here, such as "proficiencyBonus", get no controls.
void PlainAmountField::buildControls() {
  for (QWidget* old : _controls->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  // Deletion waits for the event loop, so the old widgets are detached now; otherwise the count of
  // children at the end would include them and show a row that should be hidden.
  for (QWidget* old : _controls->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) old->setParent(nullptr);
  // The level strip is a child of the whole field, not of the controls row, so the loops above do
  // not reach it.
  if (_strip) {
    _strip->hide();
    _strip->deleteLater();
    _strip = nullptr;
  }
  _controls->setVisible(false);
  if (!_options.amount) return;
  const QString type = modifierMemberText(*_options.amount, "type");
  auto* line = static_cast<QHBoxLayout*>(_controls->layout());
  // The member name serves twice: it picks the stored number and forms the object name, such as
  // "amount-multiplier".
  const auto number = [this, line](const QString& label, const char* member,
                                   std::function<void(std::optional<int>)> set) {
    auto* field = modifierNumberField(label, modifierMemberInt(*_options.amount, member), kSmallNumberWidth,
                                      std::move(set), _controls);
    field->setObjectName(QStringLiteral("amount-") + QString::fromLatin1(member));
    line->addWidget(field, 0, Qt::AlignBottom);
  };
  if (type == QStringLiteral("fixed")) {
    // Clearing the number stores 0, so the amount keeps its "value" member while the author
    // retypes it.
    number(QStringLiteral("Number"), "value", [this](std::optional<int> typed) {
      (*_options.amount)["value"] = typed.value_or(0);
      changed();
    });
  } else if (type == QStringLiteral("perLevel")) {
    // The fallback is 1 here, not 0, so a cleared field means once per level instead of nothing.
    number(QStringLiteral("Times"), "multiplier", [this](std::optional<int> typed) {
      (*_options.amount)["multiplier"] = typed.value_or(1);
      changed();
    });
  } else if (type == QStringLiteral("abilityModifier")) {
    std::vector<BrindleMenuItem> abilities;
    for (const ChoiceOption& option : abilityOptions())
      abilities.push_back({.value = option.value, .label = option.label});
    auto* ability = modifierSelect(std::move(abilities), QStringLiteral("Ability"), _controls);
    ability->setObjectName(QStringLiteral("amount-ability"));
    ability->setFixedWidth(kAbilitySelectWidth);
    ability->setValue(modifierMemberText(*_options.amount, "ability"));
    ability->setOnChanged([this](const QVariant& picked) {
      (*_options.amount)["ability"] = picked.toString().toStdString();
      changed();
    });
    line->addWidget(ability, 0, Qt::AlignBottom);
    // Unlike the other numbers the minimum may be absent: an empty field removes the member and
    // does not store 0, which would be a real lower limit.
    number(QStringLiteral("At least"), "minimum", [this](std::optional<int> typed) {
      if (typed) {
        (*_options.amount)["minimum"] = *typed;
      } else {
        _options.amount->erase("minimum");
      }
      changed();
    });
  } else if (type == QStringLiteral("column")) {
    auto* counter = modifierCounterSelect(
        QStringLiteral("Counter"), modifierMemberText(*_options.amount, "column"), _options.context->counters, false,
        [this](std::optional<QString> name) {
          // This select has no "None" entry, so an empty answer is not a choice and the stored
          // counter stays.
          if (!name) return;
          (*_options.amount)["column"] = name->toStdString();
          changed();
        },
        _controls);
    counter->setObjectName(QStringLiteral("amount-column"));
    counter->setFixedWidth(kCounterSelectWidth);
    line->addWidget(counter, 0, Qt::AlignBottom);
  } else if (type == QStringLiteral("byLevel")) {
    QStringList values;
    const auto stored = _options.amount->find("values");
    if (stored != _options.amount->end() && stored->is_array()) {
      // An entry that is not a number still takes its place as a blank, so later values stay at
      // their own level. A fraction is cut: [1, "x", 2.5] shows as 1, blank, 2.
      for (const Json& value : *stored)
        values << (value.is_number() ? QString::number(value.get<long long>()) : QString());
    }
    _strip = new LevelStrip({.label = _options.label,
                             .values = values,
                             .onChanged =
                                 [this](const QStringList& next) {
                                   // The whole list is written on each change, and a blank or
                                   // unreadable level becomes 0, so the stored values are whole
                                   // numbers throughout.
                                   Json list = Json::array();
                                   for (const QString& text : next)
                                     list.push_back(readModifierNumber(text).value_or(0));
                                   (*_options.amount)["values"] = std::move(list);
                                   // The strip is handed the new texts in place. Calling
                                   // buildControls() here would replace the strip in the middle of
                                   // an edit.
                                   LevelStripOptions shown = _strip->options();
                                   shown.values = next;
                                   _strip->setOptions(std::move(shown));
                                   changed();
                                 },
                             .numbers = true},
                            this);
    _strip->setObjectName(QStringLiteral("amount-levels"));
    _column->addWidget(_strip);
  }
  // The row shows only if something was put in it: it stays hidden for "proficiencyBonus" and for
  // "byLevel", whose strip stands below it.
  _controls->setVisible(!_controls->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
  // The holder's height depends on the controls just replaced, and it has no other way of learning
  // that its size hint is out of date.
  _typeBox->updateGeometry();
}

// Hands over the complete amount, not the member that changed; none stands for no amount.
void PlainAmountField::changed() {
  if (_options.onChanged) _options.onChanged(_options.amount);
}

// ----- ModifierFields -----

ModifierFields::ModifierFields(ModifierFieldsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  if (!_options.context) _options.context = std::make_shared<const ModifierContext>();
  // Without a locate callback, or when it finds nothing, the pointer stays null and build() leaves
  // the column empty.
  _effect = _options.locate ? _options.locate() : nullptr;
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(4);
  build();
}

// For an effect whose JSON has moved but still means the same: controls are repointed, not
// rebuilt. The schema editors hold a pointer of their own and are updated one by one, while the
// other callbacks read _effect when they run. Use relayout() when the content calls for other
// controls.
void ModifierFields::rebind(Json* effect) {
  _effect = effect;
  for (JsonFieldEditor* editor : findChildren<JsonFieldEditor*>()) editor->setObject(effect);
}

void ModifierFields::build() {
  // A missing effect, one that is not an object or a type without a schema gives an empty column,
  // not an error.
  if (!_effect || !_effect->is_object()) return;
  const rules::TypeSchema* schema = rules::effectSchema(modifierType(*_effect));
  if (!schema) return;
  // Pointers into the schema, so the order can be changed for display without copying fields or
  // touching the schema.
  std::vector<const SchemaField*> fields;
  for (const SchemaField& schemaField : schema->fields()) fields.push_back(&schemaField);
  // Puts the "choose" toggle above the values whose label depends on it: category, values, choose
  // becomes category, choose, values. Nothing moves when either is missing or they already stand
  // in that order.
  if (schema->type() == "proficiency") {
    const auto at = [&fields](std::string_view key) {
      return std::find_if(fields.begin(), fields.end(), [key](const SchemaField* f) { return f->key() == key; });
    };
    const auto values = at("values");
    const auto choose = at("choose");
    if (values != fields.end() && choose != fields.end() && values < choose) {
      // Taken out before the erase, which invalidates the iterator it is read through.
      const SchemaField* moved = *choose;
      fields.erase(choose);
      fields.insert(at("values"), moved);
    }
  }
  for (const SchemaField* schemaField : fields) {
    // A null answer means the field is not shown on this card.
    if (QWidget* editor = field(*schemaField)) _column->addWidget(editor);
  }
}

// Runs from callbacks of the very widgets it replaces, such as a toggle or a remove button, so
// they are hidden now and deleted once control is back in the event loop. It does not report a
// change; callers do that themselves.
void ModifierFields::relayout() {
  for (QWidget* old : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  build();
}

// The common way to write one member: a value sets it, none removes it altogether instead of
// leaving null. The host is told after the write, and not at all when there is no effect to write
// to.
void ModifierFields::store(const std::string& key, std::optional<Json> value) {
  if (!_effect || !_effect->is_object()) return;
  if (value) {
    (*_effect)[key] = std::move(*value);
  } else {
    _effect->erase(key);
  }
  if (_options.onChanged) _options.onChanged();
}

// Chooses the control for one schema field. The special cases by type and key come first, then any
// amount, and JsonFieldEditor takes what is left, so a new special case has to stand above those
// two. Requires an effect that build() has already checked.
QWidget* ModifierFields::field(const SchemaField& schemaField) {
  const Json& effect = *_effect;
  const ModifierContext& context = *_options.context;
  const std::string type = modifierType(effect);
  const std::string& key = schemaField.key();
  const QString shownLabel = modifierFieldLabel(type, key).value_or(QString::fromStdString(schemaField.label()));
  QString name = QString::fromStdString(key);
  const bool isKey = key == "key";
  QWidget* made = nullptr;
  // The key is not offered for editing; on a card added in this session it is worked out from the
  // name below.
  if ((type == "resource" || type == "state") && isKey) return nullptr;
  if ((type == "resource" || type == "state") && key == "name") {
    const bool resource = type == "resource";
    // A stored key is what recharges, states and spent uses refer to: it follows the name only on a card
    // added in this session.
    made = modifierTextField(
        resource ? QStringLiteral("Name, as the sheet shows it") : QStringLiteral("Name, as its chip shows it"),
        modifierMemberText(effect, "name"), 1,
        [this, resource](const QString& text) {
          // Writes the members directly because name and key may change together: store() would
          // tell the host about a new name while the key was still the old one.
          if (!_effect || !_effect->is_object()) return;
          (*_effect)["name"] = text.toStdString();
          if (_options.added) {
            (*_effect)["key"] = resource ? rules::slug(text.toStdString(), "uses") : stateKey(text.toStdString());
          }
          if (_options.onChanged) _options.onChanged();
        },
        this);
  } else if (type == "state" && key == "startedBy") {
    made = modifierKeySelect(
        QStringLiteral("Started by (spending a use turns it on)"), modifierMemberText(effect, "startedBy"),
        context.resources,
        [this](std::optional<QString> picked) {
          store("startedBy", picked ? std::optional<Json>(picked->toStdString()) : std::nullopt);
        },
        this);
    name = QStringLiteral("state-started-by");
  } else if (key == "whileState") {
    // Goes by the key alone, so every effect type whose schema has "whileState" gets this select.
    made = modifierKeySelect(
        QStringLiteral("Only while"), modifierMemberText(effect, "whileState"), context.states,
        [this](std::optional<QString> picked) {
          store("whileState", picked ? std::optional<Json>(picked->toStdString()) : std::nullopt);
        },
        this);
  } else if (type == "resourceRecharge" && key == "resource") {
    std::vector<BrindleMenuItem> items;
    for (const rules::KeyedName& resource : context.resources) {
      items.push_back({.value = QString::fromStdString(resource.key), .label = QString::fromStdString(resource.name)});
    }
    auto* select = modifierSelect(std::move(items), QStringLiteral("Which uses"), this);
    // The menu is empty in this case, and the hint says what has to be added before there is
    // anything to pick.
    if (context.resources.empty()) select->setHint(QStringLiteral("No uses yet: add them first"));
    select->setValue(modifierMemberText(effect, "resource"));
    select->setOnChanged([this](const QVariant& picked) { store("resource", Json(picked.toString().toStdString())); });
    made = select;
  } else if (type == "proficiency" && key == "category") {
    std::vector<BrindleMenuItem> items{
        {.value = QStringLiteral("SKILL"), .label = QStringLiteral("Skills")},
        {.value = QStringLiteral("SAVING_THROW"), .label = QStringLiteral("Saving throws")},
        {.value = QStringLiteral("ARMOR"), .label = QStringLiteral("Armor")},
        {.value = QStringLiteral("WEAPON"), .label = QStringLiteral("Weapons")},
        {.value = QStringLiteral("TOOL"), .label = QStringLiteral("Tools")},
        {.value = QStringLiteral("LANGUAGE"), .label = QStringLiteral("Languages")}};
    auto* select = modifierSelect(std::move(items), QStringLiteral("Proficiency in"), this);
    select->setValue(modifierMemberText(effect, "category"));
    select->setOnChanged([this](const QVariant& picked) {
      if (!_effect || !_effect->is_object()) return;
      const std::string category = picked.toString().toStdString();
      // Picking the current category again must not go on, since the lines below empty the values.
      if (modifierMemberText(*_effect, "category").toStdString() == category) return;
      (*_effect)["category"] = category;
      (*_effect)["values"] = Json::array();
      // The values control differs by category, chips for skills and a text box for armor, so the
      // fields are built again before the host is told.
      relayout();
      if (_options.onChanged) _options.onChanged();
    });
    made = select;
  } else if (type == "proficiency" && key == "values") {
    made = proficiencyValues();
  } else if ((type == "proficiency" || type == "spellBonus") && key == "choose") {
    // An item is not offered the choice, but one that already has it still shows the toggle so it
    // can be seen and turned off.
    if (context.forItem && !modifierHas(effect, "choose")) return nullptr;
    if (type == "proficiency") {
      made = choose(QStringLiteral("proficiency-choose"), std::nullopt, QStringLiteral("Let the player choose"),
                    QStringLiteral("Off: they get every one picked below"),
                    QStringLiteral("They pick from the ones below"), QStringLiteral("how many to choose"));
    } else {
      made = choose(QStringLiteral("spell-bonus-choose"), 10, QStringLiteral("The player picks which spells"),
                    QStringLiteral("Off: every spell that fits"),
                    QStringLiteral("They pick from the spells they know that fit"),
                    QStringLiteral("how many spells to pick"));
    }
    // The box made by choose() has no object name; the toggle inside it carries the key. Taking
    // over the empty name keeps the line at the end from calling the box "choose".
    name = made->objectName();
  } else if (type == "spells" && key == "spells") {
    made = spellGrants();
  } else if (type == "spellBonus" && key == "fromLevel") {
    made = modifierNumberField(
        context.fromLevelLabel + QStringLiteral(" (optional)"), modifierMemberInt(effect, "fromLevel"), kFromLevelWidth,
        [this](std::optional<int> typed) {
          // Typing 25 stores 20, while 0, a negative number or an empty field removes the member,
          // which leaves the bonus without a starting level.
          if (!typed || *typed < kModifierFirstLevel) {
            store("fromLevel", std::nullopt);
          } else {
            store("fromLevel", Json(std::min(*typed, kModifierLastLevel)));
          }
        },
        this);
  } else if ((type == "martialArts" || type == "weaponBonus") && key == "diceColumn") {
    made = modifierCounterSelect(
        type == "martialArts" ? QStringLiteral("Damage die from a counter")
                              : QStringLiteral("Extra dice from a counter"),
        modifierMemberText(effect, "diceColumn"), context.counters, true,
        [this](std::optional<QString> picked) {
          // "None" removes the member, so the effect is left without a dice counter instead of
          // with an empty name.
          store("diceColumn", picked ? std::optional<Json>(picked->toStdString()) : std::nullopt);
        },
        this);
  } else if (schemaField.kind() == FieldKind::amount) {
    std::optional<Json> amount;
    // The amount is copied, and anything but an object counts as none. The field edits its copy
    // and answers through store(), so rebind() has nothing to update in it.
    if (const auto it = effect.find(key); it != effect.end() && it->is_object()) amount = *it;
    made =
        new PlainAmountField({.label = shownLabel,
                              .amount = std::move(amount),
                              .optional = schemaField.optional(),
                              .context = _options.context,
                              .onChanged = [this, key](std::optional<Json> answer) { store(key, std::move(answer)); }},
                             this);
  } else {
    // This editor is given the effect itself and its callback merely passes the news on, which is
    // why rebind() has to hand it the new pointer.
    made = new JsonFieldEditor(
        _effect, cardSchemaField(type, schemaField),
        [this] {
          if (_options.onChanged) _options.onChanged();
        },
        this);
  }
  // Every case that returns null has left by now, so there is a widget to name.
  made->setObjectName(name);
  return made;
}

// Here `key` is just the object name of the toggle; the member written is "choose" for both effect
// types. The off and on texts are its subtitles, `what` labels the stepper, and no `max` means no
// upper limit short of INT_MAX.
QWidget* ModifierFields::choose(const QString& key, std::optional<int> max, const QString& title, const QString& off,
                                const QString& on, const QString& what) {
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  const std::optional<int> count = modifierMemberInt(*_effect, "choose");
  // Presence decides, not the count: a "choose" holding something other than a whole number still
  // shows as on, with 1 as its number.
  const bool chosen = modifierHas(*_effect, "choose");
  auto* row = new BrindleToggleRow(BrindleToggleLook::switchTrack, title, chosen, {}, box);
  row->setObjectName(key);
  row->setSubtitle(chosen ? on : off);
  // The values' wording depends on it too: the fields start over.
  row->setOnChanged([this](bool now) {
    // Switching on starts at 1; switching off removes the member, so the former count is not
    // remembered.
    store("choose", now ? std::optional<Json>(1) : std::nullopt);
    relayout();
  });
  column->addWidget(row);
  if (chosen) {
    auto* line = new QWidget(box);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);
    layout->addWidget(styledLabel(QStringLiteral("How many"), appTheme().text.bodyMedium, line));
    layout->addStretch();
    characters::NumberStepperStyle style = characters::NumberStepperStyle::standard();
    style.valueWidth = 24;
    characters::NumberStepper* stepper = nullptr;
    // A stored 0 or -3 is shown as 1, the least the stepper allows; the JSON keeps its value until
    // the author steps.
    const int shown = std::max(count.value_or(1), 1);
    stepper = new characters::NumberStepper(
        {.value = shown, .min = 1, .max = max.value_or(INT_MAX), .label = what, .compact = true}, line, style);
    stepper->setObjectName(key + QStringLiteral("-count"));
    // Set a second time because the callback needs the stepper's own pointer, which does not exist
    // until it has been constructed.
    stepper->setOptions({.value = shown,
                         .min = 1,
                         .max = max.value_or(INT_MAX),
                         .label = what,
                         .onChanged =
                             [this, stepper](int next) {
                               // The new number is put back into the same stepper. No relayout is
                               // needed, as the wording depends on whether there is a count and
                               // not on its size.
                               characters::NumberStepperOptions options = stepper->options();
                               options.value = next;
                               stepper->setOptions(std::move(options));
                               store("choose", Json(next));
                             },
                         .compact = true});
    layout->addWidget(stepper);
    column->addWidget(line);
  }
  return box;
}

// Skills and saving throws come from fixed lists and are picked as chips; the other categories are
// free text with one entry per line. Both store the complete list on each change. The wording
// follows "choose": with it the list narrows the player's choice and an empty one means any.
QWidget* ModifierFields::proficiencyValues() {
  const Json& effect = *_effect;
  const std::string category =
      modifierHas(effect, "category") ? modifierMemberText(effect, "category").toStdString() : std::string("SKILL");
  const bool chosen = modifierHas(effect, "choose");
  const QStringList values = modifierMemberTexts(effect, "values");
  const auto storeValues = [this](const QStringList& picked) { store("values", modifierTextList(picked)); };
  if (category == "SKILL" || category == "SAVING_THROW") {
    const bool skills = category == "SKILL";
    QString label;
    if (skills) {
      label = chosen ? QStringLiteral("Choose from: none picked means any skill") : QStringLiteral("Which skills");
    } else {
      label = chosen ? QStringLiteral("Choose from: none picked means any") : QStringLiteral("Which saving throws");
    }
    return new ChoiceChips({.label = label,
                            .options = skills ? skillOptions() : abilityOptions(),
                            .selected = values,
                            .onChanged = storeValues,
                            .key = QStringLiteral("values")},
                           this);
  }
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* field = modifierTextField(
      chosen ? QStringLiteral("Choose from (any when empty)") : QStringLiteral("Which"), values.join(QLatin1Char('\n')),
      kValuesLines, [storeValues](const QString& text) { storeValues(parseLines(text)); }, box);
  // Three lines at least, and as many as it holds.
  QPlainTextEdit* text = field->box();
  const auto grow = [text] {
    // Counts the lines the author entered, not the rows a long one wraps into. With a line spacing
    // of 16, five entries give 5.5 * 16 = 88 plus the frame, and one or two entries still give 3.5
    // * 16 = 56.
    const int lines = std::max(kValuesLines, text->document()->blockCount());
    const double line = QFontMetricsF(text->font()).lineSpacing();
    // The document margin and the frame each count twice, for top and bottom; without them the
    // last line would be cut off.
    const int frame = static_cast<int>(2 * text->document()->documentMargin()) + 2 * text->frameWidth();
    text->setFixedHeight(static_cast<int>(std::ceil((lines + 0.5) * line)) + frame);
  };
  // Called once by hand for the stored text, which was set before the signal is connected.
  grow();
  QObject::connect(text, &QPlainTextEdit::textChanged, text, grow);
  column->addWidget(field);
  const QString& example = proficiencyExample(category);
  column->addWidget(modifierHelpLine(
      example.isEmpty() ? QStringLiteral("One per line") : QStringLiteral("One per line, such as ") + example, box));
  return box;
}

// Builds a row for each grant: its spell, its level and a remove button. Callbacks hold the
// grant's mark and look it up when they run, since a position shifts when an earlier grant is
// removed and a pointer can dangle when the list grows.
QWidget* ModifierFields::spellGrants() {
  const ModifierContext& context = *_options.context;
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(styledLabel(QStringLiteral("Spells"), appTheme().text.labelLarge, box));
  const QString levelLabel = context.fromLevelLabel;
  const int levelWidth = levelLabel.size() <= kShortLevelLabel ? kSmallNumberWidth : kWideNumberWidth;
  const auto spells = _effect->find("spells");
  if (spells != _effect->end() && spells->is_array()) {
    for (Json& grant : *spells) {
      // An entry that is not an object gets no row but stays in the list untouched.
      if (!grant.is_object()) continue;
      const rules::JsonIdentity mark = rules::markJson(grant);
      // Reads _effect at the time of the call, so it follows a rebind().
      const auto find = [this, mark]() { return _effect ? grantByMark(*_effect, mark) : nullptr; };
      auto* row = new QWidget(box);
      row->setObjectName(QStringLiteral("spell-grant"));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(8);
      const QString current = modifierMemberText(grant, "spell");
      std::vector<BrindleMenuItem> items;
      bool listed = false;
      for (const rules::KeyedName& spell : context.spells) {
        const QString key = QString::fromStdString(spell.key);
        items.push_back({.value = key, .label = QString::fromStdString(spell.name)});
        listed = listed || key == current;
      }
      // A spell the library does not have, or an empty key, keeps an entry of its own labelled
      // with the key, so the select can show what is stored.
      if (!listed) items.push_back({.value = current, .label = current});
      if (context.createSpell) {
        items.push_back({.value = kCreateSpellValue, .label = QStringLiteral("Create a custom spell\u2026")});
      }
      auto* select = modifierSelect(std::move(items), QStringLiteral("Spell"), row);
      select->setObjectName(QStringLiteral("grant-spell"));
      select->setValue(current);
      select->setOnChanged([this, find, mark, select](const QVariant& picked) {
        // Looked up before either path, so a pick for a grant that is already gone neither writes
        // nor opens the spell editor.
        Json* chosen = find();
        if (!chosen) return;
        if (picked.toString() == kCreateSpellValue) {
          select->setValue(modifierMemberText(*chosen, "spell"));  // the grant keeps its spell until one is made
          // The task goes on after this handler returns, so it gets the mark and the host's
          // callbacks, not the `chosen` pointer or these fields. For the same reason it uses the
          // host's relayout and not the one here. Failures go to the app log.
          platform::detach(createGrantSpell(_options.context->createSpell, _options.locate, mark, _options.onChanged,
                                            _options.onRelayout),
                           "Creating a spell", AppLog::shared().failureSink("content"));
          return;
        }
        (*chosen)["spell"] = picked.toString().toStdString();
        if (_options.onChanged) _options.onChanged();
      });
      // A grant without a level shows 1, but nothing is written until the author types.
      auto* level = modifierNumberField(
          levelLabel, modifierMemberInt(grant, "level").value_or(1), levelWidth,
          [this, find](std::optional<int> typed) {
            // The level is held to 1 to 20 and the member is kept: 25 stores 20, 0 stores 1 and an
            // empty field stores 1.
            Json* chosen = find();
            if (!chosen) return;
            (*chosen)["level"] = std::clamp(typed.value_or(1), kModifierFirstLevel, kModifierLastLevel);
            if (_options.onChanged) _options.onChanged();
          },
          row);
      level->setObjectName(QStringLiteral("grant-level"));
      auto* remove = new BrindleIconButton(icons::trash, row);
      remove->setObjectName(QStringLiteral("remove-spell"));
      remove->setTooltip(QStringLiteral("Remove spell"));
      remove->setAccessibleName(QStringLiteral("Remove spell"));
      remove->setOnPressed([this, mark] {
        if (!_effect) return;
        Json& list = (*_effect)["spells"];
        for (auto it = list.begin(); it != list.end(); ++it) {
          if (rules::jsonIdentity(*it) == mark) {
            list.erase(it);
            // Erasing invalidates the iterator, so the loop has to end here; the mark belongs to
            // one grant, so there is nothing more to look for.
            break;
          }
        }
        // The row goes before the host is told. The pressed button is part of it, and lives until
        // the event loop because relayout() defers deletion.
        relayout();
        if (_options.onChanged) _options.onChanged();
      });
      line->addWidget(select, 1, Qt::AlignBottom);
      line->addWidget(level, 0, Qt::AlignBottom);
      line->addWidget(remove, 0, Qt::AlignVCenter);
      column->addWidget(row);
    }
  }
  auto* add = new BrindleButton(QStringLiteral("Add spell"), BrindleButtonKind::text, box);
  add->setObjectName(QStringLiteral("add-spell"));
  add->setIcon(icons::add);
  // A new grant starts on the first library spell, and front() on an empty list is undefined, so
  // without spells the button gets no action.
  if (!context.spells.empty()) {
    add->setOnPressed([this] {
      if (!_effect || !_effect->is_object()) return;
      Json& list = (*_effect)["spells"];
      // A missing list, which the lookup above has just created as null, or a member of another
      // type becomes an empty array before the append.
      if (!list.is_array()) list = Json::array();
      list.push_back(Json{{"spell", _options.context->spells.front().key}, {"level", 1}});
      // The new grant gets its mark and its row here, when spellGrants() goes through the list
      // again.
      relayout();
      if (_options.onChanged) _options.onChanged();
    });
  }
  column->addWidget(add, 0, Qt::AlignLeft);
  return box;
}

}  // namespace app::content_editors
