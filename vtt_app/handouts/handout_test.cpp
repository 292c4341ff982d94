// The handout record as the service sends it, and the wording of a refused show.
#include "vtt_app/handouts/handout.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "vtt_app/handouts/show_outcome.h"

namespace app {
namespace {

using base::Json;

TEST(Handout, ReadsDefaultsAndRefusesWrongTypes) {
  const Handout bare = Handout::fromJson(Json{{"id", "h1"}});
  EXPECT_EQ(bare, Handout({.id = QStringLiteral("h1")}));
  EXPECT_EQ(Handout::fromJson(Json{{"id", "h1"}, {"title", nullptr}, {"shown", nullptr}, {"sortOrder", nullptr}}), bare);

  const Handout full = Handout::fromJson(
      Json{{"id", "h2"}, {"title", "Letter"}, {"body", "Dear"}, {"imageAssetId", "a1"}, {"shown", true}, {"sortOrder", 3}});
  EXPECT_TRUE(full.shown());
  EXPECT_EQ(full.sortOrder(), 3);
  EXPECT_EQ(full.asShown(), protocol::ShownHandoutDto("h2", "Letter", "Dear", "a1"));
  EXPECT_FALSE(full.withShown(false).shown());
  EXPECT_EQ(full.withShown(false).withShown(true), full);

  for (const Json& bad : {Json{{"title", "x"}}, Json{{"id", 1}}, Json{{"id", "h"}, {"title", 2}},
                          Json{{"id", "h"}, {"imageAssetId", false}}, Json{{"id", "h"}, {"shown", "yes"}},
                          Json{{"id", "h"}, {"sortOrder", 1.5}}, Json::array()}) {
    EXPECT_THROW(Handout::fromJson(bad), base::TypeError) << bad.dump();
  }
}

TEST(RefusalReason, LowerCasesTheFirstLetterAndEndsWithOneFullStop) {
  EXPECT_EQ(refusalReason(""), QStringLiteral("try again."));
  EXPECT_EQ(refusalReason("Only the GM can do that"), QStringLiteral("only the GM can do that."));
  EXPECT_EQ(refusalReason("No such handout."), QStringLiteral("no such handout."));
  EXPECT_EQ(refusalReason("you're offline."), QStringLiteral("you're offline."));
}

}  // namespace
}  // namespace app
