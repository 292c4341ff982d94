/*
 * Builds form controls for one schema field of a JSON object and writes edits back into that
 * object. `JsonFieldEditor` picks the control by the field's kind; amounts, spell lists, beast
 * shapes and spell filters get editors of their own, which work on a copy and report it whole. An
 * amount or a filter in turn builds `JsonFieldEditor`s over its copy, so an edit climbs from the
 * inner field to the copy, to the outer `set` and then to the owner's callback. A callback may
 * make the owner rebuild the fields, so reporting comes after the other work.
 */
#include "vtt_app/content_editors/json_field_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/content_editors/schema_choices.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::content_editors {

using base::Json;
using rules::FieldKind;

namespace {

// Help under a field is cut after this many lines, so a long hint can't push the form apart.
constexpr int kMostHelpLines = 2;
// The ceiling for the level that a new beast shape row suggests.
constexpr int kLastLevel = 20;

// A rounded outline around a structured field, its label as a caption at the top.
class SchemaFieldFrame : public QWidget {
 public:
  SchemaFieldFrame(const QString& label, QWidget* parent) : QWidget(parent) {
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(12, 10, 12, 12);
    _column->setSpacing(8);
    _column->addWidget(styledLabel(label, appTheme().text.labelLarge, this));
  }
  QVBoxLayout* column() const { return _column; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette::outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    // The half pixel inset puts the one pixel pen on pixel centres, inside the widget; drawn on
    // the bare rectangle, the outline would be half clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  QVBoxLayout* _column;
};

QLabel* helpLine(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.bodySmall.withColor(palette::secondary), parent);
  label->setWordWrap(true);
  // With a line spacing of 16 this allows 2 * 16 + 2 = 34 pixels. The cap is fixed when the label
  // is made, so a caller that wants the full text lifts it again, as `SpellFilterEditor` does.
  label->setMaximumHeight(kMostHelpLines * label->fontMetrics().lineSpacing() + 2);
  return label;
}

std::optional<QString> helpText(const std::optional<std::string>& help) {
  if (!help) return std::nullopt;
  return QString::fromStdString(*help);
}

// A whole number in the text, or none (a text that doesn't read leaves the stored number alone).
std::optional<int> typedInteger(const QString& text) {
  // The whole trimmed text must be a number that fits an int: " 12 " gives 12, while "", "3a" and
  // "99999999999" give none.
  bool read = false;
  const int value = text.trimmed().toInt(&read);
  return read ? std::optional<int>(value) : std::nullopt;
}

// Reads an integer member, with `absent` standing in for a missing one and also for one of another
// type: "3" as text or 2.5 reads as absent.
int memberInt(const Json& object, const char* key, int absent) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<int>() : absent;
}

QString memberText(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The items of a stored list that are objects; anything else reads as no rows.
Json objectItems(const Json* stored) {
  // The result is a copy, and row indexes in the editors count in it, not in the stored list. With
  // [{..}, 7, {..}] stored, the second object is row 1, and the next report writes the two objects
  // alone.
  Json items = Json::array();
  if (!stored || !stored->is_array()) return items;
  for (const Json& item : *stored) {
    if (item.is_object()) items.push_back(item);
  }
  return items;
}

characters::SheetFormField* textField(const QString& label, const QString& text, int lines,
                                      std::function<void(const QString&)> onChanged, QWidget* parent) {
  auto* field = new characters::SheetFormField(
      {.label = label, .lines = lines, .text = text, .onChanged = std::move(onChanged)}, parent);
  // A box keeps its few lines; the page's spare height belongs to the page.
  if (field->box()) field->box()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return field;
}

BrindleButton* addButton(const QString& label, QWidget* parent) {
  auto* button = new BrindleButton(label, BrindleButtonKind::text, parent);
  button->setIcon(icons::add);
  return button;
}

BrindleIconButton* removeButton(const QString& tooltip, QWidget* parent) {
  auto* button = new BrindleIconButton(icons::trash, parent);
  button->setTooltip(tooltip);
  // The button shows only an icon, so the tooltip's words also serve as its name for screen
  // readers.
  button->setAccessibleName(tooltip);
  return button;
}

// The frame filling `owner`, its hint under the label and `rows`, a column of rows, below.
SchemaFieldFrame* framedRows(QWidget* owner, const QString& label, const std::optional<QString>& hint, QWidget*& rows) {
  // `rows` is an output: it receives the inner box whose layout the caller fills and clears. The
  // frame is returned separately so that the caller can put its add button below that box, where
  // clearing the rows doesn't touch it.
  auto* outer = new QVBoxLayout(owner);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SchemaFieldFrame(label, owner);
  outer->addWidget(frame);
  if (hint) frame->column()->addWidget(helpLine(*hint, frame));
  rows = new QWidget(frame);
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  frame->column()->addWidget(rows);
  return frame;
}

// Replaces the rows box's content; the old rows go once the press that removed them has returned.
void clearRows(QWidget* box) {
  // Only direct children are taken, since each row takes its own controls along when it goes.
  for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Deletion waits for the event loop, so without hiding them the old rows would stay in the
    // layout beside the new ones until then.
    child->hide();
    child->deleteLater();
  }
}

}  // namespace

