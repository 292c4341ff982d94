#pragma once
// A docked creature's hit point line, which opens the sheet's damage and heal panel when the user may
// change it, and placing a library monster on the map as a new, numbered token.
//
//   auto* hp = new StatBlockHitPoints(true, {.current = 5, .max = 12, .temp = 3}, apply);
//   placeMonster(game, goblin, point);   // "Goblin", then "Goblin 2", ...
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "tabletop_core/world_point.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#include "vtt_app/tabletop/tokens/token_hud_link.h"
#include "vtt_app/ui/brindle_popover.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#pragma pop_macro("slots")

namespace app {

class TabletopGame;

class StatBlockHitPoints final : public QWidget {
  Q_OBJECT

 public:
  // The rest the tooltip of the hit point line waits for.
  static constexpr int tooltipDelayMs = 600;

  // `onChange` none: the line alone, read-only.
  StatBlockHitPoints(bool allowTemp, LinkedHitPoints hitPoints,
                     std::function<void(characters::HpChange, int amount)> onChange, QWidget* parent = nullptr);
  ~StatBlockHitPoints() override;

  // "Damage, heal or give temporary hit points", "Damage or heal"; empty while read-only.
  const QString& tooltip() const { return _tooltip; }
  BrindlePopover* popover() const { return _popover; }
  // "HP 5 / 12  +3 temp", as read out.
  QString lineText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showTooltip();

  LinkedHitPoints _hitPoints;
  QString _tooltip;
  QWidget* _area = nullptr;
  QPointer<BrindlePopover> _popover;
  QTimer _tooltipTimer;
};

// Counts the current scene's tokens of the entry's monster and creates one more at `point` through the token
// interaction controller (which creates nothing for a user who is not the GM): named by the entry, numbered
// from the second on, sized by the monster's first size, with its hit points, armour class and picture.
void placeMonster(TabletopGame& game, const rules::ContentEntry& entry, tabletop::WorldPoint point);

}  // namespace app
