#include "table_state/shown_handouts.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace table_state {
namespace {

using base::Json;

Json handout(const std::string& id, const std::string& title = "Map") {
  return Json{{"id", id}, {"title", title}, {"body", ""}};
}

protocol::Envelope handoutEvent(const std::string& type, std::optional<Json> payload) {
  return protocol::Envelope({.kind = protocol::MessageKind::event, .type = type, .payload = std::move(payload)});
}

std::vector<std::string> titles(const ShownHandouts& shown) {
  std::vector<std::string> out;
  for (const auto& h : shown.list()) out.push_back(h.id() + ":" + h.title());
  return out;
}

TEST(ShownHandouts, SnapshotAndEventsKeepTheOrderShown) {
  using Titles = std::vector<std::string>;
  const ShownHandouts shown =
      ShownHandouts::fromSnapshot(Json::array({handout("h1"), handout("h2"), handout("h1", "Again")}));
  EXPECT_EQ(titles(shown), (Titles{"h1:Map", "h2:Map"}));
  EXPECT_TRUE(ShownHandouts::fromSnapshot(Json()).empty());
  EXPECT_THROW(ShownHandouts::fromSnapshot(Json::object()), base::TypeError);

  EXPECT_EQ(titles(*shown.apply(handoutEvent("HANDOUT_SHOWN", handout("h3")))), (Titles{"h1:Map", "h2:Map", "h3:Map"}));
  EXPECT_EQ(titles(*shown.apply(handoutEvent("HANDOUT_SHOWN", handout("h1", "New")))), (Titles{"h1:New", "h2:Map"}));
  EXPECT_EQ(titles(*shown.apply(handoutEvent("HANDOUT_HIDDEN", Json{{"id", "h1"}}))), (Titles{"h2:Map"}));
  EXPECT_TRUE(shown.apply(handoutEvent("HANDOUT_SHOWN", handout("h1")))->isSameAs(shown));
  EXPECT_TRUE(shown.apply(handoutEvent("HANDOUT_HIDDEN", Json{{"id", "h9"}}))->isSameAs(shown));
  EXPECT_FALSE(shown.apply(handoutEvent("HANDOUT_HIDDEN", std::nullopt)));
  EXPECT_FALSE(shown.apply(handoutEvent("HANDOUT_HIDDEN", Json::object())));
  EXPECT_FALSE(shown.apply(handoutEvent("TABLE_SHOWN", Json{{"id", "h1"}})));
  EXPECT_THROW(shown.apply(handoutEvent("HANDOUT_HIDDEN", Json{{"id", 3}})), base::TypeError);
  EXPECT_EQ(shown, ShownHandouts::fromSnapshot(Json::array({handout("h1"), handout("h2")})));
  EXPECT_NE(shown, ShownHandouts::fromSnapshot(Json::array({handout("h2"), handout("h1")})));
}

}  // namespace
}  // namespace table_state
