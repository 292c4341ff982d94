/*
 * Checks the theme from several sides: the values it holds, the pixels Qt's widgets draw with it,
 * and the fonts, licences and glyphs packaged beside it. Tests that need live widgets build a
 * `KitTestWindow`, push a page onto its stack where focus, motion or tooltips matter, then grab a
 * widget and compare sampled pixels within a tolerance. The colour tables spell out their expected
 * values as literals, so a changed palette entry fails here instead of changing both sides at
 * once. The image helpers in the middle each return one drawing, which the table of Qt's controls
 * samples at chosen points.
 */
#include "vtt_app/ui/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QSet>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>
#include <cmath>
#include <functional>
#include <memory>

#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/licence_registry.h"
#include "vtt_app/ui/richtext/brindle_rich_editor.h"

namespace app {
namespace {

using testing_support::laidOver;
using testing_support::nearColour;

TEST(AppFonts, PackagesTheTitleAndBodyFaces) {
  EXPECT_TRUE(AppFonts::load());
  EXPECT_EQ(AppFonts::titleFamily(), "Cinzel");
  EXPECT_EQ(AppFonts::bodyFamily(), "Open Sans");
  // `QFontInfo` reports the face Qt really matched, where a `QFont` only repeats what was asked
  // for. A packaged face that did not register would show here as a fallback family.
  const QFontInfo title(AppFonts::title(20).font());
  EXPECT_EQ(title.family(), "Cinzel");
  EXPECT_EQ(title.weight(), 600);
}

TEST(AppFonts, TitleStyleSpacesItsLettersByItsSize) {
  // Spacing is 0.04 of the size: 20 gives 0.8 and 17 gives 0.68. Testing two sizes rules out a
  // fixed spacing. The line height at 17 comes to 19.55.
  EXPECT_DOUBLE_EQ(AppFonts::title(20).letterSpacing, 0.8);
  EXPECT_DOUBLE_EQ(AppFonts::title(17).letterSpacing, 0.68);
  EXPECT_DOUBLE_EQ(AppFonts::title(17).lineHeight(), 17 * 1.15);
  EXPECT_EQ(AppFonts::title(17).weight, 600);
  EXPECT_EQ(AppFonts::title(17).color, palette::onSurface);
}

TEST(AppTheme, BodyTextHasTabularFigures) {
  const TextTheme& text = appTheme().text;
  for (const TextStyle* style : {&text.bodyLarge, &text.bodyMedium, &text.bodySmall}) {
    const QFontMetricsF metrics(style->font());
    // In proportional figures the 1 is usually the narrowest digit, so its width is the one the
    // others are held to. Equal advances keep columns of numbers aligned and stop a changing value
    // from shifting the text after it.
    const double one = metrics.horizontalAdvance("1111");
    for (const char* digits : {"0000", "4444", "7777", "8888"})
      EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(digits), one);
  }
  EXPECT_EQ(text.bodySmall.color, palette::secondary);
  EXPECT_EQ(text.titleMedium.weight, 600);
  EXPECT_EQ(text.labelLarge.weight, 600);
}

// The values the controls read for cards, dense inputs, tab bars, the slider's value indicator, dividers
// and selection handles.
TEST(AppTheme, HoldsTheLookOfCardsInputsTabBarsSlidersDividersAndSelections) {
  const AppTheme& theme = appTheme();
  // Each row carries its own name, since a failure inside the loop would otherwise not say which
  // value was wrong.
  const struct {
    const char* what;
    QColor value;
    QColor expected;
  } colours[] = {
      {"card", theme.card.color, argb(0xFF2E2724)},
      {"card border", theme.card.border, argb(0xFF3B342E)},
      {"input fill", theme.input.fill, argb(0xFF3B332E)},
      {"input hint", theme.input.hint, argb(0xFFB3A893)},
      {"input focused border", theme.input.focusedBorder, argb(0xFFC9AA71)},
      {"tab indicator", theme.tabBar.indicator, argb(0xFFC9AA71)},
      {"tab divider", theme.tabBar.divider, argb(0xFF3B342E)},
      {"selected tab label", theme.tabBar.selectedLabel.color, argb(0xFFE6DCC8)},
      {"tab label", theme.tabBar.label.color, argb(0xFFB3A893)},
      {"tab overlay, white at 4 %", theme.tabBar.overlay, argb(0x0AFFFFFF)},
      {"slider value indicator", theme.slider.valueIndicator, argb(0xFF2E2724)},
      {"divider", theme.divider.color, argb(0xFF3B342E)},
      {"selection handles", theme.selection.handles, argb(0xFFC9AA71)},
      {"selection cursor", theme.selection.cursor, argb(0xFFC9AA71)},
  };
  for (const auto& c : colours) {
    // The name is printed with its alpha, because two colours can differ in that alone: the tab
    // overlay is white with an alpha of 0x0A, 10 of 255 or about 4 %.
    EXPECT_EQ(c.value, c.expected) << c.what << ": " << c.value.name(QColor::HexArgb).toStdString();
  }
  // Whole numbers are cast to double so that one table and one comparison serve both the int and
  // the double fields.
  const struct {
    const char* what;
    double value;
    double expected;
  } sizes[] = {
      {"card elevation", static_cast<double>(theme.card.elevation), 0},
      {"card margin", static_cast<double>(theme.card.margin), 4},
      {"card corners", theme.card.radius, 6},
      {"card border width", theme.card.borderWidth, 1},
      {"input corners", theme.input.radius, 6},
      {"input focused border width", theme.input.focusedBorderWidth, 1.5},
      {"selected tab label weight", static_cast<double>(theme.tabBar.selectedLabel.weight), 600},
      {"tab label weight", static_cast<double>(theme.tabBar.label.weight), 500},
      {"tab label size, the large label's", static_cast<double>(theme.tabBar.label.size),
       static_cast<double>(theme.text.labelLarge.size)},
      {"divider thickness", static_cast<double>(theme.divider.thickness), 1},
      {"divider space", static_cast<double>(theme.divider.space), 1},
  };
  for (const auto& c : sizes) EXPECT_DOUBLE_EQ(c.value, c.expected) << c.what;
}

TEST(AppTheme, ATextFieldShowsTheGoldOutlineOnlyWhileFocused) {
  KitTestWindow kit({400, 200});
  auto* page = new QWidget;
  auto* field = new QLineEdit(page);
  field->setGeometry(20, 20, 240, 36);
  // A second field gives the focus somewhere else to rest, so the first can be grabbed without it.
  auto* other = new QLineEdit(page);
  other->setGeometry(20, 100, 240, 36);
  // The route takes ownership of the page, and the page owns both fields as their parent. The raw
  // pointers stay usable only as long as the route keeps the page.
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  other->setFocus();
  QImage unfocused = field->grab().toImage();
  field->setFocus();
  // Stops here if the window never gave the field its focus; the pixel checks below would then
  // fail for a reason that has nothing to do with the style.
  ASSERT_TRUE(field->hasFocus());
  QImage focused = field->grab().toImage();
  testing_support::saveSnapshot(kit.window(), "theme-text-fields");
  // Half way down the left edge: the outline's pixel, then the fill.
  const int y = unfocused.height() / 2;
  // The tolerance of 39 leaves room for a blended edge pixel, yet cannot confuse the two colours:
  // fill and outline lie 142 apart in red alone (0x3B against 0xC9).
  EXPECT_TRUE(nearColour(unfocused.pixelColor(0, y), appTheme().input.fill, 39))
      << unfocused.pixelColor(0, y).name().toStdString();
  EXPECT_TRUE(nearColour(focused.pixelColor(0, y), appTheme().input.focusedBorder, 39))
      << focused.pixelColor(0, y).name().toStdString();
  // Four pixels in is past the 1.5 pixel outline, so this shows that focus adds a line and leaves
  // the fill as it was.
  EXPECT_TRUE(nearColour(focused.pixelColor(4, y), appTheme().input.fill, 39));
}

// A widget of Qt's own, themed, grabbed as it draws itself.
template <class W>
QImage drawnBy(W* widget, QSize size, const std::function<void(W&)>& set) {
  // Takes ownership, so the widget is deleted on return; the image outlives it. The widget needs
  // no window, since `grab` renders a hidden widget too.
  std::unique_ptr<W> owned(widget);
  widget->resize(size);
  set(*widget);
  return widget->grab().toImage();
}

QImage halfFullBar() {
  // At 50 of 100 a bar 200 wide is filled up to about x = 100, so samples at 50 and 150 fall well
  // inside the filled and the empty half. The text is off so that no digits cover them.
  return drawnBy<QProgressBar>(new QProgressBar, {200, 4}, [](QProgressBar& bar) {
    bar.setTextVisible(false);
    bar.setRange(0, 100);
    bar.setValue(50);
  });
}

// Blanks, so that nothing but the selection lies over the field's fill.
QImage selectedField() {
  return drawnBy<QLineEdit>(new QLineEdit, {240, 36}, [](QLineEdit& field) {
    field.setText(QString(20, ' '));
    field.selectAll();
  });
}

// A slider drawn by the style with its thumb pointed at, or not, on the page colour.
QImage sliderDrawn(bool pointed) {
  QSlider slider(Qt::Horizontal);
  // The height is twice the halo's radius of 14, so the thumb's centre lies at y = 14 and the
  // whole halo fits. With the value half way, the centre is near x = 100.
  slider.resize(200, 28);
  slider.setRange(0, 100);
  slider.setValue(50);
  // The option is filled by hand because `QSlider::initStyleOption` is protected. It also lets the
  // pointed-at state be set without moving a real pointer.
  QStyleOptionSlider option;
  option.initFrom(&slider);
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  option.orientation = Qt::Horizontal;
  option.minimum = 0;
  option.maximum = 100;
  option.sliderPosition = option.sliderValue = 50;
  option.state |= QStyle::State_Enabled | QStyle::State_Horizontal;
  if (pointed) {
    // The hover flag alone says only that the pointer is over the slider; the active sub-control
    // says that it is over the thumb.
    option.state |= QStyle::State_MouseOver;
    option.activeSubControls = QStyle::SC_SliderHandle;
  }
  QImage image(slider.size(), QImage::Format_ARGB32_Premultiplied);
  // An opaque ground is needed because the halo is translucent. White at 0x14 over red 0x1C gives
  // 28 + 227 * 20 / 255, about 46, which is what `laidOver` is asked for.
  image.fill(argb(0xFF1C1917));
  QPainter painter(&image);
  QApplication::style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, &slider);
  return image;
}

