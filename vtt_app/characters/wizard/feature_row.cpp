/*
 * Draws a fixed-height header with a name, an optional tag and an expand mark, and puts a rich
 * text view below it while the row is open. The header's paint function reads `_open` when it
 * runs, so `toggle` changes the flag, adds or removes the view, updates the semantics and asks for
 * a repaint. Rows without a description get no tap handler and no mark.
 */
#include "vtt_app/characters/wizard/feature_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include "base/rich_text/line_breaks.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

constexpr int featureRowHeight = 40;
constexpr int featureMarkSize = 20;
constexpr int featureTagGap = 8;

}  // namespace

// `canOpen` reads `_options`, which is declared before `_open` and so is already filled when
// `_open` is set. Asking for an open row without a description gives a closed one.
FeatureRow::FeatureRow(FeatureRowOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _open(_options.open && canOpen()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _header = new BrindlePress(this);
  _header->setObjectName(QStringLiteral("feature-row"));
  _header->setFixedHeight(featureRowHeight);
  _header->setBuilder([this](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.fillRect(box, state.wash());
    const TextTheme& text = appTheme().text;
    double right = box.right();
    if (canOpen()) {
      // In a box 300 wide the mark spans 276 to 296, and the name and tag must end at 268.
      const QRectF mark(right - featureMarkSize - 4, box.center().y() - featureMarkSize / 2.0, featureMarkSize, featureMarkSize);
      paintIcon(painter, _open ? icons::chevronUp : icons::chevronDown, mark, palette::secondary);
      right = mark.left() - featureTagGap;
    }
    const QFont nameFont = text.bodyMedium.withWeight(600).font();
    const QFontMetricsF nameMetrics(nameFont);
    QRectF line(box.left(), box.top(), right - box.left(), box.height());
    const QString name = nameMetrics.elidedText(_options.name, Qt::ElideRight, line.width());
    painter.setFont(nameFont);
    painter.setPen(text.bodyMedium.color);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (_options.tag && !_options.tag->isEmpty()) {
      // The name takes its width first; the tag starts 8 after it and is shortened to what
      // remains.
      line.setLeft(line.left() + nameMetrics.horizontalAdvance(name) + featureTagGap);
      const QFont tagFont = text.bodySmall.font();
      painter.setFont(tagFont);
      painter.setPen(palette::secondary);
      painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(tagFont).elidedText(*_options.tag, Qt::ElideRight, line.width()));
    }
  });
  BrindleSemantics semantics{.label = _options.name};
  if (_options.tag) semantics.label += QStringLiteral(", ") + *_options.tag;
  if (canOpen()) {
    semantics.expanded = _open;
    _header->setOnTap([this] { toggle(); });
  } else {
    semantics.button = false;
  }
  _header->setSemantics(semantics);
  column->addWidget(_header);
  if (_open) {
    // The flag is put back so that `toggle` opens the row by the same path as a press. The header
    // is already in the column here and the divider is added afterwards, so the description ends
    // up between them.
    _open = false;
    toggle();
  }
  column->addWidget(brindleDivider(this));
}

void FeatureRow::toggle() {
  if (!canOpen()) return;
  _open = !_open;
  if (_open) {
    _description = new BrindleRichView(base::keepLineBreaks(_options.description), BrindleRichSize::medium, this);
    _description->setObjectName(QStringLiteral("feature-description"));
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, _description);
  } else if (_description) {
    // Hiding takes the view out of the layout at once, while the deletion waits for the event
    // loop. The next opening builds a new view.
    _description->deleteLater();
    _description->hide();
    _description = nullptr;
  }
  // Starts from the header's present semantics so that the label set in the constructor is kept.
  BrindleSemantics semantics = _header->semantics().value_or(BrindleSemantics{});
  semantics.expanded = _open;
  _header->setSemantics(semantics);
  _header->update();
}

}  // namespace app::characters
