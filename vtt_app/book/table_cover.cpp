#include "vtt_app/book/table_cover.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "vtt_app/book/table_picture.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

double tableCoverEaseOutCubic(double t) {
  const double u = 1 - t;
  return 1 - u * u * u;
}

// The views draw their own opacity: a graphics effect over the whole table would cost a frame's worth of
// drawing on every step of a fade.
void tableCoverOpacity(TablePicture* view, double opacity) {
  if (view) view->setOpacity(opacity);
}

}  // namespace

TableCover::TableCover(platform::ProviderContainer* container, QString campaignId, TablePictureController& controller,
                       std::optional<protocol::OnTableDto> record, QWidget* parent)
    : QWidget(parent), _container(container), _campaignId(std::move(campaignId)), _controller(controller) {
  setObjectName(QStringLiteral("table-cover"));
  _fade = new QVariantAnimation(this);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _value = value.toDouble();
    apply();
  });
  connect(_fade, &QVariantAnimation::finished, this, [this] {
    _forward = false;
    apply();
    emit settled();
  });
  _switch = new QVariantAnimation(this);
  _switch->setStartValue(0.0);
  _switch->setEndValue(1.0);
  _switch->setDuration(crossFade);
  connect(_switch, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double t = value.toDouble();
    tableCoverOpacity(_current, t * coverOpacity());
    tableCoverOpacity(_leaving, (1 - t) * coverOpacity());
  });
  connect(_switch, &QVariantAnimation::finished, this, [this] {
    endCrossFade();
    apply();
  });
  if (record) {
    _record = record;
    _remembered = record;
    _value = 1;
    crossFadeTo(*record);
    endCrossFade();
  }
  apply();
}

TableCover::~TableCover() {
  _fade->stop();
  _switch->stop();
  dropStill();
}

QString TableCover::keyOf(const protocol::OnTableDto& record) {
  return QString::fromUtf8(protocol::wireText(record.source().kind())) + QLatin1Char(':') +
         QString::fromStdString(record.source().id());
}

void TableCover::setRecord(std::optional<protocol::OnTableDto> record) {
  const bool had = _record.has_value();
  _record = std::move(record);
  if (_record) {
    const bool sameView = _current && _remembered && keyOf(*_remembered) == keyOf(*_record);
    _remembered = _record;
    if (sameView) {
      _current->setRecord(*_record);
    } else {
      crossFadeTo(*_record);
    }
    if (!had) runTo(1);
  } else if (had) {
    runTo(0);
  }
  apply();
}

void TableCover::runTo(double target) {
  _fade->stop();
  _stillSpent = false;
  _forward = target > _value;
  if (BrindleMotion::reduced(this) || _value == target) {
    _forward = false;
    _value = target;
    apply();
    emit settled();
    return;
  }
  // The whole way takes the full time; what is left of it, its share.
  const int full = target > _value ? fadeIn : fadeOut;
  _fade->setStartValue(_value);
  _fade->setEndValue(target);
  _fade->setDuration(std::max(1, static_cast<int>(std::lround(full * std::abs(target - _value)))));
  _fade->start();
}

void TableCover::crossFadeTo(const protocol::OnTableDto& record) {
  // A cross-fade under way ends at once: its outgoing view goes, its incoming one leaves in turn.
  if (_leaving) {
    _switch->stop();
    delete _leaving;
    _leaving = nullptr;
  }
  if (_current) _leaving = _current;
  _current = new TablePicture(_container, _campaignId, record, _controller, std::nullopt, this);
  _current->setGeometry(rect());
  _current->show();
  if (!_leaving || BrindleMotion::reduced(this) || _value == 0) {
    endCrossFade();
    return;
  }
  tableCoverOpacity(_current, 0);
  _leaving->stackUnder(_current);
  _switch->start();
}

void TableCover::endCrossFade() {
  _switch->stop();
  if (_leaving) {
    delete _leaving;
    _leaving = nullptr;
  }
  tableCoverOpacity(_current, coverOpacity());
}

