/*
 * Builds the map card once and keeps it current from a single place. The constructor creates the
 * widgets and then subscribes to the scene store and the loader; either one's change runs the same
 * refresh, which reads both again and sets texts, visibility and press actions from scratch. The
 * card keeps no state of its own about the map or the running operation, so it can't drift from
 * them. Presses go to the loader, and their effects come back through the subscriptions.
 */
#include "vtt_app/scenes/map_panel.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app {

MapPanel::MapPanel(std::shared_ptr<MapLoader> loader, std::shared_ptr<SceneStore> store, QWidget* parent)
    : QWidget(parent), _loader(std::move(loader)), _store(std::move(store)) {
  setObjectName(QStringLiteral("map-panel"));
  setFixedWidth(panelWidth);
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 12);
  column->setSpacing(4);
  column->addWidget(styledLabel(QStringLiteral("Map"), text.titleSmall, this));
  _size = styledLabel(QString(), text.bodyMedium, this);
  _size->setObjectName(QStringLiteral("map-size"));
  column->addWidget(_size);
  _hint = styledLabel(AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("K")}, false) +
                          QStringLiteral(" finds any action."),
                      text.bodySmall.withColor(palette::secondary), this);
  _hint->setObjectName(QStringLiteral("map-hint"));
  column->addWidget(_hint);
  column->addSpacing(6);
  // The buttons sit in a widget of their own so that they can wrap onto further rows in the narrow
  // card.
  auto* buttons = new QWidget(this);
  auto* wrap = new WrapLayout(4, 4, buttons);
  _upload = new BrindleButton(QStringLiteral("Upload map…"), BrindleButtonKind::outlined, buttons);
  _upload->setObjectName(QStringLiteral("map-upload"));
  _import = new BrindleButton(QStringLiteral("Import VTT map…"), BrindleButtonKind::outlined, buttons);
  _import->setObjectName(QStringLiteral("map-import"));
  _import->setToolTip(
      QStringLiteral("A Universal VTT map (.dd2vtt, .df2vtt, .uvtt) from Dungeondraft, DungeonFog and others: its "
                     "image, grid, walls, doors and lights"));
  _remove = new BrindleButton(QStringLiteral("Remove map"), BrindleButtonKind::text, buttons);
  _remove->setObjectName(QStringLiteral("map-remove"));
  wrap->addWidget(_upload);
  wrap->addWidget(_import);
  wrap->addWidget(_remove);
  column->addWidget(buttons);
  _progress = styledLabel(QString(), text.bodySmall.withColor(palette::secondary), this);
  _progress->setObjectName(QStringLiteral("map-progress"));
  _progress->setWordWrap(true);
  column->addWidget(_progress);
  _outcome = styledLabel(QString(), text.bodySmall, this);
  _outcome->setObjectName(QStringLiteral("map-outcome"));
  _outcome->setWordWrap(true);
  column->addWidget(_outcome);

  // Subscribed only after the widgets exist, because refresh dereferences them.
  _sceneWatch = _store->listen([this](const std::optional<tabletop::SceneModel>&) { refresh(); });
  _loaderWatch = _loader->listen([this] { refresh(); });
  refresh();
}

// The subscriptions are the last members declared, so they end first, before the other members and
// the child widgets go.
MapPanel::~MapPanel() = default;

// Sets both sides of each state every time, since the previous call may have left a line hidden, a
// button off or a text coloured.
void MapPanel::refresh() {
  const std::optional<tabletop::SceneModel>& scene = _store->value();
  const bool hasMap = scene && scene->mapAssetId().has_value();
  if (!scene) {
    _size->setText(QString());
  } else if (hasMap) {
    // Rounded to whole units: a width of 2799.6 reads 2800.
    _size->setText(QString::number(std::lround(scene->bounds().width())) + QStringLiteral(" × ") +
                   QString::number(std::lround(scene->bounds().height())));
  } else {
    _size->setText(QStringLiteral("No map yet"));
  }
  _size->setVisible(scene.has_value());
  _hint->setVisible(scene && !hasMap);
  const bool busy = _loader->busy();
  _upload->setLabel(hasMap ? QStringLiteral("Replace map…") : QStringLiteral("Upload map…"));
  // The button actions hold the loader weakly, so they don't extend its life. Locking it keeps it
  // alive for the length of the call.
  std::weak_ptr<MapLoader> weak = _loader;
  // An empty function is what switches a button off, so while the loader is busy none of the three
  // can start another operation.
  const auto idle = [busy](std::function<void()> action) { return busy ? std::function<void()>() : action; };
  _upload->setOnPressed(idle([weak] {
    if (auto loader = weak.lock()) loader->uploadMap();
  }));
  // Passes the card as the widget the import dialog belongs to.
  _import->setOnPressed(idle([weak, this] {
    if (auto loader = weak.lock()) loader->importVtt(this);
  }));
  _remove->setOnPressed(idle([weak] {
    if (auto loader = weak.lock()) loader->removeMap();
  }));
  _remove->setVisible(hasMap);
  _progress->setText(_loader->progress().value_or(QString()));
  _progress->setVisible(_loader->progress().has_value());
  _outcome->setText(_loader->outcome().value_or(QString()));
  _outcome->setVisible(_loader->outcome().has_value());
  const TextStyle& outcome = appTheme().text.bodySmall;
  // The plain style is applied again when there is no error, or a success after a failure would
  // stay in the error colour.
  applyTextStyle(*_outcome, _loader->error() ? outcome.withColor(palette::error) : outcome);
  // Shown and hidden lines change the height that sizeHint reports, so the parent's layout has to
  // ask again.
  updateGeometry();
}

// The buttons and lines wrap, so the height is the layout's at the card's fixed width.
QSize MapPanel::sizeHint() const { return {panelWidth, layout()->totalHeightForWidth(panelWidth)}; }

// The card is drawn inset by its style's margin on each side, within the widget's own rectangle.
void MapPanel::paintEvent(QPaintEvent*) {
  const CardStyle card = cardStyleFor(this);
  QPainter painter(this);
  paintCard(painter, QRectF(rect()).adjusted(card.margin, card.margin, -card.margin, -card.margin), card);
}

}  // namespace app
