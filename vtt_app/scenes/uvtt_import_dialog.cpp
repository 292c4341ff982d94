/*
 * Shows what a map file would bring into the scene and returns the GM's choice. Changing how
 * outlines count rebuilds the scene from the file, which updates the preview, the facts and the
 * problem line; the replace switch only rechecks the limits. Import is pressable just while there
 * is no problem, and it stores the choice in a shared result before closing. The coroutine at the
 * end opens the dialog, starts the picture's decoding in a worker, waits for the route to finish
 * and then reads that result.
 */
#include "vtt_app/scenes/uvtt_import_dialog.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "base/number_text.h"
#include "base/uuid.h"
#include "vtt_app/tabletop/assets/worker_task.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// A count of squares or pixels: whole, else with one decimal.
QString uvttMeasure(double value) {
  // The bound keeps the cast well inside 64 bits. 3000 gives "3,000" and 24.5 gives "24.5"; only
  // the whole form is grouped.
  if (value == std::floor(value) && std::abs(value) < 1e15) return groupedNumber(static_cast<std::int64_t>(value));
  return QString::fromStdString(base::formatFixed(value, 1));
}

// Hands back the value label both as the return and through `value`. The label starts empty: the
// caller either sets its text at once or names it, so that rebuildScene can find and fill it
// later.
QLabel* uvttFactRow(QWidget* parent, QVBoxLayout* column, const QString& label, QLabel** value) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  QLabel* name = styledLabel(label, appTheme().text.bodySmall.withColor(palette::secondary), row);
  name->setFixedWidth(72);
  line->addWidget(name, 0, Qt::AlignTop);
  *value = styledLabel(QString(), appTheme().text.bodyMedium, row);
  (*value)->setWordWrap(true);
  line->addWidget(*value, 1);
  column->addWidget(row);
  return *value;
}

}  // namespace

// The map as the file draws it, scaled into the box: the picture under a veil, then walls, doors and lights.
class UvttPreview final : public QWidget {
 public:
  static constexpr int maxHeight = 280;

  // Room kept at the right for the scroll bar of a tall dialog.
  static constexpr int width = UvttImportDialog::contentWidth - 14;

  // An aspect of zero or less becomes 1, since boxHeight and paintEvent both divide by it.
  UvttPreview(double aspect, QWidget* parent) : QWidget(parent), _aspect(aspect > 0 ? aspect : 1) {
    setObjectName(QStringLiteral("uvtt-preview"));
    setFixedSize(width, boxHeight());
  }

  // Hides QWidget::show(), which can't be called without arguments on this type. A cell of zero
  // feet or less counts as 5, because paintEvent divides by it.
  void show(const tabletop::UvttScene& scene, double feetPerCell) {
    _scene = scene;
    _feetPerCell = feetPerCell > 0 ? feetPerCell : 5;
    update();
  }
  void setPicture(QImage picture) {
    _picture = std::move(picture);
    update();
  }
  const QImage& picture() const { return _picture; }

