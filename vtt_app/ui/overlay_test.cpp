/*
 * Drives the overlay through a small popover control and a page holding its anchor, both defined
 * here. The fixture pushes that page on a test window's stack and counts the Esc keys that reach
 * the application's handler. The tests follow a press or a key from the entry to the page and the
 * application, and check that the overlay hides again once it has no entries. Reduced motion and
 * an entry deleted by its owner have tests of their own.
 */
#include "vtt_app/ui/overlay.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/key_layer.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

// A popover-like sample control built on the overlay and the view settings: its anchor toggles a panel
// that opens beside it, fading in over 140 ms unless motion is reduced, and closes on a press outside the
// two or on Esc inside the panel.
class SamplePopover : public QObject {
 public:
  explicit SamplePopover(QPushButton* anchor) : _anchor(anchor) {
    // The click comes on release, after the press has gone through the overlay's filter. If that
    // press closed the panel, this toggle would find it closed and open it again; the anchor is in
    // the tap region to prevent that.
    QObject::connect(anchor, &QPushButton::clicked, this, [this] { isOpen() ? close() : open(); });
  }
  // The panel is a child of the overlay, not of this object. Left there, it would keep callbacks
  // that capture a destroyed popover.
  ~SamplePopover() override { close(); }

  bool isOpen() const { return _panel != nullptr; }
  QWidget* panel() const { return _panel; }
  QLineEdit* field() const { return _field; }
  QVariantAnimation* motion() const { return _motion; }

  void open() {
    Overlay* overlay = Overlay::of(_anchor);
    _panel = new Panel;
    _field = new QLineEdit(_panel);
    _field->setPlaceholderText("Name");
    _field->setGeometry(12, 12, 216, 32);
    const QRect anchor = overlay->rectOf(_anchor);
    // QRect::bottom() is the last row inside the rectangle: an anchor at y 40, 32 high, gives 71,
    // so the panel starts at 75 with three clear rows between them.
    _panel->setGeometry(anchor.left(), anchor.bottom() + 4, 240, 96);
    overlay->insert(
        _panel,
        {.tapRegion = {_anchor}, .onOutsidePress = [this] { close(); }, .onEscape = [this] { return close(), true; }});
    // Needed when another entry already keeps the overlay on show, as a child added then does not
    // appear by itself.
    _panel->show();
    // The entry hears Esc only while the focus is inside it, so opening moves the focus to the
    // field.
    _field->setFocus();
    if (BrindleMotion::reduced(_anchor)) {
      // The panel starts at opacity 0, so without the animation it has to be made opaque here. The
      // motion pointer stays null, which the reduced-motion test relies on.
      _panel->opacity = 1;
      return;
    }
    // Parented to the panel, so the animation ends with it and close() has no need to stop it.
    _motion = new QVariantAnimation(_panel);
    _motion->setDuration(140);
    _motion->setStartValue(0.0);
    _motion->setEndValue(1.0);
    QObject::connect(_motion, &QVariantAnimation::valueChanged, _panel, [panel = _panel](const QVariant& v) {
      // The animated value runs evenly from 0 to 1; the easing is applied here, as the opacity is
      // set.
      panel->opacity = curves::easeOutCubic(v.toDouble());
      panel->update();
    });
    _motion->start();
  }

  void close() {
    // Makes a second close harmless, which the destructor needs when the popover is already
    // closed.
    if (!_panel) return;
    Overlay::of(_panel)->remove(_panel);
    // The panel itself is deleted later by the event loop, but the popover counts as closed from
    // here on, because isOpen() tests this pointer.
    _panel = nullptr;
    _field = nullptr;
    _motion = nullptr;
  }

 private:
  class Panel : public QWidget {
   public:
    double opacity = 0;

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.setOpacity(opacity);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(palette::outlineVariant, 1));
      painter.setBrush(palette::canvas);
      painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
      paintIcon(painter, icons::check, QRectF(12, 56, 20, 20), palette::primary);
    }
  };

  QPushButton* _anchor;
  Panel* _panel = nullptr;
  QLineEdit* _field = nullptr;
  QVariantAnimation* _motion = nullptr;
};

// A page with the popover's anchor, another button and a search field that lets go of the focus on Esc.
class AnchorPage : public QWidget {
 public:
  AnchorPage() {
    anchor = new QPushButton("Open", this);
    anchor->setGeometry(40, 40, 120, 32);
    other = new QPushButton("Other", this);
    other->setGeometry(600, 400, 120, 32);
    search = new QLineEdit(this);
    search->setGeometry(40, 300, 240, 32);
    popover = new SamplePopover(anchor);
    // The page owns the popover, so the popover's destructor runs when the page is destroyed.
    popover->setParent(this);
  }
  QPushButton* anchor;
  QPushButton* other;
  QLineEdit* search;
  SamplePopover* popover;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette::surface); }
  void keyPressEvent(QKeyEvent* event) override {
    // Esc is taken here only if a text field gave up the focus; otherwise the key is ignored and
    // travels on.
    if (event->key() == Qt::Key_Escape && letGoOfTextField(*this)) return;
    event->ignore();
  }
};

