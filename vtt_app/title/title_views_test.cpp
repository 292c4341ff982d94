#include "vtt_app/title/title_views.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "testing/animation_clock.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/title/missing_campaign.h"
#include "vtt_app/title/title_map_drawings.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::waitUntil;

TEST(TitlePanel, KeepsEveryLineOfAWrappingTextAtItsWidth) {
  KitTestWindow kit({1280, 720}, ReduceMotion::on);
  auto* text =
      new QLabel(QStringLiteral("Got an invite from your GM? Sign in first, then paste it on the next "
                                "screen. It takes a moment and then you are at the table."));
  text->setWordWrap(true);
  auto* below = new QLabel(QStringLiteral("Below"));
  auto page = std::make_unique<TitleScreen>(std::vector<QWidget*>{text, below}, 440);
  TitleScreen* screen = page.get();
  openTitlePage(&kit.stack(), std::move(page));
  QTest::qWait(30);
  const int oneLine = text->fontMetrics().lineSpacing();
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  EXPECT_GE(text->height(), 2 * oneLine);
  EXPECT_GE(below->y(), text->geometry().bottom());
  EXPECT_LE(below->geometry().bottom(), screen->panel()->height() - 36);  // inside the panel's inner space

  // A panel's height follows a text that grows after it was laid out.
  text->setText(text->text() + QStringLiteral(" ") + text->text());
  QTest::qWait(30);
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  EXPECT_LE(below->geometry().bottom(), screen->panel()->height() - 36);
}

TEST(TitleHeading, IsAnnouncedAsAHeadingAsIsTheTopBarsTitle) {
  TitleHeading heading(QStringLiteral("Your campaigns"), 30, app::palette::onSurface);
  BrindleTopBar bar(QStringLiteral("Legal & attribution"));
  for (QWidget* widget : {static_cast<QWidget*>(&heading), bar.title()}) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Heading);
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&heading)->text(QAccessible::Name), QStringLiteral("Your campaigns"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.title())->text(QAccessible::Name),
            QStringLiteral("Legal & attribution"));
}

// A title page on the stack with a page node and two fields, the first hidden until asked.
struct SettleFocusTest : ::testing::Test {
  SettleFocusTest() {
    auto page = std::make_unique<QWidget>();
    node = page.get();
    node->setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(node);
    first = new QLineEdit(node);
    second = new QLineEdit(node);
    column->addWidget(first);
    column->addWidget(second);
    first->hide();
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
    route = openTitlePage(&kit.stack(), std::move(page));
    QTest::qWait(20);
    kit.window().setFocus();  // nothing inside the page holds the focus yet
  }
  QWidget* focused() { return kit.window().focusWidget(); }

  KitTestWindow kit{{800, 600}, ReduceMotion::on};
  QWidget* node = nullptr;
  QLineEdit* first = nullptr;
  QLineEdit* second = nullptr;
  Route* route = nullptr;
};

TEST_F(SettleFocusTest, GoesToTheFirstShownFieldAfterTheFrame) {
  settleTitleFocus(node, {first, second});
  EXPECT_NE(focused(), second);  // not before the frame has ended
  ASSERT_TRUE(waitUntil([&] { return focused() == second; }));
}

TEST_F(SettleFocusTest, GoesToThePageWhenNoFieldIsBuilt) {
  QPointer<QWidget> gone(new QLineEdit);
  delete gone.data();
  settleTitleFocus(node, {gone, first});
  ASSERT_TRUE(waitUntil([&] { return focused() == node; }));
}

TEST_F(SettleFocusTest, LeavesAFieldTheUserChose) {
  settleTitleFocus(node, {second});
  first->show();
  first->setFocus();
  QTest::qWait(30);
  EXPECT_EQ(focused(), first);
}

