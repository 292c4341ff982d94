#include "tabletop_core/drawing_kind.h"

#include <gtest/gtest.h>

namespace tabletop {
namespace {

DrawingKind kindAt(std::size_t index) { return static_cast<DrawingKind>(index); }

TEST(DrawingKind, ReadsBackEveryWireNameAndNothingElse) {
  for (std::size_t i = 0; i < drawingKindCount; ++i) {
    EXPECT_EQ(drawingKindFromWire(wire(kindAt(i))), kindAt(i)) << wire(kindAt(i));
  }
  EXPECT_EQ(wire(DrawingKind::lineArea), "LINE_AREA");
  EXPECT_EQ(wire(DrawingKind::cylinder), "CYLINDER");
  EXPECT_EQ(drawingKindFromWire("LINE_AREA"), DrawingKind::lineArea);
  for (const char* other : {"linearea", "lineArea", "LINEAREA", "rect", "Rect", "", "RECT "}) {
    EXPECT_EQ(drawingKindFromWire(other), std::nullopt) << other;
  }
}

TEST(DrawingKind, SixKindsFillAndEveryKindAfterHexagonIsASpellArea) {
  std::size_t filling = 0;
  for (std::size_t i = 0; i < drawingKindCount; ++i) {
    if (fills(kindAt(i))) ++filling;
    EXPECT_EQ(isSpellArea(kindAt(i)), i > 10) << name(kindAt(i));
  }
  EXPECT_EQ(filling, 6u);
  for (DrawingKind kind : {DrawingKind::rect, DrawingKind::ellipse, DrawingKind::polygon, DrawingKind::triangle,
                           DrawingKind::star, DrawingKind::hexagon}) {
    EXPECT_TRUE(fills(kind)) << name(kind);
  }
  EXPECT_EQ(indexOf(DrawingKind::cone), 11);
}

TEST(DrawingKind, TakesItsPointCount) {
  EXPECT_FALSE(acceptsPointCount(DrawingKind::freehand, 0));
  EXPECT_TRUE(acceptsPointCount(DrawingKind::freehand, 1));
  EXPECT_TRUE(acceptsPointCount(DrawingKind::freehand, 5000));
  EXPECT_TRUE(acceptsPointCount(DrawingKind::text, 1));
  EXPECT_FALSE(acceptsPointCount(DrawingKind::text, 2));
  EXPECT_FALSE(acceptsPointCount(DrawingKind::polygon, 2));
  EXPECT_TRUE(acceptsPointCount(DrawingKind::polygon, 3));
  EXPECT_TRUE(acceptsPointCount(DrawingKind::polygon, 200));
  EXPECT_FALSE(acceptsPointCount(DrawingKind::polygon, 201));
  EXPECT_TRUE(acceptsPointCount(DrawingKind::cone, 2));
  EXPECT_FALSE(acceptsPointCount(DrawingKind::line, 3));
}

TEST(DrawingKind, NamesItself) {
  EXPECT_EQ(toString(DrawingKind::rect), "DrawingKind.rect");
  EXPECT_EQ(toString(DrawingKind::lineArea), "DrawingKind.lineArea");
  EXPECT_EQ(toString(DrawingVisibility::gms), "DrawingVisibility.gms");
  EXPECT_EQ(name(DrawingVisibility::everyone), "everyone");
}

}  // namespace
}  // namespace tabletop
