/*
 * Checks the wording of the subtitle for empty, single and plural counts through the static
 * subtitleOf, with no widget or provider.
 */
#include "vtt_app/hall/campaign_book_row.h"

#include <gtest/gtest.h>

#include "vtt_app/book/book.h"

namespace app {
namespace {

// Sections all hang under "c0", so a case with sections needs at least one chapter.
Book bookRowBook(int chapters, int sections) {
  std::vector<BookNode> nodes;
  for (int c = 0; c < chapters; ++c) {
    nodes.emplace_back(BookNodeFields{.id = QStringLiteral("c%1").arg(c), .isChapter = true, .anchor = QStringLiteral("c%1").arg(c)});
  }
  for (int s = 0; s < sections; ++s) {
    nodes.emplace_back(BookNodeFields{.id = QStringLiteral("s%1").arg(s), .parentId = QStringLiteral("c0"),
                                      .anchor = QStringLiteral("s%1").arg(s)});
  }
  return Book(true, BookHeader(), std::move(nodes), {}, {});
}

TEST(CampaignBookRowTest, TheSubtitleCountsChaptersAndSections) {
  const struct {
    int chapters, sections;
    const char* subtitle;
  } cases[] = {
      {0, 0, "Write your adventure: nothing reaches players until you reveal it"},
      {1, 1, "1 chapter · 1 section"},
      {2, 5, "2 chapters · 5 sections"},
      {1, 0, "1 chapter · 0 sections"},
  };
  // The expected texts are decoded as UTF-8 because the separating dot is not ASCII; the counts
  // are printed on failure to identify the case.
  for (const auto& c : cases) {
    EXPECT_EQ(CampaignBookRow::subtitleOf(bookRowBook(c.chapters, c.sections)), QString::fromUtf8(c.subtitle))
        << c.chapters << " " << c.sections;
  }
}

}  // namespace
}  // namespace app
