#pragma once
// The fields of the monster editor's part editors. The page under them works numbers out and rebuilds on
// every keystroke, so each field keeps what the user is typing: `MonsterIntField` replaces its text only with
// a number other than the one the text reads as (a typed "+03" survives a rebuild with 3, a half-typed "-"
// one with the page's last number), and `MonsterTextField` only with a text other than its own.
//
//   auto* score = new MonsterIntField({.value = 15, .onChanged = setScore, .width = 56, .onDone = done});
//   score->setObjectName("monster-ability-STR");
//   score->setValue(draft.score(Ability::strength));   // on every rebuild
//
// `MonsterLabeled` is a control under an optional caption, `MonsterHint` a muted hint line under a control and
// `MonsterFieldLabel` the caption of a group of controls.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace app::content_editors {

// A control under a small muted caption, 4 apart, left-aligned and only as tall as needed; no caption: the
// control alone.
class MonsterLabeled : public QWidget {
  Q_OBJECT

 public:
  // Takes `child`.
  MonsterLabeled(std::optional<QString> label, QWidget* child, QWidget* parent = nullptr);

  QLabel* caption() const { return _caption; }

 private:
  QLabel* _caption = nullptr;
};

// A hint sentence under a control: small, muted, 4 below it, wrapping.
class MonsterHint : public QLabel {
  Q_OBJECT

 public:
  explicit MonsterHint(const QString& text, QWidget* parent = nullptr);
};

// The caption of a group of controls ("Size"), with a little room above and below.
class MonsterFieldLabel : public QLabel {
  Q_OBJECT

 public:
  explicit MonsterFieldLabel(const QString& text, QWidget* parent = nullptr);
};

struct MonsterIntFieldOptions {
  std::optional<QString> label = std::nullopt;
  std::optional<int> value = std::nullopt;
  // A new number; none only from an emptied clearable field.
  std::function<void(std::optional<int>)> onChanged = nullptr;
  // Non-negative numbers with a leading "+".
  bool showSign = false;
  int width = 96;
  bool autofocus = false;
  // An emptied field reports none.
  bool clearable = false;
  // Enter.
  std::function<void()> onDone = nullptr;
};

class MonsterIntField : public QWidget {
  Q_OBJECT

 public:
  explicit MonsterIntField(MonsterIntFieldOptions options, QWidget* parent = nullptr);

  // The page's number, on every rebuild: the text is kept when it reads as `value` (or is empty while the
  // value is none), else it becomes the shown form of `value`.
  void setValue(std::optional<int> value);
  QLineEdit* lineEdit() const { return _edit; }

  // "" for none; "+3" and "+0" with the sign; "-2".
  static QString shown(std::optional<int> value, bool showSign);
  // The number a text reads as: "−" as "-", every "+" removed, then a whole base-ten number within the range of
  // `int`; none otherwise ("", "-", "1-2", a number past the range).
  static std::optional<int> typed(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void edited(const QString& text);

  MonsterIntFieldOptions _options;
  QLineEdit* _edit;
  QString _lastText;
  bool _focusedOnce = false;
};

struct MonsterTextFieldOptions {
  QString text = {};
  std::function<void(const QString&)> onChanged = nullptr;
  std::optional<QString> label = std::nullopt;
  // Shown inside the empty field.
  std::optional<QString> hint = std::nullopt;
  bool autofocus = false;
  // At least three lines, growing with its text; Enter adds a line.
  bool multiline = false;
  // Enter in a one-line field.
  std::function<void()> onDone = nullptr;
};

class MonsterTextField : public QWidget {
  Q_OBJECT

 public:
  explicit MonsterTextField(MonsterTextFieldOptions options, QWidget* parent = nullptr);

  // The page's text, on every rebuild: replaces the field's text only when they differ.
  void setText(const QString& text);
  QString text() const;
  // One of the two is set.
  QLineEdit* lineEdit() const { return _line; }
  QPlainTextEdit* box() const { return _box; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fit();
  void report(const QString& text);

  MonsterTextFieldOptions _options;
  QLineEdit* _line = nullptr;
  QPlainTextEdit* _box = nullptr;
  bool _quiet = false;
  bool _focusedOnce = false;
};

}  // namespace app::content_editors
