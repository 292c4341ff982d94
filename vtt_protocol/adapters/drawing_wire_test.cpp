#include "vtt_protocol/adapters/drawing_wire.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;
using tabletop::Drawing;
using tabletop::DrawingKind;
using tabletop::DrawingVisibility;

// A record of `kind` with `count` points on a line, and the extra keys given.
DrawingDto record(const std::string& kind, std::size_t count, const std::string& extra = "",
                  const std::string& style = "") {
  std::string points;
  for (std::size_t i = 0; i < count; ++i) points += (i ? "," : "") + std::to_string(i) + "," + std::to_string(i * i);
  return DrawingDto::fromJson(Json::parse(R"({"id":"d1","kind":")" + kind + R"(","points":[)" + points +
                                          R"(],"style":{"color":"#00aa33","width":2)" + style + "}" + extra + "}"));
}

TEST(DrawingWire, FallsBackToFreehandWhenThePointsDoNotFitTheKind) {
  struct Case {
    DrawingDto record;
    DrawingKind kind;
  };
  const Case cases[] = {
      {record("POLYGON", 2), DrawingKind::freehand},
      {record("POLYGON", 3), DrawingKind::polygon},
      {record("POLYGON", 200), DrawingKind::polygon},
      {record("POLYGON", 201), DrawingKind::freehand},
      {record("TEXT", 1, R"(,"text":"Here")"), DrawingKind::text},
      {record("TEXT", 2, R"(,"text":"Here")"), DrawingKind::freehand},
      {record("TEXT", 1), DrawingKind::freehand},
      {record("LINE_AREA", 2, "", R"(,"areaWidth":70)"), DrawingKind::lineArea},
      {record("LINE_AREA", 2), DrawingKind::freehand},
      {record("CONE", 2), DrawingKind::cone},
      {record("CONE", 3), DrawingKind::freehand},
      {record("FREEHAND", 7), DrawingKind::freehand},
      {record("SPIRAL", 2), DrawingKind::freehand},
      {record("line", 2), DrawingKind::freehand},
  };
  for (const auto& c : cases) {
    const Drawing drawing = DrawingWire::toDrawing(c.record);
    EXPECT_EQ(drawing.kind(), c.kind) << c.record.kind() << " " << c.record.points().size();
    EXPECT_EQ(drawing.points().size(), c.record.points().size() / 2);
  }
  const Drawing dropped = DrawingWire::toDrawing(record("TEXT", 2, R"(,"text":"Here")"));
  EXPECT_FALSE(dropped.text());
  EXPECT_FALSE(DrawingWire::toDrawing(record("LINE_AREA", 2)).areaWidth());
  EXPECT_THROW(DrawingWire::toDrawing(record("LINE", 0)), base::ArgumentError);
}

TEST(DrawingWire, KeepsFillOnlyForKindsThatFill) {
  EXPECT_TRUE(DrawingWire::toDrawing(record("RECT", 2, "", R"(,"fill":true)")).fill());
  EXPECT_FALSE(DrawingWire::toDrawing(record("LINE", 2, "", R"(,"fill":true)")).fill());
  EXPECT_FALSE(DrawingWire::toDrawing(record("RECT", 2, R"(,"visibility":"gms")")).visibility() ==
               DrawingVisibility::gms);
  EXPECT_EQ(DrawingWire::toDrawing(record("RECT", 2, R"(,"visibility":"GMS","authorId":"u1")")).visibility(),
            DrawingVisibility::gms);
}

TEST(DrawingWire, ReadsColoursStrictlyAndWritesThemInLowerCase) {
  EXPECT_EQ(DrawingWire::colorOf("#00AA33"), 0xFF00AA33u);
  EXPECT_EQ(DrawingWire::hexOf(0x1200aa33u), "#00aa33");
  for (const char* bad : {"00aa33", "#00aa3", "#00aa33ff", "#00aa3g", "red"}) {
    try {
      DrawingWire::colorOf(bad);
      ADD_FAILURE() << bad;
    } catch (const base::FormatError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Not a colour: ") + bad);
    }
  }
  const DrawingDto badColour = DrawingDto::fromJson(
      Json::parse(R"({"id":"d1","kind":"LINE","points":[0,0,1,1],"style":{"color":"blue","width":2}})"));
  EXPECT_THROW(DrawingWire::toDrawing(badColour), base::FormatError);
}

TEST(DrawingWire, SendsNoAuthorAndAnUpdateWithoutKindButWithVisibility) {
  const Drawing drawing("drawing-1", DrawingKind::rect, {{0, 0}, {10, 5}}, 0xFF00AA33, 2, "u1",
                        DrawingVisibility::everyone, {.fill = true});
  const WireCommand create = DrawingWire::command(tabletop::DrawingAdd({drawing}));
  EXPECT_EQ(create.type, "DRAWING_CREATE");
  EXPECT_EQ(
      create.payload.dump(),
      R"({"drawings":[{"id":"drawing-1","kind":"RECT","points":[0.0,0.0,10.0,5.0],"style":{"color":"#00aa33","width":2.0,"fill":true}}]})");
  const WireCommand update = DrawingWire::command(tabletop::DrawingUpdate({drawing}, {"other"}));
  EXPECT_EQ(update.type, "DRAWING_UPDATE");
  EXPECT_EQ(
      update.payload.dump(),
      R"({"drawings":[{"id":"drawing-1","points":[0.0,0.0,10.0,5.0],"style":{"color":"#00aa33","width":2.0,"fill":true},"visibility":"EVERYONE"}]})");
  const Drawing secret = drawing.copyWith({.visibility = DrawingVisibility::gms});
  EXPECT_EQ(DrawingWire::command(tabletop::DrawingUpdate({secret})).payload["drawings"][0]["visibility"], "GMS");
  EXPECT_EQ(DrawingWire::command(tabletop::DrawingAdd({secret})).payload["drawings"][0]["visibility"], "GMS");
  EXPECT_EQ(DrawingWire::command(tabletop::DrawingRemove({"a", "b"})).payload.dump(), R"({"ids":["a","b"]})");
  EXPECT_EQ(DrawingWire::command(tabletop::DrawingClear()).type, "DRAWING_CLEAR");

  // Read back from an event, the record keeps its author.
  const DrawingDto written = DrawingWire::toDto(drawing);
  EXPECT_EQ(DrawingWire::toDrawing(DrawingDto::fromJson(written.toJson())), drawing);
}

TEST(DrawingWire, TurnsDrawingEventsIntoEdits) {
  const auto line = [](const std::string& id) {
    return R"({"id":")" + id +
           R"(","kind":"LINE","points":[0,0,1,1],"style":{"color":"#000000","width":1},"authorId":"u2"})";
  };
  const auto updated = DrawingWire::edit(
      Envelope::fromJson(Json::parse(R"({"kind":"event","type":"DRAWING_UPDATED","payload":{"drawings":[)" + line("b") +
                                     R"(],"before":[)" + line("a") + "," + line("b") + "]}}")));
  const auto* update = dynamic_cast<const tabletop::DrawingUpdate*>(updated.get());
  ASSERT_TRUE(update);
  ASSERT_EQ(update->drawings().size(), 1u);
  EXPECT_EQ(update->drawings()[0].id(), "b");
  EXPECT_EQ(update->drawings()[0].authorId(), "u2");
  EXPECT_EQ(update->removed(), std::vector<std::string>{"a"});

  const auto created = DrawingWire::edit(Envelope::fromJson(
      Json::parse(R"({"kind":"event","type":"DRAWING_CREATED","payload":{"drawings":[)" + line("a") + "]}}")));
  EXPECT_EQ(created->applyTo(tabletop::DrawingList())->size(), 1u);
  const auto deleted =
      DrawingWire::edit(Envelope::fromJson(Json::parse(R"({"kind":"event","type":"DRAWING_DELETED"})")));
  ASSERT_TRUE(dynamic_cast<const tabletop::DrawingRemove*>(deleted.get()));
  EXPECT_TRUE(dynamic_cast<const tabletop::DrawingClear*>(
      DrawingWire::edit(Envelope::fromJson(Json::parse(R"({"kind":"event","type":"DRAWING_CLEARED"})"))).get()));
  EXPECT_FALSE(DrawingWire::edit(Envelope::fromJson(Json::parse(R"({"kind":"event","type":"FOG_CLEARED"})"))));
}

}  // namespace
}  // namespace protocol
