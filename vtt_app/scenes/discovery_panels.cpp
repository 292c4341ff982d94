/*
 * Builds the cards with which the GM sets what players see of a scene: three tiles to choose from,
 * a part that belongs to the current choice, and a switch for the grid. A tap runs a callback that
 * changes the scene through the game or its store; the store's listener then calls refresh, which
 * brings the widgets in line with the scene. So it is the scene, and not the tap, that marks a
 * tile. Each card also refreshes once when it is built, so it is right before the first change
 * arrives.
 */
#include "vtt_app/scenes/discovery_panels.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "tabletop_core/fog_edit.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/vision/vision_panel.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

using tabletop::VisionMode;

constexpr int discoveryTileRadius = 8;
constexpr int discoveryFillMs = 200;

// Moves each channel, alpha included, in a straight line from one colour to the other: t = 0 gives
// from, t = 1 gives to, and alpha going from 0 to 1 is 0.25 at t = 0.25. t isn't clamped, so
// callers keep it within 0 to 1.
QColor mixedColour(const QColor& from, const QColor& to, double t) {
  return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                          static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                          static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                          static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// A card column of the Scene tab: margins as the map card's, the title first.
QVBoxLayout* sceneCardColumn(QWidget* card, const QString& title) {
  // Passing the card as parent installs the column as its layout, which is what the panels'
  // sizeHint measures through layout().
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 12);
  column->setSpacing(8);
  column->addWidget(styledLabel(title, appTheme().text.titleSmall, card));
  return column;
}

void paintSceneCard(QWidget* card) {
  const CardStyle style = cardStyleFor(card);
  QPainter painter(card);
  // Draws the card inset by the style's margin on all four sides. adjusted adds to the
  // coordinates, so the right and bottom edges need the negative value.
  paintCard(painter, QRectF(card->rect()).adjusted(style.margin, style.margin, -style.margin, -style.margin), style);
}

}  // namespace

const std::vector<DiscoveryChoice>& discoveryChoices() {
  // Built on the first call and kept, so references into it stay valid. The order must follow the
  // numeric values of PrepDiscovery: DiscoveryChoices adds its tiles in this order and finds them
  // by the value cast to an index.
  static const std::vector<DiscoveryChoice> choices = {
      {PrepDiscovery::vision, QStringLiteral("Vision"),
       QStringLiteral("Walls and light decide what each player's token sees, as it moves.")},
      {PrepDiscovery::fog, QStringLiteral("Fog"),
       QStringLiteral("Everything starts hidden. You uncover it by hand as the party explores.")},
      {PrepDiscovery::everything, QStringLiteral("Show everything"),
       QStringLiteral("The whole map, all the time. Good for a town or a quick fight.")},
  };
  return choices;
}

PrepDiscovery discoveryOf(const tabletop::SceneModel& scene) {
  // Vision is asked first, so a scene with dynamic vision and fog both on counts as vision.
  // chooseDiscovery relies on this when it leaves the fog as it is.
  if (scene.vision().mode() == VisionMode::dynamic) return PrepDiscovery::vision;
  if (scene.fog().enabled()) return PrepDiscovery::fog;
  return PrepDiscovery::everything;
}

void chooseDiscovery(TabletopGame& game, PrepDiscovery discovery) {
  const std::optional<tabletop::SceneModel>& scene = game.scene().value();
  if (!scene) return;
  const bool wantsVision = discovery == PrepDiscovery::vision;
  // Read both before the first change: the game may replace the scene it hands out.
  const bool dynamic = scene->vision().mode() == VisionMode::dynamic;
  const bool fogOn = scene->fog().enabled();
  // A copy and not a reference, for the same reason as the two flags above.
  const tabletop::SceneVision vision = scene->vision();
  // Each part is sent only if it differs. With dynamic vision and fog on, choosing everything
  // sends manual vision and then FogEnable(false); choosing vision there sends nothing.
  if (wantsVision != dynamic) {
    game.setVision(vision.copyWith({.mode = wantsVision ? VisionMode::dynamic : VisionMode::manual}));
  }
  const bool wantsFog = discovery == PrepDiscovery::fog;
  if (!wantsVision && wantsFog != fogOn) game.commitFog(tabletop::FogEnable(wantsFog));
}

