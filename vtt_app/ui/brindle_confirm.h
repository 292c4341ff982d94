#pragma once
// The kit's yes-or-no question whose yes is destructive, as every area asks it: a dialog with a title, a
// plain-text message, "Cancel" and the action button in the danger look.
//
//   if (co_await confirm(this, QStringLiteral("Every wall goes."), QStringLiteral("Clear walls?"),
//                        QStringLiteral("Clear"))) clear();
#include <qcoro/qcorotask.h>

#include <QString>

class QWidget;

namespace app {

// True only when the action button was pressed; false for Cancel, a dismissal or no page stack.
QCoro::Task<bool> confirm(QWidget* context, QString message, QString title, QString action = QStringLiteral("Delete"),
                          QString cancel = QStringLiteral("Cancel"));

}  // namespace app
