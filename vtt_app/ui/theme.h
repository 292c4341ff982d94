#pragma once
// The app's one theme, in one place: the palette by role (palette.h), the text styles, and the look of
// the app bar, cards, text inputs, tab bars, tooltips, scrollbars, progress bars, sliders, dividers and
// text selection. The kit's controls read it through `appTheme()`; `applyAppTheme` gives Qt's own widgets
// (line edits, text edits, scroll bars, tooltips) the same look through the Qt palette, the app font and
// `BrindleStyle`.
#include <QPalette>
#include <QProxyStyle>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/text_style.h"

class QApplication;

namespace app {

// The type scale. Titles weigh 600, the large label (buttons) 600; body styles use the body family's
// tabular figures; the small body style is muted.
struct TextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;
};

struct AppBarStyle {
  QColor background, foreground, border, icon;
  int height = 44;
  int borderWidth = 1;  // drawn inside the bar's bottom edge
  bool centreTitle = false;
  TextStyle title;
};

struct CardStyle {
  QColor color, border;
  int margin = 4;
  double radius = 6;
  int borderWidth = 1;
};

struct InputStyle {
  QColor fill, hint, focusedBorder;
  double radius = 6;
  double focusedBorderWidth = 1.5;  // no line at all while unfocused
  bool dense = true;
  bool labelFloats = true;
};

struct TabBarStyle {
  QColor indicator, divider, overlay;
  TextStyle selectedLabel, unselectedLabel;
  bool indicatorAsWideAsTab = true;
};

struct TooltipStyle {
  QColor background;
  double radius = 4;
  TextStyle text;
  int wakeUpDelay = 400;  // ms the pointer rests before it shows
};

struct ScrollbarStyle {
  int thickness = 6;
  double radius = 4;
  QColor thumb;
};

struct ProgressStyle {
  QColor indicator, track;
};

struct SliderStyle {
  QColor activeTrack, inactiveTrack, thumb, overlay, valueIndicator;
};

struct DividerStyle {
  QColor color;
  int thickness = 1;
  int space = 1;
};

struct SelectionStyle {
  QColor cursor, background, handle;
};

struct AppTheme {
  QColor pageBackground, canvas, dividerColor, hover, focus;
  bool inkSplash = false;  // presses show the kit's wash, no ripple
  TextTheme text;
  AppBarStyle appBar;
  CardStyle card;
  InputStyle input;
  TabBarStyle tabBar;
  TooltipStyle tooltip;
  ScrollbarStyle scrollbar;
  ProgressStyle progress;
  SliderStyle slider;
  DividerStyle divider;
  SelectionStyle selection;
  char32_t backGlyph = 0;  // the glyphs of Qt's own back and close buttons
  char32_t closeGlyph = 0;

  QPalette qtPalette() const;
};

// Builds the theme; the same every time (the app fonts are loaded first).
AppTheme buildAppTheme();
// The theme, built once.
const AppTheme& appTheme();

// Gives the application the theme: palette, body font, tooltip font and `BrindleStyle`.
void applyAppTheme(QApplication& application);

// Qt's Fusion style dressed in the theme: filled inputs with a gold outline while focused, thin rounded
// scroll bars without arrows, dark tooltips that wait 400 ms, no focus rectangles, and the app's glyphs on
// Qt's back and close buttons.
class BrindleStyle : public QProxyStyle {
  Q_OBJECT

 public:
  BrindleStyle();

  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                       const QWidget* widget = nullptr) const override;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace app
