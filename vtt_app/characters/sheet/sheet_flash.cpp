/*
 * Carries a request to show one row of a sheet down to that row, which scrolls to the middle of
 * its scroll area and fades out a coloured wash behind its child. The scope holds the current
 * flash and signals changes; a row compares it with its own id and with the last flash it took,
 * then defers the work by one event loop turn. A row still hidden keeps the request until its show
 * event. The scope's callback runs before any scrolling, and with reduced motion the bar jumps and
 * no wash appears.
 */
#include "vtt_app/characters/sheet/sheet_flash.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app::characters {

namespace {

constexpr int kRowScrollMs = 200;
constexpr int kRowFlashMs = 600;

// The wash under a flashing row, at the row's fade.
class RowFlashWash : public QWidget {
 public:
  // The fade is read through the pointer at each paint, so the row only has to change the number
  // and call update().
  RowFlashWash(const double* fade, QWidget* parent) : QWidget(parent), _fade(fade) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = argb(0xFF3D3222);
    wash.setAlphaF(std::clamp(*_fade, 0.0, 1.0));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, wash);
  }

 private:
  const double* _fade;
};

}  // namespace

// The callback is replaced even when the flash is the same object, so a rebuild can hand over a
// fresh onShown without waking the rows.
void SheetFlashScope::provide(QWidget& scope, std::shared_ptr<const SheetFlash> flash, std::function<void()> onShown) {
  SheetFlashScope* held = hold<SheetFlashScope>(scope, true);
  held->_onShown = std::move(onShown);
  if (held->_flash == flash) return;
  held->_flash = std::move(flash);
  emit held->changed();
}

void SheetFlashScope::clear() {
  if (!_flash) return;
  _flash.reset();
  emit changed();
}

SheetFlashScope* SheetFlashScope::of(const QWidget* widget) { return nearest<SheetFlashScope>(widget); }

SheetRowFlash::SheetRowFlash(QString rowId, QWidget* child, QWidget* parent)
    : QWidget(parent), _rowId(std::move(rowId)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  new SheetScopeWatch(
      this, [this] { return std::vector<SheetScope*>{SheetFlashScope::of(this)}; }, [this] { check(); });
  // A row built after its flash was provided gets no signal for it, so it looks once by itself.
  check();
}

void SheetRowFlash::check() {
  const SheetFlashScope* scope = SheetFlashScope::of(this);
  if (!scope || !scope->flash() || scope->flash() == _last || scope->flash()->rowId != _rowId) return;
  // Keeping the pointer also keeps the object alive, so a later flash cannot be given the same
  // address and be mistaken for this one.
  _last = scope->flash();
  // After the next frame, once the row has its place.
  QTimer::singleShot(0, this, [this] { take(); });
}

void SheetRowFlash::take() {
  if (!isVisible()) {
    // Built but not shown yet (or on a hidden page): the flash waits for the row to show.
    _waitsForShow = true;
    return;
  }
  if (const SheetFlashScope* scope = SheetFlashScope::of(this)) scope->shown();
  const bool reduced = BrindleMotion::reduced(this);
  scrollIntoView(reduced);
  if (reduced) return;
  if (!_fading) {
    _fading = new QVariantAnimation(this);
    _fading->setDuration(kRowFlashMs);
    _fading->setEasingCurve(QEasingCurve::OutCubic);
    connect(_fading, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setFade(value.toDouble()); });
  }
  _fading->stop();
  _fading->setStartValue(1.0);
  _fading->setEndValue(0.0);
  setFade(1);
  _fading->start();
}

void SheetRowFlash::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!_waitsForShow) return;
  _waitsForShow = false;
  QTimer::singleShot(0, this, [this] { take(); });
}

void SheetRowFlash::scrollIntoView(bool reduced) {
  QScrollArea* area = nullptr;
  for (QWidget* at = parentWidget(); at && !area; at = at->parentWidget()) area = qobject_cast<QScrollArea*>(at);
  if (!area || !area->widget() || !area->widget()->isAncestorOf(this)) return;
  QScrollBar* bar = area->verticalScrollBar();
  const int y = mapTo(area->widget(), QPoint(0, 0)).y();
  // Centres the row within the bar's range: a row 40 high at y 900 in a viewport 400 high gives
  // 900 + 20 - 200 = 720, while one at y 50 gives -130 and so the minimum.
  const int target = std::clamp(y + height() / 2 - area->viewport()->height() / 2, bar->minimum(), bar->maximum());
  if (reduced) {
    bar->setValue(target);
    return;
  }
  auto* scroll = new QVariantAnimation(this);
  scroll->setDuration(kRowScrollMs);
  scroll->setEasingCurve(QEasingCurve::OutCubic);
  scroll->setStartValue(bar->value());
  scroll->setEndValue(target);
  connect(scroll, &QVariantAnimation::valueChanged, bar,
          [bar = QPointer<QScrollBar>(bar)](const QVariant& value) {
            if (bar) bar->setValue(value.toInt());
          });
  scroll->start(QAbstractAnimation::DeleteWhenStopped);
}

void SheetRowFlash::setFade(double fade) {
  _fade = fade;
  if (_fade <= 0) {
    // The animation's last value is 0, which takes the wash away; the next flash builds a new one.
    delete _wash;
    _wash = nullptr;
    return;
  }
  if (!_wash) {
    _wash = new RowFlashWash(&_fade, this);
    _wash->setObjectName(QStringLiteral("sheet-row-flash-") + _rowId);
    _wash->lower();
    _wash->show();
  }
  _wash->setGeometry(rect());
  _wash->update();
}

}  // namespace app::characters