// A refresh that settles the focus just before a menu opens leaves the keys with the menu's list.
TEST_F(SettleFocusTest, LeavesTheKeysWithAMenuOpenedMeanwhile) {
  auto* menu = new BrindleMenuButton(QStringLiteral("More"), {BrindleMenuItem{.label = QStringLiteral("Rename")}}, node);
  menu->show();
  QTest::qWait(20);
  settleTitleFocus(node, {second});
  menu->open();
  ASSERT_TRUE(waitUntil([&] { return menu->menu().list() && focused() == menu->menu().list(); }));
  QTest::qWait(30);
  EXPECT_EQ(focused(), menu->menu().list());
}

TEST_F(SettleFocusTest, TakesNoFocusOnceAnotherRouteCoversThePage) {
  settleTitleFocus(node, {second});
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  QTest::qWait(30);
  EXPECT_NE(focused(), second);
  EXPECT_NE(focused(), node);
}

TEST(TitleClippedPanels, CutTheChildsCornersAndDrawTheEdgeOverIt) {
  KitTestWindow kit({900, 600}, ReduceMotion::on);
  auto holder = std::make_unique<QWidget>();
  auto* row = new QHBoxLayout(holder.get());
  row->setContentsMargins(40, 40, 40, 40);
  row->setSpacing(40);
  auto* spreadChild = new QWidget;
  spreadChild->setAutoFillBackground(true);
  auto* surfaceChild = new QWidget;
  surfaceChild->setAutoFillBackground(true);
  auto* spread = new TitleSpreadPanel(spreadChild);
  auto* surface = new TitlePanelSurface(surfaceChild);
  row->addWidget(spread);
  row->addWidget(surface);
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<TitleBackdrop>(holder.release())));
  QTest::qWait(30);

  for (TitleClippedPanel* panel : {static_cast<TitleClippedPanel*>(spread), static_cast<TitleClippedPanel*>(surface)}) {
    EXPECT_EQ(panel->child()->geometry(), panel->rect());
    const QRegion mask = panel->child()->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(panel->width() - 1, panel->height() - 1)));
    EXPECT_TRUE(mask.contains(QPoint(8, 0)));
    EXPECT_TRUE(mask.contains(panel->rect().center()));
  }
  EXPECT_FALSE(spreadChild->autoFillBackground());  // the spread's child draws on the panel's fill
  EXPECT_TRUE(surfaceChild->autoFillBackground());
  testing_support::saveSnapshot(kit.window(), "title-clipped-panels");
}

// Where the map was painted, in the map's coordinates.
class TitleMapPaints final : public QObject {
 public:
  explicit TitleMapPaints(QWidget& map) { map.installEventFilter(this); }
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

// A step of the panel's settle-in repaints the panel and its shadow, not the whole page: the map is painted
// again only where the shadow falls, and after each step the window shows what drawing the page whole shows.
TEST(TitleScreenSettleIn, AStepRepaintsOnlyThePanelAndItsShadow) {
  testing_support::AnimationClock clock;
  KitTestWindow kit({1000, 760});
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  auto* page = new TitleScreen({new TitleHeading(QStringLiteral("Your profile"), 30, palette::onSurface),
                                new QLineEdit(QStringLiteral("Ser Aldous"))},
                               420);
  ASSERT_NE(openTitlePage(&kit.stack(), std::unique_ptr<QWidget>(page)), nullptr);
  const auto shown = [&kit] { return testing_support::backingStorePixels(kit.window()); };
  ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
  (void)shown();
  const auto shadowOf = [page] {
    const QRect panel(page->panel()->mapTo(page->map(), QPoint(0, 0)), page->panel()->size());
    return QRegion(panel.adjusted(-61, -41, 61, 81));  // the shadow's blur around it, moved down by its offset
  };
  TitleMapPaints paints(*page->map());
  int steps = 0;
  for (; page->settleIn()->progress() < 1 && steps < 40; ++steps) {
    SCOPED_TRACE(steps);
    const QRegion before = shadowOf();
    paints.painted = QRegion();
    clock.advance(16);
    const QImage stepped = shown();
    EXPECT_TRUE((paints.painted - before - shadowOf()).isEmpty()) << "the map painted away from the panel";
    EXPECT_EQ(testing_support::largestDifference(stepped, kit.window().grab().toImage()), 0);
  }
  EXPECT_GT(steps, 5);
  EXPECT_EQ(page->settleIn()->progress(), 1);
}

// Calls `moved` after each move or resize of any of `widgets`.
class PlacesTaken final : public QObject {
 public:
  PlacesTaken(std::initializer_list<QWidget*> widgets, std::function<void()> moved) : _moved(std::move(moved)) {
    for (QWidget* widget : widgets) widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) _moved();
    return false;
  }

