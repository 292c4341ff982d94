// The local service's book reveals: "BOOK_REVEAL" and "BOOK_HIDE" for the GMs of a campaign. A reveal
// takes the players' copy of the block or pin from the campaign's book as it stands, so later edits of the
// book do not reach the players until it is revealed again; revealing a block also posts its chat card.
#include <algorithm>
#include <functional>
#include <vector>
#include <utility>

#include "server/local_service.h"

namespace server {

namespace {

// Answers a GM's reveal or hide command by building the players' copy of a block or pin out of the
// stored book and keeping that copy in the campaign's shows. The small helpers look records up by
// id, rank them among their siblings and read optional texts. The two copy builders use them and
// give no value when the record cannot be found. The command handler checks the payload first,
// then either removes the kept copy or replaces it, and returns the refusal, events and reply in
// one outcome.
const base::Json* revealFind(const base::Json& book, const char* list, const base::Json& id) {
  if (!book.is_object() || !book.contains(list) || !book[list].is_array()) return nullptr;
  for (const base::Json& record : book[list]) {
    // Ids are compared as JSON values, so the text "7" does not match the number 7. The result
    // points into `book` and lasts only as long as the book is left unchanged.
    if (record.is_object() && record.value("id", base::Json()) == id) return &record;
  }
  return nullptr;
}

// A missing or non-integer sort order counts as 0, so such records share a place with those
// explicitly set to 0.
std::int64_t revealSortOrder(const base::Json& record) {
  return record.contains("sortOrder") && record["sortOrder"].is_number_integer() ? record["sortOrder"].get<std::int64_t>() : 0;
}

// The place of `record` among the records of `list` that `sibling` accepts, by sort order, ties in list order.
std::int64_t revealIndex(const base::Json& book, const char* list, const base::Json& record,
                         const std::function<bool(const base::Json&)>& sibling) {
  // Pointers are sorted instead of copies, because the search below recognises `record` by its
  // address; `record` must therefore be an element of this very list.
  std::vector<const base::Json*> siblings;
  for (const base::Json& each : book[list]) {
    if (each.is_object() && sibling(each)) siblings.push_back(&each);
  }
  // Sort orders 5, 0, 5 in list order give the places 1, 0, 2: the second record comes first, and
  // the two fives keep their order.
  std::stable_sort(siblings.begin(), siblings.end(),
                   [](const base::Json* a, const base::Json* b) { return revealSortOrder(*a) < revealSortOrder(*b); });
  const auto found = std::find(siblings.begin(), siblings.end(), &record);
  return found == siblings.end() ? 0 : static_cast<std::int64_t>(found - siblings.begin());
}

std::string revealText(const base::Json& record, const char* key) {
  return record.contains(key) && record[key].is_string() ? record[key].get<std::string>() : std::string();
}

}  // namespace

std::optional<base::Json> LocalService::revealedBlockCopy(const QString& campaignId, const std::string& blockId) {
  const base::Json& book = storedBook(campaignId);
  const base::Json* block = revealFind(book, "blocks", blockId);
  if (!block) return std::nullopt;
  const base::Json* node = revealFind(book, "nodes", block->value("nodeId", base::Json()));
  if (!node) return std::nullopt;
  // The node's line of parents up to its chapter, outermost first; a circle ends the climb.
  std::vector<const base::Json*> line{node};
  // The climb stops at a chapter, at a parent that is not found, or at 64 nodes, which is what
  // ends a circle of parents.
  while (line.size() < 64 && line.back()->value("kind", std::string()) != "CHAPTER") {
    const base::Json* parent = revealFind(book, "nodes", line.back()->value("parentId", base::Json()));
    if (!parent) break;
    line.push_back(parent);
  }
  std::reverse(line.begin(), line.end());
  base::Json path = base::Json::array();
  for (const base::Json* each : line) {
    const base::Json parentId = each->value("parentId", base::Json());
    path.push_back(revealIndex(book, "nodes", *each, [&](const base::Json& other) {
      return other.value("parentId", base::Json()) == parentId;
    }));
  }
  // The block's place among the blocks of its node closes the path. The third block in the first
  // section of the second chapter gets [1, 0, 2].
  path.push_back(revealIndex(book, "blocks", *block, [&](const base::Json& other) {
    return other.value("nodeId", base::Json()) == (*block)["nodeId"];
  }));
  // A climb that ended without reaching a chapter leaves the chapter title empty.
  const bool chapter = line.front()->value("kind", std::string()) == "CHAPTER";
  // A block lying directly in a chapter has that chapter as its node, so the section title stays
  // empty instead of repeating the chapter's.
  const bool section = node->value("kind", std::string()) != "CHAPTER";
  return base::Json{{"id", blockId},
                    {"type", (*block)["type"]},
                    {"body", block->value("body", base::Json::object())},
                    {"chapterTitle", chapter ? revealText(*line.front(), "title") : std::string()},
                    {"sectionTitle", section ? revealText(*node, "title") : std::string()},
                    {"areaKey", node->contains("areaKey") && (*node)["areaKey"].is_string() ? (*node)["areaKey"] : base::Json()},
                    {"path", path}};
}

// Unlike a block, a pin can be copied without its node; only the title is then empty.
std::optional<base::Json> LocalService::revealedPinCopy(const QString& campaignId, const std::string& pinId) {
  const base::Json& book = storedBook(campaignId);
  const base::Json* pin = revealFind(book, "pins", pinId);
  if (!pin) return std::nullopt;
  const base::Json* node = revealFind(book, "nodes", pin->value("nodeId", base::Json()));
  return base::Json{{"id", pinId},
                    {"sceneId", (*pin)["sceneId"]},
                    {"x", (*pin)["x"]},
                    {"y", (*pin)["y"]},
                    {"areaKey", (*pin)["areaKey"]},
                    {"title", node ? revealText(*node, "title") : std::string()}};
}

LocalService::ShowOutcome LocalService::bookRevealCommand(const Seat& seat, const std::string& type,
                                                          const base::Json& payload) {
  ShowOutcome outcome;
  const bool textId = payload.contains("id") && payload["id"].is_string();
  const std::string target = payload.contains("target") && payload["target"].is_string() ? payload["target"].get<std::string>() : "";
  if (!textId || (target != "BLOCK" && target != "PIN")) {
    outcome.refused = {{"VALIDATION_FAILED", "A reveal needs a target of BLOCK or PIN and an id."}};
    return outcome;
  }
  const std::string id = payload["id"].get<std::string>();
  Shows& shows = _shows[seat.campaignId];
  base::Json event = {{"target", target}, {"id", id}};
  // Hiding never consults the book, so an entry since deleted from it can still be hidden. The
  // event goes out even when nothing was revealed under the id.
  if (type == "BOOK_HIDE") {
    std::erase(shows.revealed, id);
    shows.blocks.erase(id);
    shows.pins.erase(id);
    outcome.events.emplace_back("BOOK_HIDDEN", std::move(event));
    return outcome;
  }
  const std::optional<base::Json> copy = target == "BLOCK" ? revealedBlockCopy(seat.campaignId, id)
                                                           : revealedPinCopy(seat.campaignId, id);
  if (!copy) {
    outcome.refused = {{"NOT_FOUND", target == "BLOCK" ? "No such block." : "No such pin."}};
    return outcome;
  }
  // The id is listed once, at the place of its first reveal; revealing it again only replaces the
  // copy below.
  if (std::find(shows.revealed.begin(), shows.revealed.end(), id) == shows.revealed.end()) shows.revealed.push_back(id);
  if (target == "BLOCK") {
    shows.blocks[id] = *copy;
    event["block"] = *copy;
    outcome.reply["message"] = postCard(seat, {{"kind", "BOOK"}, {"block", *copy}});
  } else {
    shows.pins[id] = *copy;
    event["pin"] = *copy;
  }
  outcome.events.emplace_back("BOOK_REVEALED", std::move(event));
  return outcome;
}

}  // namespace server
