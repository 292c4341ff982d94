#pragma once
// The app's one theme, in one place: the text styles, the look of cards, tab bars and dividers, and the
// look of Qt's own widgets (text inputs, tooltips, scroll bars, progress bars, sliders, text selection, the
// icons of their back and close buttons), all built from the palette by role (palette.h). `applyAppTheme` gives Qt's widgets that look
// through the Qt palette, the app font and `BrindleStyle`. The kit's own controls each take their look from
// their own style struct (its `standard()` is filled from the palette and these text styles), never from
// literals.
#include <QPalette>
#include <QProxyStyle>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/text_style.h"

class QApplication;
class QStyleOptionSlider;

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

// The box of a card: panels and content cards draw it, inset by the margin where they stand among others.
struct CardStyle {
  QColor color;
  int elevation = 0;
  int margin = 4;
  double radius = 6;
  QColor border;  // transparent for none
  double borderWidth = 1;

  friend bool operator==(const CardStyle&, const CardStyle&) = default;

  static const CardStyle& standard();  // the theme's
};

// Dense fields: a small inner padding round the text.
struct InputStyle {
  QColor fill, hint, focusedBorder;
  double radius = 6;
  double focusedBorderWidth = 1.5;  // no line at all while unfocused
  int padding = 6;
};

// A row of tabs over a divider line: the current tab's label lit over the indicator, as wide as the tab.
struct TabBarStyle {
  QColor indicator, divider;
  TextStyle selectedLabel, label;
  QColor overlay;  // while pressed or pointed at
};

// The thin line between rows and panes.
struct DividerStyle {
  QColor color;
  int thickness = 1;
  int space = 1;  // what it takes across its length, the line centred in it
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

struct SelectionStyle {
  QColor cursor;      // the caret of text the app colours itself; Qt's line edits draw theirs in the text colour
  QColor background;  // behind selected text
  QColor handles;     // the drag handles at a selection's ends, where a control draws them (Qt's do not on the desktop)
};

struct ProgressStyle {
  QColor indicator, track;
  int cycle = 1500;  // ms of one sweep while the amount is unknown (still under reduced motion)
};

// A thin track filled up to a round thumb, and a faint halo round the thumb while it is pointed at or held.
struct SliderStyle {
  QColor activeTrack, inactiveTrack, thumb, overlay;
  QColor valueIndicator;  // the box that shows the value over a held thumb, where a control draws one
  double trackHeight = 4;
  double thumbRadius = 8;
  int overlayRadius = 14;  // the halo sets the slider's thickness and its handle's length
};

struct AppTheme {
  QColor pageBackground;
  SelectionStyle selection;
  TextTheme text;
  CardStyle card;
  InputStyle input;
  TabBarStyle tabBar;
  DividerStyle divider;
  TooltipStyle tooltip;
  ScrollbarStyle scrollbar;
  ProgressStyle progress;
  SliderStyle slider;
  char32_t backGlyph = 0;  // the glyphs of Qt's own back and close buttons, in `standardIcon`
  char32_t closeGlyph = 0;
  QColor standardIcon;

  QPalette qtPalette() const;
};

// Builds the theme; the same every time (the app fonts are loaded first).
AppTheme buildAppTheme();
// The theme, built once.
const AppTheme& appTheme();

// Gives the application the theme: palette, body font, tooltip font and `BrindleStyle`.
void applyAppTheme(QApplication& application);

// Qt's Fusion style dressed in the theme: filled inputs with a gold outline while focused, thin rounded
// scroll bars without arrows, flat progress bars and sliders, dark rounded tooltips that wait 400 ms, no
// focus rectangles, and the app's glyphs on Qt's back and close buttons.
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
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                       const QWidget* widget = nullptr) const override;
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;

 private:
  void drawSlider(const QStyleOptionSlider& slider, QPainter* painter, const QWidget* widget) const;
};

}  // namespace app
