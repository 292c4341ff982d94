#pragma once
// The editor of one schema field of a JSON object (an effect, an amount, a spell filter): the control that
// suits the field's kind, showing the object's current value and writing every change straight back into
// it, then calling the owner's change callback. A cleared optional field loses its key. A stored value of
// another JSON type than the field's shows as unset and stays stored until the author changes the field.
// The callback runs inside the control's own signal: an owner that lays its fields out afresh then removes
// the old ones with deleteLater.
//
//   auto* field = new JsonFieldEditor(&modifier, schema->fields()[0], [&] { cardChanged(); });
//
// The amount, spell grants, Wild Shape table and spell filter kinds get editors of their own, below.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "base/json.h"
#include "vtt_rules/effect_schema.h"

class QLabel;
class QVBoxLayout;

namespace app::content_editors {

class JsonFieldEditor : public QWidget {
  Q_OBJECT

 public:
  // `object` is the owner's and outlives the editor.
  JsonFieldEditor(base::Json* object, rules::SchemaField field, std::function<void()> onChanged,
                  QWidget* parent = nullptr);

  const rules::SchemaField& field() const { return _field; }
  // Where the object lives now, after its owner moved it; the controls keep their state.
  void setObject(base::Json* object) { _object = object; }
  // Stores `value` under the field's key, or removes the key for none; then tells the owner. Every write
  // of the editor goes through here.
  void set(std::optional<base::Json> value);

 private:
  const base::Json* stored() const;
  void addHelp(QVBoxLayout* column, const std::optional<std::string>& help);
  void buildText(QVBoxLayout* column, int lines);
  void buildInteger(QVBoxLayout* column);

  base::Json* _object;
  rules::SchemaField _field;
  std::function<void()> _onChanged;
};

// A labelled frame with a select of the amount types ("None" first when optional) and, for an amount of a
// known type, the fields of that type. Picking a type answers its defaults, "None" answers nothing, an inner
// field answers the amount changed.
class AmountEditor : public QWidget {
  Q_OBJECT

 public:
  AmountEditor(QString label, std::optional<base::Json> amount, bool optional,
               std::function<void(std::optional<base::Json>)> onChanged, QWidget* parent = nullptr);

 private:
  void picked(const QString& type);
  void buildFields();

  std::optional<base::Json> _amount;
  std::function<void(std::optional<base::Json>)> _onChanged;
  QWidget* _fields = nullptr;
};

// The "Spells" frame: a key and a first level per granted spell, "Add spell" and "Remove spell". Adding and
// removing answer a new list; edits change the grant and answer the list.
class SpellGrantsEditor : public QWidget {
  Q_OBJECT

 public:
  SpellGrantsEditor(base::Json grants, std::optional<QString> hint, std::function<void(const base::Json&)> onChanged,
                    QWidget* parent = nullptr);

 private:
  void buildRows();

  base::Json _grants;
  std::function<void(const base::Json&)> _onChanged;
  QWidget* _rows = nullptr;
};

// The Wild Shape table: per row a first level, a number of forms, a highest challenge rating and whether
// forms may fly, with a warning while the levels do not rise row by row. The rows are never sorted.
class BeastShapesEditor : public QWidget {
  Q_OBJECT

 public:
  BeastShapesEditor(base::Json rows, std::optional<QString> hint, std::function<void(const base::Json&)> onChanged,
                    QWidget* parent = nullptr);

  // "0", "1/8", "1/4", "1/2", then "1" to "30".
  static const QStringList& challengeRatings();

 private:
  void buildRows();
  void showOrder();
  void changed();

  base::Json _rows;
  std::function<void(const base::Json&)> _onChanged;
  QWidget* _rowsBox = nullptr;
  QLabel* _order = nullptr;
};

// The fields of a spell filter over a working copy. Conditions that say nothing (unset, false, an empty
// list) are dropped, and a filter left without any answers nothing, so it is never stored empty.
class SpellFilterEditor : public QWidget {
  Q_OBJECT

 public:
  SpellFilterEditor(QString label, std::optional<base::Json> filter, std::optional<QString> help,
                    std::function<void(std::optional<base::Json>)> onChanged, QWidget* parent = nullptr);

 private:
  void changed();

  base::Json _map;
  std::function<void(std::optional<base::Json>)> _onChanged;
};

}  // namespace app::content_editors
