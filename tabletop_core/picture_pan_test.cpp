#include "tabletop_core/picture_pan.h"

#include <gtest/gtest.h>

namespace tabletop {
namespace {

TEST(PicturePan, ALargePictureAlwaysCoversTheView) {
  EXPECT_EQ(PicturePan::clamp(1000, 500, 300, 800, 1200), 100);
  EXPECT_EQ(PicturePan::clamp(1000, 500, -300, 800, 1200), -100);
  EXPECT_EQ(PicturePan::clamp(1000, 500, 50, 800, 1200), 50);
}

TEST(PicturePan, AFittingPictureDriftsToTheMiddleAsItGrows) {
  EXPECT_EQ(PicturePan::clamp(1000, 300, 999, 800, 600), 0);    // no larger than its box: at rest
  EXPECT_EQ(PicturePan::clamp(1000, 460, 999, 800, 900), 20);   // half way from box to view
  EXPECT_EQ(PicturePan::clamp(1000, 300, 999, 800, 900), 150);  // ... but kept inside the view
  EXPECT_EQ(PicturePan::clamp(1000, 300, 999, 800, 1000), 200);
  EXPECT_EQ(PicturePan::clamp(1000, 300, 999, 800, 1000.5), 200);  // half a pixel larger still fits
  EXPECT_EQ(PicturePan::clamp(800, 200, 0, 1000, 700), 200);       // a box not smaller than the view
  EXPECT_EQ(PicturePan::clamp(1000, 100, 0, 200, 200), 0);         // stays inside the view: centre ≥ 100
  EXPECT_EQ(PicturePan::clamp(1000, 50, 0, 200, 200), 50);
}

}  // namespace
}  // namespace tabletop
