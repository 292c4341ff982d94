#pragma once
// The content editors' escape hatch: an entry's whole data object as JSON text, edited by hand. The dialog
// only edits and parses the text; the opening editor decides what to do with the object it hands back.
// The text comes from the user, so it is parsed with a depth cap, and only a JSON object closes the dialog;
// anything else keeps it open with the typed text and the reason in red above it.
//
//   std::optional<base::Json> edited = co_await editAsJson(this, controller.data(), QStringLiteral("spell-json"));
//   if (edited) controller.replace(*edited);
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "base/json.h"
#include "vtt_app/ui/brindle_dialog.h"

class QLabel;
class QPlainTextEdit;

namespace app::content_editors {

class EditJsonDialog : public BrindleDialog {
  Q_OBJECT

 public:
  // `key` names the text field ("spell-json"); `onApplied` receives the parsed object just before the dialog
  // closes with true.
  EditJsonDialog(const base::Json& data, const QString& key, std::function<void(base::Json)> onApplied);

  QPlainTextEdit* textField() const { return _text; }
  // The error line's text; empty while there is none.
  QString errorText() const;
  // What "Apply" does: closes with the object, or shows why the text is refused.
  void apply();

  // The object in `text`; fails with a FormatError saying why there is none.
  static base::Json parse(const QString& text);

 private:
  QPlainTextEdit* _text = nullptr;
  QLabel* _error = nullptr;
  std::function<void(base::Json)> _onApplied;
};

// Shows the dialog over `context`; the object applied, or none for "Cancel" or a dismissal.
QCoro::Task<std::optional<base::Json>> editAsJson(QWidget* context, const base::Json& data, QString key);

}  // namespace app::content_editors
