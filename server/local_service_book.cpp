// The local service's adventure books, one per campaign, in memory: the outline's nodes, their blocks, the
// header and the area pins under "api/campaigns/{campaign}/book". Only the campaign's GMs read or change a
// book (players read what was revealed, through the table); every change tells the campaign's other users'
// tables "BOOK_CHANGED".
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "server/local_service.h"
#include "server/realtime_service.h"

namespace server {

namespace {

Reply localBookProblem(int status, const char* code, const QString& detail) {
  return Reply::problem(status, QString::fromLatin1(code), detail);
}

Reply localBookInvalid(const QString& detail) { return localBookProblem(400, "VALIDATION_FAILED", detail); }
Reply localBookNotFound(const QString& detail = QStringLiteral("No such resource.")) {
  return localBookProblem(404, "NOT_FOUND", detail);
}

// Nodes, blocks and pins all take their ids from here: a random UUID as text with hyphens and
// without braces.
std::string localBookId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The keys listed here are also the keys a header PUT keeps: the handler walks this object and
// takes each value from the body. A new header field must be added here and checked in
// localBookHeaderProblem.
base::Json localBookDefaultHeader() {
  return {{"levelMin", 1}, {"levelMax", 20}, {"playersMin", 3}, {"playersMax", 5}, {"playersRecommended", 4},
          {"advancement", "MILESTONE"}};
}

// A campaign that has no book yet still has this one to answer. "exists" stays false until a
// header, a node or the sample chapter is written, which is how a reader tells an untouched book
// from an emptied one.
base::Json localBookFresh() {
  return {{"exists", false},
          {"header", localBookDefaultHeader()},
          {"nodes", base::Json::array()},
          {"blocks", base::Json::array()},
          {"pins", base::Json::array()}};
}

// The type is tested first because get_ref throws on a value that is not a string. So an absent
// key, passed in as null, simply counts as no match.
bool localBookIsWord(const base::Json& value, std::initializer_list<const char*> words) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return std::any_of(words.begin(), words.end(), [&](const char* word) { return text == word; });
}

constexpr std::initializer_list<const char*> kLocalBookChapterKinds{"INTRO", "CHAPTER", "EPILOGUE", "APPENDIX"};
constexpr std::initializer_list<const char*> kLocalBookSectionKinds{"GENERAL", "FEATURES", "APPROACH", "AREA",
                                                                    "EVENT",   "NPC",      "ENDING"};
constexpr std::initializer_list<const char*> kLocalBookBlockTypes{"TEXT",       "READ_ALOUD", "SIDEBAR", "IMAGE",
                                                                  "STAT_BLOCK", "SCENE_LINK", "TABLE"};

// The pointer leads into the list's own storage. Adding to the list or replacing it makes the
// pointer invalid, so callers look the id up again after such a change. Null means no member has
// that id.
base::Json* localBookFind(base::Json& list, const std::string& id) {
  for (base::Json& each : list) {
    if (each["id"] == id) return &each;
  }
  return nullptr;
}

// The ids of the members of `list` whose `key` is `owner`, by sort order.
std::vector<std::string> localBookSiblings(const base::Json& list, const char* key, const base::Json& owner,
                                           const std::string& leaving = {}) {
  // Pointers are enough while sorting because the list is not changed here; the ids are copied out
  // at the end, so the result outlives later changes to the list.
  std::vector<const base::Json*> found;
  for (const base::Json& each : list) {
    // Owners are compared as JSON values, so a null owner finds the chapters, whose parentId is
    // null. The default empty `leaving` leaves out no generated id.
    if (each[key] == owner && each["id"] != leaving) found.push_back(&each);
  }
  // Members with equal sort orders keep their order in the list, so a tie gives the same outline
  // every time.
  std::stable_sort(found.begin(), found.end(), [](const base::Json* a, const base::Json* b) {
    return (*a)["sortOrder"].get<std::int64_t>() < (*b)["sortOrder"].get<std::int64_t>();
  });
  std::vector<std::string> ids;
  for (const base::Json* each : found) ids.push_back((*each)["id"].get<std::string>());
  return ids;
}

// Sort orders 0, 1, 2, ... in the order of `ids`.
void localBookNumber(base::Json& list, const std::vector<std::string>& ids) {
  // The result of the lookup is used without a null check, so every id must be in `list`. Callers
  // pass what localBookSiblings found in the same list, plus at most an entry they have already
  // added.
  for (std::size_t i = 0; i < ids.size(); ++i) (*localBookFind(list, ids[i]))["sortOrder"] = static_cast<std::int64_t>(i);
}

// `id` placed at `position` (clamped; none: last) among the members of `list` under `owner`, all renumbered.
void localBookPlace(base::Json& list, const char* key, const base::Json& owner, const std::string& id,
                    std::optional<std::int64_t> position) {
  // The moving entry is taken out before the position is applied, so the position counts among the
  // others. With A, B, C and A moved to 2, the others are B, C and the result is B, C, A, numbered
  // 0, 1, 2.
  std::vector<std::string> ids = localBookSiblings(list, key, owner, id);
  // With two other members, position 9 becomes 2, the end, which is also what no position gives.
  const auto at = std::clamp<std::int64_t>(position.value_or(static_cast<std::int64_t>(ids.size())), 0,
                                           static_cast<std::int64_t>(ids.size()));
  ids.insert(ids.begin() + at, id);
  (*localBookFind(list, id))[key] = owner;
  // Only the group under the new owner is renumbered. When an entry comes from another owner, the
  // caller has to close the gap left there.
  localBookNumber(list, ids);
}

// A position key: absent or null is none; `ok` turns false for anything but a whole number of at least 0.
std::optional<std::int64_t> localBookPosition(const base::Json& body, bool& ok) {
  // `ok` is not set on success, so the caller must start it as true.
  if (!body.contains("position") || body["position"].is_null()) return std::nullopt;
  // The type is tested before the value is read, since reading a number from a text would throw. A
  // number written as 2.0 is parsed as floating point and is refused too.
  if (!body["position"].is_number_integer() || body["position"].get<std::int64_t>() < 0) {
    ok = false;
    return std::nullopt;
  }
  // There is no upper limit here; localBookPlace brings a position that is too large down to the
  // end.
  return body["position"].get<std::int64_t>();
}

// A stable link name from the title ("the-old-mill"), unique in the book.
std::string localBookAnchor(const base::Json& nodes, const std::string& title, bool chapter) {
  // Letters and digits are kept in lower case, and each run of other characters becomes one
  // hyphen, with none at the start or end: "  The Old -- Mill!" gives "the-old-mill".
  std::string slug;
  for (const char c : title) {
    // The cast is needed because isalnum is undefined for negative values, and the bytes of
    // non-ASCII UTF-8 letters are negative where char is signed.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  // A title with nothing usable in it, such as "!!!", still needs a link name.
  if (slug.empty()) slug = chapter ? "chapter" : "section";
  std::string anchor = slug;
  // Counting starts at 2, so the first holder has the bare name: with "the-old-mill" and
  // "the-old-mill-2" taken, the result is "the-old-mill-3". The loop ends because the book holds a
  // finite number of anchors.
  for (int n = 2; std::any_of(nodes.begin(), nodes.end(), [&](const base::Json& node) { return node["anchor"] == anchor; }); ++n) {
    anchor = slug + "-" + std::to_string(n);
  }
  return anchor;
}

// The node is only built here; `nodes` is read just to find a free anchor. The caller must add it
// to the list and then call localBookPlace, which replaces the provisional sort order 0.
base::Json localBookNode(const base::Json& nodes, bool chapter, base::Json parentId, base::Json chapterKind,
                         base::Json sectionKind, const std::string& title) {
  return {{"id", localBookId()},
          {"parentId", std::move(parentId)},
          {"kind", chapter ? "CHAPTER" : "SECTION"},
          {"chapterKind", std::move(chapterKind)},
          {"sectionKind", std::move(sectionKind)},
          {"anchor", localBookAnchor(nodes, title, chapter)},
          {"title", title},
          {"areaKey", nullptr},
          {"levelUp", nullptr},
          {"sortOrder", 0}};
}

// The node and every node below it.
std::set<std::string> localBookSubtree(const base::Json& nodes, const std::string& root) {
  // The list is walked until a pass adds nothing, because a child may be stored before its parent.
  // For C under B, then B under A, with root A: the first pass adds B, the second adds C, the
  // third ends the loop.
  std::set<std::string> ids{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const base::Json& node : nodes) {
      // Chapters have a null parent, so the string test comes before the read. Only a newly
      // inserted id counts as growth, which ends the loop even if parents form a ring.
      if (node["parentId"].is_string() && ids.contains(node["parentId"].get<std::string>()) &&
          ids.insert(node["id"].get<std::string>()).second)
        grew = true;
    }
  }
  return ids;
}

// The book as answered: nodes in outline order (each parent before its children, siblings by sort order).
base::Json localBookAnswer(const base::Json& book) {
  // Work is done on a copy, so the stored order of the nodes stays as it is; header, blocks and
  // pins go out unchanged.
  base::Json answer = book;
  base::Json ordered = base::Json::array();
  std::set<std::string> placed;
  // The walk calls itself for each node's children, which a plain `auto` lambda can't do by name,
  // so it is held in a std::function.
  const std::function<void(const base::Json&)> visit = [&](const base::Json& owner) {
    for (const std::string& id : localBookSiblings(book["nodes"], "parentId", owner)) {
      // Should an id occur twice in the list, the first visit lists every node with that id and
      // later visits are skipped, so nothing is listed twice.
      if (!placed.insert(id).second) continue;
      for (const base::Json& node : book["nodes"]) {
        if (node["id"] == id) ordered.push_back(node);
      }
      visit(base::Json(id));
    }
  };
  // Chapters have a null parent, so the walk starts with them.
  visit(nullptr);
  // Nodes whose parent is gone are still listed, last.
  for (const base::Json& node : book["nodes"]) {
    // This also takes in everything below such a node, in stored order, since the walk from the
    // chapters did not reach it.
    if (!placed.contains(node["id"].get<std::string>())) ordered.push_back(node);
  }
  answer["nodes"] = std::move(ordered);
  return answer;
}

// The sample chapter: two areas of the first scene, pinned there, with a read-aloud and a monster.
void localBookAddSample(base::Json& book, const std::vector<base::Json>& scenes) {
  // The sample is added to whatever the book holds. A second call makes a second chapter with new
  // ids, whose anchor becomes "the-old-mill-2".
  base::Json& nodes = book["nodes"];
  base::Json chapter = localBookNode(nodes, true, nullptr, "CHAPTER", nullptr, "The Old Mill");
  const std::string chapterId = chapter["id"].get<std::string>();
  nodes.push_back(chapter);
  // The chapter must already be in the list, because localBookPlace looks it up by id; with no
  // position it goes after the existing chapters.
  localBookPlace(nodes, "parentId", nullptr, chapterId, std::nullopt);
  struct Area {
    const char* key;
    const char* title;
    double x, y;  // parts of the scene's width and height
  };
  // The positions are fractions, so the pins fit a scene of any size: in a scene 1000 wide and 500
  // high, M1 lies at (300, 200).
  const Area areas[] = {{"M1", "Mill yard", 0.3, 0.4}, {"M2", "Grain loft", 0.7, 0.4}};
  std::vector<std::string> areaIds;
  for (const Area& area : areas) {
    base::Json section = localBookNode(nodes, false, chapterId, nullptr, "AREA", area.title);
    section["areaKey"] = area.key;
    areaIds.push_back(section["id"].get<std::string>());
    nodes.push_back(section);
    localBookPlace(nodes, "parentId", chapterId, areaIds.back(), std::nullopt);
    // Without a scene the areas and their blocks are still made; only the pins are left out.
    if (scenes.empty()) continue;
    const base::Json& scene = scenes.front();
    book["pins"].push_back({{"id", localBookId()},
                            {"nodeId", areaIds.back()},
                            {"sceneId", scene["id"]},
                            {"areaKey", area.key},
                            {"x", scene["width"].get<double>() * area.x},
                            {"y", scene["height"].get<double>() * area.y}});
  }
  // Each block goes last under its node, so the order of the calls is the reading order: in the
  // yard, the read-aloud gets 0 and the text 1.
  const auto addBlock = [&](const std::string& nodeId, const char* type, base::Json body) {
    const std::string id = localBookId();
    book["blocks"].push_back(
        {{"id", id}, {"nodeId", nodeId}, {"type", type}, {"body", std::move(body)}, {"sortOrder", 0}});
    localBookPlace(book["blocks"], "nodeId", nodeId, id, std::nullopt);
  };
  addBlock(areaIds[0], "READ_ALOUD",
           {{"markdown", "Weeds push up between the flagstones. The wheel creaks, though the stream is dry."}});
  addBlock(areaIds[0], "TEXT", {{"markdown", "The goblins in the loft hear anyone who crosses the yard."}});
  addBlock(areaIds[1], "STAT_BLOCK", {{"monsterKey", "goblin"}, {"count", 2}, {"note", "They hide behind the sacks."}});
  book["exists"] = true;
}

// The header of a PUT, checked as the service checks it; an empty text when it is fine.
QString localBookHeaderProblem(const base::Json& body) {
  if (!body.is_object()) return QStringLiteral("The header must be an object.");
  // All five numbers are checked for presence and type first; the lambda below reads them without
  // a check of its own and would throw on a text.
  for (const char* key : {"levelMin", "levelMax", "playersMin", "playersMax", "playersRecommended"}) {
    if (!body.contains(key) || !body[key].is_number_integer()) return QStringLiteral("%1 must be a whole number.").arg(key);
  }
  const auto number = [&](const char* key) { return body[key].get<std::int64_t>(); };
  // Only the outer ends are tested here. Together with the next check, lowest not above highest,
  // both levels end up within 1 to 20.
  if (number("levelMin") < 1 || number("levelMax") > 20) return QStringLiteral("Levels go from 1 to 20.");
  if (number("levelMax") < number("levelMin")) return QStringLiteral("The highest level is below the lowest.");
  if (number("playersMin") < 1) return QStringLiteral("A book is for at least one player.");
  if (number("playersMax") < number("playersMin")) return QStringLiteral("The most players is below the fewest.");
  // With 3 to 5 players, a recommendation of 3, 4 or 5 passes and 6 is refused.
  if (number("playersRecommended") < number("playersMin") || number("playersRecommended") > number("playersMax"))
    return QStringLiteral("The recommended players must be between the fewest and the most.");
  // An absent advancement arrives as null, which is no word of the list, so it is refused and not
  // given a default.
  if (!localBookIsWord(body.value("advancement", base::Json()), {"MILESTONE", "XP"}))
    return QStringLiteral("advancement must be MILESTONE or XP.");
  return {};
}

}  // namespace