 protected:
  // Paints from the back: dark ground, picture, veil, walls and doors, then lights on top. It
  // works with whatever has arrived, so the walls are there before the picture is decoded.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(clip, QColor::fromRgba(0xFF1C1917));
    painter.setClipPath(clip);
    // The map's own aspect inside the box, centred when the box caps its height.
    const double height = std::min<double>(this->height(), QWidget::width() / _aspect);
    const double mapWidth = height * _aspect;
    // The box is 546 wide. An aspect of 2 fills it at 546 × 273; an aspect of 1 is capped at 280
    // high, so the map is 280 wide with 133 free at each side.
    const QRectF map((QWidget::width() - mapWidth) / 2, (this->height() - height) / 2, mapWidth, height);
    if (!_picture.isNull()) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(map, _picture);
      // The veil dims the picture to keep the lines and lights readable; without a picture the
      // ground is dark already.
      painter.fillRect(map, QColor::fromRgba(0x66000000));
    }
    if (!_scene || _scene->width() <= 0) return;
    // Scene pixels to widget pixels, for both axes: a scene 2,184 wide in a 546 wide map gives
    // 0.25.
    const double s = map.width() / static_cast<double>(_scene->width());
    // Moves the origin only after the picture is drawn, because `map` itself is in the widget's
    // coordinates.
    painter.translate(map.topLeft());
    for (const tabletop::Wall& wall : _scene->walls()) {
      QColor colour = QColor::fromRgba(0xFFF5F5F5);
      double thickness = 1.5;
      // Doors are tested first, so a door with limited sight still gets the door's colour and
      // thickness.
      if (wall.door() != tabletop::DoorType::none) {
        colour = QColor::fromRgba(0xFFFFB74D);
        thickness = 3;
      } else if (wall.sight() == tabletop::WallSight::limited) {
        colour = QColor::fromRgba(0xFF81C784);
      }
      painter.setPen(QPen(colour, thickness, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(wall.a().x() * s, wall.a().y() * s), QPointF(wall.b().x() * s, wall.b().y() * s));
    }
    painter.setPen(Qt::NoPen);
    for (const tabletop::PlacedLight& light : _scene->lights()) {
      const QPointF at(light.position().x() * s, light.position().y() * s);
      const double opacity = light.enabled() ? 1.0 : 0.4;
      QColor colour = light.color() ? QColor::fromRgb(*light.color()) : QColor(Qt::white);
      // The reach in feet becomes squares, then scene pixels, then widget pixels. Bright 20 and
      // dim 20 at 5 feet a cell are 8 squares; with cells of 100 and a scale of 0.25 the radius is
      // 200.
      const double radius = (light.bright() + light.dim()) / _feetPerCell * _scene->cellSize() * s;
      if (radius > 0) {
        QRadialGradient glow(at, radius);
        QColor centre = colour;
        centre.setAlphaF(0.35 * opacity);
        // The rim is the same colour at zero alpha, so the glow fades out towards its edge.
        QColor rim = colour;
        rim.setAlphaF(0);
        glow.setColorAt(0, centre);
        glow.setColorAt(1, rim);
        painter.setBrush(glow);
        painter.drawEllipse(at, radius, radius);
      }
      // The dot is drawn whatever the radius, so a light that reaches nowhere still shows. A light
      // that is off is fainter, not left out.
      colour.setAlphaF(opacity);
      painter.setBrush(colour);
      painter.drawEllipse(at, 2.5, 2.5);
    }
  }

 private:
  int boxHeight() const {
    // 546 wide at an aspect of 2 gives 273, and at 1 gives 546, capped to 280. A very wide map
    // would round to 0, so the height is at least 1.
    return std::max(1, std::min(maxHeight, static_cast<int>(std::lround(width / _aspect))));
  }

  double _aspect;
  double _feetPerCell = 5;
  // None until the first show(); painting then stops after the ground and the picture.
  std::optional<tabletop::UvttScene> _scene;
  QImage _picture;
};

QString uvttMapFact(const tabletop::UniversalVtt& file) {
  return groupedNumber(file.width()) + QStringLiteral(" × ") + groupedNumber(file.height()) + QStringLiteral(" px");
}

QString uvttGridFact(const tabletop::UniversalVtt& file) {
  return uvttMeasure(file.mapWidth()) + QStringLiteral(" × ") + uvttMeasure(file.mapHeight()) +
         QStringLiteral(" squares, ") + uvttMeasure(file.pixelsPerGrid()) + QStringLiteral(" px each");
}

QString uvttWallsFact(const tabletop::UvttScene& scene) {
  // The scene's walls include its doors, which have their own row: 23 walls with 3 doors read as
  // 20 here. The count from the file is given beside it, since simplifying can change the number.
  const auto walls = static_cast<std::int64_t>(scene.walls().size() - scene.doorCount());
  return groupedNumber(walls) + QStringLiteral(" (from ") +
         groupedNumber(static_cast<std::int64_t>(scene.segmentCount())) + QStringLiteral(" in the file)");
}

