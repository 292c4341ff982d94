#include "vtt_app/ui/size_label.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace app {
namespace {

struct SizeLabelCase {
  std::int64_t bytes;
  const char* text;
};

TEST(SizeLabelTest, WritesEachCountInItsUnit) {
  const SizeLabelCase cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {512, "512 bytes"},
      {1023, "1023 bytes"},
      {1024, "1 KB"},
      {1280, "1.3 KB"},  // 1.25: the half goes up, as the whole numbers do
      {1536, "1.5 KB"},
      {10'239, "10.0 KB"},  // 9.999…: below 10, so one decimal, which rounds to 10.0
      {10'240, "10 KB"},
      {10'752, "11 KB"},  // 10.5
      {1'048'575, "1024 KB"},
      {1'048'576, "1 MB"},
      {5'872'026, "5.6 MB"},
      {536'870'912, "512 MB"},
      {1'073'741'823, "1024 MB"},
      {1'073'741'824, "1 GB"},
      {3'221'225'472, "3 GB"},
      {16'106'127'360, "15 GB"},
  };
  for (const SizeLabelCase& each : cases) {
    EXPECT_EQ(sizeLabel(each.bytes).toStdString(), std::string(each.text)) << each.bytes;
  }
}

}  // namespace
}  // namespace app
