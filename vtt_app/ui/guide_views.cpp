/*
 * Builds a guide panel's step rows and header from plain facts passed in. A row copies its done
 * and expanded flags in the constructor and has no setters for them, so a changed step needs a new
 * row. The header is returned as a layout: one tappable row when the guide is ready, otherwise the
 * title and an optional count, with the close button at the end either way.
 */
#include "vtt_app/ui/guide_views.h"

#include <QLabel>
#include <QPainter>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

QString guideStepState(const GuideStepFacts& facts) {
  // Done wins over optional, so a finished optional step reads just "done".
  if (facts.done) return QStringLiteral("done");
  return facts.optional ? QStringLiteral("optional, not done") : QStringLiteral("not done");
}

}  // namespace

GuideStepRow::GuideStepRow(const GuideStepFacts& facts, QWidget* parent)
    : BrindlePress(parent), _done(facts.done), _expanded(facts.expanded) {
  setObjectName(facts.key);
  setMinimumHeight(rowHeight);
  // Step 2 of 4, optional and open, with the label "Add a map" reads "Step 2 of 4, Add a map,
  // optional, not done". The label and state go in through one arg() call, so a "%4" inside the
  // label is not taken for a placeholder.
  setSemantics(BrindleSemantics{.label = QStringLiteral("Step %1 of %2, %3, %4")
                                             .arg(facts.number)
                                             .arg(facts.total)
                                             .arg(facts.label, guideStepState(facts)),
                                .expanded = facts.expanded});
  const TextTheme& text = appTheme().text;
  // Only an expanded step still to do stands out; a done one stays muted even when expanded.
  const bool bright = facts.expanded && !facts.done;
  auto* row = new QHBoxLayout(this);
  // The 34 px on the left make room for the painted mark: 8 before it, 18 for it and 8 after.
  row->setContentsMargins(34, 8, 8, 8);
  row->setSpacing(8);
  QLabel* title = styledLabel(facts.label,
                              bright ? text.bodyMedium.withColor(palette::onSurface).withWeight(700)
                                     : text.bodyMedium.withColor(palette::secondary),
                              this);
  title->setWordWrap(true);
  // Presses on the text pass through to the row, which acts as one button.
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(title, 1);
  if (facts.optional) {
    QLabel* optional = styledLabel(QStringLiteral("Optional"), text.labelSmall.withColor(palette::secondary), this);
    optional->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(optional, 0, Qt::AlignVCenter);
  }
}

void GuideStepRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(state.wash());
  painter.drawRoundedRect(box, 6, 6);
  // Level with the label's first line.
  const QRectF mark(box.left() + 8, rowHeight / 2.0 - 9, 18, 18);
  // Done is tested first, so an expanded step that is done still gets the check.
  if (_done) {
    paintIcon(painter, icons::check, mark, palette::success);
  } else if (_expanded) {
    painter.setBrush(palette::primary);
    // An 8 px dot (18 less 5 on each side) inside the ring drawn below.
    painter.drawEllipse(mark.adjusted(5, 5, -5, -5));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette::primary, 1.5));
    painter.drawEllipse(mark.adjusted(1.5, 1.5, -1.5, -1.5));
  } else {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette::outline, 1.5));
    painter.drawEllipse(mark.adjusted(1.5, 1.5, -1.5, -1.5));
  }
}

// The widgets are children of `content`, but the layout has no parent until the caller adds it to
// one.
QHBoxLayout* guideHeader(QWidget* content, const GuideHeaderFacts& facts) {
  const TextTheme& text = appTheme().text;
  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  if (facts.ready) {
    auto* readyRow = new BrindlePress(content);
    readyRow->setObjectName(facts.keyPrefix + QStringLiteral("-ready"));
    if (!facts.takesFocus) readyRow->setFocusPolicy(Qt::NoFocus);
    readyRow->setSemantics(BrindleSemantics{.label = facts.readyLabel, .expanded = facts.expanded});
    auto* row = new QHBoxLayout(readyRow);
    row->setContentsMargins(0, 4, 4, 4);
    row->setSpacing(8);
    auto* check = new QLabel(readyRow);
    check->setPixmap(brindleIcon(icons::check, palette::success).pixmap(20, 20));
    row->addWidget(check);
    row->addWidget(styledLabel(facts.readyLabel, text.titleSmall, readyRow), 1);
    // Has to follow the creation of the icon and label, as it reaches only children that exist by
    // now; taps on them then go to the row.
    for (QWidget* child : readyRow->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    readyRow->setOnTap(facts.toggle);
    header->addWidget(readyRow, 1);
  } else {
    header->addWidget(styledLabel(facts.title, text.titleSmall, content));
    // A count of {2, 5} reads "2 of 5"; a ready header shows neither title nor count.
    if (facts.count) {
      QLabel* count = styledLabel(QStringLiteral("%1 of %2").arg(facts.count->first).arg(facts.count->second),
                                  text.labelMedium.withColor(palette::secondary), content);
      count->setObjectName(facts.keyPrefix + QStringLiteral("-count"));
      header->addWidget(count);
    }
    // Pushes the close button to the end, as the ready row's stretch factor does in the other
    // branch.
    header->addStretch(1);
  }
  auto* close = new BrindleIconButton(icons::close, content);
  close->setObjectName(facts.keyPrefix + QStringLiteral("-close"));
  if (!facts.takesFocus) close->setFocusPolicy(Qt::NoFocus);
  close->setTooltip(facts.closeTooltip);
  close->setOnPressed(facts.close);
  header->addWidget(close);
  return header;
}

}  // namespace app