// The sample chapter goes in first, and then its read-aloud is revealed through the same command a
// GM's table would send. Without a campaign or a GM the chapter stays, but nothing is revealed.
void LocalService::writeSampleBook(const QString& campaignId) {
  base::Json& book = storedBook(campaignId);
  // The campaign's scenes should be in place before this call, or the sample gets no pins.
  localBookAddSample(book, _scenes[campaignId]);
  // The chapter's read-aloud is revealed as its GM's "BOOK_REVEAL" would: the players' copy and its chat card.
  const Campaign* campaign = findCampaign(campaignId);
  // Without a campaign there is no member list to search, so a default iterator stands in. It must
  // not be compared with anything, which is why the next check tests `campaign` first.
  const auto gm = campaign ? std::find_if(campaign->members.begin(), campaign->members.end(),
                                          [](const Member& member) { return member.role == "GM"; })
                           : std::vector<Member>::const_iterator{};
  if (!campaign || gm == campaign->members.end()) return;
  // Only the first read-aloud in the stored list is revealed. In a book that already had one, that
  // would be the older one, since the sample's blocks are added at the end.
  for (const base::Json& block : book["blocks"]) {
    if (block["type"] != "READ_ALOUD") continue;
    bookRevealCommand(Seat{campaignId, gm->user, nullptr}, "BOOK_REVEAL", {{"target", "BLOCK"}, {"id", block["id"]}});
    break;
  }
}

