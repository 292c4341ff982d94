/*
 * Checks how the pin view turns the state held in TablePins into a tooltip and a menu. The fixture
 * puts a real view over a table in a test window; the tests then move the pointer by calling the
 * TablePins operations rather than by sending mouse events, and read back the tooltip, the menu
 * and the recorded actions. Two kinds of time are involved: the tooltip's delay runs on a fake
 * clock and passes only through advance, while the menu opens from the Qt event loop, so settle
 * has to run before an opened menu can be checked.
 */
#include "vtt_app/tabletop/pins/pin_overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <utility>

#include "platform/state/fake_clock.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/layers/layer_canvas_testing.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using tabletop::MapPin;
using tabletop::WorldPoint;

// A 640 × 360 table view at zoom 1, where a world point is its own pixel, with the pin view over it.
struct PinView {
  explicit PinView(bool gm = true) : pins(canvas.camera, gm) {
    pins.pins.set({MapPin("b3", {100, 100}, "B3", "Crypt", false), MapPin("b4", {300, 200}, "B4", "Hall", true)});
    auto* page = new QWidget;
    table = new QWidget(page);
    table->setGeometry(0, 0, 640, 360);
    view = new PinOverlay(
        pins, canvas.camera, [this](const MapPin& pin, PinAction action) { actions.emplace_back(pin.id(), action); },
        table, clock);
    // The page goes into a route on the window's stack because the menu is held by that route's
    // overlay. The event loop then runs for 10 ms before a test reads any geometry.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }

  // The pointer comes to rest on a world point, as the select tool reports it.
  void hover(WorldPoint point) { pins.hover(point, false); }
  QString tooltipText() const { return view->tooltip() ? view->tooltip()->text() : QString(); }
  // Gives the event loop its turn, which a menu waiting for its frame needs. The fake clock does
  // not move here, so no tooltip delay passes.
  void settle() {
    QApplication::processEvents();
    QTest::qWait(5);
  }
  // Picks the menu's item with that key.
  void pick(const QString& key) {
    // The fatal checks in here end only this helper, not the calling test, which carries on after
    // a failed pick. They also require the helper to return void.
    BrindleMenuList* list = view->menu() ? view->menu()->list() : nullptr;
    ASSERT_NE(list, nullptr);
    for (std::size_t i = 0; i < list->shownCount(); ++i) {
      const BrindleMenuItem* item = brindleMenuItemOf(list->shownEntry(i));
      if (item != nullptr && item->key == key) return list->pickShown(i);
    }
    FAIL() << "no item " << key.toStdString();
  }
  // Lists the open menu's entries as key and label; a divider has no item and becomes "divider"
  // with an empty label. The menu is dereferenced unchecked, so a request must have been settled
  // first.
  std::vector<std::pair<QString, QString>> menuItems() const {
    std::vector<std::pair<QString, QString>> items;
    for (const BrindleMenuEntry& entry : view->menu()->entries()) {
      const BrindleMenuItem* item = brindleMenuItemOf(entry);
      items.emplace_back(item ? item->key : QStringLiteral("divider"), item ? item->label : QString());
    }
    return items;
  }

  // The order of these members matters. TablePins is built from the canvas's camera, so the canvas
  // comes first; and destruction runs backwards, so the kit, which was handed the page, goes
  // before the pins and camera that the view refers to.
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  testing_layers::LayerCanvas canvas{{640, 360}, {320, 180}};
  TablePins pins;
  std::vector<std::pair<std::string, PinAction>> actions;
  KitTestWindow kit{{800, 500}, ReduceMotion::on};
  QWidget* table = nullptr;
  PinOverlay* view = nullptr;
};

TEST(PinOverlayTest, TheTooltipWaits400MsAndMovingToAnotherPinShowsOnlyThatOne) {
  PinView t;
  EXPECT_EQ(t.view->geometry(), t.table->rect());
  // This is the centre of pin b3, where the view covers the table. childAt skips widgets that are
  // transparent to the mouse, so it finds the table beneath.
  EXPECT_EQ(t.kit.window().childAt(t.table->mapTo(&t.kit.window(), QPoint(100, 100))), t.table)
      << "presses go through to the table";

  t.hover({102, 101});
  t.clock->advance(399ms);
  EXPECT_EQ(t.view->tooltip(), nullptr);
  t.clock->advance(1ms);
  ASSERT_NE(t.view->tooltip(), nullptr);
  EXPECT_EQ(t.view->tooltip()->objectName(), QStringLiteral("pin-tooltip"));
  // The pointer rests at (102, 101), yet the box stands at (86, 120), worked out from the pin's
  // centre at (100, 100).
  EXPECT_EQ(t.view->tooltip()->pos(), QPoint(100 - 14, 100 + 20)) << "from the pin, not the pointer";
  EXPECT_TRUE(t.view->tooltip()->isVisible());
  EXPECT_TRUE(t.view->tooltip()->testAttribute(Qt::WA_TransparentForMouseEvents));
  testing_support::saveSnapshot(t.kit.window(), QStringLiteral("pin_tooltip"));

  // Off the pin: gone at once. Then from one pin to the other within 400 ms.
  t.hover({200, 100});
  EXPECT_EQ(t.view->tooltip(), nullptr);
  t.hover({100, 100});
  t.clock->advance(300ms);
  t.hover({300, 200});
  // The waits do not add up: 600 ms after b3 was entered, b4 has been hovered for only 300, and it
  // takes another 100 to complete its own 400.
  t.clock->advance(300ms);
  EXPECT_EQ(t.view->tooltip(), nullptr) << "the first pin's wait was cancelled";
  t.clock->advance(100ms);
  EXPECT_EQ(t.tooltipText(), QStringLiteral("B4 \u00B7 Hall. Your players see this pin."));
  t.pins.exit();
  EXPECT_EQ(t.view->tooltip(), nullptr);
  EXPECT_EQ(t.clock->activeTimers(), 0u);

  // A hovered id the list no longer holds shows nothing.
  t.pins.hovered.set("gone");
  // The id was set directly, past the hit test, so the delay runs out for a pin that cannot be
  // found in the list.
  t.clock->advance(400ms);
  EXPECT_EQ(t.view->tooltip(), nullptr);
}

TEST(PinOverlayTest, APlayersPressOnAPinIsNotTakenButTheirHoverStillShowsTheTooltip) {
  PinView t(false);
  // The point is the exact centre of b3, so the refusal comes from the player's role and not from
  // a miss.
  EXPECT_FALSE(t.pins.press({100, 100}, {100, 100}));
  t.hover({100, 100});
  t.clock->advance(400ms);
  EXPECT_EQ(t.tooltipText(), QStringLiteral("B3 \u00B7 Crypt")) << "players get the key and title only";
}

TEST(PinOverlayTest, AShownTooltipFollowsItsPinWhenThePinChangesUnderIt) {
  PinView t;
  t.hover({100, 100});
  t.clock->advance(400ms);
  ASSERT_EQ(t.tooltipText(), QStringLiteral("B3 \u00B7 Crypt. Hidden from players. Right-click to reveal."));

  // Revealed (and moved) while the pointer rests on it: no move of the pointer is needed.
  t.pins.pins.set({MapPin("b3", {120, 100}, "B3", "Crypt", true), MapPin("b4", {300, 200}, "B4", "Hall", true)});
  // The pointer is still at (100, 100), now 20 from the pin's new centre and outside its reach of
  // 14. The tooltip stays because the hovered id changes only when hover or exit is called, not
  // when the list does.
  EXPECT_EQ(t.tooltipText(), QStringLiteral("B3 \u00B7 Crypt. Your players see this pin."));
  EXPECT_EQ(t.view->tooltip()->pos(), QPoint(120 - 14, 100 + 20));
  // Another pin's change keeps it; its own pin removed takes it away.
  t.pins.pins.set({MapPin("b3", {120, 100}, "B3", "Crypt", true)});
  EXPECT_EQ(t.tooltipText(), QStringLiteral("B3 \u00B7 Crypt. Your players see this pin."));
  t.pins.pins.set({});
  EXPECT_EQ(t.view->tooltip(), nullptr);
}

TEST(PinOverlayTest, TheTooltipTellsTheGmWhatThePlayersSee) {
  const struct {
    bool revealed;
    bool gm;
    const char16_t* text;
  } cases[] = {
      {false, true, u"C7 \u00B7 Well. Hidden from players. Right-click to reveal."},
      {true, true, u"C7 \u00B7 Well. Your players see this pin."},
      {true, false, u"C7 \u00B7 Well"},
  };
  for (const auto& c : cases) {
    // Only the GM's text depends on whether the pin is revealed; the player's case uses a revealed
    // pin and still gets no added sentence.
    EXPECT_EQ(tooltipFor(MapPin("c7", {0, 0}, "C7", "Well", c.revealed), c.gm), QString::fromUtf16(c.text));
  }
  // A pin of an area without a key is named by its title alone.
  EXPECT_EQ(tooltipFor(MapPin("d1", {0, 0}, "", "The Crypt Door", false), false), QStringLiteral("The Crypt Door"));
}

TEST(PinOverlayTest, ARightClickTakesTheRequestAndOpensTheMenuThereAfterTheFrame) {
  PinView t;
  t.hover({100, 100});
  t.clock->advance(400ms);
  ASSERT_NE(t.view->tooltip(), nullptr);

  // The world point picks the pin and the screen point places the menu. They differ here so that
  // the anchor's position shows which of the two was used.
  ASSERT_TRUE(t.pins.secondary({100, 100}, {104, 98}));
  EXPECT_EQ(t.pins.menu.value(), std::nullopt) << "taken at once";
  EXPECT_EQ(t.view->tooltip(), nullptr);
  EXPECT_EQ(t.view->menu(), nullptr) << "not in the middle of the press";
  t.settle();
  ASSERT_NE(t.view->menu(), nullptr);
  EXPECT_TRUE(t.view->menu()->isOpen());
  EXPECT_EQ(t.view->menu()->anchor()->geometry(), QRect(104, 98, 1, 1));
  EXPECT_EQ(t.menuItems(), (std::vector<std::pair<QString, QString>>{{"pin-menu-reveal", "Reveal to players"},
                                                                     {"pin-menu-open", "Open in Book"},
                                                                     {"divider", ""},
                                                                     {"pin-menu-remove", "Remove pin"}}));
  // Picking an item reports the action with the id of the pin that was right-clicked, and the menu
  // is closed once events have run.
  t.pick(QStringLiteral("pin-menu-remove"));
  t.settle();
  EXPECT_EQ(t.actions, (std::vector<std::pair<std::string, PinAction>>{{"b3", PinAction::remove}}));
  EXPECT_FALSE(t.view->menu()->isOpen());

  // A revealed pin offers to hide it; each choice names the pin it was asked for.
  t.pins.secondary({300, 200}, {300, 200});
  t.settle();
  // The entry keeps its key and its action in both states and only the label changes, so a handler
  // has to read from the pin whether reveal means showing or hiding.
  EXPECT_EQ(t.menuItems().front(), (std::pair<QString, QString>("pin-menu-reveal", "Hide from players")));
  t.pick(QStringLiteral("pin-menu-reveal"));
  t.pins.secondary({300, 200}, {300, 200});
  t.settle();
  t.pick(QStringLiteral("pin-menu-open"));
  EXPECT_EQ(t.actions, (std::vector<std::pair<std::string, PinAction>>{
                           {"b3", PinAction::remove}, {"b4", PinAction::reveal}, {"b4", PinAction::open}}));
}

TEST(PinOverlayTest, DisposedItListensToNothingAndOpensNothing) {
  PinView t;
  t.hover({100, 100});
  // The request is taken but its menu has not opened yet, as no events run before dispose. This is
  // the moment when a late menu could still appear.
  t.pins.secondary({300, 200}, {300, 200});
  t.view->dispose();
  t.settle();
  EXPECT_EQ(t.view->menu(), nullptr) << "the waiting menu was dropped";
  EXPECT_EQ(t.clock->activeTimers(), 0u);
  t.hover({300, 200});
  t.clock->advance(400ms);
  EXPECT_EQ(t.view->tooltip(), nullptr);
  t.pins.secondary({100, 100}, {100, 100});
  // With the view listening, the request would be cleared during the call, as in the right-click
  // test; here it stays in the state.
  EXPECT_TRUE(t.pins.menu.value().has_value()) << "nobody takes the request";
  t.settle();
  EXPECT_TRUE(t.actions.empty());

  // An open menu closes with it.
  PinView open;
  open.pins.secondary({100, 100}, {100, 100});
  open.settle();
  ASSERT_TRUE(open.view->menu()->isOpen());
  open.view->dispose();
  EXPECT_EQ(open.view->menu(), nullptr);
}

}  // namespace
}  // namespace app