// Each value the theme gives Qt's own controls, seen where the control draws it.
TEST(AppTheme, QtsControlsDrawTheThemesValues) {
  KitTestWindow kit({200, 100});
  const QColor fieldFill = argb(0xFF3B332E);
  // The points follow from the slider's geometry. At (100, 3) the sample is 11 above the thumb's
  // centre, outside the thumb's radius of 8 but inside the halo's 14. At x = 40 and x = 160 it is
  // on the track, 60 away from the centre and clear of both.
  const struct {
    const char* what;
    std::function<QImage()> draw;
    QPoint at;
    QColor expected;
  } cases[] = {
      {"progress indicator, filled half way", halfFullBar, {50, 2}, argb(0xFFB3A893)},
      {"progress track, beyond the amount", halfFullBar, {150, 2}, argb(0xFF3B332E)},
      {"slider active track, before the thumb", [] { return sliderDrawn(false); }, {40, 14}, argb(0xFFB3A893)},
      {"slider inactive track, after the thumb", [] { return sliderDrawn(false); }, {160, 14}, argb(0xFF3B332E)},
      {"slider thumb", [] { return sliderDrawn(false); }, {100, 14}, argb(0xFFE6DCC8)},
      {"no halo round a thumb nobody points at", [] { return sliderDrawn(false); }, {100, 3}, argb(0xFF1C1917)},
      {"the halo round a pointed-at thumb",
       [] { return sliderDrawn(true); },
       {100, 3},
       laidOver(argb(0xFF1C1917), argb(0x14FFFFFF))},
      {"selected text in a field, gold at 35 % over the fill",
       selectedField,
       {20, 18},
       laidOver(fieldFill, argb(0x59C9AA71))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drawn here and not while the table is built, so each case gets a fresh image and a failure
    // is traced to its name.
    const QImage image = c.draw();
    const QColor drawn = image.pixelColor(c.at);
    EXPECT_TRUE(nearColour(drawn, c.expected, 3))
        << drawn.name().toStdString() << " for " << c.expected.name().toStdString();
  }
  // The caret of formatted text is gold; Qt's line edits draw theirs in the text colour.
  BrindleRichEditor editor("", [](const std::string&) {});
  EXPECT_EQ(editor.palette().color(QPalette::Text), argb(0xFFC9AA71));
}

TEST(AppTheme, ABusyProgressBarSweepsUnlessMotionIsReduced) {
  for (const ReduceMotion motion : {ReduceMotion::off, ReduceMotion::on}) {
    SCOPED_TRACE(motion == ReduceMotion::on ? "reduced" : "moving");
    KitTestWindow kit({400, 100}, motion);
    auto* page = new QWidget;
    auto* bar = new QProgressBar(page);
    // An equal minimum and maximum of 0 is how Qt marks a progress bar as busy, with an unknown
    // amount.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setGeometry(20, 20, 300, 4);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // Collects the columns that show the indicator's colour on row 2, inside the bar's height of
    // 4. Comparing sets of columns detects movement without fixing where the sweep should be at a
    // given moment.
    const auto filledColumns = [&] {
      const QImage image = bar->grab().toImage();
      QSet<int> columns;
      for (int x = 0; x < image.width(); ++x) {
        if (nearColour(image.pixelColor(x, 2), argb(0xFFB3A893), 3)) columns.insert(x);
      }
      return columns;
    };
    // One sweep lasts 1500 ms, so a gap of 250 ms is about a sixth of it: far enough for the
    // filled columns to differ, and too short for the sweep to come round to the same place.
    QTest::qWait(300);
    const QSet<int> first = filledColumns();
    QTest::qWait(250);
    const QSet<int> later = filledColumns();
    if (motion == ReduceMotion::on) {
      EXPECT_TRUE(first.isEmpty());  // still and empty
      EXPECT_TRUE(later.isEmpty());
    } else {
      EXPECT_FALSE(first.isEmpty());
      EXPECT_NE(first, later);  // it moved
    }
  }
}

TEST(AppTheme, TooltipsAreDarkBoxesRoundedFourWithTextOfTwelve) {
  KitTestWindow kit({400, 200});
  auto* page = new QWidget;
  auto* target = new QWidget(page);
  target->setGeometry(20, 20, 100, 40);
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  QToolTip::showText(target->mapToGlobal(QPoint(10, 10)), QStringLiteral("Cell size"), target);
  QWidget* tip = nullptr;
  // `QTipLabel` is private to Qt, so the tooltip can only be found by its class name among the
  // top-level windows. The wait keeps handling events until it is visible, and the assertion keeps
  // a null `tip` from being used below.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->inherits("QTipLabel") && window->isVisible()) tip = window;
    }
    return tip != nullptr;
  }));
  EXPECT_EQ(tip->font().pixelSize(), 12);
  EXPECT_EQ(tip->palette().color(QPalette::ToolTipText), argb(0xFFE6DCC8));
  // Its shape: the corners cut round, the edges between them whole.
  const QRegion shape = tip->mask();
  // An empty mask means an uncut rectangle, but it also contains no point, so without this check
  // the corner tests would pass on a square tooltip.
  ASSERT_FALSE(shape.isEmpty());
  const int w = tip->width();
  const int h = tip->height();
  for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
    EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
  // With a radius of 4 the top left curve ends at x = 4, so (4, 1) lies just inside it and fails
  // if the corners are cut much deeper.
  for (const QPoint edge : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(4, 1), QPoint(w / 2, h / 2)})
    EXPECT_TRUE(shape.contains(edge)) << edge.x() << "," << edge.y();
  const QImage drawn = tip->grab().toImage();
  // Two pixels from the left edge at half height is beside the text and away from the rounded
  // corners, so only the background is sampled.
  EXPECT_TRUE(nearColour(drawn.pixelColor(2, h / 2), argb(0xFF0F0D0C), 3))
      << drawn.pixelColor(2, h / 2).name().toStdString();
  // Qt shares one tooltip across the application, so it is dismissed here and not left for a later
  // test to find.
  QToolTip::hideText();
}

