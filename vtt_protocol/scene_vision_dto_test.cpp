/*
 * Checks the defaults, the fixed key order and the refusals of the scene vision reader and writer.
 */
#include "vtt_protocol/scene_vision_dto.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

TEST(SceneVisionDto, FillsDefaultsAndWritesAllFourKeys) {
  // An absent key and an explicit null must end in the same written record.
  for (const char* text : {R"({"mode":"DYNAMIC"})", R"({"mode":"DYNAMIC","light":null,"partyVision":null})"}) {
    const SceneVisionDto vision = SceneVisionDto::fromJson(Json::parse(text));
    EXPECT_EQ(vision.light(), "BRIGHT");
    EXPECT_EQ(vision.toJson().dump(), R"({"mode":"DYNAMIC","partyVision":false,"light":"BRIGHT","exploration":false})");
  }
}

TEST(SceneVisionDto, RefusesUnknownModesAndLights) {
  for (const char* text :
       {R"({"mode":"dynamic"})", R"({"mode":"DYNAMIC","light":"dim"})", R"({"mode":"X","light":5})"}) {
    try {
      SceneVisionDto::fromJson(Json::parse(text));
      ADD_FAILURE() << text;
    } catch (const base::FormatError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("Not scene vision: ", 0), 0u) << error.what();
    } catch (const base::TypeError& error) {
      // Only the numeric light may raise a TypeError here, since light is read as text before the
      // mode is looked up; any other text landing in this branch fails the test.
      EXPECT_STREQ(text, R"({"mode":"X","light":5})") << error.what();
    }
  }
  EXPECT_THROW(SceneVisionDto::fromJson(Json::parse(R"({"light":"DIM"})")), base::TypeError);
  EXPECT_THROW(SceneVisionDto::fromJson(Json::parse(R"({"mode":"MANUAL","exploration":1})")), base::TypeError);
}

}  // namespace
}  // namespace protocol