 private:
  std::function<void()> _moved;
};

// Content that grows past the window brings the scroll bar, which narrows the viewport and the bed under the
// panel, and shrinking back takes it away: the map is painted again only under the bar and where the panel and
// its shadow were and are, and the window then shows what drawing the page whole shows.
TEST(TitleScreenScrollBar, ComingOrGoingRepaintsOnlyTheBarAndThePanelWhereItWasAndIs) {
  testing_support::AnimationClock clock;
  KitTestWindow kit({1000, 600});
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  auto* grows = new QWidget;
  grows->setFixedHeight(120);
  auto* page = new TitleScreen({new TitleHeading(QStringLiteral("Connected apps"), 30, palette::onSurface), grows},
                               420);
  ASSERT_NE(openTitlePage(&kit.stack(), std::unique_ptr<QWidget>(page)), nullptr);
  const auto shown = [&kit] { return testing_support::backingStorePixels(kit.window()); };
  ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
  for (int steps = 0; page->settleIn()->progress() < 1 && steps < 40; ++steps) clock.advance(16);
  ASSERT_EQ(page->settleIn()->progress(), 1);
  (void)shown();
  QScrollBar* bar = page->scrollArea()->verticalScrollBar();
  ASSERT_FALSE(bar->isVisible());
  const auto shadowOf = [page] {
    const QRect panel(page->panel()->mapTo(page->map(), QPoint(0, 0)), page->panel()->size());
    return QRegion(panel.adjusted(-61, -41, 61, 81));  // the shadow's blur around it, moved down by its offset
  };
  const auto barArea = [page, bar] {
    const QWidget* box = bar->parentWidget();
    return QRect(box->mapTo(page->map(), QPoint(0, 0)), box->size());
  };
  for (const int height : {900, 120}) {
    SCOPED_TRACE(height);
    const bool comes = height > 600;
    // The panel grows and then moves aside for the bar, maybe in two layouts of one frame: its shadow may be
    // painted at each place it took.
    QRegion shadows = shadowOf();
    const QRect barWas = barArea();
    PlacesTaken places({page->panel(), page->settleIn()}, [&] { shadows += shadowOf(); });
    TitleMapPaints paints(*page->map());
    grows->setFixedHeight(height);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() == comes; }));
    const QImage shownNow = shown();
    const QRegion away = paints.painted - shadows - (comes ? barArea() : barWas);
    EXPECT_TRUE(away.isEmpty()) << "the map painted away from the bar and the panel: " << away.boundingRect().x()
                                << "," << away.boundingRect().y() << " " << away.boundingRect().width() << "x"
                                << away.boundingRect().height();
    EXPECT_EQ(testing_support::largestDifference(shownNow, kit.window().grab().toImage()), 0);
  }
}

