/*
 * Builds the app's one theme and paints Qt's standard controls from it. `applyAppTheme` installs
 * the style, palette and fonts on the application; `appTheme` builds the theme at its first call,
 * and the style's methods read their colours and measures from that same object. The style is a
 * proxy over Fusion: each override answers the cases it knows and passes the others to
 * `QProxyStyle`. Painting and geometry lean on each other, since the scroll bar and slider are
 * drawn from the rects that `subControlRect` gives.
 */
#include "vtt_app/ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <QVariantAnimation>
#include <algorithm>

#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

// `height` is a multiple of the size, so callers write it as line pixels over size: 64.0 / 57 at
// size 57 gives back a line of 64 pixels.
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

// The sweep of a progress bar whose amount is unknown: one per bar, made at its first busy paint, ended
// once the bar is hidden or no longer busy (the next busy paint starts another).
QVariantAnimation* progressSweep(const QWidget* widget) {
  auto* bar = const_cast<QWidget*>(widget);  // a paint may start the bar's own animation, as Qt's styles do
  const QString name = QStringLiteral("brindle-progress-sweep");
  // The name is the key that keeps it to one sweep per bar. Without this lookup each busy paint
  // would add another endless animation.
  if (auto* running = bar->findChild<QVariantAnimation*>(name, Qt::FindDirectChildrenOnly)) return running;
  auto* sweep = new QVariantAnimation(bar);
  sweep->setObjectName(name);
  sweep->setStartValue(0.0);
  sweep->setEndValue(1.0);
  sweep->setDuration(appTheme().progress.cycle);
  // Loops without end, so the handler below has to stop it.
  sweep->setLoopCount(-1);
  // With the bar as context the connection ends with the bar, so the lambda never runs on a bar
  // that is gone.
  QObject::connect(sweep, &QVariantAnimation::valueChanged, bar, [bar, sweep] {
    const auto* progress = qobject_cast<QProgressBar*>(bar);
    if (!bar->isVisible() || (progress && progress->maximum() != progress->minimum())) {
      sweep->stop();
      // This runs inside the sweep's own signal, so deleting it at once would pull the object from
      // under its caller.
      sweep->deleteLater();
      return;
    }
    // The new value is not passed on: the repaint reads it back through `currentValue()` in
    // `drawControl`.
    bar->update();
  });
  sweep->start();
  return sweep;
}

// `QRect::center()` names a whole pixel, and the 0.5 moves to that pixel's middle. For a height of
// 11 starting at 0 the centre is 5, so a track 4 thick begins at 5.5 - 2 = 3.5.
QRectF centredTrack(const QRect& along, Qt::Orientation orientation, double thickness) {
  if (orientation == Qt::Horizontal)
    return QRectF(along.left(), along.center().y() + 0.5 - thickness / 2, along.width(), thickness);
  return QRectF(along.center().x() + 0.5 - thickness / 2, along.top(), thickness, along.height());
}

}  // namespace

// Order matters here: the fonts are loaded before any style is made from them, and the text styles
// are adjusted before the tab bar copies `labelLarge`.
AppTheme buildAppTheme() {
  AppFonts::load();
  AppTheme theme;
  theme.pageBackground = palette::surface;
  theme.selection =
      SelectionStyle{.cursor = palette::primary, .background = palette::selection, .handles = palette::primary};

  // A reference, so the changes below land in the theme itself.
  TextTheme& text = theme.text;
  text = baseTextTheme();
  for (TextStyle* style : {&text.titleLarge, &text.titleMedium, &text.titleSmall}) style->weight = 600;
  text.titleSmall.letterSpacing = 0.1;
  text.bodySmall.color = palette::secondary;  // the body family's figures are tabular already
  text.labelLarge.weight = 600;

  theme.card = CardStyle{.color = palette::canvas, .border = palette::outlineVariant};
  theme.input = InputStyle{
      .fill = palette::surfaceContainerHighest, .hint = palette::secondary, .focusedBorder = palette::primary};
  // Both tab labels are copies of `labelLarge`, which weighs 600 by now. The selected one keeps
  // that weight, the other goes back to 500; later changes to `text` would not reach them.
  theme.tabBar = TabBarStyle{.indicator = palette::primary,
                             .divider = palette::outlineVariant,
                             .selectedLabel = text.labelLarge.withColor(palette::onSurface),
                             .label = text.labelLarge.withWeight(500).withColor(palette::secondary),
                             .overlay = palette::tabOverlay};
  theme.divider = DividerStyle{.color = palette::outlineVariant};
  theme.tooltip = TooltipStyle{.background = palette::tooltip, .text = AppFonts::body(12)};
  theme.scrollbar = ScrollbarStyle{.thumb = palette::scrollThumb};
  theme.progress = ProgressStyle{.indicator = palette::secondary, .track = palette::secondaryContainer};
  theme.slider = SliderStyle{.activeTrack = palette::secondary,
                             .inactiveTrack = palette::secondaryContainer,
                             .thumb = palette::onSurface,
                             .overlay = palette::pressed,
                             .valueIndicator = palette::surfaceContainerHigh};
  theme.backGlyph = icons::back;
  theme.closeGlyph = icons::close;
  theme.standardIcon = palette::secondary;
  return theme;
}

