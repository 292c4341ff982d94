#include "vtt_app/tabletop/walls/door_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/token_hud_views.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

using tabletop::DoorState;
using tabletop::DoorType;

BrindleIconButton* doorRowButton(char32_t icon, const QString& key) {
  auto* button = new BrindleIconButton(icon);
  button->setObjectName(key);
  button->setBoxSize(32);
  button->setIconSize(18);
  return button;
}

QString doorStateText(DoorState state) {
  switch (state) {
    case DoorState::open:
      return QStringLiteral("Open");
    case DoorState::locked:
      return QStringLiteral("Locked");
    default:
      return QStringLiteral("Closed");
  }
}

}  // namespace

DoorRow::DoorRow(TabletopGame& game, QWidget* parent) : QWidget(parent), _game(game) {
  setObjectName(QStringLiteral("door-row"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 4, 4);
  row->setSpacing(4);
  _label = toolPanelText(QString(), appTheme().text.bodyMedium);
  _label->setWordWrap(false);
  _label->setObjectName(QStringLiteral("door-row-text"));
  row->addWidget(_label);
  row->addSpacing(4);
  _lock = doorRowButton(icons::lock, QStringLiteral("door-lock"));
  row->addWidget(_lock);
  _secret = doorRowButton(icons::eyeOff, QStringLiteral("door-secret"));
  _secret->setTooltip(QStringLiteral("Secret door: players don't see it"));
  row->addWidget(_secret);

  _doorListening = _game.selectedDoorId.listen([this](const auto&) { refresh(); });
  _sceneListening = _game.scene().listen([this](const auto&) { refresh(); });
  refresh();
}

DoorRow::~DoorRow() = default;

void DoorRow::refresh() {
  const auto& id = _game.selectedDoorId.value();
  const auto& scene = _game.scene().value();
  std::optional<tabletop::Wall> door;
  if (id && scene) {
    for (const tabletop::Wall& wall : *scene->walls()) {
      if (wall.id() == *id && wall.door() != DoorType::none) {
        door = wall;
        break;
      }
    }
  }
  _shown = door.has_value();
  setVisible(_shown);
  if (door) {
    const bool secret = door->door() == DoorType::secret;
    const bool locked = door->doorState() == DoorState::locked;
    _label->setText((secret ? QStringLiteral("Secret door") : QStringLiteral("Door")) + QStringLiteral(" · ") +
                    doorStateText(door->doorState()));
    _lock->setSelected(locked);
    _lock->setTooltip(locked ? QStringLiteral("Unlock") : QStringLiteral("Lock"));
    _lock->setOnPressed([this, wall = *door, locked] {
      _game.setDoor(wall, locked ? DoorState::closed : DoorState::locked);
    });
    _secret->setSelected(secret);
    _secret->setOnPressed([this, wall = *door, secret] { _game.setSecret(wall, !secret); });
  }
  // The buttons leave the keyboard with the table (a tap callback may ask for focus again).
  _lock->setFocusPolicy(Qt::NoFocus);
  _secret->setFocusPolicy(Qt::NoFocus);
  updateGeometry();
}

QSize DoorRow::sizeHint() const { return _shown ? QWidget::sizeHint() : QSize(0, 0); }

void DoorRow::paintEvent(QPaintEvent*) { paintHudCard(*this); }

}  // namespace app