// The backdrop's first recipe at `size`: a picture with alpha filled dark, the map laid over it smoothly
// scaled to cover, black at 45 % in the darken mode, the vignette, made opaque after.
QImage backdropByItsRecipe(const QImage& picture, QSize size) {
  QImage expected(size, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&expected);
    painter.fillRect(expected.rect(), palette::dark);
    const QSizeF scaled = QSizeF(picture.size()).scaled(size, Qt::KeepAspectRatioByExpanding);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2,
                             scaled.width(), scaled.height()),
                      picture);
    painter.setCompositionMode(QPainter::CompositionMode_Darken);
    painter.fillRect(expected.rect(), QColor::fromRgba(0x73000000));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QRadialGradient vignette(QPointF(size.width() / 2.0, size.height() / 2.0),
                             0.95 * std::min(size.width(), size.height()));
    vignette.setColorAt(0, Qt::transparent);
    vignette.setColorAt(0.45, Qt::transparent);
    vignette.setColorAt(1, QColor::fromRgba(0xCC000000));
    painter.fillRect(expected.rect(), vignette);
  }
  return expected.convertToFormat(QImage::Format_RGB32);
}

QImage renderedBackdrop(TitleMapBackdrop& map) {
  QImage drawn(map.size(), QImage::Format_RGB32);
  map.render(&drawn);
  return drawn;
}

// The mean difference of the channels of two opaque pictures of one size, in colour steps.
double meanDifference(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_RGB888);
  const QImage right = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int y = 0; y < left.height(); ++y) {
    for (int i = 0; i < left.width() * 3; ++i) sum += std::abs(int(left.constScanLine(y)[i]) - int(right.constScanLine(y)[i]));
  }
  return sum / (3.0 * left.width() * left.height());
}

// The backdrop is drawn to the pixel as its first recipe drew it, at a size wider than the map's picture and
// one taller.
TEST(TitleBackdropPicture, IsTheMapDarkenedUnderItsVignetteToThePixel) {
  const QImage picture{QString::fromLatin1(TitleMapBackdrop::picturePath)};
  ASSERT_FALSE(picture.isNull());
  for (const QSize size : {QSize(903, 517), QSize(480, 777)}) {
    SCOPED_TRACE(size.width());
    TitleMapBackdrop map;
    map.resize(size);
    EXPECT_EQ(renderedBackdrop(map), backdropByItsRecipe(picture, size));
  }
}

// A size too large to draw within a frame stands in for its drawing, near it, until that lands: with the map
// at a fraction of the resolution while nothing of its picture has been drawn, after a resize with the last
// drawing stretched. The shown page then takes the drawing by itself, to the pixel; a size drawn before shows
// its drawing at once.
TEST(TitleBackdropPicture, ALargeSizeStandsInNearItsDrawingUntilThatLands) {
  // A picture of many colours that no other page shows, so nothing of it is drawn yet.
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("map.png"));
  QImage picture(400, 250, QImage::Format_RGB32);
  {
    QPainter painter(&picture);
    QLinearGradient colours(QPointF(0, 0), QPointF(400, 250));
    colours.setColorAt(0, QColor(0xF0, 0xC0, 0x30));
    colours.setColorAt(0.5, QColor(0x30, 0xA0, 0xF0));
    colours.setColorAt(1, QColor(0xE0, 0x40, 0x90));
    painter.fillRect(picture.rect(), colours);
    painter.fillRect(QRect(150, 100, 100, 50), Qt::white);
  }
  ASSERT_TRUE(picture.save(path));
  QWidget window;
  auto* map = new TitleMapBackdrop(&window, path);
  const auto resize = [&](QSize size) {
    window.resize(size);
    map->resize(size);
  };
  const QSize first(1400, 900);
  ASSERT_GT(qsizetype{first.width()} * first.height(), TitleMapDrawings::kDrawnAtOnce);
  resize(first);
  window.show();
  for (const QSize size : {first, QSize(1460, 930)}) {
    SCOPED_TRACE(size.width());
    if (size != first) resize(size);
    const QImage expected = backdropByItsRecipe(QImage(path), size);
    EXPECT_LT(meanDifference(renderedBackdrop(*map), expected), 3);
    EXPECT_TRUE(map->isStandingIn());
    ASSERT_TRUE(waitUntil([&] { return !map->isStandingIn(); }));
    EXPECT_EQ(testing_support::backingStorePixels(window).convertToFormat(QImage::Format_RGB32), expected);
  }
  resize(first);
  const QImage again = renderedBackdrop(*map);
  EXPECT_FALSE(map->isStandingIn());
  EXPECT_EQ(again, backdropByItsRecipe(QImage(path), first));
}

