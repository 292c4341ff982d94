/*
 * Passes key presses to a handler, and separately tells editable fields apart and takes the focus
 * from them. The two parts share no state; a handler may call the second.
 */
#include "vtt_app/ui/key_layer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace app {

KeyLayer::KeyLayer(Handler handler, QWidget* parent) : ContentLayer(parent), _handler(std::move(handler)) {}

void KeyLayer::keyPressEvent(QKeyEvent* event) {
  if (_handler && _handler(*event)) {
    event->accept();
  } else {
    // Ignoring the event sends it on to the parent widget, which is how an outer layer gets it.
    event->ignore();
  }
}

bool isTextField(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

bool letGoOfTextField(QWidget& scope) {
  QWidget* focus = QApplication::focusWidget();
  // A spin box's line edit holds the focus on the box's behalf.
  QWidget* field = focus && focus->parentWidget() && qobject_cast<QAbstractSpinBox*>(focus->parentWidget())
                       ? focus->parentWidget()
                       : focus;
  // A widget is not its own ancestor, so once `scope` has the focus this returns false.
  if (!field || !scope.isAncestorOf(field) || !isTextField(field)) return false;
  scope.setFocus(Qt::OtherFocusReason);
  return true;
}

}  // namespace app
