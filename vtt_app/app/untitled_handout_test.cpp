/*
 * Runs the same titles through the `std::string` and the `QString` overload, so the two cannot
 * drift apart.
 */
#include "vtt_app/app/untitled_handout.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(HandoutTitleOr, AnEmptyTitleIsTheUntitledWordAndAnyOtherStaysAsItIs) {
  struct Case {
    std::string title;
    QString shown;
  };
  // Only the empty title is replaced: a single space stays, as nothing is trimmed.
  for (const Case& c :
       {Case{"", QStringLiteral("Untitled handout")}, Case{"Map of the crypt", QStringLiteral("Map of the crypt")},
        Case{" ", QStringLiteral(" ")}, Case{"Brief für Ælfrida", QStringLiteral("Brief für Ælfrida")}}) {
    EXPECT_EQ(handoutTitleOr(c.title), c.shown) << c.title;
    EXPECT_EQ(handoutTitleOr(QString::fromStdString(c.title)), c.shown) << c.title;
  }
}

}  // namespace
}  // namespace app
