/*
 * Lays out and paints the frames around read-aloud and sidebar blocks. Each box puts the widgets
 * it is given into a layout in its constructor and paints only its own background in paintEvent;
 * margins and painted shapes come from the same BookBoxStyle, so they agree. The boxes keep that
 * style by reference, so it has to outlive them. A title made by sidebarTitleLine is recognised
 * again by its type in headerText, which is how its text comes back out of a plain widget pointer.
 */
#include "vtt_app/book/book_boxes.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// One line of plain text that gives way first: elided at the end when narrower than the text.
class ElidingTitle final : public QWidget {
 public:
  ElidingTitle(QString text, TextStyle style, QWidget* parent) : QWidget(parent), _text(std::move(text)), _style(std::move(style)) {
    setObjectName(QStringLiteral("sidebar-title"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The text is only painted, never held by a label, so the accessible name is what makes it
    // readable to assistive tools.
    setAccessibleName(_text);
  }
  const QString& text() const { return _text; }

  QSize sizeHint() const override {
    const QFontMetricsF metrics(_style.font());
    // The advance can be fractional, so it is rounded up and given one spare pixel, which keeps a
    // title at its hinted width from being elided: 80.3 becomes 82.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + 1, static_cast<int>(std::ceil(_style.lineHeight()))};
  }
  // A minimum width of 0 lets a layout squeeze the title below its text, while the height stays
  // that of one line.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(_style.font());
    painter.setPen(_style.color);
    const QFontMetricsF metrics(_style.font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(_text, Qt::ElideRight, width()));
  }

 private:
  QString _text;
  TextStyle _style;
};

void paintRounded(QPainter& painter, const QRectF& box, const QColor& fill, double radius) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, radius, radius);
}

}  // namespace

const BookBoxStyle& BookBoxStyle::standard() {
  static const BookBoxStyle style{.readAloudBar = argb(0xFF6A5E53),
                                  .sidebarFill = argb(0xFF3B332E),
                                  .sidebarLabel = argb(0xFFB3A893)};
  return style;
}

QColor readAloudFill(BookSurface surface) {
  // A shade above what it stands on: the page is the surface, a panel the raised canvas.
  return surface == BookSurface::page ? palette::surfaceContainer : palette::surfaceContainerLow;
}

ReadAloudBox::ReadAloudBox(BookSurface surface, QWidget* child, QWidget* parent, const BookBoxStyle& style)
    : QWidget(parent), _surface(surface), _child(child), _style(style) {
  setObjectName(QStringLiteral("read-aloud-box"));
  auto* layout = new QVBoxLayout(this);
  // The bar's width is rounded up so the child never starts on top of it. With the default style
  // the left margin is 3 + 12 = 15, and the top and bottom are 12 - 2 = 10.
  const int bar = static_cast<int>(std::ceil(_style.readAloudBarWidth));
  layout->setContentsMargins(bar + _style.padding, _style.padding - 2, _style.padding, _style.padding - 2);
  layout->addWidget(child);
}

void ReadAloudBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box(rect());
  QPainterPath shape;
  shape.addRoundedRect(box, _style.radius, _style.radius);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, readAloudFill(_surface));
  // The clip has to be set before the bar is filled: the bar is a plain rectangle, and without the
  // clip its square corners would stick out of the rounded box.
  painter.setClipPath(shape);
  painter.fillRect(QRectF(0, 0, _style.readAloudBarWidth, box.height()), _style.readAloudBar);
}

QWidget* sidebarTitleLine(const QString& title, QWidget* parent) {
  return new ElidingTitle(title, appTheme().text.titleSmall, parent);
}

SidebarBox::SidebarBox(const QString& label, QWidget* title, QWidget* body, QWidget* footer, QWidget* parent,
                       const BookBoxStyle& style)
    : QWidget(parent), _label(label), _title(title), _style(style) {
  setObjectName(QStringLiteral("sidebar-box"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(_style.padding, _style.padding - 2, _style.padding, _style.padding - 2);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(0);
  const TextStyle& small = appTheme().text.titleSmall;
  // With a title, the label follows it after a dot in a lighter colour and weight; without one,
  // the label takes the title style itself. The shared baseline keeps the two texts on one line.
  if (title) {
    header->addWidget(title, 0, Qt::AlignBaseline);
    QLabel* kind = styledLabel(QStringLiteral(" \u00B7 ") + label, small.withColor(_style.sidebarLabel).withWeight(400), this);
    kind->setObjectName(QStringLiteral("sidebar-label"));
    header->addWidget(kind, 0, Qt::AlignBaseline);
  } else {
    QLabel* kind = styledLabel(label, small, this);
    kind->setObjectName(QStringLiteral("sidebar-label"));
    header->addWidget(kind, 0, Qt::AlignBaseline);
  }
  header->addStretch(1);
  column->addLayout(header);
  column->addSpacing(_style.headerGap);
  column->addWidget(body);
  if (footer) {
    column->addSpacing(_style.footerGap);
    column->addWidget(footer);
  }
}

QString SidebarBox::headerText() const {
  if (!_title) return _label;
  // Any widget may serve as title. One that is not an ElidingTitle has no known text, so its
  // accessible name stands in.
  const auto* line = dynamic_cast<const ElidingTitle*>(_title);
  return (line ? line->text() : _title->accessibleName()) + QStringLiteral(" \u00B7 ") + _label;
}

void SidebarBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRounded(painter, QRectF(rect()), _style.sidebarFill, _style.radius);
}

}  // namespace app
