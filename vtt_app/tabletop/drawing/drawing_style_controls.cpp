#include "vtt_app/tabletop/drawing/drawing_style_controls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

// The dot of one colour, or its left half for a mixed set, in a 1 px ring of the outline colour.
void paintColourDot(QPainter& painter, const QRectF& box, std::uint32_t colour, bool mixed) {
  const double radius = std::min(box.width(), box.height()) / 2 - 0.5;
  const QPointF centre = box.center();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(argb(colour));
  if (mixed) {
    QPainterPath half;
    half.moveTo(centre);
    half.arcTo(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2), 270, -180);
    half.closeSubpath();
    painter.drawPath(half);
  } else {
    painter.drawEllipse(centre, radius, radius);
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(palette::outline, 1));
  painter.drawEllipse(centre, radius, radius);
  painter.restore();
}

bool styleIsNote(const tabletop::Drawing& drawing) { return drawing.kind() == tabletop::DrawingKind::text; }

}  // namespace

QString drawingColourName(std::uint32_t argb) {
  for (const DrawingColour& colour : drawingColours)
    if (colour.argb == argb) return QString::fromLatin1(colour.name);
  return QStringLiteral("Colour");
}

DrawingSwatch::DrawingSwatch(QString name, std::uint32_t colour, bool selected, std::function<void()> onTap,
                             QWidget* parent)
    : BrindlePress(parent), _selected(selected) {
  setObjectName(QStringLiteral("drawing-colour-") + name);
  setFixedSize(24, 24);
  setToolTip(name);
  setSemantics(BrindleSemantics{.label = name, .selected = selected});
  setBuilder([colour, selected](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double border = selected ? 2 : 1;
    const QRectF disc = box.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setBrush(argb(colour));
    painter.setPen(QPen(selected ? argb(0xFFE6DCC8) : palette::outline, border));
    painter.drawEllipse(disc);
    if (state.pressed || state.hovered) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(palette::hover);
      painter.drawEllipse(disc);
    }
    painter.restore();
  });
  setOnTap(std::move(onTap));
  setFocusPolicy(Qt::NoFocus);
}

DrawingColourDot::DrawingColourDot(std::vector<std::uint32_t> colours, std::function<void(std::uint32_t)> onPick,
                                   const QString& key, QWidget* parent)
    : QWidget(parent), _colours(std::move(colours)), _onPick(std::move(onPick)) {
  if (_colours.empty()) _colours.push_back(drawingColours[0].argb);
  const bool isMixed = _colours.size() != 1;
  const std::uint32_t shown = _colours.front();
  const QString name = isMixed ? QStringLiteral("Mixed colours") : drawingColourName(shown);
  _dot = new BrindlePress(this);
  _dot->setObjectName(key);
  _dot->setFixedSize(32, 32);
  _dot->setToolTip(name + QStringLiteral(": click to change"));
  _dot->setBuilder([shown, isMixed](QPainter& painter, const QRectF& box, const BrindlePressState&) {
    paintColourDot(painter, QRectF(box.center() - QPointF(10, 10), QSizeF(20, 20)), shown, isMixed);
  });
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_dot);

  _swatches = new QWidget;
  auto* grid = new QGridLayout(_swatches);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setSpacing(8);
  int index = 0;
  for (const DrawingColour& colour : drawingColours) {
    const std::uint32_t argb = colour.argb;
    auto* swatch = new DrawingSwatch(QString::fromLatin1(colour.name), argb, !isMixed && shown == argb,
                                     [this, argb] { pick(argb); }, _swatches);
    grid->addWidget(swatch, index / 3, index % 3);  // three a row fill the 120 px wrap
    ++index;
  }
  _popover = new BrindlePopover(_dot, _swatches);
  _dot->setOnTap([this] { _popover->toggle(); });
  _dot->setFocusPolicy(Qt::NoFocus);
}

DrawingColourDot::~DrawingColourDot() { delete _popover; }

