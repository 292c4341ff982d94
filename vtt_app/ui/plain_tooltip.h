#pragma once
// A tooltip of outside text (a name someone typed, an address an assistant gave): Qt takes a tooltip that
// looks like markup for rich text, so such a text is escaped and shown as it came.
//
//   chip->setToolTip(plainTooltip(grant.clientHost));
#include <QString>

namespace app {

QString plainTooltip(const QString& text);

}  // namespace app
