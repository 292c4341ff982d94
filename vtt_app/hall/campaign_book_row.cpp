/*
 * Paints a pressable row for a campaign's book and keeps its subtitle in step with the book's
 * state. A change reported by the provider runs refresh(), which works out the subtitle, hands it
 * to the tooltip and the semantics, and asks for a repaint. Painting then reads that stored
 * subtitle and never the provider.
 */
#include "vtt_app/hall/campaign_book_row.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "vtt_app/book/book_controller.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int kBookRowTile = 40;
constexpr int kBookRowHeight = 60;

// The singular is for exactly 1, so zero reads "0 sections".
QString bookRowCount(std::size_t count, const char* one, const char* many) {
  return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(count == 1 ? one : many);
}

}  // namespace

// The container is held by reference and must outlive the row. The direct refresh() at the end
// fills the row at once instead of waiting for the first change. The subscription is the last
// member declared, so it is destroyed before the id and subtitle its callback uses.
CampaignBookRow::CampaignBookRow(platform::ProviderContainer& container, QString campaignId, std::function<void()> onOpen,
                                 QWidget* parent)
    : BrindlePress(parent), _container(container), _campaignId(std::move(campaignId)) {
  setObjectName(QStringLiteral("campaign-book-row"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setOnTap(std::move(onOpen));
  _book = _container.listen(bookProvider(_campaignId), [this](const auto&) { refresh(); });
  refresh();
}

QString CampaignBookRow::subtitleOf(const Book& book) {
  const std::size_t chapters = book.chapters().size();
  const std::size_t sections = book.sections().size();
  // The invitation needs both counts at zero; a lone chapter already gives "1 chapter · 0
  // sections".
  if (chapters == 0 && sections == 0) return QStringLiteral("Write your adventure: nothing reaches players until you reveal it");
  return bookRowCount(chapters, "chapter", "chapters") + QStringLiteral(" · ") + bookRowCount(sections, "section", "sections");
}

void CampaignBookRow::refresh() {
  const std::optional<Book>& book = _container.read(bookProvider(_campaignId)).value();
  // No book clears the subtitle, which also empties the tooltip and moves the title to the middle.
  // The tooltip carries the full text because painting may shorten it.
  _subtitle = book ? std::optional<QString>(subtitleOf(*book)) : std::nullopt;
  setToolTip(_subtitle.value_or(QString()));
  setSemantics(BrindleSemantics{.label = QStringLiteral("Adventure Book"), .tooltip = _subtitle.value_or(QString())});
  update();
}

QSize CampaignBookRow::sizeHint() const { return {320, kBookRowHeight}; }

void CampaignBookRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  if (const QColor wash = state.wash(); wash.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(box, 6, 6);
  }
  // Centred in the height: (60 − 40) / 2 = 10 above and below.
  const QRectF tile(4, (height() - kBookRowTile) / 2.0, kBookRowTile, kBookRowTile);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette::primaryContainer);
  painter.drawRoundedRect(tile, 6, 6);
  paintIcon(painter, icons::book, tile.adjusted(10, 10, -10, -10), palette::onPrimaryContainer);
  const TextTheme& text = appTheme().text;
  const double left = tile.right() + 12;
  // Keeps the chevron's 18, its margin of 4 and a gap of 8 free. At a width of 320 the text runs
  // from 56 to 290.
  const double right = box.right() - 4 - 18 - 8;
  const double titleHeight = 22;
  const double subHeight = _subtitle ? 18 : 0;
  // With a subtitle the two lines fill 40 of 60, so the title starts at 10; alone it starts at 19.
  const double top = (height() - titleHeight - subHeight) / 2;
  painter.setFont(text.bodyLarge.font());
  painter.setPen(palette::onSurface);
  painter.drawText(QRectF(left, top, std::max(0.0, right - left), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Adventure Book"));
  if (_subtitle) {
    painter.setFont(text.bodySmall.font());
    painter.setPen(palette::secondary);
    // Shortened to the same width as the box, which is held at zero or more when the row is very
    // narrow.
    painter.drawText(QRectF(left, top + titleHeight, std::max(0.0, right - left), subHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(text.bodySmall.font()).elidedText(*_subtitle, Qt::ElideRight, std::max(0.0, right - left)));
  }
  paintIcon(painter, icons::chevronRight, QRectF(box.right() - 4 - 18, box.center().y() - 9, 18, 18), palette::secondary);
}

}  // namespace app
