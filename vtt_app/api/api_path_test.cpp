#include "vtt_app/api/api_path.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace app {
namespace {

TEST(ApiPath, TemplatesShowNoIdsCodesOrQueries) {
  const std::pair<const char*, const char*> cases[] = {
      {"api/campaigns/3F2504E0-4F89-11D3-9A0C-0305E82C3301/scenes/12?x=1", "/api/campaigns/{id}/scenes/{id}"},
      {"api/packs/0123456789abcdef01234567/complete#part", "/api/packs/{id}/complete"},
      {"api/packs/abcdefabcdefabcdefabcdef", "/api/packs/{id}"},
      {"api/campaigns/3f2504e0-4f89-11d3-9a0c-0305e82c3301", "/api/campaigns/{id}"},
      {"api/invites/ABCDEFGH/accept", "/api/invites/{id}/accept"},
      {"api/campaigns/%2F%2Fevil/members", "/api/campaigns/{id}/members"},
      {"api//auth/discord/start?code_challenge=x&redirect_port=5", "/api/auth/discord/start"},
      {"api/campaigns/c1/table-rules/preview", "/api/campaigns/{id}/table-rules/preview"},
      {"api/campaigns/c/scenes/s/map/manifest.json", "/api/campaigns/c/scenes/s/map/manifest.json"},
      {"", "/"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(pathTemplate(QString(path)), expected) << path;
}

TEST(ApiPath, SegmentsAreEncodedWhole) {
  EXPECT_EQ(pathSegment(u"3F2504E0-4F89-11D3-9A0C-0305E82C3301"), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
  EXPECT_EQ(pathSegment(u"//host/x?y#z%"), "%2F%2Fhost%2Fx%3Fy%23z%25");
  EXPECT_EQ(pathSegment(u"a b.é"), "a%20b.%C3%A9");
  EXPECT_EQ(pathSegment(u"..."), "...");
  EXPECT_THROW(pathSegment(u""), base::ArgumentError);
  EXPECT_THROW(pathSegment(u"."), base::ArgumentError);
  EXPECT_THROW(pathSegment(u".."), base::ArgumentError);
}

TEST(ApiPath, AddsATrailingSlash) {
  EXPECT_EQ(withTrailingSlash(QUrl("https://vtt.example")), QUrl("https://vtt.example/"));
  EXPECT_EQ(withTrailingSlash(QUrl("https://vtt.example/vtt")), QUrl("https://vtt.example/vtt/"));
  EXPECT_EQ(withTrailingSlash(QUrl("https://vtt.example/vtt/")), QUrl("https://vtt.example/vtt/"));
}

}  // namespace
}  // namespace app