DiscoveryTile::DiscoveryTile(const DiscoveryChoice& choice, QWidget* parent) : BrindlePress(parent) {
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(2);
  QLabel* title = styledLabel(choice.title, text.labelLarge, this);
  _description = styledLabel(choice.description, text.bodySmall.withColor(palette::secondary), this);
  _description->setWordWrap(true);
  // The labels cover most of the tile, so they let the mouse through and the press lands on the
  // tile itself.
  for (QLabel* label : {title, _description}) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(label);
  }
  _fillMotion = new QVariantAnimation(this);
  _fillMotion->setDuration(discoveryFillMs);
  connect(_fillMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _fill = value.toDouble();
    update();
  });
  setSemantics(BrindleSemantics{.label = choice.title, .tooltip = choice.description, .selected = false});
}

void DiscoveryTile::setSelected(bool selected) {
  // The panel calls this on every change of the scene store, token moves included. Without the
  // early return each of them would restart the fill.
  if (selected == _selected) return;
  _selected = selected;
  applyTextStyle(*_description,
                 appTheme().text.bodySmall.withColor(selected ? palette::onSurface : palette::secondary));
  std::optional<BrindleSemantics> semantics = this->semantics();
  if (semantics) {
    semantics->selected = selected;
    setSemantics(semantics);
  }
  const double target = selected ? 1.0 : 0.0;
  // A fill still running would overwrite the value set directly below.
  _fillMotion->stop();
  if (BrindleMotion::reduced(this) || !isVisible()) {
    _fill = target;
    update();
    return;
  }
  // Starts from the fill as it stands, so a tile deselected at 0.4 fades from 0.4 to 0 and doesn't
  // jump to full first.
  _fillMotion->setStartValue(_fill);
  _fillMotion->setEndValue(target);
  _fillMotion->start();
}

void DiscoveryTile::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  // The selection colour with no alpha, and not Qt's transparent, which is black: this way only
  // the opacity changes and the half-filled tile isn't darkened.
  QColor clear = palette::selection;
  clear.setAlphaF(0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(mixedColour(clear, palette::selection, _fill));
  painter.drawRoundedRect(box, discoveryTileRadius, discoveryTileRadius);
  // Laid over the fill, so hover and press feedback shows on the selected tile as well.
  painter.setBrush(state.wash());
  painter.drawRoundedRect(box, discoveryTileRadius, discoveryTileRadius);
}

void DiscoveryTile::resizeEvent(QResizeEvent* event) {
  BrindlePress::resizeEvent(event);
  // The labels' wrapped heights were measured at the width the tile had before.
  layout()->invalidate();
  const int needed = layout()->totalHeightForWidth(width());
  // Set only when it differs, since a new minimum height can lead to another resize; that second
  // pass finds the same value and stops.
  if (needed != minimumHeight()) setMinimumHeight(needed);
}

DiscoveryChoices::DiscoveryChoices(std::optional<PrepDiscovery> current, DiscoveryAction onChoose,
                                   const QString& keyPrefix, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  for (const DiscoveryChoice& choice : discoveryChoices()) {
    auto* tile = new DiscoveryTile(choice, this);
    tile->setObjectName(keyPrefix + QLatin1Char('-') + prepDiscoveryName(choice.value));
    const PrepDiscovery value = choice.value;
    // Each handler keeps its own copy of the action, because the parameter is gone once the
    // constructor returns. An empty action is allowed and makes a tap do nothing.
    tile->setOnTap([onChoose, value] {
      if (onChoose) onChoose(value);
    });
    column->addWidget(tile);
    _tiles.push_back(tile);
  }
  setCurrent(current);
}

void DiscoveryChoices::setCurrent(std::optional<PrepDiscovery> current) {
  // An empty optional equals none of the values, so without a scene all tiles are cleared.
  for (const DiscoveryChoice& choice : discoveryChoices()) tile(choice.value).setSelected(current == choice.value);
}

