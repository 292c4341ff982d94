#pragma once
// A roll in the chat log: a framed card with a narrow stripe along its left edge ("chat-roll-<id>")
// holding the roll's live tile, which offers the attack's damage buttons only on the user's own rolls and
// only while a roll function exists.
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "vtt_protocol/dice_roll.h"

namespace app {

class LiveRollTile : public QWidget {
  Q_OBJECT

 public:
  // `container` is where the damage is rolled; none (or `canRoll` false) offers no damage.
  LiveRollTile(platform::ProviderContainer* container, QString campaignId, protocol::DiceRoll roll,
               const std::optional<QString>& me, bool canRoll, QWidget* parent = nullptr);

  // Whether the tile was given a damage action: the roll is the user's own and rolling is possible.
  bool offersDamage() const { return _offersDamage; }

 private:
  bool _offersDamage = false;
};

class RollCard : public QWidget {
  Q_OBJECT

 public:
  RollCard(platform::ProviderContainer* container, QString campaignId, const protocol::DiceRoll& roll,
           const std::optional<QString>& me, bool canRoll, QWidget* parent = nullptr);

  LiveRollTile* tile() const { return _tile; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LiveRollTile* _tile;
};

}  // namespace app
