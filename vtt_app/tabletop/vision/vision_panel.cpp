#include "vtt_app/tabletop/vision/vision_panel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"

namespace app {

namespace {

using tabletop::SceneLight;
using tabletop::SceneVision;
using tabletop::VisionMode;

constexpr int visionPanelMargin = 12;

BrindleToggleRow* visionSwitchRow(const QString& title, const QString& subtitle, const QString& key) {
  auto* row = new BrindleToggleRow(BrindleToggleLook::switchTrack, title, false);
  row->setSubtitle(subtitle);
  row->setObjectName(key);
  row->setPadding(QMargins());
  letRowWrap(row);
  return row;
}

}  // namespace

VisionPanel::VisionPanel(TabletopGame& game, QWidget* parent) : QWidget(parent), _game(game) {
  setObjectName(QStringLiteral("vision-panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(visionPanelMargin, visionPanelMargin, visionPanelMargin, visionPanelMargin);
  column->setSpacing(8);

  _party = visionSwitchRow(QStringLiteral("Party vision"), QStringLiteral("Every player sees through the whole party's eyes"),
                           QStringLiteral("party-vision"));
  column->addWidget(_party);

  _light = new BrindleSegmented(
      {{.value = static_cast<int>(SceneLight::bright),
        .label = QStringLiteral("Bright"),
        .icon = icons::light,
        .tooltip = QStringLiteral("Lit everywhere: sight is walls alone")},
       {.value = static_cast<int>(SceneLight::dim),
        .label = QStringLiteral("Dim"),
        .icon = icons::flame,
        .tooltip = QStringLiteral("Dimly lit everywhere: seen, but shaded")},
       {.value = static_cast<int>(SceneLight::dark),
        .label = QStringLiteral("Dark"),
        .icon = icons::dousedLight,
        .tooltip = QStringLiteral("Seen only by light, darkvision or blindsight")}});
  _light->setObjectName(QStringLiteral("scene-light"));
  _light->setDense(true);  // three labelled icons fit the panel only densely
  column->addWidget(_light);

  _exploration = visionSwitchRow(QStringLiteral("Remember explored areas"),
                                 QStringLiteral("Where the party has been stays drawn, dimmed"),
                                 QStringLiteral("exploration"));
  column->addWidget(_exploration);

  _forgetRow = new QWidget;
  auto* forgetLayout = new QHBoxLayout(_forgetRow);
  forgetLayout->setContentsMargins(0, 0, 0, 0);
  forgetLayout->addStretch(1);
  _forget = new BrindleButton(QStringLiteral("Forget explored areas"), BrindleButtonKind::text);
  _forget->setObjectName(QStringLiteral("reset-explored"));
  _forget->setIcon(icons::trash);
  _forget->setOnPressed([this] { runGuarded(askForget()); });
  forgetLayout->addWidget(_forget);
  column->addWidget(_forgetRow);

  _fog = visionSwitchRow(QStringLiteral("Hand-drawn fog too"), QStringLiteral("Hide what you choose with the Fog tool (F)"),
                         QStringLiteral("hand-drawn-fog"));
  column->addWidget(_fog);
  column->addStretch(1);

  _sceneListening = _game.scene().listen([this](const auto&) { refresh(); });
  refresh();
}

VisionPanel::~VisionPanel() = default;

void VisionPanel::refresh() {
  const auto& scene = _game.scene().value();
  const SceneVision vision = scene ? scene->vision() : SceneVision();
  const bool dynamic = vision.mode() == VisionMode::dynamic;

  // Disabled as widgets too, so they take no input at all.
  _party->setEnabled(dynamic);
  _exploration->setEnabled(dynamic);
  _fog->setEnabled(scene.has_value());
  _party->setValue(vision.partyVision());
  _party->setOnChanged(dynamic ? std::function<void(bool)>([this](bool on) { change({.partyVision = on}); }) : nullptr);
  _light->setSelected(static_cast<int>(vision.light()));
  if (dynamic) {
    _light->setOnChanged([this](const std::optional<QVariant>& value) {
      if (value) change({.light = static_cast<SceneLight>(value->toInt())});
    });
  } else {
    _light->setOnChanged(nullptr);
  }
  _exploration->setValue(vision.exploration());
  _exploration->setOnChanged(dynamic ? std::function<void(bool)>([this](bool on) { change({.exploration = on}); })
                                     : nullptr);
  _forgetRow->setVisible(vision.exploration());

  _fog->setValue(scene && scene->fog().enabled());
  _fog->setOnChanged(scene ? std::function<void(bool)>([this](bool on) { _game.commitFog(tabletop::FogEnable(on)); })
                           : nullptr);
}

void VisionPanel::change(const tabletop::SceneVisionChanges& changes) {
  const auto& scene = _game.scene().value();
  if (!scene) return;
  _game.setVision(scene->vision().copyWith(changes));
}

QCoro::Task<void> VisionPanel::askForget() {
  QPointer<VisionPanel> self(this);
  const std::optional<std::string> asked = loadedSceneId(_game.scene());
  const bool forget =
      co_await confirmBrindleDialog(this, QStringLiteral("The party will see only what their tokens see now."),
                                    QStringLiteral("Forget explored areas?"), QStringLiteral("Forget"));
  if (!self || !forget || loadedSceneId(_game.scene()) != asked) co_return;
  _game.resetExplored();
}

}  // namespace app
