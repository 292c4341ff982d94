/*
 * Supplies the spawn tool's controls for the drawer strip, a label that keeps count of the areas
 * and a snap toggle, both made from the game passed in.
 */
#include "vtt_app/tabletop/spawn/spawn_strip.h"

#include <QLabel>

#include "platform/state/subscription.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/tabletop/tools/snap_toggles.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// Follows the areas for as long as it lives.
class SpawnCountLabel final : public QLabel {
 public:
  explicit SpawnCountLabel(TableSpawns& spawns) {
    setObjectName(QStringLiteral("strip-spawn-count"));
    setTextFormat(Qt::PlainText);
    applyTextStyle(*this, appTheme().text.bodySmall.withColor(palette::secondary));
    setFocusPolicy(Qt::NoFocus);
    _listening = spawns.areas().listen([this](const tabletop::SpawnAreaList& areas) { count(areas->size()); });
    // Shows the areas that exist when the strip is made; the listener above takes care of later
    // changes.
    count(spawns.areas().value()->size());
  }

 private:
  void count(std::size_t n) {
    if (n == 0) {
      setText(QStringLiteral("No areas"));
    } else {
      setText(QString::number(n) + (n == 1 ? QStringLiteral(" area") : QStringLiteral(" areas")));
    }
  }

  platform::Subscription _listening;
};

}  // namespace

std::vector<QWidget*> spawnStrip(TabletopGame& game) {
  // Both come back as raw pointers, so the caller has to give them a parent or delete them.
  return {new SpawnCountLabel(game.spawns()), new StripSnapToggle(game.toolContext(), std::nullopt)};
}

}  // namespace app
