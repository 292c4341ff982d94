#include "vtt_app/book/table_cover.h"

#include <QGraphicsOpacityEffect>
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

// An opacity effect only while something is see-through: a widget under a full opacity draws directly.
void tableCoverOpacity(QWidget* widget, QGraphicsOpacityEffect*& effect, double opacity) {
  if (opacity >= 1) {
    if (effect) {
      widget->setGraphicsEffect(nullptr);  // deletes it
      effect = nullptr;
    }
    return;
  }
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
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
    if (_current) tableCoverOpacity(_current, _currentEffect, t);
    if (_leaving) tableCoverOpacity(_leaving, _leavingEffect, 1 - t);
  });
  connect(_switch, &QVariantAnimation::finished, this, [this] { endCrossFade(); });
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
    _leavingEffect = nullptr;
  }
  if (_current) {
    _leaving = _current;
    _leavingEffect = _currentEffect;
    _currentEffect = nullptr;
  }
  _current = new TablePicture(_container, _campaignId, record, _controller, std::nullopt, this);
  _current->setGeometry(rect());
  _current->show();
  if (!_leaving || BrindleMotion::reduced(this) || _value == 0) {
    endCrossFade();
    return;
  }
  tableCoverOpacity(_current, _currentEffect, 0);
  _leaving->stackUnder(_current);
  _switch->start();
}

void TableCover::endCrossFade() {
  _switch->stop();
  if (_leaving) {
    delete _leaving;
    _leaving = nullptr;
    _leavingEffect = nullptr;
  }
  if (_current) tableCoverOpacity(_current, _currentEffect, 1);
}

void TableCover::apply() {
  const bool draws = covering();
  // Fading out, the cover takes no pointer input: clicks reach the map under it.
  setAttribute(Qt::WA_TransparentForMouseEvents, !_record.has_value());
  if (!draws) {
    if (!isHidden()) hide();
    if (_value == 0 && !_record && (_current || _leaving)) {
      endCrossFade();
      delete _current;
      _current = nullptr;
      _currentEffect = nullptr;
    }
    return;
  }
  if (isHidden()) {
    show();
    raise();
  }
  const double t = tableCoverEaseOutCubic(_value);
  tableCoverOpacity(this, _coverEffect, t);
  const double drop = _forward ? (1 - t) * slide : 0;
  if (_current) _current->setDrop(drop);
  if (_leaving) _leaving->setDrop(drop);
}

void TableCover::resizeEvent(QResizeEvent*) {
  if (_current) _current->setGeometry(rect());
  if (_leaving) _leaving->setGeometry(rect());
}

}  // namespace app
