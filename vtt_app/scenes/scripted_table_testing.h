#pragma once
// For tests of the live table against a scripted realtime side: the GM "Game Master" signed in on the local
// service with the campaign "Ash" of scenes A, B and C; every connection gets `snapshotPayload` and "synced",
// then the SESSION set in `sessionOnConnect` (none: no SESSION). `hooks` are the table's hooks, read when the
// first table opens; the app settings are the provider's own, which save nothing.
//
//   class MyTableTest : public ScriptedTableTest {};
//   TEST_F(MyTableTest, ...) { SceneTableScreen& gm = open(*gmCampaign, scene[0]); ... }
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_realtime_service.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scene_table_testing.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app {

// Hands out tickets and answers every connection with the snapshot (none: an empty one) and "synced", then the
// SESSION when one is set; both are read when the connection opens.
inline void answerTableConnections(testing_support::TestRealtimeService& realtime, const base::Json* snapshot = nullptr,
                                   const std::optional<base::Json>* session = nullptr) {
  using Realtime = testing_support::TestRealtimeService;
  realtime.handOutTickets();
  realtime.onConnect = [snapshot, session](Realtime& service, const testing_support::RealtimeConnection&) {
    service.send(Realtime::snapshot(1, snapshot ? *snapshot : base::Json::object()));
    service.send(Realtime::synced(1, "e1"));
    if (session && *session) service.send(Realtime::direct("SESSION", **session));
  };
}

class ScriptedTableTest : public ::testing::Test {
 protected:
  using Realtime = testing_support::TestRealtimeService;

  void SetUp() override {
    ASSERT_TRUE(local.start());
    answerTableConnections(realtime, &snapshotPayload, &sessionOnConnect);
    container = std::make_unique<platform::ProviderContainer>(tableTestOverrides(
        local.url(), {platform::override(tableHooksProvider, [this](platform::Ref&) { return hooks; })}));
    GmTableCampaign made = signInTheGmWithScenes(*container, holding);
    gmCampaign = made.campaign;
    scene = std::move(made.scenes);
    home = new QWidget;
    kit->stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
  }

  void TearDown() override {
    for (Route* route : std::vector<Route*>(kit->stack().routes())) {
      if (route->page() != home && route->page() != table) kit->stack().removeRoute(*route);
    }
    close();
    holding.clear();
    testing_support::waitUntil([&] { return realtime.openConnections() == 0; }, std::chrono::seconds(5));
  }

  // The same campaign as a player sees it.
  Campaign playerCampaign(std::optional<QString> activeSceneId = std::nullopt) const {
    return playerViewOf(*gmCampaign, std::move(activeSceneId));
  }

  // Opened the way the hall opens it, as a descending route, live, with the keyboard on the map.
  SceneTableScreen& open(const Campaign& campaign, std::optional<SceneInfo> start) {
    Route* route = container->read(openTableProvider)(home, *container, campaign, std::move(start));
    EXPECT_EQ(static_cast<BrindleRoute*>(route)->transition(), BrindleTransition::descend);
    table = static_cast<SceneTableScreen*>(route->page());
    EXPECT_TRUE(testing_support::waitUntil([&] { return table->session().status()->value() == RealtimeStatus::live; }));
    table->tableView().cameraControls().setFocus(Qt::OtherFocusReason);
    return *table;
  }

  // Takes the table off the stack (unless it left by itself and is only waiting to be deleted) and waits
  // until it has gone.
  void close() {
    if (!table) return;
    Route* route = Route::of(table);
    if (route && std::ranges::find(kit->stack().routes(), route) != kit->stack().routes().end()) {
      kit->stack().removeRoute(*route);
    }
    EXPECT_TRUE(testing_support::waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return table.isNull();
    }));
  }

  static base::Json sessionOf(const char* role, std::optional<QString> activeSceneId) {
    return {{"role", role},
            {"activeSceneId", activeSceneId ? base::Json(activeSceneId->toStdString()) : nullptr},
            {"online", base::Json::array()}};
  }

  QString toastText() const {
    BrindleToast* toast = table ? BrindleToast::current(table) : nullptr;
    return toast ? toast->message() : QString();
  }

  testing_support::LocalService local;
  testing_support::EventDrain drain;
  Realtime realtime{local.service()};
  std::optional<base::Json> sessionOnConnect;
  base::Json snapshotPayload = base::Json::object();
  TableHooks hooks;
  std::unique_ptr<platform::ProviderContainer> container;
  std::vector<platform::Subscription> holding;
  std::optional<Campaign> gmCampaign;
  std::vector<SceneInfo> scene;
  std::unique_ptr<KitTestWindow> kit = std::make_unique<KitTestWindow>();
  QWidget* home = nullptr;
  QPointer<SceneTableScreen> table;
};

}  // namespace app
