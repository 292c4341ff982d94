#pragma once
// The frame of the sheet's small add-and-edit forms (a custom attack, a custom resource): the form's fields,
// an optional "Remove", "Cancel" and the submit button. A submit (the button, Ctrl+Enter or Meta+Enter
// anywhere in the dialog) runs the form's save only while the form can submit and nothing runs; the dialog
// closes when the save succeeds and otherwise stays, every field as typed, with the failure's sentence under
// the fields. "Remove" closes the dialog first, so the removal's own toast shows over the sheet.
//
//   auto* form = new SheetFormDialog({.key = "custom-resource-dialog", .title = "Add a resource", .width = 400,
//                                     .submitLabel = "Add", .children = {name, uses}, .onSubmit = save});
//   form->setCanSubmit(!name->text().trimmed().isEmpty());
//   co_await showSheetForm(sheet, form, name->editor());
//
// `SheetFormField` is the forms' labelled text field: one line, or a box of a fixed number of lines, with a
// hint, a length limit and an error line below it.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/ui/brindle_dialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace app {
class BrindleButton;
class PanelProblem;
}  // namespace app

namespace app::characters {

struct SheetFormSpec {
  QString key = {};
  QString title = {};
  int width = 480;
  QString submitLabel = {};
  // The form's fields, top to bottom; taken.
  std::vector<QWidget*> children = {};
  // Saves the form; what it throws shows in the dialog.
  std::function<QCoro::Task<>()> onSubmit = {};
  // Removes the edited row; none for a new one.
  std::function<void()> onRemove = {};
};

class SheetFormDialog : public BrindleDialog {
  Q_OBJECT

 public:
  explicit SheetFormDialog(SheetFormSpec spec);
  ~SheetFormDialog() override;

  // The form's own validity: the submit button and the shortcuts do nothing while false.
  void setCanSubmit(bool canSubmit);
  bool canSubmit() const { return _canSubmit; }
  bool isBusy() const { return _busy; }
  // The last save's failure, or none.
  const std::optional<QString>& problem() const { return _problem; }

  void submit();
  void remove();
  void cancel();

  BrindleButton* submitButton() const { return _submit; }
  BrindleButton* cancelButton() const { return _cancel; }
  // Null for a new row.
  BrindleButton* removeButton() const { return _remove; }

  // The keys of a submit: Ctrl or Meta with Return or Enter.
  static bool isSubmitKey(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QCoro::Task<> run();
  void refresh();
  bool open() const;

  SheetFormSpec _spec;
  bool _canSubmit = true;
  bool _busy = false;
  std::optional<QString> _problem;
  PanelProblem* _problemLine = nullptr;
  BrindleButton* _remove = nullptr;
  BrindleButton* _cancel = nullptr;
  BrindleButton* _submit = nullptr;
  QWidget* _spinner = nullptr;
};

// Pushes `form` as a dialog an outside click does not close, with `focus` focused; completes when it closes.
QCoro::Task<> showSheetForm(QWidget* context, SheetFormDialog* form, QWidget* focus = nullptr);

struct SheetFormFieldSpec {
  QString label = {};
  QString hint = {};
  int maxLength = 0;  // 0: no limit
  int lines = 1;      // above 1: a box always that many lines high
  QString text = {};
  QString key = {};   // the editor's object name
  std::function<void(const QString&)> onChanged = {};
};

class SheetFormField : public QWidget {
  Q_OBJECT

 public:
  explicit SheetFormField(SheetFormFieldSpec spec, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  // None hides the error line.
  void setError(const std::optional<QString>& error);
  std::optional<QString> error() const;
  // The text widget: a QLineEdit for one line, else a QPlainTextEdit.
  QWidget* editor() const;
  QLineEdit* lineEdit() const { return _line; }
  QPlainTextEdit* box() const { return _box; }

 private:
  void boxChanged();

  SheetFormFieldSpec _spec;
  QLineEdit* _line = nullptr;
  QPlainTextEdit* _box = nullptr;
  QLabel* _error = nullptr;
};

}  // namespace app::characters
