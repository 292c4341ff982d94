#include "vtt_app/ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <algorithm>

#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

TextStyle body(int size, int weight, double spacing, double height) {
  TextStyle style = AppFonts::body(size, weight);
  style.letterSpacing = spacing;
  style.height = height;
  return style;
}

// The type scale the kit starts from, every style in the text colour.
TextTheme baseTextTheme() {
  TextTheme t;
  t.displayLarge = body(57, 400, -0.25, 64.0 / 57);
  t.displayMedium = body(45, 400, 0, 52.0 / 45);
  t.displaySmall = body(36, 400, 0, 44.0 / 36);
  t.headlineLarge = body(32, 400, 0, 40.0 / 32);
  t.headlineMedium = body(28, 400, 0, 36.0 / 28);
  t.headlineSmall = body(24, 400, 0, 32.0 / 24);
  t.titleLarge = body(22, 400, 0, 28.0 / 22);
  t.titleMedium = body(16, 500, 0.15, 24.0 / 16);
  t.titleSmall = body(14, 500, 0.1, 20.0 / 14);
  t.bodyLarge = body(16, 400, 0.5, 24.0 / 16);
  t.bodyMedium = body(14, 400, 0.25, 20.0 / 14);
  t.bodySmall = body(12, 400, 0.4, 16.0 / 12);
  t.labelLarge = body(14, 500, 0.1, 20.0 / 14);
  t.labelMedium = body(12, 500, 0.5, 16.0 / 12);
  t.labelSmall = body(11, 500, 0.5, 16.0 / 11);
  return t;
}

}  // namespace

AppTheme buildAppTheme() {
  AppFonts::load();
  AppTheme theme;
  theme.pageBackground = palette::surface;
  theme.selection = palette::selection;

  TextTheme& text = theme.text;
  text = baseTextTheme();
  for (TextStyle* style : {&text.titleLarge, &text.titleMedium, &text.titleSmall}) style->weight = 600;
  text.titleSmall.letterSpacing = 0.1;
  text.bodySmall.color = palette::secondary;  // the body family's figures are tabular already
  text.labelLarge.weight = 600;

  theme.input = InputStyle{
      .fill = palette::surfaceContainerHighest, .hint = palette::secondary, .focusedBorder = palette::primary};
  theme.tooltip = TooltipStyle{.background = palette::tooltip, .text = AppFonts::body(12)};
  theme.scrollbar = ScrollbarStyle{.thumb = palette::scrollThumb};
  theme.backGlyph = icons::back;
  theme.closeGlyph = icons::close;
  theme.standardIcon = palette::secondary;
  return theme;
}

const AppTheme& appTheme() {
  static const AppTheme theme = buildAppTheme();
  return theme;
}

QPalette AppTheme::qtPalette() const {
  QPalette p;
  p.setColor(QPalette::Window, pageBackground);
  p.setColor(QPalette::WindowText, palette::onSurface);
  p.setColor(QPalette::Base, input.fill);
  p.setColor(QPalette::AlternateBase, palette::surfaceContainer);
  p.setColor(QPalette::Text, palette::onSurface);
  p.setColor(QPalette::PlaceholderText, input.hint);
  p.setColor(QPalette::Button, palette::surfaceContainerHigh);
  p.setColor(QPalette::ButtonText, palette::onSurface);
  p.setColor(QPalette::BrightText, palette::onPrimaryContainer);
  p.setColor(QPalette::Highlight, selection);
  p.setColor(QPalette::HighlightedText, palette::onSurface);
  p.setColor(QPalette::ToolTipBase, tooltip.background);
  p.setColor(QPalette::ToolTipText, tooltip.text.color);
  p.setColor(QPalette::Link, palette::primary);
  p.setColor(QPalette::LinkVisited, palette::primary);
  p.setColor(QPalette::Light, palette::outline);
  p.setColor(QPalette::Midlight, palette::outlineVariant);
  p.setColor(QPalette::Mid, palette::outlineVariant);
  p.setColor(QPalette::Dark, palette::surfaceContainerLowest);
  p.setColor(QPalette::Shadow, palette::shadow);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, palette::disabledContent);
  }
  return p;
}