QString uvttDoorsFact(const tabletop::UvttScene& scene) {
  if (scene.doorCount() == 0) return QStringLiteral("None");
  return groupedNumber(static_cast<std::int64_t>(scene.doorCount()));
}

QString uvttLightsFact(const tabletop::UvttScene& scene, bool bakedLighting) {
  const std::size_t n = scene.lights().size();
  if (n == 0) return QStringLiteral("None");
  QString text = groupedNumber(static_cast<std::int64_t>(n)) + (n == 1 ? QStringLiteral(" light") : QStringLiteral(" lights"));
  // Baked lighting means the picture already has the light painted in, so the text says the lights
  // come in switched off.
  if (bakedLighting) text += QStringLiteral(", off: the map already shows them");
  return text;
}

QString uvttVisionSubtitle(const std::optional<tabletop::SceneLight>& light) {
  if (!light) return QStringLiteral("Walls and light decide what players see");
  // Any level other than bright or dim reads as "no" light.
  const QString level = *light == tabletop::SceneLight::bright ? QStringLiteral("bright")
                        : *light == tabletop::SceneLight::dim  ? QStringLiteral("dim")
                                                               : QStringLiteral("no");
  return QStringLiteral("With ") + level + QStringLiteral(" light, as the file suggests");
}

// Builds the rows from top to bottom, then fills them through rebuildScene. The optional controls
// stay null when they don't apply, so code after this must test `_outlines` and `_replaceRow`
// before use.
UvttImportDialog::UvttImportDialog(UvttImportInputs inputs, QWidget* parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
  setObjectName(QStringLiteral("uvtt-import"));
  setFixedWidth(contentWidth);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  makeScrollClear(*scroll);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 14, 0);
  column->setSpacing(6);
  // Read from the member, as the `inputs` parameter has been moved from by now.
  const tabletop::UniversalVtt& file = _inputs.file;
  _preview = new UvttPreview(static_cast<double>(file.width()) / static_cast<double>(std::max<std::int64_t>(1, file.height())), body);
  column->addWidget(_preview);
  column->addSpacing(6);

  _facts = new QWidget(body);
  auto* facts = new QVBoxLayout(_facts);
  facts->setContentsMargins(0, 0, 0, 0);
  facts->setSpacing(4);
  // Only receives the out parameter; the returned label is what gets used. The last three rows are
  // named instead of filled, because their text depends on the scene and changes with the outlines
  // choice.
  QLabel* value = nullptr;
  uvttFactRow(_facts, facts, QStringLiteral("Map"), &value)->setText(uvttMapFact(file));
  uvttFactRow(_facts, facts, QStringLiteral("Grid"), &value)->setText(uvttGridFact(file));
  uvttFactRow(_facts, facts, QStringLiteral("Walls"), &value)->setObjectName(QStringLiteral("uvtt-walls"));
  uvttFactRow(_facts, facts, QStringLiteral("Doors"), &value)->setObjectName(QStringLiteral("uvtt-doors"));
  uvttFactRow(_facts, facts, QStringLiteral("Lights"), &value)->setObjectName(QStringLiteral("uvtt-lights"));
  column->addWidget(_facts);

  if (!file.objectsLineOfSight().empty()) {
    column->addSpacing(6);
    column->addWidget(styledLabel(QStringLiteral("Objects' outlines"), appTheme().text.labelLarge, body));
    _outlines = new BrindleSegmented(
        {{.value = false, .label = QStringLiteral("Walls"), .tooltip = QStringLiteral("Block sight and movement"),
          .key = QStringLiteral("uvtt-outlines-walls")},
         {.value = true, .label = QStringLiteral("Terrain"), .tooltip = QStringLiteral("See past one, not two; walk through"),
          .key = QStringLiteral("uvtt-outlines-terrain")}},
        body);
    _outlines->setSelected(false);
    _outlines->setOnChanged([this](std::optional<QVariant> chosen) {
      // Choosing the current option again, or none, must not rebuild the scene.
      if (!chosen || chosen->toBool() == _objectsAsTerrain) return;
      _objectsAsTerrain = chosen->toBool();
      _outlines->setSelected(_objectsAsTerrain);
      rebuildScene();
    });
    column->addWidget(_outlines, 0, Qt::AlignLeft);
  }
  column->addSpacing(6);
  // With nothing in the scene there is nothing to replace or add to, so the switch is left out;
  // problem() and choice() go by the same flag and never need the row.
  if (_inputs.sceneHasWallsOrLights) {
    _replaceRow = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Replace this scene's walls and lights"),
                                       _replace, {}, body);
    _replaceRow->setObjectName(QStringLiteral("uvtt-replace"));
    _replaceRow->setSubtitle(QStringLiteral("Off: add these to them"));
    _replaceRow->setOnChanged([this](bool on) {
      _replace = on;
      _replaceRow->setValue(on);
      refresh();
    });
    column->addWidget(_replaceRow);
  }
  _visionRow = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Turn on dynamic vision"), _setVision, {}, body);
  _visionRow->setObjectName(QStringLiteral("uvtt-vision"));
  // No refresh here: vision has no part in the limits, and the choice is read only when Import is
  // pressed.
  _visionRow->setOnChanged([this](bool on) {
    _setVision = on;
    _visionRow->setValue(on);
  });
  column->addWidget(_visionRow);
  auto* problem = styledLabel(QString(), appTheme().text.bodyMedium.withColor(palette::error), body);
  problem->setObjectName(QStringLiteral("uvtt-problem"));
  problem->setWordWrap(true);
  _problemLine = problem;
  column->addWidget(_problemLine);
  column->addStretch(1);
  setClearScrollWidget(*scroll, body);
  outer->addWidget(scroll);

  // The buttons are made without a parent and don't go into this layout. Whoever builds the
  // surrounding box takes them through cancelButton() and importButton().
  _cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  _cancel->setObjectName(QStringLiteral("uvtt-cancel"));
  _cancel->setOnPressed([this] { closeBrindleDialog(this); });
  _import = new BrindleButton(QStringLiteral("Import"), BrindleButtonKind::primary);
  _import->setObjectName(QStringLiteral("uvtt-import-button"));
  // Has to come after every widget is made: it writes to the preview, the facts and the vision
  // row, and through refresh() to the problem line and the Import button.
  rebuildScene();
  // As tall as the content up to what a small window leaves, then it scrolls.
  body->adjustSize();
  scroll->setMinimumHeight(std::min(body->sizeHint().height(), 490));
}

