#include "vtt_app/api/cover_images.h"

#include <gtest/gtest.h>

#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/web_picture.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::Reply;

class CoverImagesOnService : public ::testing::Test {
 protected:
  CoverImagesOnService() { EXPECT_TRUE(service.start()); }
  QString coverUrl(const QString& name) const { return service.url().toString() + "covers/" + name; }
  // The failure's message, or empty when the download succeeded.
  static QString failureOf(const std::shared_ptr<const CoverDownload>& download) {
    try {
      await(download->wait());
    } catch (const WebPictureError& error) {
      return QString::fromStdString(error.what());
    }
    return {};
  }

  testing_support::TestService service;
  std::shared_ptr<CoverImages> covers = std::make_shared<CoverImages>(std::make_shared<QNetworkAccessManager>());
};

TEST_F(CoverImagesOnService, EachAssetIsDownloadedOnceAndSharedWhateverAddressComesWithIt) {
  service.on("GET", "/covers/a.jpg", Reply::text(200, "bytes of a", "image/jpeg").after(50ms));
  auto first = covers->read("a", coverUrl("a.jpg"));
  auto second = covers->read("a", coverUrl("elsewhere.jpg"));
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->bytes(), nullptr);
  EXPECT_EQ(await(second->wait()), "bytes of a");
  ASSERT_NE(first->bytes(), nullptr);
  EXPECT_EQ(*first->bytes(), "bytes of a");
  EXPECT_EQ(service.requests("GET", "/covers/a.jpg").size(), 1u);
  EXPECT_TRUE(service.requests("GET", "/covers/elsewhere.jpg").empty());
}

TEST_F(CoverImagesOnService, AFailedDownloadIsForgottenSoTheNextReadTriesAgain) {
  service.on("GET", "/covers/b.jpg", {Reply::problem(404, "NOT_FOUND"), Reply::text(200, "b", "image/jpeg")});
  EXPECT_EQ(failureOf(covers->read("b", coverUrl("b.jpg"))), "Cover: HTTP 404");
  EXPECT_TRUE(covers->assetIds().empty());
  EXPECT_EQ(await(covers->read("b", coverUrl("b.jpg"))->wait()), "b");
  EXPECT_EQ(service.requests("GET", "/covers/b.jpg").size(), 2u);
}

TEST_F(CoverImagesOnService, OnlyWebAddressesWithinTheCapAreFetched) {
  Reply moved = Reply::empty(302);
  moved.headers.append(std::pair<QByteArray, QByteArray>("Location", "file:///etc/hostname"));
  service.on("GET", "/covers/moved.jpg", moved);
  service.on("GET", "/covers/huge.jpg",
             Reply::text(200, QByteArray(CoverImages::maxPictureBytes + 1, 'x'), "image/jpeg"));
  EXPECT_EQ(failureOf(covers->read("f", "file:///etc/hostname")), "Cover: not a web address");
  EXPECT_EQ(failureOf(covers->read("g", "ftp://127.0.0.1/a.jpg")), "Cover: not a web address");
  EXPECT_EQ(failureOf(covers->read("m", coverUrl("moved.jpg"))), "Cover: HTTP 302");
  EXPECT_TRUE(failureOf(covers->read("h", coverUrl("huge.jpg"))).startsWith("Cover: more than"));
  EXPECT_TRUE(covers->assetIds().empty());
}

TEST_F(CoverImagesOnService, KeepsTheThirtyTwoReadLastAndDropsTheLeastRecentlyRead) {
  service.onOther([](const testing_support::RecordedRequest&) { return Reply::text(200, "x", "image/jpeg"); });
  for (int i = 0; i < CoverImages::maxEntries; ++i) covers->read(QString("a%1").arg(i), coverUrl("x.jpg"));
  covers->read("a0", coverUrl("x.jpg"));  // now the most recent
  covers->read("a32", coverUrl("x.jpg"));
  const std::vector<QString> held = covers->assetIds();
  ASSERT_EQ(held.size(), 32u);
  EXPECT_EQ(held.front(), "a2");
  EXPECT_EQ(held[held.size() - 2], "a0");
  EXPECT_EQ(held.back(), "a32");
  EXPECT_EQ(std::count(held.begin(), held.end(), "a1"), 0);
}

TEST(CoverImagesProvider, ANewHttpClientMakesANewEmptyCache) {
  platform::ProviderContainer container;
  auto first = container.read(coverImagesProvider);
  EXPECT_EQ(container.read(coverImagesProvider), first);
  container.invalidate(httpClientProvider);
  EXPECT_NE(container.read(coverImagesProvider), first);
}

}  // namespace
}  // namespace app