struct Fixture {
  explicit Fixture(ReduceMotion reduceMotion = ReduceMotion::off) : kit({1280, 720}, reduceMotion) {
    auto content = std::make_unique<AnchorPage>();
    page = content.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(content)));
    // Counts the Esc presses that nothing before the application took. The handler captures this
    // fixture, so the fixture must not be moved.
    kit.appKeys = [this](QKeyEvent& key) {
      if (key.key() != Qt::Key_Escape) return false;
      ++appEscapes;
      return true;
    };
  }
  QPoint centreOf(QWidget* widget) { return widget->mapTo(&kit.window(), widget->rect().center()); }

  KitTestWindow kit;
  AnchorPage* page;
  int appEscapes = 0;
};

TEST(Overlay, ServesASampleControlThatClosesOnAPressOutside) {
  Fixture f;
  Overlay* overlay = Overlay::of(f.page->anchor);
  ASSERT_EQ(overlay, f.kit.stack().overlay());
  EXPECT_FALSE(overlay->isVisible());

  f.kit.click(f.centreOf(f.page->anchor));
  ASSERT_TRUE(f.page->popover->isOpen());
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(Overlay::of(f.page->popover->field()), overlay);
  ASSERT_NE(f.page->popover->motion(), nullptr);  // it animates: motion is not reduced
  EXPECT_EQ(f.page->popover->motion()->duration(), 140);
  // Waits for the fade to end so that the snapshot shows the panel at full opacity.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.page->popover->motion()->state() == QAbstractAnimation::Stopped; }));
  testing_support::saveSnapshot(f.kit.window(), "overlay-sample-popover");

  f.kit.click(f.centreOf(f.page->popover->panel()));  // inside the panel: stays
  EXPECT_TRUE(f.page->popover->isOpen());

  QSignalSpy otherClicks(f.page->other, &QPushButton::clicked);
  f.kit.click(f.centreOf(f.page->other));  // outside: closes, and the press still reaches the page
  EXPECT_FALSE(f.page->popover->isOpen());
  EXPECT_EQ(otherClicks.count(), 1);

  f.kit.click(f.centreOf(f.page->anchor));
  ASSERT_TRUE(f.page->popover->isOpen());
  f.kit.click(f.centreOf(f.page->anchor));  // the anchor counts as inside: its own toggle closes it
  EXPECT_FALSE(f.page->popover->isOpen());
  // Both must hold: the entry has left the list, and the overlay, with nothing to show, has hidden
  // itself.
  EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->entries().empty() && !overlay->isVisible(); }));
}

TEST(Overlay, LetsPressesBesideItsEntriesThroughToThePage) {
  Fixture f;
  f.page->popover->open();
  const QPoint besideThePanel = f.centreOf(f.page->other);
  EXPECT_EQ(f.kit.window().childAt(besideThePanel), f.page->other);  // the overlay is masked to its entries
  EXPECT_EQ(f.kit.window().childAt(f.centreOf(f.page->popover->panel())), f.page->popover->panel());
}

TEST(Overlay, RoutesEscToTheFocusedEntryThenThePageThenTheApp) {
  Fixture f;
  f.page->popover->open();
  ASSERT_TRUE(f.page->popover->field()->hasFocus());
  QTest::keyClick(f.page->popover->field(), Qt::Key_Escape);  // the panel's field leaves it to the entry
  EXPECT_FALSE(f.page->popover->isOpen());
  EXPECT_EQ(f.appEscapes, 0);

  f.page->search->setFocus();
  QTest::keyClick(f.page->search, Qt::Key_Escape);  // a focused field lets go first
  EXPECT_FALSE(f.page->search->hasFocus());
  EXPECT_EQ(f.appEscapes, 0);
  // Sent to whichever widget has the focus now, since the search field has given it up. The count
  // goes from 0 to 1 with this key alone.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // then the app hears it
  EXPECT_EQ(f.appEscapes, 1);
}

TEST(Overlay, TheSampleControlOpensAtOnceUnderReducedMotion) {
  Fixture f(ReduceMotion::on);
  f.page->popover->open();
  EXPECT_EQ(f.page->popover->motion(), nullptr);
  // The setting is read when the panel opens, so the popover has to be closed and opened again for
  // the change to show.
  f.kit.scale().setSettings(1.0, ReduceMotion::off);
  f.page->popover->close();
  f.page->popover->open();
  EXPECT_NE(f.page->popover->motion(), nullptr);
}

TEST(Overlay, ForgetsAnEntryItsOwnerDeletes) {
  Fixture f;
  Overlay* overlay = f.kit.stack().overlay();
  auto* toast = new QWidget;
  toast->setGeometry(500, 600, 280, 48);
  // The overlay is still hidden here, so the toast comes up together with it and needs no show()
  // of its own.
  overlay->insert(toast);
  EXPECT_TRUE(overlay->isVisible());
  // Deleted directly, without remove(): the overlay must learn of it from the child event and drop
  // the entry at once.
  delete toast;
  EXPECT_TRUE(overlay->entries().empty());
  EXPECT_FALSE(overlay->isVisible());
}

}  // namespace
}  // namespace app