UvttImportDialog::~UvttImportDialog() = default;

void UvttImportDialog::setPicture(QImage picture) { _preview->setPicture(std::move(picture)); }

const QImage& UvttImportDialog::picture() const { return _preview->picture(); }

// `_scene` is set first, as the facts and the limits below are read from it. Switches keep their
// state over a rebuild.
void UvttImportDialog::rebuildScene() {
  _scene = _inputs.file.toScene(_objectsAsTerrain, _inputs.feetPerCell, base::newUuid);
  _preview->show(*_scene, _inputs.feetPerCell);
  _facts->findChild<QLabel*>(QStringLiteral("uvtt-walls"))->setText(uvttWallsFact(*_scene));
  _facts->findChild<QLabel*>(QStringLiteral("uvtt-doors"))->setText(uvttDoorsFact(*_scene));
  _facts->findChild<QLabel*>(QStringLiteral("uvtt-lights"))->setText(uvttLightsFact(*_scene, _inputs.file.bakedLighting()));
  _visionRow->setSubtitle(uvttVisionSubtitle(_scene->light()));
  refresh();
}

std::optional<QString> UvttImportDialog::problem() const {
  // Existing walls and lights count only when they stay. With 4,990 in the scene and 20 in the
  // file, adding makes 5,010 and is refused, while replacing makes 20.
  const bool adding = _inputs.sceneHasWallsOrLights && !_replace;
  return uvttImportProblem(*_scene, adding, _inputs.sceneWalls, _inputs.sceneLights);
}

