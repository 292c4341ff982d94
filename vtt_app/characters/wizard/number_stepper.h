#pragma once
// Two small controls for whole numbers that the builder and the editors share. `NumberStepper` shows a
// value between a lower and a raise button and never changes it itself: it asks its owner for value − 1 or
// value + 1, and the owner may block raising while the raise button's tooltip says why. `NumberField` is a
// text field of digits that hands its owner the parsed number, clamped to 0..max, on every edit, and shows
// the owner's value whenever the owner passes one that its text does not already read as; a number above max
// is shown as max, with the reason on the field's error line.
//
//   auto* uses = new NumberStepper({.value = 3, .min = 1, .max = 99, .label = QStringLiteral("uses"),
//                                   .onChanged = [this](int v) { setUses(v); }});
//   uses->setOptions({...});                 // after the owner stored the new value
//   auto* gold = new NumberField({.value = 0, .max = 10000000, .onChanged = ..., .decoration = {.suffix = "GP"}});
//   gold->setValue(stored);                  // the owner's value after it stored what the field handed it
#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "vtt_app/ui/text_style.h"

class QLabel;

namespace app {
class BrindleFieldError;
class BrindleIconButton;
}

namespace app::characters {

struct NumberStepperStyle {
  TextStyle value;
  int valueWidth = 28;
  int boxSize = 40;
  int iconSize = 24;
  int compactBoxSize = 28;
  int compactIconSize = 16;

  static const NumberStepperStyle& standard();
};

struct NumberStepperOptions {
  int value = 0;
  int min = 0;
  int max = 0;
  // What the number is, for the tooltips ("Lower <label>", "Raise <label>").
  QString label = {};
  std::function<void(int)> onChanged = nullptr;
  bool compact = false;
  // The owner allows raising.
  bool canRaise = true;
  // The raise button's tooltip while the owner blocks raising below `max`.
  std::optional<QString> hint = std::nullopt;
  // The raise button's object name, for owners that address it alone.
  QString raiseKey = {};
  // The value can be typed too: digits between the buttons, taken on Enter or when the field is left; a
  // number outside min..max keeps the value, and the stepper says why on its error line.
  bool typed = false;
};

class NumberStepper : public QWidget {
  Q_OBJECT

 public:
  explicit NumberStepper(NumberStepperOptions options, QWidget* parent = nullptr,
                         const NumberStepperStyle& style = NumberStepperStyle::standard());

  // The owner's new description; the stepper keeps its buttons (and their focus).
  void setOptions(NumberStepperOptions options);
  const NumberStepperOptions& options() const { return _options; }

  BrindleIconButton* lowerButton() const { return _lower; }
  BrindleIconButton* raiseButton() const { return _raise; }
  // The field of a typed stepper.
  QLineEdit* valueField() const { return _field; }
  QString shownValue() const;
  // Why the typed number was refused, while that is shown; empty otherwise.
  QString refusal() const;

 private:
  void refresh();
  void typedIn();

  NumberStepperStyle _style;
  NumberStepperOptions _options;
  BrindleIconButton* _lower;
  QLabel* _value;
  QLineEdit* _field;
  BrindleIconButton* _raise;
  BrindleFieldError* _error;
};

// The texts around a number field: a label above it, a hint while it is empty, a helper line below it and
// a suffix after it ("GP").
struct NumberFieldDecoration {
  QString label = {};
  QString hint = {};
  QString helper = {};
  QString suffix = {};
};

struct NumberFieldOptions {
  std::optional<int> value = std::nullopt;
  int max = 0;
  std::function<void(std::optional<int>)> onChanged = nullptr;
  NumberFieldDecoration decoration = {};
};

// A digit string read as a number, saturated at the largest 64-bit value; none for the empty text or any
// other character.
std::optional<std::int64_t> readDigits(const QString& text);
// What a number field hands its owner for a text: none when empty or not all digits, else the number
// clamped to 0..max, so a number too long for 64 bits still gives `max`.
std::optional<int> numberFieldValue(const QString& text, int max);

class NumberField : public QWidget {
  Q_OBJECT

 public:
  explicit NumberField(NumberFieldOptions options, QWidget* parent = nullptr);

  // The owner's value: shown unless the typed text already reads as it (the caret stays where it is).
  void setValue(std::optional<int> value);
  void setMax(int max) { _options.max = max; }
  void setOnChanged(std::function<void(std::optional<int>)> onChanged) { _options.onChanged = std::move(onChanged); }

  QLineEdit* lineEdit() const { return _edit; }
  QString text() const { return _edit->text(); }
  // Why the typed number was changed, while that is shown; empty otherwise.
  QString refusal() const;

 private:
  void edited(const QString& text);

  NumberFieldOptions _options;
  QLineEdit* _edit;
  BrindleFieldError* _error;
};

}  // namespace app::characters
