#include "vtt_app/settings/app_shortcut.h"

namespace app {

QString AppShortcut::labelOf(const QStringList& keys, bool mac) {
  return keys.join(mac ? QString() : QStringLiteral("+"));
}

}  // namespace app
