#pragma once
// Small inline fields with which the table's panels edit one value in place: a token's name and hit
// points, the grid's cell size, a sense's range. The field shows the current value, lets the user type
// freely and commits only when it loses the focus or Enter is pressed, and only a valid value that differs
// from the current one; anything invalid snaps back to the current value, and the field says why on a line
// under it (the kit's field error, over the window, since the rows these fields sit in have no room for it)
// until it is typed in again. Enter inside the table hands the keyboard back to the table (tabletop_focus.h).
//
//   auto* hp = SettingField::optionalInt("hud-hp", 1000000, 0, [this](std::optional<int> v) { setHp(v); },
//                                        token.hp(), {.hint = QStringLiteral("–")});
//   hp->setValue(token.hp());   // a new value from outside; shown unless the user is typing
//
// The owner passes the committed value back with `setValue` once it has taken it.
#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "vtt_app/ui/text_style.h"

namespace app {

class BrindleFieldError;

struct SettingFieldStyle {
  QColor fill, border, focusedBorder;
  double borderWidth = 1;
  double focusedBorderWidth = 1.5;
  double radius = 4;
  int horizontalPadding = 6;
  int verticalPadding = 8;
  TextStyle text;

  static const SettingFieldStyle& standard();
};

struct SettingTextOptions {
  bool allowEmpty = false;
  int width = 56;
};

struct SettingIntOptions {
  QString hint = {};
  int width = 48;
};

template <class T>
class SettingFieldOf;

class SettingField : public QLineEdit {
  Q_OBJECT

 public:
  // The typed text (QLineEdit's), beside the factory of text fields below.
  using QLineEdit::text;

  // A text: trimmed; invalid when empty (unless allowed) or longer than `maximumLength` UTF-16 code units.
  static SettingFieldOf<QString>* text(QString key, int maximumLength, std::function<void(const QString&)> commit,
                                       QString value, SettingTextOptions options = {}, QWidget* parent = nullptr);
  // A real number within minimum to maximum (bounds included), shown through `formatNumber`.
  static SettingFieldOf<double>* number(QString key, std::function<void(const double&)> commit, double maximum,
                                        double minimum, double value, QWidget* parent = nullptr);
  // A whole number within minimum to maximum, or none for the empty text.
  static SettingFieldOf<std::optional<int>>* optionalInt(QString key, int maximum, int minimum,
                                                         std::function<void(const std::optional<int>&)> commit,
                                                         std::optional<int> value, SettingIntOptions options = {},
                                                         QWidget* parent = nullptr);

  // The trimmed text as a finite number within minimum to maximum (bounds included); none otherwise.
  static std::optional<double> parseNumber(const QString& typed, double maximum, double minimum);
  // Two decimals at most, without final zeros or a bare point: 2.5 → "2.5", 3.0 → "3", 0.004 → "0".
  static QString formatNumber(double value);

  ~SettingField() override;

  // Commits or reverts the typed text, as losing the focus does.
  virtual void apply() = 0;

  const SettingFieldStyle& fieldStyle() const { return _style; }
  // Why the text typed last was refused, while that is shown; empty otherwise.
  QString refusal() const;

 protected:
  SettingField(const QString& key, int width, const QString& hint, QWidget* parent,
               const SettingFieldStyle& style = SettingFieldStyle::standard());

  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // Shows `why` under the field; empty hides it.
  void showRefusal(const QString& why);

 private:
  SettingFieldStyle _style;
  QPointer<BrindleFieldError> _refusal;
};

// A field of one value type: format gives the text of a value, parse the value of a typed text or none
// when the text is invalid.
template <class T>
class SettingFieldOf final : public SettingField {
 public:
  using Commit = std::function<void(const T&)>;
  using Format = std::function<QString(const T&)>;
  using Parse = std::function<std::optional<T>(const QString&)>;
  // Why a text that `parse` refuses is refused.
  using Refuse = std::function<QString(const QString&)>;

  struct Spec {
    QString key;
    T value;
    Commit commit;
    Format format;
    Parse parse;
    int width = 56;
    QString hint = {};
    Refuse refuse = {};
  };

  explicit SettingFieldOf(Spec spec, QWidget* parent = nullptr)
      : SettingField(spec.key, spec.width, spec.hint, parent),
        _value(std::move(spec.value)),
        _commit(std::move(spec.commit)),
        _format(std::move(spec.format)),
        _parse(std::move(spec.parse)),
        _refuse(std::move(spec.refuse)) {
    setText(_format(_value));
  }

  const T& value() const { return _value; }

  // A new current value from outside: shown when it differs and the user is not typing in the field.
  void setValue(T value) {
    const bool changed = !(value == _value);
    _value = std::move(value);
    if (changed && !hasFocus()) setText(_format(_value));
  }

  void apply() override {
    const QString typed = text();
    if (typed == _format(_value)) return;
    const std::optional<T> parsed = _parse(typed);
    if (!parsed) {
      setText(_format(_value));
      showRefusal(_refuse ? _refuse(typed) : QString());
      return;
    }
    showRefusal({});
    setText(_format(*parsed));
    if (*parsed == _value) return;
    // Last: the owner may rebuild or remove the field when it takes the value.
    const Commit commit = _commit;
    if (commit) commit(*parsed);
  }

 private:
  T _value;
  Commit _commit;
  Format _format;
  Parse _parse;
  Refuse _refuse;
};

}  // namespace app