DiscoveryPanel::DiscoveryPanel(TabletopGame& game, DiscoveryAction onChoose, QWidget* parent)
    : QWidget(parent), _game(game) {
  setObjectName(QStringLiteral("discovery-panel"));
  setFixedWidth(panelWidth);
  _column = sceneCardColumn(this, QStringLiteral("Discovery"));
  _choices = new DiscoveryChoices(std::nullopt, std::move(onChoose), QStringLiteral("discovery"), this);
  _column->addWidget(_choices);
  _sceneWatch = _game.scene().listen([this](const std::optional<tabletop::SceneModel>&) { refresh(); });
  refresh();
}

DiscoveryPanel::~DiscoveryPanel() = default;

void DiscoveryPanel::refresh() {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  const std::optional<PrepDiscovery> current = scene ? std::optional(discoveryOf(*scene)) : std::nullopt;
  _choices->setCurrent(current);
  // Every token move changes the store: the part below is only rebuilt when the way of discovery changes.
  if (_below && current == _shown) return;
  _shown = current;
  // Deleted at once and not later, so the old part has left the column and the child list before
  // its successor is added.
  delete _below;
  _below = nullptr;
  if (current == PrepDiscovery::vision) {
    auto* vision = new VisionPanel(_game, this);
    vision->layout()->setContentsMargins(0, 0, 0, 0);
    _below = vision;
  } else if (current == PrepDiscovery::fog) {
    QLabel* hint = styledLabel(QStringLiteral("Draw and reveal fog with the Fog tool (F)."),
                               appTheme().text.bodySmall.withColor(palette::secondary), this);
    hint->setObjectName(QStringLiteral("discovery-fog-hint"));
    hint->setWordWrap(true);
    _below = hint;
  } else {
    // A widget of no height stands in for "nothing below", with a scene or without, so _below is
    // set after each rebuild and the early return above can work.
    _below = new QWidget(this);
    _below->setFixedHeight(0);
  }
  _column->addWidget(_below);
  // Shown now rather than on the layout's next turn, so this card's height already counts it.
  _below->show();
  updateGeometry();
}

// The descriptions wrap, so the height is worked out for the card's fixed width.
QSize DiscoveryPanel::sizeHint() const { return {panelWidth, layout()->totalHeightForWidth(panelWidth)}; }

void DiscoveryPanel::paintEvent(QPaintEvent*) { paintSceneCard(this); }

GridForPlayersPanel::GridForPlayersPanel(TabletopGame& game, QWidget* parent) : QWidget(parent), _game(game) {
  setObjectName(QStringLiteral("grid-for-players-panel"));
  setFixedWidth(panelWidth);
  QVBoxLayout* column = sceneCardColumn(this, QStringLiteral("Grid for players"));
  _switch =
      new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Show grid to players"), false, {}, this);
  _switch->setObjectName(QStringLiteral("grid-for-players"));
  _switch->setPadding(QMargins());
  column->addWidget(_switch);
  _sceneWatch = _game.scene().listen([this](const std::optional<tabletop::SceneModel>&) { refresh(); });
  refresh();
}

GridForPlayersPanel::~GridForPlayersPanel() = default;

void GridForPlayersPanel::refresh() {
  const std::optional<tabletop::SceneModel>& scene = _game.scene().value();
  _switch->setValue(scene && scene->grid().visible());
  _switch->setEnabled(scene.has_value());
  std::shared_ptr<SceneStore> store = _game.sceneStore();
  // The handler shares ownership of the store, and it changes the grid of whatever scene is
  // current at the time of the tap. It doesn't write back the scene read during this refresh,
  // which would undo later changes.
  _switch->setOnChanged(scene ? std::function<void(bool)>([store](bool visible) {
    store->update([visible](const tabletop::SceneModel& current) {
      return current.copyWith({.grid = current.grid().copyWith({.visible = visible})});
    });
  })
                              : nullptr);
  // Set last on each refresh, so the row takes no focus whatever the calls above have set.
  _switch->setFocusPolicy(Qt::NoFocus);
}

QSize GridForPlayersPanel::sizeHint() const { return {panelWidth, layout()->totalHeightForWidth(panelWidth)}; }

void GridForPlayersPanel::paintEvent(QPaintEvent*) { paintSceneCard(this); }

}  // namespace app