void TableCover::apply() {
  const bool draws = covering();
  // Fading out, the cover takes no pointer input: clicks reach the map under it.
  setAttribute(Qt::WA_TransparentForMouseEvents, !_record.has_value());
  if (!draws) {
    dropStill();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (!isHidden()) hide();
    // Gone from sight: the view is kept, hidden, so that showing the same picture again needs no new decode;
    // it starts fitted again as a fresh view would.
    if (_value == 0 && !_record && (_current || _leaving)) {
      endCrossFade();
      if (_current) _current->fitPicture();
    }
    return;
  }
  if (isHidden()) {
    show();
    raise();
  }
  const bool crossing = _switch->state() == QAbstractAnimation::Running;
  // A fade of one view draws a kept picture of it: each step is then one blend over the map, not the view's
  // whole drawing at partial opacity. It is taken on the fade's first step: at the start nothing has
  // changed on screen yet.
  const bool still = _fade->state() == QAbstractAnimation::Running && _fade->currentTime() > 0 && !crossing &&
                     _current && !_leaving && !_stillSpent;
  if (!still) {
    dropStill();
  } else if (_stillOf != _current) {
    keepStill();
  }
  const double t = coverOpacity();
  const double crossed = crossing ? _switch->currentValue().toDouble() : 1.0;
  tableCoverOpacity(_current, t * crossed);
  tableCoverOpacity(_leaving, t * (1 - crossed));
  const double drop = coverDrop();
  if (_current) _current->setDrop(drop);
  if (_leaving) _leaving->setDrop(drop);
  // Below full opacity the view lets the cover's own drawing (the kept picture) show where it would draw.
  if (_stillOf) {
    _stillOf->setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
  }
  setAttribute(Qt::WA_OpaquePaintEvent, hidesMap());
}

bool TableCover::hidesMap() const {
  return covering() && _value >= 1 && _fade->state() != QAbstractAnimation::Running &&
         _switch->state() != QAbstractAnimation::Running && _current && !_leaving && !_stillOf &&
         _current->opacity() >= 1 && _current->geometry().contains(rect());
}

void TableCover::keepStill() {
  dropStill();
  TablePicture* view = _current;
  const double ratio = devicePixelRatioF();
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  if (pixels.isEmpty()) return;
  // Taken as the view looks settled: at full opacity, in place.
  view->setOpacity(1);
  view->setDrop(0);
  _still = QPixmap(pixels);
  _still.setDevicePixelRatio(ratio);
  view->render(&_still, QPoint(), QRegion(), QWidget::DrawChildren);
  _stillOf = view;
  // The view and all in it draw nothing while the still stands in; a change ends that (`looksChanged`).
  view->installEventFilter(this);
  for (QWidget* part : view->findChildren<QWidget*>()) part->installEventFilter(this);
  connect(view, &TablePicture::looksChanged, this, [this] {
    _stillSpent = true;
    dropStill();
    apply();
  });
}

void TableCover::dropStill() {
  if (!_stillOf) {
    _still = {};
    return;
  }
  TablePicture* view = _stillOf;
  _stillOf = nullptr;
  _still = {};
  disconnect(view, &TablePicture::looksChanged, this, nullptr);
  view->removeEventFilter(this);
  for (QWidget* part : view->findChildren<QWidget*>()) part->removeEventFilter(this);
  view->setAttribute(Qt::WA_OpaquePaintEvent, view->opacity() >= 1);
  view->update();
  for (QWidget* part : view->findChildren<QWidget*>()) part->update();
}

bool TableCover::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && _stillOf) return true;
  return QWidget::eventFilter(watched, event);
}

void TableCover::paintEvent(QPaintEvent*) {
  if (!_stillOf || _still.isNull()) return;
  QPainter painter(this);
  painter.setOpacity(coverOpacity());
  const double ratio = _still.devicePixelRatio();
  // The whole still slides, on whole device pixels; the band it leaves at the top is the still's own.
  const double drop = std::round(coverDrop() * ratio) / ratio;
  painter.drawPixmap(QPointF(0, drop), _still);
  if (drop > 0) painter.drawPixmap(QRectF(0, 0, width(), drop), _still, QRectF(0, 0, _still.width(), drop * ratio));
}

double TableCover::coverOpacity() const { return tableCoverEaseOutCubic(_value); }

double TableCover::coverDrop() const { return _forward ? (1 - coverOpacity()) * slide : 0; }

void TableCover::resizeEvent(QResizeEvent*) {
  // A still of another size is of no use: the view draws itself until the fade ends.
  if (_stillOf) {
    _stillSpent = true;
    dropStill();
  }
  if (_current) _current->setGeometry(rect());
  if (_leaving) _leaving->setGeometry(rect());
}

}  // namespace app