UvttImportChoice UvttImportDialog::choice() const {
  // An empty scene always reports replace, which then finds nothing to remove. The scene is copied
  // out, still in the file's pixels.
  return UvttImportChoice{.replace = _replace || !_inputs.sceneHasWallsOrLights, .scene = *_scene, .setVision = _setVision};
}

// Keeps the problem line and the Import button in step. Call it after any change to `_scene` or
// `_replace`, or Import could stay open to a scene over the limit.
void UvttImportDialog::refresh() {
  const std::optional<QString> now = problem();
  static_cast<QLabel*>(_problemLine)->setText(now.value_or(QString()));
  _problemLine->setVisible(now.has_value());
  if (now) {
    // Without a press action the button is disabled, so an oversized import can't be chosen.
    _import->setOnPressed(nullptr);
  } else {
    // The choice is made at the press, not now, so a later flip of the vision switch is included.
    // It must be stored before closing, because the waiting coroutine reads the result once the
    // route ends.
    _import->setOnPressed([this] {
      *_result = choice();
      closeBrindleDialog(this, true);
    });
  }
}

QImage decodeUvttPreview(const tabletop::UniversalVtt& file) {
  const std::vector<std::uint8_t>& bytes = file.image();
  // Wraps the file's bytes without copying them, so `file` must outlive the reader; all reading is
  // done before this returns.
  QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&view);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  // Scaling is set before the read, so the reader delivers the small picture directly. A 245 × 300
  // picture becomes 720 × 882, and smaller ones are scaled up too. If the size can't be told
  // beforehand, the picture is decoded at its own size.
  if (size.isValid() && size.width() > 0) {
    const int height = std::max(1, static_cast<int>(std::lround(double(UvttImportDialog::previewWidth) * size.height() / size.width())));
    reader.setScaledSize(QSize(UvttImportDialog::previewWidth, height));
  }
  QImage picture;
  if (!reader.read(&picture)) return {};
  return picture;
}

QCoro::Task<std::optional<UvttImportChoice>> showUvttImportDialog(QWidget* context, UvttImportInputs inputs) {
  // The file and the title are taken before `inputs` is moved into the dialog below.
  const tabletop::UniversalVtt file = inputs.file;
  const QString title = QStringLiteral("Import ") + inputs.name;
  auto* body = new UvttImportDialog(std::move(inputs));
  // Shared with the dialog, so the choice can still be read after the dialog is gone.
  const std::shared_ptr<std::optional<UvttImportChoice>> result = body->result();
  std::vector<QWidget*> actions{&body->cancelButton(), &body->importButton()};
  auto* dialog = new BrindleDialog(title, body, actions);
  // The title may be cut to the content's width, so the tooltip carries it in full.
  dialog->titleLabel()->setToolTip(title);
  dialog->titleLabel()->setText(
      dialog->titleLabel()->fontMetrics().elidedText(title, Qt::ElideRight, UvttImportDialog::contentWidth));
  QPointer<Route> route = pushBrindleDialog(context, std::unique_ptr<QWidget>(dialog));
  // No route means nothing was opened, which counts as no choice.
  if (!route) co_return std::nullopt;
  QPointer<UvttImportDialog> shown = body;
  // Holds its own copy of the file, so the worker doesn't depend on the dialog or on this
  // coroutine still being alive.
  const std::function<QImage()> decode = [file] { return decodeUvttPreview(file); };
  // The picture lands only while the dialog is open; a late one is dropped at once.
  platform::detach(
      [](QPointer<UvttImportDialog> target, std::function<QImage()> work) -> QCoro::Task<> {
        // The pointer and the work are parameters, not captures: parameters live in the
        // coroutine's frame, while captures would end with the temporary lambda at the first
        // suspension. The QPointer turns null if the dialog is deleted meanwhile.
        QImage picture = co_await inWorker(work);
        if (target) target->setPicture(std::move(picture));
      }(shown, decode),
      "Decoding the map's preview", {});
  co_await route->result();
  // Still empty unless Import stored a choice, so cancelling and dismissing both give none.
  co_return *result;
}

}  // namespace app
