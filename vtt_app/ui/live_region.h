#pragma once
// A live region for assistive technologies. Qt 6.4 has no call for one, so a region is a widget whose
// accessible name carries what it says: a change of the text renames it and sends the name-changed event,
// which screen readers announce. The same text again announces nothing.
//
//   announceLive(*problems, problemLines.join(QLatin1Char('\n')));
#include <QString>
#include <QWidget>

namespace app {

// Sets `widget`'s accessible name to `text` and, when that changed it, sends the name-changed event.
void announceLive(QWidget& widget, const QString& text);

}  // namespace app