void DrawingColourDot::pick(std::uint32_t colour) {
  if (_onPick) _onPick(colour);
  _popover->close();
}

DrawingStyleControls::DrawingStyleControls(TabletopGame& game, std::vector<tabletop::Drawing> drawings, QWidget* parent)
    : QWidget(parent), _game(game), _drawings(std::move(drawings)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  std::vector<std::uint32_t> colours;
  for (const tabletop::Drawing& drawing : _drawings)
    if (std::find(colours.begin(), colours.end(), drawing.color()) == colours.end()) colours.push_back(drawing.color());
  _colour = new DrawingColourDot(
      colours, [this](std::uint32_t colour) { _game.restyleDrawings(ids(), colour); }, QStringLiteral("drawing-colour"),
      this);
  layout->addWidget(_colour);

  std::vector<tabletop::Drawing> strokes;
  std::copy_if(_drawings.begin(), _drawings.end(), std::back_inserter(strokes),
               [](const tabletop::Drawing& drawing) { return !styleIsNote(drawing); });
  if (!strokes.empty()) {
    const auto& scene = _game.scene().value();
    const double cell = scene ? scene->grid().cellSize() : 1;
    std::vector<BrindleMenuItem> items;
    for (const DrawingPenStep& step : drawingPenSteps) {
      items.push_back({.value = step.cells,
                       .label = QString::fromLatin1(step.label) + QStringLiteral(" · ") +
                                QString::fromLatin1(step.strokeWord)});
    }
    _size = new BrindleSelect(std::move(items), this);
    _size->setObjectName(QStringLiteral("drawing-size"));
    _size->setLook(BrindleSelectLook::filled);
    _size->setToolTip(QStringLiteral("Pen size"));
    _size->setHint(QStringLiteral("—"));
    const std::optional<double> shared = sharedPen(strokes, cell);
    _size->setValue(shared ? QVariant(*shared) : QVariant());
    _size->setOnChanged([this](const QVariant& value) {
      _game.restyleDrawings(ids(), std::nullopt, std::nullopt, value.toDouble());
    });
    _size->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(_size);
  }

  const bool allFill = std::all_of(_drawings.begin(), _drawings.end(),
                                   [](const tabletop::Drawing& drawing) { return tabletop::fills(drawing.kind()); });
  if (allFill && !_drawings.empty()) {
    const auto filled = static_cast<std::size_t>(std::count_if(
        _drawings.begin(), _drawings.end(), [](const tabletop::Drawing& drawing) { return drawing.fill(); }));
    const bool all = filled == _drawings.size();
    _fill = new BrindleIconButton(icons::fill, this);
    _fill->setObjectName(QStringLiteral("drawing-fill"));
    _fill->setSelected(all);
    _fill->setTooltip(filled == 0 ? QStringLiteral("Fill")
                      : all       ? QStringLiteral("Filled: click to empty")
                                  : QStringLiteral("Some are filled: click to fill them all"));
    _fill->setOnPressed([this, all] { _game.restyleDrawings(ids(), std::nullopt, !all); });
    _fill->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(_fill);
  }
  layout->addStretch(1);
}

std::vector<std::string> DrawingStyleControls::ids() const {
  std::vector<std::string> out;
  for (const tabletop::Drawing& drawing : _drawings) out.push_back(drawing.id());
  return out;
}

std::optional<double> DrawingStyleControls::sharedPen(const std::vector<tabletop::Drawing>& drawings, double cell) {
  std::optional<double> shared;
  for (const tabletop::Drawing& drawing : drawings) {
    std::optional<double> step;
    for (const DrawingPenStep& one : drawingPenSteps) {
      if (std::abs(one.cells * cell - drawing.width()) < cell * 0.000001) {
        step = one.cells;
        break;
      }
    }
    if (!step || (shared && *shared != *step)) return std::nullopt;
    shared = step;
  }
  return shared;
}

}  // namespace app
