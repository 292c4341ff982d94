/*
 * Checks the choice between area key and anchor with a table of nodes, then the full href of one
 * of them.
 */
#include "vtt_app/book_pages/book_links.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(BookLinkTo, AnAreaWithAKeyLinksByKeyAndEveryOtherNodeByAnchor) {
  // A row sets only the fields that matter to it. The event row has a key as well, to show that
  // the kind decides and not the key alone.
  const struct {
    const char* what;
    BookNodeFields node;
    std::string target;
  } cases[] = {
      {"an area with its key",
       {.id = "s1", .parentId = QString("c1"), .sectionKind = SectionKind::area, .anchor = "guard-room",
        .areaKey = QString("B3")},
       "area:B3"},
      {"an area without a key yet", {.id = "s2", .parentId = QString("c1"), .sectionKind = SectionKind::area, .anchor = "yard"},
       "yard"},
      {"an area with a blank key",
       {.id = "s3", .parentId = QString("c1"), .sectionKind = SectionKind::area, .anchor = "hall", .areaKey = QString(" ")},
       "hall"},
      {"an event that kept a key", {.id = "s4", .sectionKind = SectionKind::event, .anchor = "ambush", .areaKey = QString("E1")},
       "ambush"},
      {"a chapter", {.id = "c1", .isChapter = true, .anchor = "keep"}, "keep"},
  };
  for (const auto& c : cases) EXPECT_EQ(linkTo(BookNode(c.node)).target(), c.target) << c.what;
  // The href is the target with "book:" before it.
  EXPECT_EQ(linkTo(BookNode(cases[0].node)).href(), "book:area:B3");
}

}  // namespace
}  // namespace app
