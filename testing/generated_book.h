#pragma once
// A long adventure book made up for tests and benchmarks, the same on every run, in the service's JSON form
// ({"exists", "header", "nodes", "blocks", "pins"}): chapters of sections three levels deep (some of them
// areas pinned on a scene), text blocks of several paragraphs with lists and quotes, read-aloud and sidebar
// boxes of which some are longer than a page, pictures, stat blocks, scene links and tables. Nodes are
// listed depth first in sort order, as the service lists them.
//
//   base::Json book = testing_support::generatedBook({.chapters = 12});
#include "base/json.h"

namespace testing_support {

struct GeneratedBookShape {
  int chapters = 12;
  int sectionsPerChapter = 4;  // at level 1; each has two at level 2, each of those one at level 3
  int paragraphsPerText = 3;
  // Every so many sections hold a box of this many paragraphs, longer than a page.
  int longBoxEvery = 9;
  int longBoxParagraphs = 10;
  // Pictures are of these assets; pins lie on this scene.
  const char* assetPrefix = "asset-";
  const char* sceneId = "scene-1";
};

base::Json generatedBook(const GeneratedBookShape& shape = {});

}  // namespace testing_support
