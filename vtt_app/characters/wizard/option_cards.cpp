/*
 * Draws a decision's options as pressable cards and works out the new picks when one is pressed.
 * Each card breaks its texts into lines once, when built, fixes its size from them and later
 * paints those same lines. A press runs cardPicks() on the stored decision and hands the result to
 * onChanged. Neither the decision nor a card's picked state changes afterwards, so showing the new
 * picks takes a new OptionCards.
 */
#include "vtt_app/characters/wizard/option_cards.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app::characters {

namespace {

constexpr int cardPadding = 12;
constexpr int cardMarkSize = 18;
constexpr int cardMarkGap = 8;
constexpr int cardMaxLines = 10;
constexpr double cardRadius = 8;

// The description's lines at a width, at most ten, the last cut with an ellipsis when more would follow.
QStringList cardLines(const QString& text, const QFont& font, double width) {
  // With a text of twelve lines, the first nine are kept whole. The tenth gets everything from its
  // start to the end of the text, shortened to the width.
  QStringList shown;
  const QFontMetricsF metrics(font);
  QTextLayout layout(text, font);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width has to be set before the line's start and length are read, since it decides where
    // the line breaks.
    line.setLineWidth(width);
    if (shown.size() == cardMaxLines - 1) {
      // simplified() turns line breaks and runs of spaces in the rest into single spaces, so it
      // can be measured and cut as one line.
      shown << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
      break;
    }
    shown << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return shown;
}

class OptionCard final : public BrindlePress {
 public:
  OptionCard(const rules::DecisionOption& option, bool picked, int width, QWidget* parent)
      : BrindlePress(parent),
        _name(QString::fromStdString(option.name)),
        _description(QString::fromStdString(option.description)),
        _picked(picked) {
    const TextTheme& text = appTheme().text;
    // Must match the width paint() works out: a 240-wide card leaves 240 - 24 - 18 - 8 = 190 here,
    // and there the text runs from 38 to 228, also 190. If they differ, lines broken here no
    // longer fit when drawn.
    const double textWidth = width - 2 * cardPadding - cardMarkSize - cardMarkGap;
    _nameLines = cardLines(_name, nameFont(), textWidth);
    if (!_description.isEmpty()) _lines = cardLines(_description, text.bodySmall.font(), textWidth);
    const double nameHeight = QFontMetricsF(nameFont()).height() * std::max<qsizetype>(_nameLines.size(), 1);
    const double bodyHeight = QFontMetricsF(text.bodySmall.font()).height() * static_cast<double>(_lines.size());
    // Rounded up so that a fractional font height doesn't cut the last line. The 4 is the gap that
    // paint() adds only when there is a description.
    setFixedSize(width, static_cast<int>(std::ceil(2 * cardPadding + nameHeight + (_lines.isEmpty() ? 0 : 4) + bodyHeight)));
    // The tooltip carries the full description, because the painted one may end in an ellipsis.
    setSemantics(BrindleSemantics{.label = _name, .tooltip = _description, .selected = _picked});
    setBuilder([this](QPainter& painter, const QRectF& box, const BrindlePressState& state) { paint(painter, box, state); });
  }

 private:
  static QFont nameFont() { return appTheme().text.bodyMedium.withWeight(600).font(); }

  void paint(QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    const TextTheme& text = appTheme().text;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts a stroke of width 1 on whole pixels inside the box instead of
    // across its edge.
    const QRectF outline = box.adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(outline, cardRadius, cardRadius);
    painter.fillPath(shape, _picked ? palette::primaryContainer : palette::surfaceContainer);
    // Laid over the fill but under the outline, mark and text, which therefore keep their own
    // colours in every press state.
    painter.fillPath(shape, state.wash());
    painter.setPen(QPen(_picked ? palette::primary : palette::outlineVariant, _picked ? 1.5 : 1));
    painter.drawPath(shape);
    const QRectF mark(box.left() + cardPadding, box.top() + cardPadding, cardMarkSize, cardMarkSize);
    paintIcon(painter, _picked ? icons::chosen : icons::notChosen, mark, _picked ? palette::primary : palette::secondary);
    const double left = mark.right() + cardMarkGap;
    const double width = box.right() - cardPadding - left;
    double y = box.top() + cardPadding;
    painter.setFont(nameFont());
    painter.setPen(text.bodyMedium.color);
    const double nameLine = QFontMetricsF(nameFont()).height();
    for (const QString& line : _nameLines) {
      painter.drawText(QRectF(left, y, width, nameLine), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += nameLine;
    }
    if (_lines.isEmpty()) return;
    y += 4;
    painter.setFont(text.bodySmall.font());
    painter.setPen(text.bodySmall.color);
    const double bodyLine = QFontMetricsF(text.bodySmall.font()).height();
    for (const QString& line : _lines) {
      painter.drawText(QRectF(left, y, width, bodyLine), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += bodyLine;
    }
  }

  QString _name;
  QString _description;
  bool _picked;
  QStringList _nameLines;
  QStringList _lines;
};

}  // namespace

std::vector<std::string> cardPicks(const rules::Decision& decision, const std::string& option) {
  std::vector<std::string> picks = decision.picks;
  if (std::find(picks.begin(), picks.end(), option) != picks.end()) {
    // Removes every occurrence, so an option picked more than once disappears entirely with one
    // press.
    std::erase(picks, option);
    return picks;
  }
  if (decision.count <= 1) return {option};
  const auto keep = static_cast<std::size_t>(decision.count - 1);
  // Picks are kept oldest first. With a count of 3 and picks a, b, c, pressing d keeps the last 2
  // and gives b, c, d; a list already longer than the count is trimmed to fit too. The size check
  // also ensures that end() - keep stays inside the list.
  if (picks.size() >= static_cast<std::size_t>(decision.count)) picks.erase(picks.begin(), picks.end() - keep);
  picks.push_back(option);
  return picks;
}

OptionCards::OptionCards(OptionCardsOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  auto* wrap = new WrapLayout(8, 8, this);
  wrap->setContentsMargins(0, 0, 0, 0);
  const rules::Decision& decision = _options.decision;
  for (const rules::DecisionOption& option : decision.options) {
    const bool picked = std::find(decision.picks.begin(), decision.picks.end(), option.key) != decision.picks.end();
    auto* card = new OptionCard(option, picked, _options.cardWidth, this);
    card->setObjectName(QStringLiteral("card-%1-%2").arg(QString::fromStdString(decision.key),
                                                         QString::fromStdString(option.key)));
    card->setOnTap([this, key = option.key] {
      // Copied before the call, because the owner may replace these cards, and with them _options,
      // while it takes the picks.
      const auto onChanged = _options.onChanged;
      if (onChanged) onChanged(cardPicks(_options.decision, key));
    });
    wrap->addWidget(card);
  }
}

}  // namespace app::characters
