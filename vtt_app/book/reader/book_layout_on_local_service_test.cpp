/*
 * Lays out one generated book twice, once after it was stored in the local service and loaded back
 * through the providers, once parsed straight from its JSON, and expects the same leaves and the
 * same measuring count. Both runs go through one helper with the same page size, so a difference
 * points to the book's trip through the service.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <variant>

#include "testing/book_layout_fakes.h"
#include "testing/generated_book.h"
#include "testing/local_service_users.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/reader/book_layout_controller.h"
#include "vtt_app/campaigns/campaign_repository.h"

namespace app {
namespace {

using testing_support::await;

// Every leaf as text: chapter pages as their pieces, contents pages as their rows.
QStringList laidOutLeaves(const BookPages& pages) {
  QStringList out;
  for (const BookLeaf& leaf : pages.leaves()) {
    QStringList pieces;
    if (const auto* chapter = std::get_if<ChapterLeaf>(&leaf)) {
      pieces.append(chapter->page.sectionId().value_or(QStringLiteral("-")));
      for (const PlacedUnit& placed : chapter->page.units()) pieces.append(placed.toString());
    } else if (const auto* contents = std::get_if<ContentsLeaf>(&leaf)) {
      // A row of node "n4" at depth 1 becomes "n4/1", so a changed nesting shows as well as a
      // changed order.
      for (const ContentsRow& row : contents->rows) pieces.append(row.node.id() + u'/' + QString::number(row.depth));
    }
    out.append(pieces.join(u' '));
  }
  return out;
}

struct LaidOutBook {
  QStringList leaves;
  int measured = 0;
};

LaidOutBook layOutGeneratedBook(const Book& book) {
  // A new measurer for each call keeps the two counts apart.
  auto measurer = std::make_shared<testing_support::EstimatingUnitMeasurer>();
  BookLayoutController layout(PictureAspect(), measurer, [](const QString&) {});
  layout.layout(book, BookPageMetrics::fit(QSizeF(1800, 1000)), {});
  EXPECT_TRUE(testing_support::waitUntil([&] { return layout.pages() && layout.pages()->complete(); }));
  // The wait above is an EXPECT, which does not leave the function on a timeout, so the pages may
  // still be null here.
  return {layout.pages() ? laidOutLeaves(*layout.pages()) : QStringList(), measurer->measured};
}

class BookLayoutOnLocalService : public testing_support::LocalServiceUsers {};

TEST_F(BookLayoutOnLocalService, AGeneratedBookLoadedFromTheServiceFlowsAsItWasWritten) {
  platform::ProviderContainer& gm = signedIn(QStringLiteral("Game Master"));
  const QString campaign = await(gm.read(campaignRepositoryProvider)->create("Ash")).id();
  local.setBook(campaign, testing_support::generatedBook());
  keepWatching(gm, bookProvider(campaign));
  const Book loaded = await(gm.read(bookProvider(campaign).future()));

  const LaidOutBook fromService = layOutGeneratedBook(loaded);
  const LaidOutBook written = layOutGeneratedBook(Book::fromJson(testing_support::generatedBook()));
  EXPECT_EQ(fromService.leaves, written.leaves);
  EXPECT_EQ(fromService.measured, written.measured);
  // Two empty layouts would be equal too; this makes sure there was a long book to compare.
  EXPECT_GT(fromService.leaves.size(), 250);
}

}  // namespace
}  // namespace app
