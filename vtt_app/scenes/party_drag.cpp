/*
 * Runs a drag from a row onto the table, with a chip that shows whether the drop is allowed.
 * PlaceDrag watches its row's mouse events and, once a held left press has moved far enough, makes
 * the mime data, starts a PlaceDragRun and enters Qt's drag loop. The run feeds the chip the
 * table's hint, a sheet's verdict if there is one, and the cursor position. Its destructor undoes
 * all this, so the run has to stay alive until the loop returns.
 */
#include "vtt_app/scenes/party_drag.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr int chipHeight = 32;
constexpr int chipPadding = 14;
// Extra height under the pill for its shadow, which is drawn half this far down: the widget is 32
// + 4 = 36 high.
constexpr int chipShadow = 4;
constexpr int chipFillMs = 200;
// The chip sits just below and right of the pointer, so the point it judges stays visible.
constexpr QPoint chipOffset(12, 10);

TextStyle chipText() { return AppFonts::body(13, 600); }


}  // namespace

PlaceDragChip::PlaceDragChip(QString label, QWidget* window, const QWidget* source)
    : QWidget(window), _label(std::move(label)), _source(source) {
  setObjectName(QStringLiteral("party-drag-chip"));
  // The chip moves with the pointer and must not take mouse events meant for what lies below it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  _shownFill = fill();
  _fillMotion = new QVariantAnimation(this);
  _fillMotion->setDuration(chipFillMs);
  connect(_fillMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _shownFill = value.value<QColor>();
    update();
  });
  fit();
}

void PlaceDragChip::setHint(std::optional<bool> allowed) {
  if (allowed == _hint) return;
  _hint = allowed;
  changed();
}

void PlaceDragChip::setVerdict(std::optional<characters::SheetDropVerdict> verdict) {
  if (verdict == _verdict) return;
  _verdict = std::move(verdict);
  changed();
}

// Refits first, since a new state can change the text. Stopping the animation leaves `_shownFill`
// at the colour last painted, so a change halfway through a fade goes on from there without a
// jump.
void PlaceDragChip::changed() {
  fit();
  const QColor target = fill();
  _fillMotion->stop();
  // A chip not yet visible takes its colour at once, so the state set before the first `show` does
  // not fade in.
  if (target == _shownFill || BrindleMotion::reduced(_source ? _source.data() : this) || !isVisible()) {
    _shownFill = target;
  } else {
    _fillMotion->setStartValue(_shownFill);
    _fillMotion->setEndValue(target);
    _fillMotion->start();
  }
  update();
}

std::optional<bool> PlaceDragChip::allowed() const {
  // A verdict without a refusal means allowed, even where the table's hint says no.
  if (_verdict) return !_verdict->refusal.has_value();
  return _hint;
}

QColor PlaceDragChip::fill() const {
  const std::optional<bool> state = allowed();
  if (!state) return palette::canvas;
  return *state ? palette::success : palette::danger;
}

QString PlaceDragChip::text() const {
  if (_verdict && _verdict->refusal) return *_verdict->refusal;
  // An undecided state is an empty optional, which does not equal false, so it shows the plain
  // label.
  return allowed() == false ? _label + QStringLiteral(": can't go here") : _label;
}

void PlaceDragChip::follow(QPoint global) {
  if (QWidget* window = parentWidget()) move(window->mapFromGlobal(global) + chipOffset);
  raise();
}

void PlaceDragChip::fit() {
  // Rounded up so the text is not clipped: a width of 80.3 gives 81 + 2 * 14 = 109.
  const double width = QFontMetricsF(chipText().font()).horizontalAdvance(text());
  setFixedSize(static_cast<int>(std::ceil(width)) + 2 * chipPadding, chipHeight + chipShadow);
}

void PlaceDragChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF pill(0, 0, width(), chipHeight);
  QPainterPath shadow;
  shadow.addRoundedRect(pill.translated(0, chipShadow / 2.0), 16, 16);
  painter.fillPath(shadow, palette::raisedShadow);
  QPainterPath shape;
  shape.addRoundedRect(pill, 16, 16);
  painter.fillPath(shape, _shownFill);
  const std::optional<bool> state = allowed();
  // The outline is for the undecided state, where the fill is the panel's own colour.
  if (!state) {
    painter.setPen(QPen(palette::outlineVariant, 1));
    painter.drawPath(shape);
  }
  painter.setFont(chipText().font());
  // Light text in every state, so it reads the same while the fill moves.
  painter.setPen(palette::onSurface);
  painter.drawText(pill, Qt::AlignCenter, text());
}

