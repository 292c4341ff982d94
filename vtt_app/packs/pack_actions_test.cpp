#include "vtt_app/packs/pack_actions.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

TEST(PackProblemTextTest, WordsThePackCodesAndElseTheDetail) {
  struct Case {
    const char* code;
    const char* detail;
    const char* text;
  };
  const Case cases[] = {
      {"PACK_FORMAT", "zip", "This file isn't an Adventure Pack."},
      {"PACK_TOO_LARGE", "anything at all", "This Pack is too large: the limit is 512 MB."},
      {"PACK_TOO_LARGE", "", "This Pack is too large: the limit is 512 MB."},
      {"PACK_UNSAFE", "", "This file looks unsafe, so it was refused."},
      {"PACK_UNSUPPORTED_VERSION", "", "This Pack was made with a newer Brindlemoor. Update the app to open it."},
      {"PACK_UNSUPPORTED_RULES", "", "This Pack is for different rules than Brindlemoor supports."},
      {"PACK_BUSY", "Another Pack job is still running.", "Another Pack job is still running."},
      {"pack_format", "Lower case is another code.", "Lower case is another code."},
      {"ERROR", "", "Something went wrong. Try again."},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(packProblemText(ApiProblem(400, each.code, each.detail)).toStdString(), std::string(each.text))
        << each.code;
  }
}

TEST(PackProblemTextTest, OffersACopyUnderThePackName) {
  EXPECT_EQ(packCopyName("Sunken Keep"), "Sunken Keep.brindlemoor-pack.zip");
}

}  // namespace
}  // namespace app