// Built once, at the first call, and shared from then on. Nothing that `buildAppTheme` calls may
// call this function, because entering a static's initialiser again while it runs is undefined.
const AppTheme& appTheme() {
  static const AppTheme theme = buildAppTheme();
  return theme;
}

const CardStyle& CardStyle::standard() { return appTheme().card; }

// Translates the theme into Qt's colour roles, for widgets and Fusion drawing that know nothing of
// `AppTheme`.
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
  p.setColor(QPalette::Highlight, selection.background);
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
  // `setColor` without a group writes the active, inactive and disabled groups alike, so the
  // disabled colours have to come after the general ones or they would be overwritten.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, palette::disabledContent);
  }
  return p;
}

// The style goes first because Qt may reset the palette when the application's style changes. The
// application takes ownership of the style object. Tooltips keep a font and palette of their own,
// so they are set separately.
void applyAppTheme(QApplication& application) {
  const AppTheme& theme = appTheme();
  application.setStyle(new BrindleStyle);
  application.setPalette(theme.qtPalette());
  application.setFont(theme.text.bodyMedium.font());
  QToolTip::setFont(theme.tooltip.text.font());
  QToolTip::setPalette(theme.qtPalette());
}

// The proxy takes ownership of the Fusion style it wraps.
BrindleStyle::BrindleStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int BrindleStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ToolTip_WakeUpDelay:
      return appTheme().tooltip.wakeUpDelay;
    case SH_ToolTipLabel_Opacity:
      // Fully opaque, on a scale up to 255.
      return 255;
    case SH_ToolTip_Mask:
      // The rounded corners: a tooltip is a window of its own, so its shape is its mask.
      if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData); mask && option) {
        const double radius = appTheme().tooltip.radius;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(option->rect), radius, radius);
        // The path's curves become straight segments, rounded to whole pixels, as a region has no
        // partly covered ones. Returning 1 tells the caller that the mask was filled in; the 0
        // below means there is none.
        mask->region = QRegion(shape.toFillPolygon().toPolygon());
        return 1;
      }
      return 0;
    case SH_ScrollBar_ContextMenu:
      return 0;
    case SH_ScrollBar_LeftClickAbsolutePosition:
      // A left click beside the thumb jumps to that place instead of moving by a page.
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
      // The least thumb length, which `subControlRect` reads back so that a very long page still
      // leaves something to grab.
      return 24;
    case PM_ToolTipLabelFrameWidth:
      return 6;
    case PM_SliderThickness:
    case PM_SliderLength:
      // Thickness and length both span the overlay circle, so the halo that `drawSlider` paints
      // around the thumb has room.
      return 2 * appTheme().slider.overlayRadius;
    case PM_DefaultFrameWidth:
      // A line edit's frame is its inner padding: the panel draws the fill and the outline.
      if (qobject_cast<const QLineEdit*>(widget)) return appTheme().input.padding;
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
      // A pen is centred on its path, so half the outline would fall outside the field. Moving the
      // box in by half the width (1 for an outline of 2) keeps it all inside.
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
    // Drawn as nothing on purpose: the panel already shows the focus, and Fusion's frame or focus
    // rectangle would add a second line.
    case PE_FrameFocusRect:
      return;
    case PE_PanelTipLabel: {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(theme.tooltip.background);
      painter->drawRoundedRect(QRectF(option->rect), theme.tooltip.radius, theme.tooltip.radius);
      painter->restore();
      return;
    }
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void BrindleStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
  // Only the groove and the contents are drawn here. Other elements, the bar's text among them, go
  // on to Fusion.
  if (!bar || (element != CE_ProgressBarGroove && element != CE_ProgressBarContents)) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  const ProgressStyle& progress = appTheme().progress;
  const bool horizontal = (bar->state & State_Horizontal) != 0;
  const QRectF track = centredTrack(bar->rect, horizontal ? Qt::Horizontal : Qt::Vertical,
                                    horizontal ? bar->rect.height() : bar->rect.width());
  // Half the shorter side gives the track fully round ends.
  const double radius = std::min(track.width(), track.height()) / 2;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  QPainterPath groove;
  groove.addRoundedRect(track, radius, radius);
  if (element == CE_ProgressBarGroove) {
    painter->fillPath(groove, progress.track);
    painter->restore();
    return;
  }
  const double length = horizontal ? track.width() : track.height();
  double from = 0;
  double to = 0;
  // Qt marks a busy bar by an equal minimum and maximum. This branch also keeps the division below
  // from meeting a range of zero.
  if (bar->maximum == bar->minimum) {
    // Unknown amount: a third of the bar sweeps across, still and empty under reduced motion.
    if (widget && !BrindleMotion::reduced(widget)) {
      const double share = length / 3;
      // The share starts just before the bar and ends just past it. With a length of 90 the share
      // is 30: value 0 gives -30 to 0, 0.5 gives 30 to 60, and 1 gives 90 to 120. Both ends are
      // out of sight, so the loop restarts without a visible jump.
      from = progressSweep(widget)->currentValue().toDouble() * (length + share) - share;
      to = from + share;
    }
  } else {
    // Converted before subtracting, so a wide span of integers cannot overflow.
    const double range = static_cast<double>(bar->maximum) - bar->minimum;
    // The clamp matters for a reset `QProgressBar`, whose value lies one below its minimum. In the
    // usual case, progress 50 of 0 to 200 on a length of 80 fills 20.
    to = std::clamp((static_cast<double>(bar->progress) - bar->minimum) / range, 0.0, 1.0) * length;
  }
  // Cuts the sweep to the track; a share wholly outside leaves `to` no greater than `from`, and
  // nothing is filled.
  from = std::max(0.0, from);
  to = std::min(length, to);
  if (to > from) {
    // For a horizontal bar, inverted appearance and right-to-left layout each turn the direction
    // round, and both together cancel out.
    const bool backwards = horizontal ? bar->invertedAppearance != (bar->direction == Qt::RightToLeft)
                                      : !bar->invertedAppearance;  // vertical bars fill from the bottom
    // Mirrors the span: on a length of 90, 0 to 30 drawn backwards starts at 60.
    const double start = backwards ? length - to : from;
    const QRectF filled = horizontal ? QRectF(track.left() + start, track.top(), to - from, track.height())
                                     : QRectF(track.left(), track.top() + start, track.width(), to - from);
    // A fill shorter than the bar is thick gets smaller corners than the groove and would stick
    // out past its round end. The clip cuts that off, and the `restore` below lifts it.
    painter->setClipPath(groove);
    QPainterPath fill;
    fill.addRoundedRect(filled, radius, radius);
    painter->fillPath(fill, progress.indicator);
  }
  painter->restore();
}

void BrindleStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const {
  // Scroll bars carry a `QStyleOptionSlider` too, so the cast alone does not tell a slider; the
  // control has to be checked as well.
  if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option); slider && control == CC_Slider) {
    drawSlider(*slider, painter, widget);
    return;
  }
  if (control != CC_ScrollBar) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // Only the thumb: no groove, no arrows.
  const ScrollbarStyle& scrollbar = appTheme().scrollbar;
  // Taken from the override below, so the thumb is painted where the style says it lies.
  const QRect thumb = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
  if (thumb.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(scrollbar.thumb);
  // No more than half the shorter side: a thumb 8 wide with a radius of 6 is drawn with 4.
  const double radius = std::min<double>(scrollbar.radius, std::min(thumb.width(), thumb.height()) / 2.0);
  painter->drawRoundedRect(QRectF(thumb), radius, radius);
  painter->restore();
}

void BrindleStyle::drawSlider(const QStyleOptionSlider& slider, QPainter* painter, const QWidget* widget) const {
  // The track runs between the thumb's centres at either end and is filled up to the thumb.
  const SliderStyle& style = appTheme().slider;
  const QRect handle = subControlRect(CC_Slider, &slider, SC_SliderHandle, widget);
  const bool horizontal = slider.orientation == Qt::Horizontal;
  // Half the handle at each end is where the thumb's centre stops: a slider 200 wide with a handle
  // of 40 gets a track from 20 to 180.
  const int inset = (horizontal ? handle.width() : handle.height()) / 2;
  const QRect along =
      horizontal ? slider.rect.adjusted(inset, 0, -inset, 0) : slider.rect.adjusted(0, inset, 0, -inset);
  const QRectF track = centredTrack(along, slider.orientation, style.trackHeight);
  const QPointF thumb = QRectF(handle).center();
  // The active part runs from the minimum's end (left or top, unless drawn upside down) to the thumb.
  const bool fromStart = !slider.upsideDown;
  // Starts as the whole track; moving just the edge at the thumb leaves the other edge at the
  // minimum's end.
  QRectF active = track;
  if (horizontal && fromStart) {
    active.setRight(thumb.x());
  } else if (horizontal) {
    active.setLeft(thumb.x());
  } else if (fromStart) {
    active.setBottom(thumb.y());
  } else {
    active.setTop(thumb.y());
  }
  const double trackRadius = style.trackHeight / 2;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(style.inactiveTrack);
  painter->drawRoundedRect(track, trackRadius, trackRadius);
  painter->setBrush(style.activeTrack);
  painter->drawRoundedRect(active, trackRadius, trackRadius);
  // The state flags speak for the whole slider, so the halo also asks whether the handle is the
  // active part; pointing at the track alone shows none.
  const bool onThumb = (slider.activeSubControls & SC_SliderHandle) != 0;
  const bool held = onThumb && (slider.state & State_Sunken);
  const bool pointed = onThumb && (slider.state & State_MouseOver);
  if ((held || pointed) && (slider.state & State_Enabled)) {
    painter->setBrush(style.overlay);
    painter->drawEllipse(thumb, style.overlayRadius, style.overlayRadius);
  }
  // Painted last, so the thumb covers the end of the active track and the middle of the halo.
  painter->setBrush(style.thumb);
  painter->drawEllipse(thumb, style.thumbRadius, style.thumbRadius);
  painter->restore();
}