TEST(LicenceRegistry, ReadsThePackagedFontLicencesWhenCollected) {
  LicenceRegistry registry;
  AppFonts::registerLicences(registry);
  registry.addFile({"missing"}, ":/assets/fonts/none.txt");  // unreadable: left out
  const std::vector<Licence> licences = registry.collect();
  // Fatal, because the entries are indexed below. A count of 2 also shows that the unreadable file
  // left no empty entry behind.
  ASSERT_EQ(licences.size(), 2u);
  EXPECT_EQ(licences[0].packages, QStringList{"Cinzel"});
  EXPECT_TRUE(licences[0].text.contains("SIL OPEN FONT LICENSE Version 1.1"));
  EXPECT_TRUE(licences[0].text.contains("The Cinzel Project Authors"));
  EXPECT_GT(licences[0].text.count('\n'), 50);  // kept with its line breaks
  EXPECT_EQ(licences[1].packages, QStringList{"Open Sans"});
}

TEST(BrindlemoorIcons, DrawsEveryGlyphThePagesUse) {
  // Every code point the pages name.
  const std::vector<char32_t> used = {
      0xE000, 0xE001, 0xE002, 0xE003, 0xE004, 0xE005, 0xE008, 0xE00A, 0xE00B, 0xE00C, 0xE00F, 0xE011, 0xE012, 0xE015,
      0xE019, 0xE01A, 0xE01B, 0xE01C, 0xE01D, 0xE01E, 0xE01F, 0xE020, 0xE023, 0xE024, 0xE026, 0xE027, 0xE028, 0xE029,
      0xE02A, 0xE02B, 0xE02C, 0xE02D, 0xE02E, 0xE02F, 0xE031, 0xE032, 0xE034, 0xE037, 0xE038, 0xE039, 0xE03A, 0xE03B,
      0xE03F, 0xE040, 0xE042, 0xE044, 0xE046, 0xE047, 0xE048, 0xE049, 0xE04A, 0xE04B, 0xE04C, 0xE04D, 0xE04E, 0xE04F,
      0xE051, 0xE052, 0xE058, 0xE059, 0xE05A, 0xE05B, 0xE05C, 0xE05D, 0xE05E, 0xE05F, 0xE060, 0xE061, 0xE063, 0xE065,
      0xE066, 0xE067, 0xE068, 0xE069, 0xE06A, 0xE06B, 0xE06C, 0xE06D, 0xE06E, 0xE06F, 0xE070, 0xE071, 0xE072, 0xE073,
      0xE074, 0xE075, 0xE076, 0xE077, 0xE078, 0xE07B, 0xE07C, 0xE07D, 0xE07E, 0xE07F, 0xE080, 0xE081, 0xE082, 0xE083,
      0xE084, 0xE086, 0xE08B, 0xE08C, 0xE08D, 0xE08E, 0xE08F, 0xE090, 0xE091, 0xE092, 0xE093, 0xE094, 0xE095, 0xE096,
      0xE097, 0xE098, 0xE099, 0xE09A, 0xE09B, 0xE09C, 0xE09D, 0xE09E, 0xE09F, 0xE0A0, 0xE0A1, 0xE0A2, 0xE0A3, 0xE0A4,
      0xE0A5, 0xE0A6, 0xE0A7, 0xE0A8, 0xE0AC, 0xE0AE, 0xE0AF, 0xE0B0, 0xE0B1, 0xE0B2, 0xE0C1, 0xE0C2, 0xE0C3, 0xE0C4,
      0xE0C5, 0xE0C6, 0xE0C7, 0xE0C8, 0xE0C9, 0xE0CA, 0xE0F0, 0xE0F1, 0xE0F2, 0xE0F3};
  // The lists must match in both directions and in order, so an icon added to the set has to be
  // added here as well, in its place.
  EXPECT_EQ(iconCodePoints(), used);

  // A sheet of every glyph at 24 and 16, at a pixel ratio of 2.
  const int columns = 12;
  // Rows are rounded up: 13 glyphs would take (13 + 11) / 12 = 2. The size is doubled because the
  // image counts device pixels while the painting below uses logical ones at a ratio of 2.
  QImage sheet(QSize(columns * 40, ((static_cast<int>(used.size()) + columns - 1) / columns) * 40) * 2,
               QImage::Format_ARGB32_Premultiplied);
  sheet.setDevicePixelRatio(2);
  sheet.fill(palette::surface);
  QPainter painter(&sheet);
  for (std::size_t i = 0; i < used.size(); ++i) {
    // Index 13 falls in column 1 of row 1, so its cell starts at (40, 40) and its glyph at (44,
    // 44).
    const QPointF origin(static_cast<double>(i % columns) * 40 + 4, static_cast<double>(i / columns) * 40 + 4);
    // Each glyph is first painted alone on a transparent image, so that the ink counted is its own
    // and not its neighbour's.
    QImage one(48, 48, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    {
      // The inner block ends this painter before the pixels are read.
      QPainter glyph(&one);
      paintIcon(glyph, used[i], QRectF(0, 0, 48, 48), Qt::white);
    }
    int inked = 0;
    for (int y = 0; y < one.height(); ++y)
      for (int x = 0; x < one.width(); ++x) inked += qAlpha(one.pixel(x, y)) > 0;
    // A blank glyph, or one reduced to a speck, fails here. The check is not fatal, so one run
    // names every such code point.
    EXPECT_GT(inked, 20) << std::hex << static_cast<unsigned>(used[i]);
    paintIcon(painter, used[i], QRectF(origin, QSizeF(24, 24)), palette::onSurface);
    paintIcon(painter, used[i], QRectF(origin + QPointF(24, 16), QSizeF(12, 12)), palette::secondary);
  }
  // The painter must be finished before the sheet is saved, and it would otherwise stay active
  // until the end of the test.
  painter.end();
  if (!testing_support::snapshotFolder().isEmpty()) {
    sheet.save(QDir(testing_support::snapshotFolder()).filePath("icons.png"));
  }
  EXPECT_FALSE(hasIcon(0xE0FF));
}

TEST(BrindleStyle, GivesQtsOwnButtonsTheAppsGlyphs) {
  KitTestWindow kit({200, 100});
  const QIcon back = QApplication::style()->standardIcon(QStyle::SP_ArrowBack);
  ASSERT_FALSE(back.isNull());
  // Asked for at a ratio of 2, so a 20 by 20 icon has to come back as 40 by 40 real pixels and not
  // as a small one scaled up.
  QImage drawn = back.pixmap(QSize(20, 20), 2.0).toImage();
  EXPECT_EQ(drawn.size(), QSize(40, 40));
  QImage expected(40, 40, QImage::Format_ARGB32_Premultiplied);
  expected.setDevicePixelRatio(2);
  expected.fill(Qt::transparent);
  {
    QPainter painter(&expected);
    paintIcon(painter, icons::back, QRectF(0, 0, 20, 20), appTheme().standardIcon);
  }
  // `QImage` equality also compares the pixel format, so the pixmap's image is converted to the
  // format of the expected one first.
  EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
  EXPECT_EQ(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 6);
}

}  // namespace
}  // namespace app