// Verdict and hint are set before `show`, so the chip appears in its right colour. The chip is a
// child of `window` and may be deleted before the run ends, hence the guarded pointer in the
// callbacks.
PlaceDragRun::PlaceDragRun(TableSpawns& spawns, QString label, QWidget* window, QPoint global, characters::SheetDrop* sheet,
                           const QWidget* source)
    : _spawns(spawns), _alive(spawns.alive()), _chip(new PlaceDragChip(std::move(label), window, source)), _sheet(sheet) {
  if (sheet) {
    _chip->setVerdict(sheet->verdict());
    _verdict = QObject::connect(sheet, &characters::SheetDrop::verdictChanged, _chip, [chip = _chip, sheet] {
      if (chip) chip->setVerdict(sheet->verdict());
    });
  }
  _spawns.placing().set(true);
  _chip->setHint(_spawns.dropAllowed().value());
  _chip->follow(global);
  _chip->show();
  _hint = _spawns.dropAllowed().listen([chip = _chip](const std::optional<bool>& allowed) {
    if (chip) chip->setHint(allowed);
  });
  // Qt's drag loop keeps the pointer's moves to itself: the chip reads the cursor each frame.
  _following.setInterval(16);
  QObject::connect(&_following, &QTimer::timeout, [chip = _chip] {
    if (chip) chip->follow(QCursor::pos());
  });
  _following.start();
}

// The chip's sources are cut off first, so clearing the verdict and the hint below does not
// repaint a chip about to go.
PlaceDragRun::~PlaceDragRun() {
  _following.stop();
  _hint = {};
  QObject::disconnect(_verdict);
  if (_sheet) _sheet->setVerdict(std::nullopt);
  // The table may have closed while the drag ran; `_spawns` is a plain reference and may be used
  // only while this flag exists and is true.
  if (const std::shared_ptr<const bool> alive = _alive.lock(); alive && *alive) {
    _spawns.placing().set(false);
    _spawns.dropAllowed().set(std::nullopt);
  }
  delete _chip.data();
}

// The layout makes the row a child of this widget, so the two are deleted together.
PlaceDrag::PlaceDrag(QWidget* row, PlaceDragSpec spec, QWidget* parent)
    : QWidget(parent), _row(row), _spec(std::move(spec)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(row);
  row->installEventFilter(this);
}

std::unique_ptr<PlaceDragRun> PlaceDrag::start(QPoint global, characters::SheetDrop* sheet) {
  if (!_spec.spawns) return nullptr;
  return std::make_unique<PlaceDragRun>(*_spec.spawns, _spec.label, window(), global, sheet, this);
}

// Makes a new object on each call, and the caller has to delete it or hand it on.
QMimeData* PlaceDrag::mime() const {
  if (_spec.mime) return _spec.mime();
  return new TokenDropMime(_spec.drop ? _spec.drop() : TokenDrop{});
}

// Press and release are passed on, so the row's own press handling still works; only the move that
// starts a drag is swallowed.
bool PlaceDrag::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _row) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() == Qt::LeftButton) _pressedAt = press->globalPosition().toPoint();
      return false;
    }
    case QEvent::MouseButtonRelease:
      _pressedAt.reset();
      return false;
    case QEvent::MouseMove: {
      const auto* move = static_cast<QMouseEvent*>(event);
      if (!_pressedAt || !(move->buttons() & Qt::LeftButton)) return false;
      const QPoint at = move->globalPosition().toPoint();
      // Horizontal and vertical travel are added: with a drag distance of 10, a move of (6, 4)
      // starts the drag and (6, 3) does not.
      if ((at - *_pressedAt).manhattanLength() < QApplication::startDragDistance()) return false;
      // Cleared before the drag, because this object may be gone when `drag` returns.
      _pressedAt.reset();
      drag(at);
      return true;
    }
    default:
      return false;
  }
}

void PlaceDrag::drag(QPoint global) {
  // The panel may rebuild while Qt's drag loop runs: nothing of this object is touched after it.
  QMimeData* data = mime();
  std::unique_ptr<PlaceDragRun> run = start(global, characters::SheetDrop::of(data));
  if (!run) {
    // No QDrag has taken the data yet, so it is still ours to delete.
    delete data;
    return;
  }
  // Qt deletes the drag once it is over; it hangs off the application, not the row that may go meanwhile.
  auto* drag = new QDrag(QApplication::instance());
  drag->setMimeData(data);
  // An invisible pixmap, so that the chip is the only picture at the pointer.
  QPixmap nothing(1, 1);
  nothing.fill(Qt::transparent);
  drag->setPixmap(nothing);
  // Blocks until the drop or cancel; `run` goes out of scope after it and clears the table's
  // state.
  drag->exec(Qt::CopyAction);
}

}  // namespace app
