/*
 * Shows how many uses are left of a maximum: as round pips with a count up to ten, and beyond that
 * as a count between two buttons. The constructor lays everything out for the given numbers. A
 * press does not change them but passes the new number spent to onChanged. Without that callback
 * nothing can be pressed.
 */
#include "vtt_app/characters/sheet/sheet_use_pips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "vtt_app/characters/sheet/sheet_marks.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

// One pip as a round press target.
BrindlePress* pipPress(bool spent, std::function<void()> onTap, QWidget* parent) {
  auto* pip = new BrindlePress(parent);
  pip->setFixedSize(18, 18);
  pip->setBuilder([spent](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor wash = state.wash();
    if (wash.alpha() > 0) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(wash);
      painter.drawEllipse(box);
    }
    paintUsePip(painter, box, spent);
  });
  const QString label = spent ? QStringLiteral("Spent") : QStringLiteral("Left");
  // The label names the pip's state and the tooltip what a press does, so a pip without an action
  // gets no tooltip.
  if (onTap) {
    const QString tooltip = spent ? QStringLiteral("Get one back") : QStringLiteral("Use one");
    pip->setToolTip(tooltip);
    pip->setSemantics(BrindleSemantics{.label = label, .tooltip = tooltip});
    pip->setOnTap(std::move(onTap));
  } else {
    pip->setSemantics(BrindleSemantics{.label = label, .button = false});
  }
  return pip;
}

}  // namespace

// Negative numbers become 0, but `used` may stay above the maximum; left and restore allow for
// that.
UsePips::UsePips(int maximum, int used, QString keyPrefix, std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), _maximum(std::max(0, maximum)), _used(std::max(0, used)), _onChanged(std::move(onChanged)) {
  setObjectName(keyPrefix + QStringLiteral("-pips"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  const int remaining = left();
  const std::function<void()> spend = [this] {
    if (_onChanged) _onChanged(_used + 1);
  };
  // Capped first so that a press always gives one back: with 5 spent of 3 it reports 2, while 4
  // would still leave none.
  const std::function<void()> restore = [this] {
    if (_onChanged) _onChanged(std::min(_used, _maximum) - 1);
  };
  QLabel* count = styledLabel(countText(), appTheme().text.bodySmall.withWeight(600).withColor(
                                               remaining > 0 ? palette::onSurface : palette::secondary),
                              this);
  count->setObjectName(keyPrefix + QStringLiteral("-count"));
  count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (_maximum <= 10) {
    for (int i = 0; i < _maximum; ++i) {
      // Pips that are left come first: with 4 and 1 spent, pips 0 to 2 are left and pip 3 is
      // spent. Any pip of a kind does the same, whichever is pressed.
      const bool spent = i >= remaining;
      BrindlePress* pip = pipPress(spent, _onChanged ? (spent ? restore : spend) : std::function<void()>(), this);
      pip->setObjectName(QStringLiteral("%1-pip-%2").arg(keyPrefix).arg(i));
      row->addWidget(pip);
    }
    row->addSpacing(6);
    // A fixed width keeps the pips of different rows lined up whatever the count says.
    count->setFixedWidth(44);
    row->addWidget(count);
    return;
  }
  if (!_onChanged) {
    row->addWidget(count);
    return;
  }
  auto* use = new BrindleIconButton(icons::remove, this);
  use->setObjectName(keyPrefix + QStringLiteral("-use"));
  use->setTooltip(QStringLiteral("Use one"));
  use->setIconSize(16);
  // With none left the button stays in place but has no action.
  if (remaining >= 1) use->setOnPressed(spend);
  row->addWidget(use);
  row->addWidget(count);
  auto* back = new BrindleIconButton(icons::add, this);
  back->setObjectName(keyPrefix + QStringLiteral("-restore"));
  back->setTooltip(QStringLiteral("Get one back"));
  back->setIconSize(16);
  if (_used >= 1) back->setOnPressed(restore);
  row->addWidget(back);
}

int UsePips::left() const { return std::max(0, _maximum - _used); }

QString UsePips::countText() const { return QStringLiteral("%1 / %2").arg(left()).arg(_maximum); }

}  // namespace app::characters
