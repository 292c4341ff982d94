/*
 * Lays out a tappable row of two stacked, wrapping labels, a pair of chevrons and a trash button,
 * and keeps it in step with one open flag. The labels start empty, so setTexts has to follow
 * construction. A tap only runs `onTap` and leaves the flag alone; the owner answers with setOpen,
 * which swaps the chevrons and renews what is announced.
 */
#include "vtt_app/content_editors/card_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"

namespace app::content_editors {

CardHeader::CardHeader(CardHeaderOptions options, bool open, QWidget* parent) : BrindlePress(parent), _open(open) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(14, 10, 8, 10);
  line->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  _top = styledLabel(QString(), options.top, this);
  _top->setWordWrap(true);
  _bottom = styledLabel(QString(), options.bottom, this);
  _bottom->setWordWrap(true);
  texts->addWidget(_top);
  texts->addWidget(_bottom);
  line->addLayout(texts, 1);
  _closedMark = new BrindleIconMark(icons::chevronDown, palette::secondary, options.markSize, this);
  _openMark = new BrindleIconMark(icons::chevronUp, palette::secondary, options.markSize, this);
  line->addWidget(_closedMark, 0, Qt::AlignVCenter);
  line->addWidget(_openMark, 0, Qt::AlignVCenter);
  auto* remove = new BrindleIconButton(icons::trash, this);
  remove->setObjectName(options.removeKey);
  remove->setTooltip(options.removeTooltip);
  remove->setAccessibleName(options.removeTooltip);
  remove->setOnPressed(std::move(options.onRemove));
  line->addWidget(remove, 0, Qt::AlignVCenter);
  setOnTap(std::move(options.onTap));
  // The painter captures nothing and works only from the box and press state it is handed, so it
  // needs no pointer back to the header.
  setBuilder([](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(state.wash());
    painter.drawRoundedRect(box, 8, 8);
  });
  _closedMark->setVisible(!_open);
  _openMark->setVisible(_open);
}

void CardHeader::setTexts(const QString& top, const QString& bottom) {
  // Owners can pass the same texts on every refresh: unchanged ones cause no new layout or
  // announcement. Only the top text is part of the semantics, so a new bottom text skips
  // refreshSemantics.
  if (_top->text() != top) {
    _top->setText(top);
    refreshSemantics();
  }
  if (_bottom->text() != bottom) _bottom->setText(bottom);
}

void CardHeader::setOpen(bool open) {
  _open = open;
  _closedMark->setVisible(!_open);
  _openMark->setVisible(_open);
  refreshSemantics();
}

void CardHeader::refreshSemantics() { setSemantics(BrindleSemantics{.label = _top->text(), .expanded = _open}); }

}  // namespace app::content_editors