// Unlike writeSampleBook, this reveals nothing to the players.
void LocalService::writePackBook(const QString& campaignId) {
  base::Json& book = storedBook(campaignId);
  book["exists"] = true;
  localBookAddSample(book, _scenes[campaignId]);
}

// Asking for a book creates it, so callers always get one they can change in place. Creating it
// does not mark it as existing.
base::Json& LocalService::storedBook(const QString& campaignId) {
  auto stored = _books.find(campaignId);
  if (stored == _books.end()) stored = _books.emplace(campaignId, localBookFresh()).first;
  return stored->second;
}

// The merge is by top-level key: a given "nodes" replaces the whole node list, while keys not
// given keep their value. Nothing is checked or renumbered and no table is told, so the caller
// must pass consistent ids, owners and sort orders.
void LocalService::setBook(const QString& campaignId, const base::Json& book) {
  base::Json& stored = storedBook(campaignId);
  if (!book.is_object()) return;
  for (auto each = book.begin(); each != book.end(); ++each) stored[each.key()] = each.value();
}

// Requests pass through the same gates first: membership, GM role, a readable body. Then method
// and path choose the branch. Branches refuse bad input before they change the book, and those
// that change it return through `changed`, which tells the other tables.
Reply LocalService::answerBook(const RecordedRequest& request, const User& user, const QString& campaignId,
                               const QStringList& rest) {
  const Member* member = memberOf(campaignId, user.id);
  // A stranger gets the same 404 as for an unknown campaign, so the answer does not show whether
  // the campaign exists. A member who is no GM gets 403 instead.
  if (!findCampaign(campaignId) || !member) return localBookNotFound();
  if (member->role != "GM") return localBookProblem(403, "FORBIDDEN", QStringLiteral("Only a GM of the campaign may do that."));
  base::Json body;
  try {
    // The body is parsed before the method is looked at, so a body that can't be read is refused
    // for any kind of request.
    body = request.json();
  } catch (...) {
    return localBookProblem(400, "BAD_REQUEST", QStringLiteral("The body is not JSON."));
  }
  base::Json& book = storedBook(campaignId);
  base::Json& nodes = book["nodes"];
  base::Json& blocks = book["blocks"];
  base::Json& pins = book["pins"];
  const QByteArray& method = request.method;
  if (method == "GET") {
    if (!rest.isEmpty()) return localBookNotFound();
    // The exchange clears the delay as it reads it, so it slows one read and the next is answered
    // at once.
    if (const auto delay = std::exchange(_bookReadDelay, std::nullopt)) return Reply::json(localBookAnswer(book)).after(*delay);
    return Reply::json(localBookAnswer(book));
  }
  // The branches below call value() on the body, which throws on anything but an object. DELETE
  // branches do not read the body, so they are let through.
  if (method != "DELETE" && !body.is_object()) return localBookInvalid(QStringLiteral("The body must be an object."));

  // The other users' tables load the book again.
  const auto changed = [&](Reply reply) {
    // The message says only who made the change, not what changed.
    broadcast(campaignId, RealtimeService::direct("BOOK_CHANGED", {{"userId", user.id.toStdString()}}),
              [&](const Seat& seat, bool, const base::Json& envelope) -> std::optional<base::Json> {
                // Users are compared, not seats, so another table of the same user is not told
                // either; the one who made the change has the reply.
                if (seat.user.id == user.id) return std::nullopt;
                return envelope;
              });
    return reply;
  };

  if (rest.isEmpty() && method == "PUT") {
    if (const QString problem = localBookHeaderProblem(body); !problem.isEmpty()) return localBookInvalid(problem);
    // A book never gets both XP advancement and a level-up through these routes: this refuses XP
    // while a chapter has a level-up, and the node PATCH refuses a level-up while the header says
    // XP.
    if (body["advancement"] == "XP" &&
        std::any_of(nodes.begin(), nodes.end(), [](const base::Json& node) { return node["levelUp"].is_object(); }))
      return localBookProblem(409, "CONFLICT", QStringLiteral("Chapters with level-ups need milestone advancement."));
    base::Json header = localBookDefaultHeader();
    // Walking the default header's keys drops unknown keys from the body. Each key is sure to be
    // there, because localBookHeaderProblem has just checked all of them.
    for (auto& [key, value] : header.items()) value = body[key];
    book["header"] = std::move(header);
    book["exists"] = true;
    return changed(Reply::json(localBookAnswer(book)));
  }
  if (rest.size() == 1 && rest[0] == "sample" && method == "POST") {
    localBookAddSample(book, _scenes[campaignId]);
    return changed(Reply::json(localBookAnswer(book)));
  }

  if (rest.size() == 1 && rest[0] == "nodes" && method == "POST") {
    const bool chapter = body.value("kind", base::Json()) == "CHAPTER";
    if (!chapter && body.value("kind", base::Json()) != "SECTION")
      return localBookInvalid(QStringLiteral("kind must be CHAPTER or SECTION."));
    if (!body.value("title", base::Json()).is_string()) return localBookInvalid(QStringLiteral("title must be a text."));
    base::Json parentId = nullptr;
    base::Json chapterKind = nullptr;
    base::Json sectionKind = nullptr;
    if (chapter) {
      // Only an absent chapterKind gets the default; an explicit null is returned as it is and
      // then refused. sectionKind below works the same way.
      chapterKind = body.value("chapterKind", base::Json("CHAPTER"));
      if (!localBookIsWord(chapterKind, kLocalBookChapterKinds)) return localBookInvalid(QStringLiteral("Unknown chapterKind."));
    } else {
      parentId = body.value("parentId", base::Json());
      // Any node may be the parent, so sections can be nested in sections as well as in chapters.
      if (!parentId.is_string() || !localBookFind(nodes, parentId.get<std::string>()))
        return localBookInvalid(QStringLiteral("parentId must name a node of the book."));
      sectionKind = body.value("sectionKind", base::Json("GENERAL"));
      if (!localBookIsWord(sectionKind, kLocalBookSectionKinds)) return localBookInvalid(QStringLiteral("Unknown sectionKind."));
    }
    base::Json node = localBookNode(nodes, chapter, parentId, chapterKind, sectionKind,
                                    QString::fromStdString(body["title"].get<std::string>()).trimmed().toStdString());
    const std::string id = node["id"].get<std::string>();
    // Adding to the list may move its members in memory, so the answer below finds the node again
    // by id.
    nodes.push_back(std::move(node));
    localBookPlace(nodes, "parentId", parentId, id, std::nullopt);
    book["exists"] = true;
    return changed(Reply::json(*localBookFind(nodes, id), 201));
  }

  if (rest.size() >= 2 && rest[0] == "nodes") {
    const std::string nodeId = rest[1].toStdString();
    // The pointer holds as long as the node list does not grow and is not replaced. The DELETE
    // branch replaces it, so it takes what it needs from the node first.
    base::Json* node = localBookFind(nodes, nodeId);
    if (!node) return localBookNotFound(QStringLiteral("No such node."));

    if (rest.size() == 2 && method == "PATCH") {
      // Every key is checked before anything changes.
      const bool chapter = (*node)["kind"] == "CHAPTER";
      if (body.contains("title") && !body["title"].is_string()) return localBookInvalid(QStringLiteral("title must be a text."));
      if (body.contains("chapterKind") && !localBookIsWord(body["chapterKind"], kLocalBookChapterKinds))
        return localBookInvalid(QStringLiteral("Unknown chapterKind."));
      if (body.contains("sectionKind") && !localBookIsWord(body["sectionKind"], kLocalBookSectionKinds))
        return localBookInvalid(QStringLiteral("Unknown sectionKind."));
      if (body.contains("areaKey") &&
          (!body["areaKey"].is_string() || QString::fromStdString(body["areaKey"].get<std::string>()).trimmed().isEmpty()))
        return localBookInvalid(QStringLiteral("areaKey must be a text that is not blank."));
      // A null levelUp skips these checks, because it means the level-up is to be removed.
      if (body.contains("levelUp") && !body["levelUp"].is_null()) {
        const base::Json& levelUp = body["levelUp"];
        if (!chapter) return localBookInvalid(QStringLiteral("Only a chapter has a level-up."));
        // The order matters: `levels` is read as a number only once its type is known, and `note`
        // is reached with [] only when value() has shown it is there, since [] on a const object
        // requires the key.
        if (!levelUp.is_object() || !levelUp.value("levels", base::Json()).is_number_integer() ||
            levelUp["levels"].get<std::int64_t>() < 1 ||
            !(levelUp.value("note", base::Json()).is_null() || levelUp["note"].is_string()))
          return localBookInvalid(QStringLiteral("levelUp must hold at least one level and a note."));
        if (book["header"]["advancement"] == "XP")
          return localBookProblem(409, "CONFLICT", QStringLiteral("Level-ups need milestone advancement."));
      }
      bool ok = true;
      const std::optional<std::int64_t> position = localBookPosition(body, ok);
      if (!ok) return localBookInvalid(QStringLiteral("position must be a whole number of at least 0."));
      // The present parent is the starting value, so a body with only a position reorders the node
      // among its siblings.
      base::Json parentId = (*node)["parentId"];
      if (body.contains("parentId")) {
        if (chapter) return localBookInvalid(QStringLiteral("A chapter has no parent."));
        const base::Json& wanted = body["parentId"];
        if (!wanted.is_string() || !localBookFind(nodes, wanted.get<std::string>()))
          return localBookInvalid(QStringLiteral("parentId must name a node of the book."));
        // The subtree includes the node itself, so it can't become its own parent either. A ring
        // would cut the whole branch off from the chapters, and the outline walk would no longer
        // reach it.
        if (localBookSubtree(nodes, nodeId).contains(wanted.get<std::string>()))
          return localBookInvalid(QStringLiteral("A node cannot move below itself."));
        parentId = wanted;
      }

      // The anchor is not made anew from the changed title, so links to the node keep working.
      if (body.contains("title"))
        (*node)["title"] = QString::fromStdString(body["title"].get<std::string>()).trimmed().toStdString();
      if (body.contains("chapterKind")) (*node)["chapterKind"] = body["chapterKind"];
      if (body.contains("sectionKind")) (*node)["sectionKind"] = body["sectionKind"];
      if (body.contains("areaKey"))
        (*node)["areaKey"] = QString::fromStdString(body["areaKey"].get<std::string>()).trimmed().toStdString();
      if (body.contains("levelUp")) {
        // Only `levels` and `note` are copied, so other keys are dropped, and an absent note is
        // stored as null.
        const base::Json& levelUp = body["levelUp"];
        (*node)["levelUp"] = levelUp.is_null()
                                 ? base::Json(nullptr)
                                 : base::Json{{"levels", levelUp["levels"]}, {"note", levelUp.value("note", base::Json())}};
      }
      // A parentId without a position moves the node to the end, even if the parent is the one it
      // already has.
      if (body.contains("parentId") || position) {
        // This must be a copy taken before the move, because localBookPlace overwrites the node's
        // parentId.
        const base::Json from = (*node)["parentId"];
        localBookPlace(nodes, "parentId", parentId, nodeId, position);
        // This closes the gap in the old group: if b leaves a, b, c, numbered 0, 1, 2, then c
        // becomes 1.
        if (from != parentId) localBookNumber(nodes, localBookSiblings(nodes, "parentId", from));
      }
      return changed(Reply::json(*localBookFind(nodes, nodeId)));
    }
    if (rest.size() == 2 && method == "DELETE") {
      // Both the subtree and the parent are read before the lists are replaced; after that `node`
      // no longer points to anything valid.
      const std::set<std::string> gone = localBookSubtree(nodes, nodeId);
      const base::Json parentId = (*node)["parentId"];
      const auto inGone = [&](const base::Json& each, const char* key) {
        return gone.contains(each[key].get<std::string>());
      };
      // Blocks and pins go with their nodes, so none is left naming a node that is gone. The ones
      // that stay keep their stored order.
      base::Json keptNodes = base::Json::array(), keptBlocks = base::Json::array(), keptPins = base::Json::array();
      for (const base::Json& each : nodes) if (!inGone(each, "id")) keptNodes.push_back(each);
      for (const base::Json& each : blocks) if (!inGone(each, "nodeId")) keptBlocks.push_back(each);
      for (const base::Json& each : pins) if (!inGone(each, "nodeId")) keptPins.push_back(each);
      nodes = std::move(keptNodes);
      blocks = std::move(keptBlocks);
      pins = std::move(keptPins);
      // For a deleted chapter the parent is null, which renumbers the remaining chapters.
      localBookNumber(nodes, localBookSiblings(nodes, "parentId", parentId));
      return changed(Reply::empty());
    }
    if (rest.size() == 3 && rest[2] == "blocks" && method == "POST") {
      if (!localBookIsWord(body.value("type", base::Json()), kLocalBookBlockTypes))
        return localBookInvalid(QStringLiteral("Unknown block type."));
      // Only the outer shape is checked; what a body holds for its block type is stored as sent.
      if (!body.value("body", base::Json()).is_object()) return localBookInvalid(QStringLiteral("body must be an object."));
      bool ok = true;
      const std::optional<std::int64_t> position = localBookPosition(body, ok);
      if (!ok) return localBookInvalid(QStringLiteral("position must be a whole number of at least 0."));
      const std::string id = localBookId();
      blocks.push_back({{"id", id}, {"nodeId", nodeId}, {"type", body["type"]}, {"body", body["body"]}, {"sortOrder", 0}});
      // The block must be in the list before it is placed; its sort order 0 is replaced here.
      localBookPlace(blocks, "nodeId", nodeId, id, position);
      return changed(Reply::json(*localBookFind(blocks, id), 201));
    }
    if (rest.size() == 3 && rest[2] == "pin" && method == "PUT") {
      if ((*node)["kind"] == "CHAPTER") return localBookProblem(409, "CONFLICT", QStringLiteral("Only a section has a pin."));
      // A section not keyed yet is pinned with an empty key.
      const base::Json areaKey = (*node)["areaKey"].is_string() ? (*node)["areaKey"] : base::Json("");
      const base::Json& sceneId = body.value("sceneId", base::Json());
      const std::vector<base::Json>& scenes = _scenes[campaignId];
      // The scene must belong to this campaign; the search covers only the campaign's own scenes.
      if (!sceneId.is_string() || std::none_of(scenes.begin(), scenes.end(), [&](const base::Json& s) { return s["id"] == sceneId; }))
        return localBookInvalid(QStringLiteral("sceneId must name a scene of the campaign."));
      // The numbers must be finite, but they are not compared with the size of the scene.
      for (const char* key : {"x", "y"}) {
        if (!body.value(key, base::Json()).is_number() || !std::isfinite(body[key].get<double>()))
          return localBookInvalid(QStringLiteral("%1 must be a number.").arg(key));
      }
      // A section keeps one pin, which keeps its id when it moves; the moved pin is listed last.
      base::Json pin = {{"id", localBookId()}, {"nodeId", nodeId}, {"sceneId", sceneId}, {"areaKey", areaKey},
                        {"x", body["x"].get<double>()}, {"y", body["y"].get<double>()}};
      base::Json kept = base::Json::array();
      for (const base::Json& each : pins) {
        if (each["nodeId"] == nodeId) {
          // The new id made above is used only when the section had no pin.
          pin["id"] = each["id"];
        } else {
          kept.push_back(each);
        }
      }
      kept.push_back(pin);
      pins = std::move(kept);
      return changed(Reply::json(pin));
    }
    if (rest.size() == 3 && rest[2] == "pin" && method == "DELETE") {
      // A section without a pin gets the same answer, and the other tables are still told.
      base::Json kept = base::Json::array();
      for (const base::Json& each : pins) {
        if (each["nodeId"] != nodeId) kept.push_back(each);
      }
      pins = std::move(kept);
      return changed(Reply::empty());
    }
    return localBookNotFound();
  }

  if (rest.size() == 2 && rest[0] == "blocks") {
    const std::string blockId = rest[1].toStdString();
    base::Json* block = localBookFind(blocks, blockId);
    if (!block) return localBookNotFound(QStringLiteral("No such block."));
    if (method == "PATCH") {
      if (body.contains("body") && !body["body"].is_object()) return localBookInvalid(QStringLiteral("body must be an object."));
      // The faults apply only to a PATCH that carries a body; one that only moves the block is not
      // affected. The fault is not cleared here, so it applies again to the next such request.
      if (body.contains("body")) {
        switch (_bookBodyFault) {
          case BodyFault::refused:
            // The refused, unavailable and unreachable cases return before anything is stored or
            // any table is told.
            return localBookProblem(422, "INVALID", QString::fromUtf8(bookBodyRefusal));
          case BodyFault::unavailable:
            return localBookProblem(503, "UNAVAILABLE", QStringLiteral("The service is busy."));
          case BodyFault::unreachable:
            return Reply::drop();
          case BodyFault::slow:
            (*block)["body"] = body["body"];
            // Here the change is stored and told to the others at once; only the sender's answer
            // comes late.
            return changed(Reply::json(*block).after(slowAnswer));
          case BodyFault::none:
            break;
        }
      }
      bool ok = true;
      const std::optional<std::int64_t> position = localBookPosition(body, ok);
      // The position is checked before the body is stored, so a refused request leaves the block
      // as it was.
      if (!ok) return localBookInvalid(QStringLiteral("position must be a whole number of at least 0."));
      if (body.contains("body")) (*block)["body"] = body["body"];
      // The owner passed is the block's own node, so a block changes its place within the node but
      // not the node.
      if (position) localBookPlace(blocks, "nodeId", (*block)["nodeId"], blockId, position);
      return changed(Reply::json(*localBookFind(blocks, blockId)));
    }
    if (method == "DELETE") {
      // The node's id is copied because `block` points into the list that is replaced below, and
      // the renumbering still needs it.
      const base::Json nodeId = (*block)["nodeId"];
      base::Json kept = base::Json::array();
      for (const base::Json& each : blocks) {
        if (each["id"] != blockId) kept.push_back(each);
      }
      blocks = std::move(kept);
      // With blocks 0, 1, 2 and the middle one deleted, the last becomes 1.
      localBookNumber(blocks, localBookSiblings(blocks, "nodeId", nodeId));
      return changed(Reply::empty());
    }
  }
  // Unknown paths end here, and so do known paths with a method that has no branch.
  return localBookNotFound();
}

}  // namespace server
