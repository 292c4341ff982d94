/*
 * Drives one store through update, set and unload, counting how often a listener hears of it.
 */
#include "vtt_app/tabletop/scene/scene_store.h"

#include <gtest/gtest.h>

#include "vtt_app/tabletop/debug/demo_scenes.h"

namespace {

TEST(SceneStoreTest, UpdateRunsOnlyOnALoadedSceneAndEqualResultsNotifyNobody) {
  app::SceneStore store;
  int notified = 0;
  platform::Subscription listening = store.listen([&](const auto&) { ++notified; });
  bool called = false;
  store.update([&](const tabletop::SceneModel& s) {
    called = true;
    return s;
  });
  EXPECT_FALSE(called) << "no scene: fn is not called";

  store.set(app::DemoScenes::village());
  EXPECT_EQ(notified, 1);
  store.update([](const tabletop::SceneModel&) { return app::DemoScenes::village(); });  // equal, not shared
  EXPECT_EQ(notified, 1);
  store.update([](const tabletop::SceneModel& s) { return s.withoutToken("ogre"); });
  EXPECT_EQ(notified, 2);
  // Seven remain once the ogre is gone, so this number moves with the demo village's token list.
  EXPECT_EQ(store.value()->tokens().size(), 7u);
  store.unload();
  EXPECT_EQ(notified, 3);
  EXPECT_FALSE(store.value());
}

}  // namespace
