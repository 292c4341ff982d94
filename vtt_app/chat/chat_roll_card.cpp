/*
 * Builds the widgets for a dice roll in the chat and decides whether its damage can be rolled from
 * there. RollCard draws the frame and stripe and hands its arguments on to a LiveRollTile, which
 * makes the damage action, or leaves it empty, and gives it to the RollTile inside.
 */
#include "vtt_app/chat/chat_roll_card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/dice/roll_panel.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/dice/sheet_rolls.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_protocol/dice_notation.h"

namespace app {

namespace {

constexpr int stripeWidth = 3;

}  // namespace

LiveRollTile::LiveRollTile(platform::ProviderContainer* container, QString campaignId, protocol::DiceRoll roll,
                           const std::optional<QString>& me, bool canRoll, QWidget* parent)
    : QWidget(parent) {
  // All four conditions must hold; an unknown user (no id) is offered nothing, even on a roll that
  // might be theirs.
  _offersDamage = container && canRoll && me && QString::fromStdString(roll.authorId()) == *me;
  RollDamageAction damage;
  if (_offersDamage) {
    const QPointer<QWidget> self = this;
    // The action holds its own copy of the roll, taken before the original is moved into the tile
    // below. The tile is held through a QPointer, which turns null if the widget is destroyed, but
    // the container is a bare pointer and must outlive the action.
    damage = [self, container, campaignId, roll](protocol::DamageOption option) {
      return rollDamage(self, *container, std::optional<QString>(campaignId), roll, std::move(option));
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new RollTile(std::move(roll), std::move(damage), this));
}

RollCard::RollCard(platform::ProviderContainer* container, QString campaignId, const protocol::DiceRoll& roll,
                   const std::optional<QString>& me, bool canRoll, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("chat-roll-") + QString::fromStdString(roll.id()));
  auto* layout = new QVBoxLayout(this);
  // The left margin is 3 + 10 = 13, which keeps the tile clear of the stripe.
  layout->setContentsMargins(stripeWidth + 10, 8, 10, 8);
  _tile = new LiveRollTile(container, std::move(campaignId), roll, me, canRoll, this);
  layout->addWidget(_tile);
}

void RollCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintCard(painter, QRectF(rect()), appTheme().card);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette::primary);
  // Painted after the card so that it lies on top. In a card 60 high the stripe runs from 4.5 to
  // 55.5, and the radius of 1.5, half its width, rounds the ends.
  painter.drawRoundedRect(QRectF(box.left(), box.top() + 4, stripeWidth, box.height() - 8), 1.5, 1.5);
}

}  // namespace app