// Lays out the scroll bar without arrow buttons: the thumb and the page areas before and after it
// share the full length. Other controls keep Fusion's geometry.
QRect BrindleStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                                   const QWidget* widget) const {
  const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || !slider) return QProxyStyle::subControlRect(control, option, subControl, widget);
  const QRect area = slider->rect;
  const bool horizontal = slider->orientation == Qt::Horizontal;
  const int length = horizontal ? area.width() : area.height();
  const int range = slider->maximum - slider->minimum;
  // A bar shorter than the least thumb lowers that limit to its own length, since `std::clamp`
  // needs its lower bound not to exceed the upper.
  const int minimum = std::min(length, pixelMetric(PM_ScrollBarSliderMin, option, widget));
  // The thumb's share of the bar is the page's share of the content. With a length of 200, a range
  // of 300 and a page of 100 it is 200 * 100 / 400 = 50; a page of 10 would give 6 and is raised
  // to the minimum. The product is taken in 64 bits so that large values do not overflow. With no
  // range the thumb fills the bar.
  const int thumbLength =
      range > 0
          ? std::clamp(static_cast<int>(static_cast<qint64>(length) * slider->pageStep / (range + slider->pageStep)),
                       minimum, length)
          : length;
  // The thumb can only travel the length it leaves free: 150 in the example above, so position 150
  // of 0 to 300 starts it at 75.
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
      // What is left after the thumb. In the example the parts are 0 to 75, 75 to 125 and 125 to
      // 200, with no gap or overlap between them.
      return along(start + thumbLength, length - start - thumbLength);
    case SC_ScrollBarGroove:
      return area;
    default:
      return {};  // no arrows, no first and last buttons
  }
}

// Replaces only the back and close icons, tinted in the theme's icon colour; the three close-like
// icons share one glyph.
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