// ----- JsonFieldEditor -----

JsonFieldEditor::JsonFieldEditor(Json* object, rules::SchemaField field, std::function<void()> onChanged,
                                 QWidget* parent)
    : QWidget(parent), _object(object), _field(std::move(field)), _onChanged(std::move(onChanged)) {
  // The schema key becomes the object name, by which the field can be found; the chips below get
  // it as their key too.
  setObjectName(QString::fromStdString(_field.key()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  const QString label = QString::fromStdString(_field.label());
  // Points into the edited object and serves only to fill the controls. No handler keeps it,
  // because the first `set` may replace or erase the value.
  const Json* value = stored();
  const auto report = [this](std::optional<Json> changed) { set(std::move(changed)); };
  // Each case shows a stored value only if it has the expected type and otherwise starts as if
  // unset. Building writes nothing, so an unexpected value stays in the object until the user
  // edits the field.
  switch (_field.kind()) {
    case FieldKind::integer: buildInteger(column); break;
    case FieldKind::text:
    case FieldKind::state: buildText(column, 1); break;
    case FieldKind::multiline: buildText(column, 3); break;
    case FieldKind::integers: {
      QStringList shown;
      if (value && value->is_array()) {
        for (const Json& item : *value) {
          // Items that aren't whole numbers are left out of the text: [1, 4, "x"] shows as "1, 4".
          if (item.is_number_integer()) shown << QString::number(item.get<long long>());
        }
      }
      column->addWidget(textField(label, shown.join(QStringLiteral(", ")), 1, [this](const QString& text) {
        // The list is made anew from the text on each edit. A text without numbers stores an empty
        // list; the key isn't erased.
        Json list = Json::array();
        for (int number : parseIntegers(text)) list.push_back(number);
        set(std::move(list));
      }, this));
      addHelp(column, _field.help());
      break;
    }
    case FieldKind::boolean: {
      const bool on = value && value->is_boolean() && value->get<bool>();
      auto* row = new BrindleToggleRow(BrindleToggleLook::switchTrack, label, on, {}, this);
      // The row is held through a `QPointer` because `set` runs the owner's callback, which may
      // delete this row before the next statement.
      row->setOnChanged([this, row = QPointer<BrindleToggleRow>(row)](bool now) {
        set(Json(now));
        if (row) row->setValue(now);  // unless the owner rebuilt the field already
      });
      column->addWidget(row);
      break;
    }
    case FieldKind::choice: {
      std::vector<BrindleMenuItem> items;
      // The empty value stands for "no choice", and only an optional field offers it.
      if (_field.optional()) items.push_back({.value = QString(), .label = QStringLiteral("Not set")});
      // Stays invalid if nothing is stored or the stored text isn't among the options, so no
      // option is presented as chosen by mistake.
      QVariant current;
      for (const auto& [optionValue, optionLabel] : _field.options()) {
        const QString shown = QString::fromStdString(optionValue);
        items.push_back({.value = shown, .label = QString::fromStdString(optionLabel)});
        if (value && value->is_string() && value->get<std::string>() == optionValue) current = shown;
      }
      auto* select = new BrindleSelect(std::move(items), this);
      select->setLook(BrindleSelectLook::filled);
      select->setDecoration(BrindleFieldDecoration{.label = label});
      select->setExpand(true);
      select->setValue(current);
      // "Not set" arrives as an empty string and erases the key, but only if there is something to
      // erase; picking it on an unset field reports no change.
      select->setOnChanged([this](const QVariant& picked) {
        const QString chosen = picked.toString();
        if (!chosen.isEmpty()) {
          set(Json(chosen.toStdString()));
        } else if (stored()) {
          set(std::nullopt);
        }
      });
      column->addWidget(select);
      addHelp(column, _field.help());
      break;
    }
    case FieldKind::choices: {
      ChoiceOptions options;
      for (const auto& [optionValue, optionLabel] : _field.options()) {
        options.push_back({QString::fromStdString(optionValue), QString::fromStdString(optionLabel)});
      }
      QStringList selected;
      if (value && value->is_array()) {
        for (const Json& item : *value) {
          // An item that isn't text is matched by its JSON form, so a stored 3 selects the option
          // "3". The handler writes strings, so after an edit a picked 3 is stored as "3".
          selected << QString::fromStdString(item.is_string() ? item.get<std::string>() : item.dump());
        }
      }
      column->addWidget(new ChoiceChips({.label = label,
                                         .options = std::move(options),
                                         .selected = selected,
                                         .onChanged =
                                             [this](const QStringList& picked) {
                                               Json list = Json::array();
                                               for (const QString& item : picked) list.push_back(item.toStdString());
                                               set(std::move(list));
                                             },
                                         .key = objectName()},
                                        this));
      break;
    }
    case FieldKind::strings: {
      QStringList shown;
      if (value && value->is_array()) {
        for (const Json& item : *value) {
          if (item.is_string()) shown << QString::fromStdString(item.get<std::string>());
        }
      }
      column->addWidget(textField(label, shown.join(QLatin1Char('\n')), 3, [this](const QString& text) {
        // Like the integers: the text is the whole truth, and the list is replaced on each edit.
        Json list = Json::array();
        for (const QString& line : parseLines(text)) list.push_back(line.toStdString());
        set(std::move(list));
      }, this));
      addHelp(column, _field.help() ? _field.help() : std::optional<std::string>("One per line"));
      break;
    }
    case FieldKind::amount: {
      std::optional<Json> amount;
      // A value that isn't an object counts as no amount, so the editor doesn't have to deal with
      // other types.
      if (value && value->is_object()) amount = *value;
      column->addWidget(new AmountEditor(label, std::move(amount), _field.optional(), report, this));
      break;
    }
    case FieldKind::spellGrants:
      // The editor keeps its own list and hands all of it back on a change, which replaces the
      // stored one. Removing the last row stores an empty list and doesn't erase the key.
      column->addWidget(new SpellGrantsEditor(objectItems(value), helpText(_field.help()),
                                              [this](const Json& grants) { set(grants); }, this));
      break;
    case FieldKind::beastShapes:
      column->addWidget(new BeastShapesEditor(objectItems(value), helpText(_field.help()),
                                              [this](const Json& rows) { set(rows); }, this));
      break;
    case FieldKind::spellFilter: {
      std::optional<Json> filter;
      if (value && value->is_object()) filter = *value;
      column->addWidget(new SpellFilterEditor(label, std::move(filter), helpText(_field.help()), report, this));
      break;
    }
  }
}

// A holder that isn't an object, a missing key and a JSON null all come back as a null pointer, so
// the builders have one case for "nothing stored". The pointer holds only until the object is next
// changed.
const Json* JsonFieldEditor::stored() const {
  if (!_object->is_object()) return nullptr;
  const auto it = _object->find(_field.key());
  return it == _object->end() || it->is_null() ? nullptr : &*it;
}

// The one place where this editor writes: a value is stored under the field's key, and none erases
// the key.
void JsonFieldEditor::set(std::optional<Json> value) {
  // A holder that isn't an object yet becomes an empty one, since writing a key into, say, a
  // string or erasing one from null would throw.
  if (!_object->is_object()) *_object = Json::object();
  if (value) {
    (*_object)[_field.key()] = std::move(*value);
  } else {
    _object->erase(_field.key());
  }
  // Comes last, as the owner may rebuild its fields in the callback and this editor may not
  // outlive that. Code added after it must not touch members.
  if (_onChanged) _onChanged();
}

void JsonFieldEditor::addHelp(QVBoxLayout* column, const std::optional<std::string>& help) {
  if (help) column->addWidget(helpLine(QString::fromStdString(*help), this));
}

// Clearing the text erases an optional field, while a required one stores "". Nothing is trimmed,
// so the text is kept as typed.
void JsonFieldEditor::buildText(QVBoxLayout* column, int lines) {
  const Json* value = stored();
  const QString shown = value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
  column->addWidget(textField(QString::fromStdString(_field.label()), shown, lines, [this](const QString& text) {
    if (text.isEmpty() && _field.optional()) {
      set(std::nullopt);
    } else {
      set(Json(text.toStdString()));
    }
  }, this));
  addHelp(column, _field.help());
}

void JsonFieldEditor::buildInteger(QVBoxLayout* column) {
  const Json* value = stored();
  const QString shown = value && value->is_number_integer() ? QString::number(value->get<long long>()) : QString();
  auto* field = textField(QString::fromStdString(_field.label()), shown, 1, [this](const QString& text) {
    // With 5 stored, clearing the box erases an optional field but leaves a required one at 5. The
    // same holds for text that doesn't read, such as "-" on the way to "-2": nothing is written
    // until it is a number.
    if (text.trimmed().isEmpty()) {
      if (_field.optional()) set(std::nullopt);
      return;
    }
    if (const auto number = typedInteger(text)) set(Json(*number));
  }, this);
  // This only suggests a keyboard on touch devices and doesn't filter the input; `typedInteger`
  // does the checking.
  field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  column->addWidget(field);
  addHelp(column, _field.help());
}

// ----- AmountEditor -----

AmountEditor::AmountEditor(QString label, std::optional<Json> amount, bool optional,
                           std::function<void(std::optional<Json>)> onChanged, QWidget* parent)
    : QWidget(parent), _amount(std::move(amount)), _onChanged(std::move(onChanged)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SchemaFieldFrame(label, this);
  outer->addWidget(frame);
  std::vector<BrindleMenuItem> items;
  if (optional) items.push_back({.value = QString(), .label = QStringLiteral("None")});
  for (const rules::TypeSchema& schema : rules::amountSchemas()) {
    items.push_back({.value = QString::fromStdString(schema.type()), .label = QString::fromStdString(schema.label())});
  }
  auto* select = new BrindleSelect(std::move(items), frame);
  select->setObjectName(QStringLiteral("amount-type"));
  select->setLook(BrindleSelectLook::filled);
  select->setExpand(true);
  // No amount selects the empty value, which is "None" when the field is optional. An amount of a
  // type without a schema leaves the select unset and gets no fields, but its data is kept until a
  // type is picked.
  if (!_amount) {
    select->setValue(QString());
  } else if (const std::string type = memberText(*_amount, "type").toStdString(); rules::amountSchema(type)) {
    select->setValue(QString::fromStdString(type));
  }
  select->setOnChanged([this](const QVariant& picked) { this->picked(picked.toString()); });
  frame->column()->addWidget(select);
  _fields = new QWidget(frame);
  auto* fields = new QVBoxLayout(_fields);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->setSpacing(8);
  frame->column()->addWidget(_fields);
  buildFields();
}

// Replaces the whole amount by the new type's defaults, so members of the old type don't linger.
// `_amount` has to be settled before `buildFields`, because the new fields point into it. "None"
// gives no amount, which the owning field's `set` turns into erasing the key.
void AmountEditor::picked(const QString& type) {
  const rules::TypeSchema* schema = type.isEmpty() ? nullptr : rules::amountSchema(type.toStdString());
  _amount = schema ? std::optional<Json>(schema->defaults()) : std::nullopt;
  clearRows(_fields);
  buildFields();
  if (_onChanged) _onChanged(_amount);
}

void AmountEditor::buildFields() {
  if (!_amount) return;
  const rules::TypeSchema* schema = rules::amountSchema(memberText(*_amount, "type").toStdString());
  if (!schema) return;
  for (const rules::SchemaField& field : schema->fields()) {
    // The inner field writes straight into `_amount`, and its callback then passes the complete
    // amount upwards. The pointer refers to the value inside the optional, so the fields must be
    // built again each time a type is picked.
    _fields->layout()->addWidget(new JsonFieldEditor(&*_amount, field, [this] {
      if (_onChanged) _onChanged(_amount);
    }, _fields));
  }
}

// ----- SpellGrantsEditor -----

SpellGrantsEditor::SpellGrantsEditor(Json grants, std::optional<QString> hint,
                                     std::function<void(const Json&)> onChanged, QWidget* parent)
    : QWidget(parent), _grants(std::move(grants)), _onChanged(std::move(onChanged)) {
  SchemaFieldFrame* frame = framedRows(this, QStringLiteral("Spells"), hint, _rows);
  auto* add = addButton(QStringLiteral("Add spell"), frame);
  add->setObjectName(QStringLiteral("add-spell"));
  add->setOnPressed([this] {
    // The new row starts with the literal text "spell" as its key, from level 1, and is reported
    // at once, before the user has typed anything.
    _grants.push_back(Json{{"spell", "spell"}, {"level", 1}});
    clearRows(_rows);
    buildRows();
    _onChanged(_grants);
  });
  frame->column()->addWidget(add, 0, Qt::AlignLeft);
  buildRows();
}

// The handlers know their row by its index, which is right only while the list keeps its length,
// so adding and removing build the rows again. After removing row 0 of three, the old row 1 would
// otherwise still write to index 1, now its neighbour's. Typing doesn't rebuild, so the caret
// stays in its box.
void SpellGrantsEditor::buildRows() {
  for (std::size_t i = 0; i < _grants.size(); ++i) {
    auto* row = new QWidget(_rows);
    row->setObjectName(QStringLiteral("spell-grant-%1").arg(i));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // A reference for filling the controls only; adding a grant may move the list's items, which
    // is why the handlers index afresh.
    const Json& grant = _grants[i];
    auto* key = textField(QStringLiteral("Spell key"), memberText(grant, "spell"), 1, [this, i](const QString& text) {
      // Only the stored key is trimmed. The box isn't rewritten, so a space typed at its end
      // doesn't vanish under the caret.
      _grants[i]["spell"] = text.trimmed().toStdString();
      _onChanged(_grants);
    }, row);
    // A grant without a level shows 1, but that 1 isn't stored unless the user types it.
    auto* level = textField(QStringLiteral("From level"), QString::number(memberInt(grant, "level", 1)), 1,
                            [this, i](const QString& text) {
                              const auto typed = typedInteger(text);
                              // An empty or half typed box leaves the last level that did read in
                              // place and reports nothing.
                              if (!typed) return;
                              _grants[i]["level"] = *typed;
                              _onChanged(_grants);
                            },
                            row);
    auto* remove = removeButton(QStringLiteral("Remove spell"), row);
    remove->setOnPressed([this, i] {
      _grants.erase(_grants.begin() + static_cast<std::ptrdiff_t>(i));
      clearRows(_rows);
      buildRows();
      _onChanged(_grants);
    });
    line->addWidget(key, 3);
    line->addWidget(level, 1);
    line->addWidget(remove, 0, Qt::AlignBottom);
    _rows->layout()->addWidget(row);
  }
}

// ----- BeastShapesEditor -----

const QStringList& BeastShapesEditor::challengeRatings() {
  // Built once, on the first call: four ratings up to 1/2 and then 1 to 30, 34 in all. They are
  // text because that is how `maxCr` stores them, fractions included.
  static const QStringList ratings = [] {
    QStringList all{QStringLiteral("0"), QStringLiteral("1/8"), QStringLiteral("1/4"), QStringLiteral("1/2")};
    for (int cr = 1; cr <= 30; ++cr) all << QString::number(cr);
    return all;
  }();
  return ratings;
}

BeastShapesEditor::BeastShapesEditor(Json rows, std::optional<QString> hint, std::function<void(const Json&)> onChanged,
                                     QWidget* parent)
    : QWidget(parent), _rows(std::move(rows)), _onChanged(std::move(onChanged)) {
  SchemaFieldFrame* frame = framedRows(this, QStringLiteral("Beast Shapes"), hint, _rowsBox);
  // Made before the first `showOrder`, which shows or hides it. It sits outside the rows box, so
  // rebuilding the rows leaves it alone.
  _order = styledLabel(QStringLiteral("Each row needs a higher level than the row before it."),
                       appTheme().text.bodySmall.withColor(palette::error), frame);
  _order->setObjectName(QStringLiteral("beast-shapes-order"));
  _order->setWordWrap(true);
  frame->column()->addWidget(_order);
  auto* add = addButton(QStringLiteral("Add row"), frame);
  add->setObjectName(QStringLiteral("add-beast-row"));
  add->setOnPressed([this] {
    if (_rows.empty()) {
      _rows.push_back(Json{{"level", 2}, {"known", 4}, {"maxCr", "1/4"}, {"fly", false}});
    } else {
      // A further row copies the last one and moves its level up by one: after level 4 comes 5
      // with the same forms, rating and fly setting. After level 20 the cap gives 20 again, which
      // brings up the order line until the user corrects a level.
      Json next = _rows.back();
      next["level"] = std::min(memberInt(_rows.back(), "level", 1) + 1, kLastLevel);
      _rows.push_back(std::move(next));
    }
    clearRows(_rowsBox);
    buildRows();
    changed();
  });
  frame->column()->addWidget(add, 0, Qt::AlignLeft);
  buildRows();
  // Calls `showOrder` and not `changed`, so that opening the editor on stored rows doesn't count
  // as an edit.
  showOrder();
}

void BeastShapesEditor::buildRows() {
  const QStringList& ratings = challengeRatings();
  // As with the spell grants, handlers keep the row's index, so whatever changes the number of
  // rows must build them again.
  for (std::size_t i = 0; i < _rows.size(); ++i) {
    auto* row = new QWidget(_rowsBox);
    row->setObjectName(QStringLiteral("beast-row-%1").arg(i));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const Json& shape = _rows[i];
    // Makes a number box for one member of the row. The handler copies `member` as a bare pointer,
    // so only string literals may be passed; other text could be gone by the time the user types.
    const auto number = [this, i, row](const QString& label, const char* member, int absent) {
      return textField(label, QString::number(memberInt(_rows[i], member, absent)), 1,
                       [this, i, member, row](const QString& text) {
                         const auto typed = typedInteger(text);
                         if (!typed) return;
                         _rows[i][member] = *typed;
                         // The switch is looked up while typing because it is made after this box,
                         // and `findChild` reaches it inside `tail` as it searches all levels. The
                         // `string_view` makes the comparison go by text and not by pointer.
                         if (auto* fly = row->findChild<BrindleToggle*>(); fly && member == std::string_view("level")) {
                           fly->setAccessibleName(QStringLiteral("Level %1 forms may fly").arg(*typed));
                         }
                         changed();
                       },
                       row);
    };
    auto* level = number(QStringLiteral("From level"), "level", 2);
    auto* known = number(QStringLiteral("Forms"), "known", 4);
    std::vector<BrindleMenuItem> items;
    for (const QString& rating : ratings) items.push_back({.value = rating, .label = rating});
    auto* maxCr = new BrindleSelect(std::move(items), row);
    maxCr->setObjectName(QStringLiteral("beast-row-%1-max-cr").arg(i));
    maxCr->setLook(BrindleSelectLook::filled);
    maxCr->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Max CR")});
    maxCr->setExpand(true);
    const QString storedCr = memberText(shape, "maxCr");
    // A stored rating outside the list leaves the select unset, and the data keeps it until
    // another is picked.
    if (ratings.contains(storedCr)) maxCr->setValue(storedCr);
    maxCr->setOnChanged([this, i](const QVariant& picked) {
      _rows[i]["maxCr"] = picked.toString().toStdString();
      changed();
    });
    const auto flyMember = shape.find("fly");
    // Only a real JSON true turns the switch on; a missing member or another type reads as off.
    const bool flies = flyMember != shape.end() && flyMember->is_boolean() && flyMember->get<bool>();
    auto* fly = new BrindleToggle(BrindleToggleLook::switchTrack, flies, {}, row);
    // The index is enough to write the data, but the switch itself needs the `QPointer`, as it may
    // be gone before the handler runs.
    fly->setOnChanged([this, i, fly = QPointer<BrindleToggle>(fly)](bool on) {
      _rows[i]["fly"] = on;
      if (fly) fly->setValue(on);
      changed();
    });
    fly->setObjectName(QStringLiteral("beast-row-%1-fly").arg(i));
    fly->setToolTip(QStringLiteral("Forms may have a fly speed"));
    // Naming the level tells the switches of several rows apart for a screen reader. The fallback
    // of 2 matches what the level box shows.
    fly->setAccessibleName(QStringLiteral("Level %1 forms may fly").arg(memberInt(shape, "level", 2)));
    auto* remove = removeButton(QStringLiteral("Remove row"), row);
    remove->setOnPressed([this, i] {
      _rows.erase(_rows.begin() + static_cast<std::ptrdiff_t>(i));
      clearRows(_rowsBox);
      buildRows();
      changed();
    });
    // The switch and the remove button sit centred on the number boxes.
    auto* tail = new QWidget(row);
    // The tail is as tall as the bare line edit and is aligned to the bottom of the row, so its
    // contents centre on the box and not on the box together with its caption.
    tail->setFixedHeight(level->lineEdit()->sizeHint().height());
    auto* tailLine = new QHBoxLayout(tail);
    tailLine->setContentsMargins(0, 0, 0, 0);
    tailLine->setSpacing(8);
    fly->setParent(tail);
    remove->setParent(tail);
    tailLine->addWidget(styledLabel(QStringLiteral("Fly"), appTheme().text.bodyMedium, tail), 0, Qt::AlignVCenter);
    tailLine->addWidget(fly, 0, Qt::AlignVCenter);
    tailLine->addWidget(remove, 0, Qt::AlignVCenter);
    line->addWidget(level, 2, Qt::AlignBottom);
    line->addWidget(known, 2, Qt::AlignBottom);
    line->addWidget(maxCr, 2, Qt::AlignBottom);
    line->addWidget(tail, 0, Qt::AlignBottom);
    _rowsBox->layout()->addWidget(row);
  }
}

// Levels must rise strictly: 2, 4, 8 pass, while 2, 4, 4 bring up the line. An empty list or a
// single row has nothing to compare and passes. The line only informs; the rows are reported
// either way.
void BeastShapesEditor::showOrder() {
  bool rising = true;
  for (std::size_t i = 1; i < _rows.size(); ++i) {
    if (memberInt(_rows[i], "level", 0) <= memberInt(_rows[i - 1], "level", 0)) rising = false;
  }
  _order->setVisible(!rising);
}

void BeastShapesEditor::changed() {
  // The order line is brought up to date before the report, since the owner may replace this
  // editor during the callback.
  showOrder();
  _onChanged(_rows);
}

// ----- SpellFilterEditor -----

SpellFilterEditor::SpellFilterEditor(QString label, std::optional<Json> filter, std::optional<QString> help,
                                     std::function<void(std::optional<Json>)> onChanged, QWidget* parent)
    : QWidget(parent), _map(filter ? std::move(*filter) : Json::object()), _onChanged(std::move(onChanged)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // A help text follows the label on the same line, as "Label: help"; without one the label stands
  // alone.
  const QString caption = help ? label + QStringLiteral(": ") + *help : label;
  QLabel* heading = helpLine(caption, this);
  // `helpLine` caps its height for short hints, but this heading also carries the label, so the
  // cap is lifted and the text shows in full.
  heading->setMaximumHeight(QWIDGETSIZE_MAX);
  column->addWidget(heading);
  for (const rules::SchemaField& field : rules::spellFilterFields()) {
    // These fields write into `_map` directly. It is a member and never replaced as a whole, so
    // the pointer stays good for as long as the fields live.
    column->addWidget(new JsonFieldEditor(&_map, field, [this] { changed(); }, this));
  }
}

// Drops the members that restrict nothing, so that a filter the user has emptied again is the same
// as none. {"a": false, "b": [], "c": 2} becomes {"c": 2}; with "c" gone as well, none is reported
// and the owning field erases its key. A zero or an empty string counts as said and stays.
void SpellFilterEditor::changed() {
  for (auto it = _map.begin(); it != _map.end();) {
    const bool says = !(it->is_null() || (it->is_boolean() && !it->get<bool>()) || (it->is_array() && it->empty()));
    // `erase` returns the iterator after the removed member, so the loop moves on here and has no
    // step of its own; using the old iterator after the erase would be invalid.
    it = says ? std::next(it) : _map.erase(it);
  }
  _onChanged(_map.empty() ? std::nullopt : std::optional<Json>(_map));
}

}  // namespace app::content_editors
