#include "vtt_app/tabletop/tools/tabletop_tool.h"

#include "vtt_app/tabletop/commands/key_activator.h"

namespace app {

QString TabletopTool::tooltip() const {
  return QString::fromStdString(label()) + QStringLiteral(" (") + keyLabel(shortcut()) + QLatin1Char(')');
}

}  // namespace app