// One size is drawn at a time; of those asked for meanwhile only the latest is drawn next.
TEST(TitleMapDrawings, DrawsTheLatestSizeAskedForWhileAnotherWasDrawn) {
  const QImage picture = testing_support::filledImage(40, 30, QColor(0x80, 0x60, 0x40));
  TitleMapDrawings& drawings = TitleMapDrawings::shared();
  const auto key = [&picture](int width) {
    return TitleMapDrawings::Key{.picture = picture.cacheKey(), .size = QSize(width, 200), .ratio = 1};
  };
  for (int width : {300, 301, 302}) drawings.request(key(width), picture);
  ASSERT_TRUE(waitUntil([&] { return !drawings.isDrawing(); }));
  EXPECT_TRUE(drawings.holds(key(300)));
  EXPECT_FALSE(drawings.holds(key(301)));
  EXPECT_TRUE(drawings.holds(key(302)));
  EXPECT_EQ(drawings.find(key(302)).size(), QSize(302, 200));
}

// The backdrop and the panel's shadow are drawn once per size: after a resize (the panel's too) the page shows
// what a page made at that size shows, not the drawing of the old size or place.
TEST(TitleBackdropPicture, AfterAResizeIsThatOfAPageMadeAtTheNewSize) {
  const auto page = [](QSize size) {
    auto* panel = new TitleSpreadPanel(new QLabel(QStringLiteral("On the panel")));
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(120, 100, 120, 100);
    column->addWidget(panel);
    auto backdrop = std::make_unique<TitleBackdrop>(holder);
    backdrop->resize(size);
    backdrop->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return backdrop;
  };
  const auto picture = [](QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
  };
  const std::unique_ptr<TitleBackdrop> resized = page({900, 600});
  (void)picture(*resized);
  resized->resize(640, 700);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const std::unique_ptr<TitleBackdrop> fresh = page({640, 700});
  EXPECT_EQ(picture(*resized), picture(*fresh));
}

// The panel's fill and gilt edge are drawn once per size and kept: every paint, the first and the later ones,
// whole or within a region, shows what painting them directly shows, on a ground of many colours so that
// every blend of the corners counts.
TEST(TitleClippedPanels, KeptFillAndEdgeDrawWhatPaintingThemDirectlyDraws) {
  const auto ground = [](QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient colours(QPointF(0, 0), QPointF(size.width(), size.height()));
    colours.setColorAt(0, QColor(0x20, 0x80, 0xE0));
    colours.setColorAt(1, QColor(0xF0, 0x40, 0x10));
    painter.fillRect(image.rect(), colours);
    return image;
  };
  for (const QSize size : {QSize(300, 200), QSize(421, 97), QSize(46, 45), QSize(15, 12)}) {
    SCOPED_TRACE(size.width());
    TitleSpreadPanel panel(new QWidget);
    panel.resize(size);
    QImage expected = ground(size);
    {
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::Antialiasing);
      QPainterPath outline;
      outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgba(0xF52E2724));
      painter.drawPath(outline);
      QPainterPath edge;
      edge.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
      painter.setPen(QPen(QColor::fromRgba(0x66C9AA71), 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(edge);
    }
    // Twice whole, then within a region of several rectangles (as one that leaves out opaque children is).
    const QRegion parts = QRegion(3, 2, size.width() / 2, size.height() - 4) + QRegion(size.width() / 3, 0, 5, size.height()) +
                          QRegion(0, size.height() - 6, size.width(), 6);
    for (int paint = 0; paint < 3; ++paint) {
      const QRegion region = paint < 2 ? QRegion(QRect(QPoint(0, 0), size)) : parts;
      QImage drawn = ground(size);
      panel.render(&drawn, QPoint(), region, QWidget::DrawChildren);
      if (paint == 2) {
        const QImage bare = ground(size);
        for (int y = 0; y < size.height(); ++y) {
          for (int x = 0; x < size.width(); ++x) {
            if (!region.contains(QPoint(x, y))) expected.setPixel(x, y, bare.pixel(x, y));
          }
        }
      }
      int differing = 0;
      for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) differing += drawn.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
      }
      EXPECT_EQ(differing, 0) << "paint " << paint;
    }
  }
}

