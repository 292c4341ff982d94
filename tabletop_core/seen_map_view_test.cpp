#include "tabletop_core/seen_map_view.h"

#include <gtest/gtest.h>

namespace tabletop {
namespace {

TEST(SeenMapView, ComparesTileMapsByContent) {
  const SeenMapView view("map-1", false, 12, {{{3, 4}, 7}, {{0, 0}, 12}});
  EXPECT_EQ(view, SeenMapView("map-1", false, 12, {{{0, 0}, 12}, {{3, 4}, 7}}));
  EXPECT_NE(view, SeenMapView("map-1", false, 12, {{{0, 0}, 12}, {{3, 4}, 8}}));
  EXPECT_NE(view, SeenMapView("map-1", false, 12, {{{0, 0}, 12}}));
  EXPECT_NE(view, SeenMapView("map-2", false, 12, {{{3, 4}, 7}, {{0, 0}, 12}}));
  EXPECT_NE(view, SeenMapView("map-1", true, 12, {{{3, 4}, 7}, {{0, 0}, 12}}));
  EXPECT_NE(view, SeenMapView("map-1", false, 13, {{{3, 4}, 7}, {{0, 0}, 12}}));
  const std::hash<SeenMapView> hash;
  EXPECT_EQ(hash(view), hash(SeenMapView("map-1", false, 12, {{{0, 0}, 12}, {{3, 4}, 7}})));
  const SeenMapView copy = view;
  EXPECT_TRUE(copy.isSameAs(view));
  EXPECT_FALSE(SeenMapView("map-1", false, 12, {{{3, 4}, 7}, {{0, 0}, 12}}).isSameAs(view));
}

TEST(SeenMapView, TextForm) {
  EXPECT_EQ(SeenMapView("map-1", false, 12, {{{3, 4}, 7}, {{0, 0}, 12}}).toString(),
            "SeenMapView(map-1, 2 tiles, rev 12)");
  EXPECT_EQ(SeenMapView("map-1", true, -1, {{{3, 4}, 7}}).toString(), "SeenMapView(map-1, all, rev -1)");
}

TEST(SeenMapView, ParsesTileKeysOfTwoWholeNumbers) {
  EXPECT_EQ(parseSeenTileKey("3_4"), (SeenTile{3, 4}));
  EXPECT_EQ(parseSeenTileKey("0_0"), (SeenTile{0, 0}));
  EXPECT_EQ(parseSeenTileKey("007_12"), (SeenTile{7, 12}));
  for (const char* key : {"3", "3_4_5", "a_1", "-1_2", "", "_", "3_", "_4", "+1_2", "1_ 2", "1.0_2", "99999999999_1"}) {
    EXPECT_EQ(parseSeenTileKey(key), std::nullopt) << key;
  }
  // What a hostile sender might put in a key that ends up in a file name.
  for (const std::string& key :
       {std::string("../1_2"), std::string("1_2/.."), std::string("%2e%2e_1"), std::string("1_2\0", 4),
        std::string("1\\_2"), std::string("C:1_2"), std::string("1_2:"), std::string(4096, '1') + "_2",
        std::string(4096, '0') + "1_2", "1_" + std::string(30, '9'), std::string("00000000001_2")}) {
    EXPECT_EQ(parseSeenTileKey(key), std::nullopt) << key.substr(0, 40);
  }
}

}  // namespace
}  // namespace tabletop
