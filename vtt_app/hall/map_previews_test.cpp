// The hall's map previews: a scene row's thumbnail and the cover of a campaign that has only a fallback map
// show the preview once it is there, and keep their placeholders when the bytes are no picture.
#include <gtest/gtest.h>

#include "testing/test_images.h"
#include "vtt_app/hall/campaign_screen.h"
#include "vtt_app/hall/cover.h"

namespace app {
namespace {

// Previews that the test hands out when it likes, counting who asked for what.
struct HeldPreviews {
  MapPreviewWatch watch() {
    return [this](const MapPreviewKey& key, std::function<void(const QByteArray&)> onBytes) {
      asked.push_back(key);
      waiting.push_back(std::move(onBytes));
      return platform::Subscription();
    };
  }
  void give(const QByteArray& bytes) {
    for (const auto& onBytes : waiting) onBytes(bytes);
  }
  std::vector<MapPreviewKey> asked;
  std::vector<std::function<void(const QByteArray&)>> waiting;
};

const QByteArray& previewPicture() {
  static const QByteArray png =
      testing_support::encodedImage(testing_support::filledImage(160, 90, QColor(0x2E, 0x7D, 0x5B)), "PNG");
  return png;
}

TEST(MapThumbPreview, ShowsTheMapsPreviewAndKeepsTheGridForNoPicture) {
  HeldPreviews previews;
  MapThumb thumb(QStringLiteral("c1"), QStringLiteral("map-1"), previews.watch());
  ASSERT_EQ(previews.asked.size(), 1u);
  EXPECT_EQ(previews.asked[0], (MapPreviewKey{.assetId = QStringLiteral("map-1"), .campaignId = QStringLiteral("c1")}));
  EXPECT_FALSE(thumb.hasPreview());
  previews.give(QByteArray("not a picture"));
  EXPECT_FALSE(thumb.hasPreview());
  previews.give(previewPicture());
  EXPECT_TRUE(thumb.hasPreview());

  thumb.setMapAssetId(std::nullopt);
  EXPECT_FALSE(thumb.hasPreview());
  MapThumb bare(QStringLiteral("c1"), std::nullopt, previews.watch());
  EXPECT_EQ(previews.asked.size(), 1u);  // no map, nothing asked
}

TEST(CampaignCoverFallback, ACampaignWithOnlyAFallbackMapShowsItsPreview) {
  HeldPreviews previews;
  Campaign campaign(CampaignFields{.id = QStringLiteral("c1"),
                                   .name = QStringLiteral("Moonfall"),
                                   .summary = CampaignSummary(CampaignSummaryFields{.coverFallbackAssetId = QStringLiteral("map-7")})});
  CampaignCover cover(nullptr, campaign, 40);
  EXPECT_FALSE(cover.hasPicture());
  cover.setMapPreviews(previews.watch());
  ASSERT_EQ(previews.asked.size(), 1u);
  EXPECT_EQ(previews.asked[0].assetId, QStringLiteral("map-7"));
  EXPECT_EQ(cover.fallbackMap(), QStringLiteral("map-7"));
  previews.give(previewPicture());
  EXPECT_TRUE(cover.hasPicture());
  EXPECT_FALSE(cover.pictureKey());  // the cover's own picture is still none
}

}  // namespace
}  // namespace app