// A darker side over the panel, as the editors have: a wash blended over what lies under it.
class WashedSideForGroundTest final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QImage wash(size(), QImage::Format_ARGB32_Premultiplied);
    wash.fill(QColor::fromRgba(0x59000000));
    QPainter painter(this);
    drawImageByRects(painter, wash, event->region(), rect());
  }
};

// A page as the editors build it: the map, a bed, a panel with its shadow, a side with a darker wash and
// children over both. With the panel's kept ground every paint (the first, the one that makes the picture, the
// ones that reuse it, after the panel moves, under a fade) gives the same pixels as painting every layer.
TEST(TitlePanelKeptGround, PaintsWhatTheLayersUnderItPaint) {
  struct Page {
    QWidget root;
    QWidget* bed = new QWidget;
    TitleSpreadPanel* panel = nullptr;
    TitleBackdrop* backdrop = nullptr;
    explicit Page(bool kept) {
      root.resize(640, 420);
      backdrop = new TitleBackdrop(bed, &root);
      auto* layout = new QVBoxLayout(&root);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(backdrop);
      auto* inner = new QWidget;
      auto* heading = new QLabel(QStringLiteral("Ashen Tyrant"), inner);
      heading->setGeometry(20, 16, 200, 24);
      auto* side = new WashedSideForGroundTest(inner);
      side->setGeometry(380, 0, 200, 330);
      auto* field = new QLineEdit(QStringLiteral("23"), side);
      field->setGeometry(16, 40, 120, 28);
      panel = new TitleSpreadPanel(inner, bed);
      if (kept) panel->keepGround();
      panel->setGeometry(30, 40, 580, 330);
      root.show();
    }
    QImage drawn() {
      QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::white);
      root.render(&image);
      return image;
    }
  };
  const auto differing = [](const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
  };
  // A fade at its first paint, as the settle-in's: the ground starts covering only once it is over.
  {
    Page fading(true);
    Page plain(false);
    for (Page* page : {&fading, &plain}) {
      auto* fade = new QGraphicsOpacityEffect(page->bed);
      fade->setOpacity(0.5);
      page->bed->setGraphicsEffect(fade);
    }
    for (int paint = 0; paint < 2; ++paint)
      EXPECT_EQ(differing(fading.drawn(), plain.drawn()), 0) << "first fade, paint " << paint;
    EXPECT_FALSE(fading.panel->ground()->covering());
  }
  Page kept(true);
  Page painted(false);
  ASSERT_TRUE(waitUntil([&] { return kept.root.isVisible() && painted.root.isVisible(); }));
  for (int paint = 0; paint < 3; ++paint) EXPECT_EQ(differing(kept.drawn(), painted.drawn()), 0) << "paint " << paint;
  EXPECT_TRUE(kept.panel->ground()->covering());
  const int pictures = kept.panel->ground()->pictureCount();
  EXPECT_EQ(differing(kept.drawn(), painted.drawn()), 0);
  EXPECT_EQ(kept.panel->ground()->pictureCount(), pictures) << "kept while nothing under it moved";

  for (Page* page : {&kept, &painted}) page->panel->setGeometry(50, 30, 560, 340);
  for (int paint = 0; paint < 3; ++paint)
    EXPECT_EQ(differing(kept.drawn(), painted.drawn()), 0) << "moved, paint " << paint;
  EXPECT_GT(kept.panel->ground()->pictureCount(), pictures);

  // A fade of the whole page that begins while it covers fades its picture with the rest.
  for (Page* page : {&kept, &painted}) {
    auto* fade = new QGraphicsOpacityEffect(page->backdrop);
    fade->setOpacity(0.5);
    page->backdrop->setGraphicsEffect(fade);
  }
  for (int paint = 0; paint < 3; ++paint)
    EXPECT_EQ(differing(kept.drawn(), painted.drawn()), 0) << "page fading, paint " << paint;
  for (Page* page : {&kept, &painted}) page->backdrop->setGraphicsEffect(nullptr);
  for (int paint = 0; paint < 3; ++paint)
    EXPECT_EQ(differing(kept.drawn(), painted.drawn()), 0) << "faded in, paint " << paint;
  EXPECT_TRUE(kept.panel->ground()->covering());
}