void applyAppTheme(QApplication& application) {
  const AppTheme& theme = appTheme();
  application.setStyle(new BrindleStyle);
  application.setPalette(theme.qtPalette());
  application.setFont(theme.text.bodyMedium.font());
  QToolTip::setFont(theme.tooltip.text.font());
  QToolTip::setPalette(theme.qtPalette());
}

BrindleStyle::BrindleStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int BrindleStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ToolTip_WakeUpDelay:
      return appTheme().tooltip.wakeUpDelay;
    case SH_ToolTipLabel_Opacity:
      return 255;
    case SH_ScrollBar_ContextMenu:
      return 0;
    case SH_ScrollBar_LeftClickAbsolutePosition:
      return 1;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

int BrindleStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ScrollBarExtent:
      return appTheme().scrollbar.thickness;
    case PM_ScrollBarSliderMin:
      return 24;
    case PM_ToolTipLabelFrameWidth:
      return 6;
    case PM_DefaultFrameWidth:
      // A line edit's frame is its inner padding: the panel draws the fill and the outline.
      if (qobject_cast<const QLineEdit*>(widget)) return 6;
      return QProxyStyle::pixelMetric(metric, option, widget);
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void BrindleStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  const AppTheme& theme = appTheme();
  switch (element) {
    case PE_PanelLineEdit: {
      // A filled field: no line while unfocused, a gold outline while focused.
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      const InputStyle& input = theme.input;
      const double inset = input.focusedBorderWidth / 2;
      const QRectF box = QRectF(option->rect).adjusted(inset, inset, -inset, -inset);
      painter->setPen(Qt::NoPen);
      painter->setBrush(input.fill);
      painter->drawRoundedRect(box, input.radius, input.radius);
      if (option->state & State_HasFocus) {
        painter->setPen(QPen(input.focusedBorder, input.focusedBorderWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, input.radius, input.radius);
      }
      painter->restore();
      return;
    }
    case PE_FrameLineEdit:
    case PE_FrameFocusRect:
      return;
    case PE_PanelTipLabel:
      painter->fillRect(option->rect, theme.tooltip.background);
      return;
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void BrindleStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const {
  if (control != CC_ScrollBar) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // Only the thumb: no groove, no arrows.
  const ScrollbarStyle& scrollbar = appTheme().scrollbar;
  const QRect thumb = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
  if (thumb.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(scrollbar.thumb);
  const double radius = std::min<double>(scrollbar.radius, std::min(thumb.width(), thumb.height()) / 2.0);
  painter->drawRoundedRect(QRectF(thumb), radius, radius);
  painter->restore();
}

QRect BrindleStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                   const QWidget* widget) const {
  const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || !slider) return QProxyStyle::subControlRect(control, option, subControl, widget);
  const QRect area = slider->rect;
  const bool horizontal = slider->orientation == Qt::Horizontal;
  const int length = horizontal ? area.width() : area.height();
  const int range = slider->maximum - slider->minimum;
  const int minimum = std::min(length, pixelMetric(PM_ScrollBarSliderMin, option, widget));
  const int thumbLength =
      range > 0
          ? std::clamp(static_cast<int>(static_cast<qint64>(length) * slider->pageStep / (range + slider->pageStep)),
                       minimum, length)
          : length;
  const int start = sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition,
                                            length - thumbLength, slider->upsideDown);
  const auto along = [&](int from, int size) {
    return horizontal ? QRect(area.x() + from, area.y(), size, area.height())
                      : QRect(area.x(), area.y() + from, area.width(), size);
  };
  switch (subControl) {
    case SC_ScrollBarSlider:
      return along(start, thumbLength);
    case SC_ScrollBarSubPage:
      return along(0, start);
    case SC_ScrollBarAddPage:
      return along(start + thumbLength, length - start - thumbLength);
    case SC_ScrollBarGroove:
      return area;
    default:
      return {};  // no arrows, no first and last buttons
  }
}

QIcon BrindleStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  const AppTheme& theme = appTheme();
  switch (icon) {
    case SP_ArrowBack:
      return brindleIcon(theme.backGlyph, theme.standardIcon);
    case SP_DialogCloseButton:
    case SP_TitleBarCloseButton:
    case SP_LineEditClearButton:
      return brindleIcon(theme.closeGlyph, theme.standardIcon);
    default:
      return QProxyStyle::standardIcon(icon, option, widget);
  }
}

}  // namespace app
