#include "vtt_app/ui/richtext/rich_text_styles.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextList>
#include <array>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

struct RichSizeMetrics {
  int fontSize;
  int lineHeight;
  std::array<int, 3> headings;
  double gap;
};

RichSizeMetrics richSizeMetrics(BrindleRichSize size) {
  switch (size) {
    case BrindleRichSize::large:
      return {16, 24, {22, 18, 16}, 8};
    case BrindleRichSize::medium:
      return {14, 20, {18, 16, 14}, 6};
    case BrindleRichSize::small:
      return {12, 16, {14, 13, 12}, 4};
  }
  return {14, 20, {18, 16, 14}, 6};
}

const TextStyle& richBaseStyle(BrindleRichSize size) {
  const auto& text = appTheme().text;
  switch (size) {
    case BrindleRichSize::large:
      return text.bodyLarge;
    case BrindleRichSize::medium:
      return text.bodyMedium;
    case BrindleRichSize::small:
      return text.bodySmall;
  }
  return text.bodyMedium;
}

}  // namespace

const BrindleRichSelection& brindleRichSelection() {
  static const BrindleRichSelection selection{appTheme().selection.cursor, appTheme().selection.background};
  return selection;
}

const BrindleRichColors& brindleRichColors() {
  static const BrindleRichColors colors{palette::secondary, palette::secondary};
  return colors;
}

platform::RichTextLook brindleRichStyles(BrindleRichSize size, bool italic, std::optional<double> paragraphGap) {
  const RichSizeMetrics metrics = richSizeMetrics(size);
  const TextStyle base = richBaseStyle(size).withSize(metrics.fontSize).withColor(palette::onSurface);
  platform::RichTextLook look;
  look.body = base.font();
  look.body.setItalic(italic);
  look.bodyLineHeight = metrics.lineHeight;
  for (std::size_t level = 0; level < 3; ++level) {
    QFont heading = base.withSize(metrics.headings[level]).withWeight(600).font();
    heading.setItalic(italic);
    look.headings[level] = heading;
    look.headingLineHeights[level] = metrics.headings[level] + 6;
  }
  look.headingAbove = 1.5 * metrics.gap;
  look.headingBelow = metrics.gap / 2;
  look.paragraphBelow = paragraphGap.value_or(metrics.gap);
  look.listBelow = metrics.gap;
  look.listLineBelow = metrics.gap / 4;
  look.text = palette::onSurface;
  look.link = palette::onSurface;
  look.linkUnderline = palette::outline;
  look.boldWeight = 700;
  return look;
}

void paintBrindleListLeading(QPainter& painter, const QTextDocument& document, QPointF offset,
                             const platform::RichTextLook& look) {
  auto* layout = document.documentLayout();
  if (layout == nullptr) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(brindleRichColors().bullet);
  const double indent = document.indentWidth();
  for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
    const QTextList* list = block.textList();
    if (list == nullptr || list->format().style() != QTextListFormat::ListStyleUndefined) continue;
    const QRectF box = layout->blockBoundingRect(block).translated(offset);
    const double size = look.body.pixelSize() > 0 ? look.body.pixelSize() : 14;
    const double lineHeight = look.bodyLineHeight > 0 ? look.bodyLineHeight : size * 1.4;
    const double side = 0.32 * size;
    const QPointF centre(box.left() + list->format().indent() * indent - indent / 2, box.top() + lineHeight / 2);
    painter.save();
    painter.translate(centre);
    painter.rotate(45);
    painter.drawRect(QRectF(-side / 2, -side / 2, side, side));
    painter.restore();
  }
  painter.restore();
}

}  // namespace app
