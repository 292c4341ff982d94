/*
 * Checks the asset records and the repository's pure parts without a service: JSON texts go
 * through each `fromJson`, and the declaration body and base paths are compared as text. The cases
 * cover defaults, duplicate paths and the kind of error each malformed answer gives.
 */
#include "vtt_app/assets/asset_repository.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace app {
namespace {

base::Json assetJson(const char* text) { return base::Json::parse(text); }

TEST(AssetRecords, ReadTheServicesAnswers) {
  // The sizes arrive as fractions on purpose: 640.0 reads as 640, and 480.7 is cut to 480 rather
  // than rounded to 481.
  const AssetSummary summary = AssetSummary::fromJson(assetJson(R"({"id":"a1","width":640.0,"height":480.7})"));
  EXPECT_EQ(summary.width, 640);
  EXPECT_EQ(summary.height, 480);
  EXPECT_EQ(summary.name, std::nullopt);

  const FileTransfer plain = FileTransfer::fromJson(assetJson(R"({"path":"image","url":"http://h/x"})"));
  EXPECT_EQ(plain.method, QByteArray("GET"));
  EXPECT_TRUE(plain.headers.empty());
  // An upload's bytes never go out as a GET.
  const UploadSession session = UploadSession::fromJson(assetJson(
      R"({"asset":{"id":"a"},"expiresAt":"2030-01-01T00:00:00Z","uploads":[{"path":"image","url":"https://h/x"}]})"));
  EXPECT_EQ(session.uploads.at(0).method, QByteArray("PUT"));

  // Two entries share the path "image", so the map ends with one file, the later address.
  const AssetDownloads downloads = AssetDownloads::fromJson(assetJson(R"({"expiresAt":"2030-01-01T00:00:00Z","files":[
    {"path":"image","url":"http://h/old"},{"path":"image","url":"http://h/new"}]})"));
  ASSERT_EQ(downloads.files.size(), 1u);
  EXPECT_EQ(downloads.files.at(QStringLiteral("image")).url, QUrl(QStringLiteral("http://h/new")));
}

TEST(AssetRecords, RefuseMalformedAnswers) {
  // A missing "expiresAt" is an error of type, while one that is there but does not parse, "soon",
  // is an error of format.
  EXPECT_THROW(UploadSession::fromJson(assetJson(R"({"asset":{"id":"a"},"uploads":[]})")), base::TypeError);
  EXPECT_THROW(UploadSession::fromJson(assetJson(R"({"asset":{"id":"a"},"expiresAt":"soon","uploads":[]})")),
               base::FormatError);
  EXPECT_THROW(FileTransfer::fromJson(assetJson(R"({"path":"image","url":"http://h/x","headers":{"A":1}})")),
               base::TypeError);
  EXPECT_THROW(FileTransfer::fromJson(assetJson(R"({"path":"image","url":"not an address"})")), base::FormatError);
}

TEST(AssetRepository, DeclaresInOrderAndLeavesOutAMissingName) {
  const std::vector<AssetFileSpec> files{{.path = "image", .contentType = "image/png", .bytes = 12}};
  // Compares the dumped text, so a change in the order of the keys fails here as well as a change
  // of a value.
  EXPECT_EQ(AssetRepository::declaration(files, AssetKind::token, 4, 3, std::nullopt).dump(),
            R"({"kind":"TOKEN","width":4,"height":3,"files":[{"path":"image","contentType":"image/png","bytes":12}]})");
  EXPECT_TRUE(AssetRepository::declaration(files, AssetKind::token, 4, 3, QStringLiteral("Wolf")).contains("name"));
  // A null client will do, because `base` reads only the homebrew flag and sends nothing.
  const AssetRepository homebrew(nullptr, true);
  const AssetRepository campaign(nullptr, false);
  EXPECT_EQ(homebrew.base(QStringLiteral("c1")), QStringLiteral("api/homebrew/assets"));
  EXPECT_EQ(campaign.base(QStringLiteral("c/1")), QStringLiteral("api/campaigns/c%2F1/assets"));
}

}  // namespace
}  // namespace app
