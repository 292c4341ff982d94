#include "vtt_app/chat/chat_roll_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int stripeWidth = 3;

using DamageAction = std::function<void(const protocol::DamageOption&)>;

// The roll's view until the dice area's roll tile joins the chat: what it was for, who rolled it, the
// expression, the total and one button per damage option when given an action.
QWidget* rollTileStandIn(const protocol::DiceRoll& roll, const DamageAction& damage, QWidget* parent) {
  const TextTheme& theme = appTheme().text;
  auto* tile = new QWidget(parent);
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* heading = new QHBoxLayout;
  const QString purpose = roll.label() ? QString::fromStdString(roll.label()->title()) : QString::fromStdString(roll.expression());
  QLabel* title = styledLabel(purpose, theme.titleSmall, tile);
  title->setWordWrap(true);
  heading->addWidget(title, 1);
  QColor totalColor = palette::onSurface;
  if (roll.result().critical() && !roll.result().fumble()) totalColor = palette::success;
  if (roll.result().fumble() && !roll.result().critical()) totalColor = palette::error;
  QLabel* total = styledLabel(QString::number(roll.result().total()), theme.titleLarge.withColor(totalColor), tile);
  total->setObjectName(QStringLiteral("roll-total"));
  heading->addWidget(total, 0, Qt::AlignTop);
  column->addLayout(heading);
  column->addWidget(styledLabel(QString::fromStdString(roll.authorName() + " · " + roll.expression()),
                                theme.bodySmall.withColor(palette::secondary), tile));
  if (damage && roll.label() && roll.label()->kind() == protocol::RollKind::attack && !roll.label()->damage().empty()) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (const protocol::DamageOption& option : roll.label()->damage()) {
      auto* button = new BrindleButton(QString::fromStdString(option.name().value_or(option.expression())),
                                       BrindleButtonKind::outlined, tile);
      button->setObjectName(QStringLiteral("roll-damage"));
      button->setOnPressed([damage, option] { damage(option); });
      buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
  }
  return tile;
}

// Rolls one damage option of `attack` with its title and character, as the attack's damage.
void rollDamageStandIn(platform::ProviderContainer& container, const QString& campaignId,
                       const protocol::DiceRoll& attack, const protocol::DamageOption& option) {
  const DiceRoller& roller = container.read(diceRollerProvider);
  if (!roller || !attack.label()) return;
  const protocol::RollLabel& label = *attack.label();
  protocol::RollLabel damage(protocol::RollKind::damage, label.title(), label.characterId(), label.characterName(), {},
                             attack.id(), option.damageType(), attack.result().critical() && !attack.result().fumble());
  platform::detach(roller(campaignId, QString::fromStdString(option.expression()), attack.visibility(), std::move(damage)),
                   "Damage roll", {});
}

}  // namespace

LiveRollTile::LiveRollTile(platform::ProviderContainer* container, QString campaignId, protocol::DiceRoll roll,
                           const std::optional<QString>& me, bool canRoll, QWidget* parent)
    : QWidget(parent) {
  _offersDamage = container && canRoll && me && QString::fromStdString(roll.authorId()) == *me;
  DamageAction damage;
  if (_offersDamage) {
    damage = [container, campaignId, roll](const protocol::DamageOption& option) {
      rollDamageStandIn(*container, campaignId, roll, option);
    };
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rollTileStandIn(roll, damage, this));
}

RollCard::RollCard(platform::ProviderContainer* container, QString campaignId, const protocol::DiceRoll& roll,
                   const std::optional<QString>& me, bool canRoll, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("chat-roll-") + QString::fromStdString(roll.id()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(stripeWidth + 10, 8, 10, 8);
  _tile = new LiveRollTile(container, std::move(campaignId), roll, me, canRoll, this);
  layout->addWidget(_tile);
}

void RollCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.setBrush(palette::surfaceContainerHigh);
  painter.drawRoundedRect(box, 6, 6);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette::primary);
  painter.drawRoundedRect(QRectF(box.left(), box.top() + 4, stripeWidth, box.height() - 8), 1.5, 1.5);
}

}  // namespace app
