/*
 * The widget's accessible name is itself the record of what was last said, so no other state is
 * needed.
 */
#include "vtt_app/ui/live_region.h"

#include <QAccessible>

namespace app {

void announceLive(QWidget& widget, const QString& text) {
  if (widget.accessibleName() == text) return;
  widget.setAccessibleName(text);
  QAccessibleEvent changed(&widget, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace app