TEST(MissingCampaignPage, SaysWhatIsLeftOfTheCampaignOnEachPage) {
  struct Case {
    MissingCampaignPage::Place place;
    std::optional<QString> name;
    QString back, gone;
    bool backButton, escPops;
    const char* snapshot;
  };
  using Place = MissingCampaignPage::Place;
  for (const Case& c : {Case{Place::campaign, QStringLiteral("Emberfall"), "Your campaigns", "This campaign is gone.",
                             true, false, "missing-campaign"},
                        Case{Place::campaignSettings, std::nullopt, "Back", "You're no longer in this campaign.", false,
                             true, "missing-campaign-settings"},
                        Case{Place::members, QStringLiteral("Emberfall"), "Emberfall", "This campaign is gone.", true,
                             true, "missing-campaign-members"}}) {
    SCOPED_TRACE(c.snapshot);
    KitTestWindow kit({1280, 720}, ReduceMotion::on);
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
    auto page = std::make_unique<MissingCampaignPage>(c.place, c.name, true);
    MissingCampaignPage* shown = page.get();
    openTitlePage(&kit.stack(), std::move(page));
    QTest::qWait(20);
    EXPECT_EQ(shown->backLink()->label(), c.back);
    EXPECT_TRUE(visibleTexts(*shown).contains(QStringLiteral("Opening the campaign…")));
    EXPECT_FALSE(visibleTexts(*shown).contains(c.gone));
    testing_support::saveSnapshot(kit.window(), QString::fromLatin1(c.snapshot) + QStringLiteral("-loading"));

    shown->setLoading(false);
    QTest::qWait(20);
    EXPECT_FALSE(visibleTexts(*shown).contains(QStringLiteral("Opening the campaign…")));
    EXPECT_TRUE(visibleTexts(*shown).contains(c.gone));
    EXPECT_EQ(shown->backToCampaigns() != nullptr, c.backButton);
    if (c.backButton) {
      EXPECT_EQ(kit.window().focusWidget(), shown->backToCampaigns());  // autofocused
    }
    testing_support::saveSnapshot(kit.window(), c.snapshot);

    QTest::keyClick(kit.window().focusWidget() ? kit.window().focusWidget() : shown, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == (c.escPops ? 2u : 3u); }));
  }
}

TEST(MissingCampaignPage, BackToYourCampaignsPopsToTheFirstPage) {
  KitTestWindow kit({1280, 720}, ReduceMotion::on);
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  auto page =
      std::make_unique<MissingCampaignPage>(MissingCampaignPage::Place::members, QStringLiteral("Emberfall"), false);
  MissingCampaignPage* shown = page.get();
  openTitlePage(&kit.stack(), std::move(page));
  QTest::qWait(20);
  shown->backToCampaigns()->press();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1u; }));
}

}  // namespace
}  // namespace app
