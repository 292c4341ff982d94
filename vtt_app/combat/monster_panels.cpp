/*
 * Shows a creature's hit points as one line and puts library monsters on the map. The constructor
 * builds either a bare label or, given a change handler, a pressable line whose tap toggles a
 * popover with the damage and heal panel. The numbers are fixed at construction: a change goes out
 * through the handler, and the line does not update itself. The tooltip runs on a timer driven by
 * the event filter. placeMonster does not use the widget and works from the current scene's
 * tokens.
 */
#include "vtt_app/combat/monster_panels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolTip>
#include <algorithm>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_pressable.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/monster_data.h"
#pragma pop_macro("slots")

namespace app {

namespace {

// Light red for a creature at 0 hit points or below.
constexpr QColor downColor = argb(0xFFF28B82);

}  // namespace

StatBlockHitPoints::StatBlockHitPoints(bool allowTemp, LinkedHitPoints hitPoints,
                                       std::function<void(characters::HpChange, int)> onChange, QWidget* parent)
    : QWidget(parent), _hitPoints(hitPoints) {
  setObjectName(QStringLiteral("stat-block-hit-points"));
  const TextTheme& text = appTheme().text;
  const QColor color = hitPoints.current > 0 ? palette::onSurface : downColor;
  auto* line = new QLabel;
  line->setObjectName(QStringLiteral("stat-block-hp"));
  line->setTextFormat(Qt::RichText);
  QString shown = QStringLiteral("<b>HP </b>%1 / %2").arg(hitPoints.current).arg(hitPoints.max);
  if (hitPoints.temp > 0) shown += QStringLiteral("<span style=\"font-weight:600\">&nbsp;&nbsp;+%1 temp</span>").arg(hitPoints.temp);
  line->setText(shown);
  line->setFont(text.bodyMedium.font());
  QPalette colors = line->palette();
  colors.setColor(QPalette::WindowText, color);
  line->setPalette(colors);
  // The label's text is markup, so the accessible name takes the plain form.
  line->setAccessibleName(lineText());

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Without a handler _area and _popover stay null, _tooltip stays empty and no event filter is
  // installed.
  if (!onChange) {
    line->setParent(this);
    layout->addWidget(line);
    layout->addStretch(1);
    return;
  }
  _tooltip = allowTemp ? QStringLiteral("Damage, heal or give temporary hit points") : QStringLiteral("Damage or heal");
  auto* area = new BrindlePressable(this);
  area->setObjectName(QStringLiteral("stat-block-hp-edit"));
  area->setSemantics(BrindleSemantics{.label = lineText(), .tooltip = _tooltip});
  auto* inside = new QHBoxLayout(area);
  inside->setContentsMargins(4, 2, 4, 2);
  line->setParent(area);
  // Lets presses pass through the label to the pressable area around it.
  line->setAttribute(Qt::WA_TransparentForMouseEvents);
  inside->addWidget(line);
  layout->addWidget(area);
  layout->addStretch(1);
  _area = area;
  auto* panel = new characters::HpPanel(
      [this, onChange = std::move(onChange)](characters::HpChange change, int amount) {
        // Closed first: the change may rebuild whatever holds this line.
        if (_popover) _popover->close();
        // Keeps the amount within 0 to 999: 1500 is passed on as 999 and -5 as 0.
        onChange(change, std::clamp(amount, 0, 999));
      },
      allowTemp);
  _popover = new BrindlePopover(area, panel);
  // A tap first ends a waiting or visible tooltip, so that it does not cover the popover.
  area->setOnTap([this] {
    _tooltipTimer.stop();
    QToolTip::hideText();
    if (_popover) _popover->toggle();
  });
  _tooltipTimer.setSingleShot(true);
  _tooltipTimer.setInterval(tooltipDelayMs);
  connect(&_tooltipTimer, &QTimer::timeout, this, [this] { showTooltip(); });
  area->installEventFilter(this);
}

StatBlockHitPoints::~StatBlockHitPoints() = default;

QString StatBlockHitPoints::lineText() const {
  QString text = QStringLiteral("HP %1 / %2").arg(_hitPoints.current).arg(_hitPoints.max);
  if (_hitPoints.temp > 0) text += QStringLiteral("  +%1 temp").arg(_hitPoints.temp);
  return text;
}

// Runs the tooltip for the pressable area: entering starts the delay, and leaving, pressing or
// hiding cancels it and takes a shown tooltip away. Apart from the swallowed ToolTip event these
// are only observed, and the area still gets them.
bool StatBlockHitPoints::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _area) {
    switch (event->type()) {
      case QEvent::Enter:
        _tooltipTimer.start();
        break;
      case QEvent::Leave:
      case QEvent::MouseButtonPress:
      case QEvent::Hide:
        _tooltipTimer.stop();
        QToolTip::hideText();
        break;
      case QEvent::ToolTip:
        return true;  // our own, after our own delay
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void StatBlockHitPoints::showTooltip() {
  // Checked again when the timer fires, because the area may have been hidden or the popover
  // opened during the wait.
  if (_area == nullptr || !_area->isVisible() || (_popover && _popover->isOpen())) return;
  QToolTip::showText(_area->mapToGlobal(QPoint(0, _area->height() + 4)), _tooltip, _area);
}

void placeMonster(TabletopGame& game, const rules::ContentEntry& entry, tabletop::WorldPoint point) {
  const auto* monster = entry.parsedAs<rules::MonsterData>();
  if (monster == nullptr) return;
  std::size_t count = 0;
  if (const std::optional<tabletop::SceneModel>& scene = game.scene().value()) {
    for (const tabletop::TokenModel& token : scene->tokens()) {
      if (token.monsterId() == entry.id()) ++count;
    }
  }
  const double cells = rules::MonsterData::cellsFor(monster->size());
  // Two tokens of this monster on the scene give count 2 and the name "Goblin 3"; with no scene
  // the count stays 0 and the name is plain.
  const std::string name = count == 0 ? entry.name() : entry.name() + " " + std::to_string(count + 1);
  // The one size in cells serves as both width and height, so the token is square.
  game.tokenInteraction().create(point, name,
                                 TokenCreation{.ac = monster->armorClass(),
                                               .height = cells,
                                               .hp = monster->hitPoints(),
                                               .imageAssetId = monster->imageId(),
                                               .monsterId = entry.id(),
                                               .width = cells});
}

}  // namespace app
