#include "vtt_protocol/adapters/vision_wire.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;
using tabletop::SceneLight;
using tabletop::SceneVision;
using tabletop::VisionMode;

TEST(VisionWire, ConvertsBothWays) {
  const SceneVision dim =
      VisionWire::toModel(SceneVisionDto::fromJson(Json::parse(R"({"mode":"MANUAL","light":"DIM"})")));
  EXPECT_EQ(dim.light(), SceneLight::dim);
  EXPECT_EQ(dim.mode(), VisionMode::manual);
  const SceneVision dark(
      {.mode = VisionMode::dynamic, .partyVision = true, .light = SceneLight::dark, .exploration = true});
  EXPECT_EQ(VisionWire::toDto(dark).toJson().dump(),
            R"({"mode":"DYNAMIC","partyVision":true,"light":"DARK","exploration":true})");
  EXPECT_EQ(VisionWire::toModel(VisionWire::toDto(dark)), dark);
  EXPECT_EQ(VisionWire::toModel(SceneVisionDto("OTHER", false, "BRIGHT", false)).mode(), VisionMode::manual);
  EXPECT_THROW(VisionWire::toModel(SceneVisionDto("DYNAMIC", false, "DUSK", false)), base::FormatError);
}

TEST(VisionWire, ReadsOnlySceneVisionChangedWithAPayload) {
  const auto changed = VisionWire::changed(Envelope::fromJson(
      Json::parse(R"({"kind":"event","type":"SCENE_VISION_CHANGED","payload":{"mode":"DYNAMIC"}})")));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->mode(), VisionMode::dynamic);
  EXPECT_FALSE(
      VisionWire::changed(Envelope::fromJson(Json::parse(R"({"kind":"event","type":"SCENE_VISION_CHANGED"})"))));
  EXPECT_FALSE(VisionWire::changed(
      Envelope::fromJson(Json::parse(R"({"kind":"event","type":"FOG_ENABLED","payload":{"mode":"DYNAMIC"}})"))));
}

TEST(VisionWire, ReadsTheSnapshotEntry) {
  EXPECT_TRUE(VisionWire::fromSnapshot(nullptr).empty());
  const Json entry = Json::parse(R"({"s1":{"mode":"DYNAMIC","light":"DARK"},"s2":{"mode":"MANUAL"}})");
  const auto visions = VisionWire::fromSnapshot(&entry);
  ASSERT_EQ(visions.size(), 2u);
  EXPECT_EQ(visions.at("s1").light(), SceneLight::dark);
  EXPECT_EQ(visions.at("s2"), SceneVision());
  for (const char* bad : {R"([])", R"({"s1":[]})"}) {
    const Json json = Json::parse(bad);
    EXPECT_THROW(VisionWire::fromSnapshot(&json), base::TypeError) << bad;
  }
}

}  // namespace
}  // namespace protocol
