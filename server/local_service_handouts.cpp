// The local service's handouts, roll tables and table pictures: the GM's handouts, roll tables (with the
// roll on one) and uploaded table pictures over REST, and the realtime commands that show the players a
// handout or one picture on their tables. Everything here is for the GMs of the campaign; each command is
// acked with the sequence number of its event, which every member's table receives. A change of a handout
// or a table tells the other users' tables "BOOK_CHANGED", one of a table picture the GMs'
// "TABLE_IMAGES_CHANGED".
#include <QUuid>
#include <algorithm>
#include <utility>

#include "server/local_service.h"

namespace server {

namespace {

using Realtime = RealtimeService;

bool showText(const base::Json& record, const char* key) { return record.contains(key) && record[key].is_string(); }

std::vector<base::Json>::iterator showFind(std::vector<base::Json>& list, const base::Json& id) {
  return std::find_if(list.begin(), list.end(), [&](const base::Json& record) { return record["id"] == id; });
}

// A handout as the players hold it when shown: {"id", "title", "body", "imageAssetId"?}.
base::Json shownCopy(const base::Json& handout) {
  base::Json copy = {{"id", handout["id"]}, {"title", handout["title"]}, {"body", handout["body"]}};
  if (handout["imageAssetId"].is_string()) copy["imageAssetId"] = handout["imageAssetId"];
  return copy;
}

base::Json handoutCard(const base::Json& handout) {
  base::Json card = {{"kind", "HANDOUT"}, {"handout", {{"id", handout["id"]}, {"title", handout["title"]}}}};
  if (handout["imageAssetId"].is_string()) card["handout"]["imageAssetId"] = handout["imageAssetId"];
  return card;
}

}  // namespace

QString LocalService::addHandout(const QString& campaignId, const QString& title, const QString& body,
                                 std::optional<QString> imageAssetId) {
  std::vector<base::Json>& handouts = _shows[campaignId].handouts;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  handouts.push_back({{"id", id.toStdString()},
                      {"title", title.toStdString()},
                      {"body", body.toStdString()},
                      {"imageAssetId", imageAssetId ? base::Json(imageAssetId->toStdString()) : base::Json()},
                      {"sortOrder", static_cast<std::int64_t>(handouts.size())}});
  return id;
}

namespace {

Reply handoutProblem(int status, const char* code, const char* detail) {
  return Reply::problem(status, QString::fromLatin1(code), QString::fromUtf8(detail));
}

Reply handoutInvalid(const char* detail) { return handoutProblem(400, "VALIDATION_FAILED", detail); }

// A key that must be a text when present (null too when `nullable`).
bool handoutTextOk(const base::Json& body, const char* key, bool nullable = false) {
  if (!body.contains(key)) return true;
  return body[key].is_string() || (nullable && body[key].is_null());
}

std::int64_t nextSortOrder(const std::vector<base::Json>& records) {
  std::int64_t next = 0;
  for (const base::Json& record : records) next = std::max(next, record.value("sortOrder", std::int64_t{0}) + 1);
  return next;
}

// The rows of a roll table as sent: each {"weight": a whole number from 1, "text": a text}; none when a
// row is not.
std::optional<base::Json> tableRowsOf(const base::Json& rows) {
  if (!rows.is_array()) return std::nullopt;
  base::Json list = base::Json::array();
  for (const base::Json& row : rows) {
    if (!row.is_object() || !row.contains("weight") || !row["weight"].is_number_integer() || !row.contains("text") ||
        !row["text"].is_string() || row["weight"].get<std::int64_t>() < 1 ||
        row["weight"].get<std::int64_t>() > 1000000)
      return std::nullopt;
    list.push_back({{"weight", row["weight"]}, {"text", row["text"]}});
  }
  return list;
}

// The title a book picture goes on the table with: its caption, else its section's title, else
// "Untitled section".
std::string blockTableTitle(const base::Json& book, const base::Json& block) {
  const auto trimmed = [](const base::Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed().toStdString() : std::string();
  };
  if (std::string caption = trimmed(block["body"].value("caption", base::Json())); !caption.empty()) return caption;
  for (const base::Json& node : book["nodes"]) {
    if (node["id"] != block["nodeId"]) continue;
    if (std::string title = trimmed(node.value("title", base::Json())); !title.empty()) return title;
  }
  return "Untitled section";
}

}  // namespace

void LocalService::bookChangedBy(const QString& campaignId, const User& user) {
  broadcast(campaignId, Realtime::direct("BOOK_CHANGED", {{"userId", user.id.toStdString()}}),
            [&](const Seat& seat, bool, const base::Json& envelope) -> std::optional<base::Json> {
              if (seat.user.id == user.id) return std::nullopt;
              return envelope;
            });
}

void LocalService::tableImagesChanged(const QString& campaignId) {
  broadcast(campaignId, Realtime::direct("TABLE_IMAGES_CHANGED"),
            [](const Seat&, bool gm, const base::Json& envelope) -> std::optional<base::Json> {
              if (!gm) return std::nullopt;
              return envelope;
            });
}

Reply LocalService::answerHandouts(const RecordedRequest& request, const User& user, const QString& campaignId,
                                   const QStringList& rest) {
  const Member* member = memberOf(campaignId, user.id);
  if (!member) return handoutProblem(404, "NOT_FOUND", "No such campaign.");
  // The players see only what is shown to them, through the realtime state.
  if (member->role != "GM") return handoutProblem(403, "FORBIDDEN", "Only a GM of the campaign may do that.");
  Shows& shows = _shows[campaignId];
  const auto answered = [&](const base::Json& handout) {
    base::Json record = handout;
    record["shown"] = std::find(shows.shown.begin(), shows.shown.end(), handout["id"].get<std::string>()) !=
                      shows.shown.end();
    return record;
  };
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    return handoutProblem(400, "BAD_REQUEST", "The body is not JSON.");
  }
  if (rest.isEmpty() && request.method == "GET") {
    base::Json list = base::Json::array();
    for (const base::Json& handout : shows.handouts) list.push_back(answered(handout));
    return Reply::json(list);
  }
  if (rest.isEmpty() && request.method == "POST") {
    if (!body.is_object()) return handoutInvalid("The body must be an object.");
    if (!handoutTextOk(body, "title") || !handoutTextOk(body, "body") || !handoutTextOk(body, "imageAssetId", true))
      return handoutInvalid("A handout's title and body are texts, its picture an asset id or null.");
    base::Json handout = {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                          {"title", body.value("title", std::string())},
                          {"body", body.value("body", std::string())},
                          {"imageAssetId", body.value("imageAssetId", base::Json())},
                          {"sortOrder", nextSortOrder(shows.handouts)}};
    shows.handouts.push_back(handout);
    bookChangedBy(campaignId, user);
    return Reply::json(answered(handout), 201);
  }
  if (rest.size() != 1) return handoutProblem(404, "NOT_FOUND", "No such resource.");
  const auto handout = showFind(shows.handouts, rest[0].toStdString());
  if (handout == shows.handouts.end()) return handoutProblem(404, "NOT_FOUND", "Handout not found");
  if (request.method == "PATCH") {
    if (!body.is_object()) return handoutInvalid("The body must be an object.");
    if (!handoutTextOk(body, "title") || !handoutTextOk(body, "body") || !handoutTextOk(body, "imageAssetId", true))
      return handoutInvalid("A handout's title and body are texts, its picture an asset id or null.");
    for (const char* key : {"title", "body", "imageAssetId"}) {
      if (body.contains(key)) (*handout)[key] = body[key];
    }
    bookChangedBy(campaignId, user);
    return Reply::json(answered(*handout));
  }
  if (request.method == "DELETE") {
    const std::string id = (*handout)["id"].get<std::string>();
    shows.handouts.erase(handout);
    // A shown handout leaves the players' Journal, and its picture the table, with it.
    const auto shown = std::find(shows.shown.begin(), shows.shown.end(), id);
    if (shown != shows.shown.end()) {
      shows.shown.erase(shown);
      const std::int64_t seq = ++tableOf(campaignId).seq;
      broadcast(campaignId, Realtime::event(seq, "HANDOUT_HIDDEN", {{"id", id}}));
    }
    takeDownIfShown(campaignId, {{"kind", "HANDOUT"}, {"id", id}});
    bookChangedBy(campaignId, user);
    return Reply::empty();
  }
  return handoutProblem(404, "NOT_FOUND", "No such resource.");
}

QString LocalService::addRollTable(const QString& campaignId, const QString& name,
                                   const std::vector<std::pair<int, QString>>& rows) {
  std::vector<base::Json>& tables = _shows[campaignId].tables;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  base::Json list = base::Json::array();
  for (const auto& [weight, text] : rows) list.push_back({{"weight", weight}, {"text", text.toStdString()}});
  tables.push_back({{"id", id.toStdString()},
                    {"name", name.toStdString()},
                    {"rows", std::move(list)},
                    {"sortOrder", nextSortOrder(tables)}});
  return id;
}

// The campaign's roll tables, for its GMs, in sort order, and the roll on one for an audience.
Reply LocalService::answerRollTables(const RecordedRequest& request, const User& user, const QString& campaignId,
                                     const QStringList& rest) {
  const Member* member = memberOf(campaignId, user.id);
  if (!member) return handoutProblem(404, "NOT_FOUND", "No such campaign.");
  if (member->role != "GM") return handoutProblem(403, "FORBIDDEN", "Only a GM of the campaign may do that.");
  std::vector<base::Json>& tables = _shows[campaignId].tables;
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    return handoutProblem(400, "BAD_REQUEST", "The body is not JSON.");
  }
  if (rest.isEmpty() && request.method == "GET") {
    std::vector<base::Json> sorted = tables;
    std::stable_sort(sorted.begin(), sorted.end(), [](const base::Json& a, const base::Json& b) {
      return a["sortOrder"].get<std::int64_t>() < b["sortOrder"].get<std::int64_t>();
    });
    return Reply::json(base::Json(sorted));
  }
  const char* rowsProblem = "A table's name is a text and its rows a list of {weight, text}, each weight from 1.";
  if (rest.isEmpty() && request.method == "POST") {
    if (!body.is_object()) return handoutInvalid("The body must be an object.");
    const std::optional<base::Json> rows = tableRowsOf(body.value("rows", base::Json::array()));
    if (!handoutTextOk(body, "name") || !rows) return handoutInvalid(rowsProblem);
    base::Json table = {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                        {"name", body.value("name", std::string())},
                        {"rows", *rows},
                        {"sortOrder", nextSortOrder(tables)}};
    tables.push_back(table);
    bookChangedBy(campaignId, user);
    return Reply::json(table, 201);
  }
  if (rest.isEmpty() || rest.size() > 2) return handoutProblem(404, "NOT_FOUND", "No such resource.");
  const auto table = showFind(tables, rest[0].toStdString());
  if (table == tables.end()) return handoutProblem(404, "NOT_FOUND", "Roll table not found");
  if (rest.size() == 2) {
    if (rest[1] != "roll" || request.method != "POST") return handoutProblem(404, "NOT_FOUND", "No such resource.");
    const std::string visibility = body.is_object() ? body.value("visibility", std::string()) : std::string();
    if (visibility != "PUBLIC" && visibility != "GM" && visibility != "SELF")
      return handoutInvalid("A roll's visibility is PUBLIC, GM or SELF.");
    std::int64_t sides = 0;
    for (const base::Json& row : (*table)["rows"]) sides += row["weight"].get<std::int64_t>();
    if (sides < 1) return handoutProblem(409, "CONFLICT", "That table has no rows to roll on.");
    const std::string expression = "1d" + std::to_string(sides);
    base::Json record = talkRecord(campaignId, user);
    record["expression"] = expression;
    record["result"] = rollDice(expression);
    // The number rolled picks the row whose run of weights holds it.
    const std::int64_t total = record["result"]["total"].get<std::int64_t>();
    std::int64_t reached = 0;
    std::string rowText;
    for (const base::Json& row : (*table)["rows"]) {
      reached += row["weight"].get<std::int64_t>();
      if (total <= reached) {
        rowText = row["text"].get<std::string>();
        break;
      }
    }
    record["visibility"] = visibility;
    record["tableRoll"] = {{"tableId", (*table)["id"]}, {"tableName", (*table)["name"]}, {"rowText", rowText}};
    record["createdAt"] = talkTime().toIso8601();
    pushRoll(campaignId, record);
    return Reply::json(record, 201);
  }
  if (request.method == "PATCH") {
    if (!body.is_object()) return handoutInvalid("The body must be an object.");
    const std::optional<base::Json> rows = tableRowsOf(body.value("rows", (*table)["rows"]));
    if (!handoutTextOk(body, "name") || !rows) return handoutInvalid(rowsProblem);
    if (body.contains("name")) (*table)["name"] = body["name"];
    (*table)["rows"] = *rows;
    bookChangedBy(campaignId, user);
    return Reply::json(*table);
  }
  if (request.method == "DELETE") {
    tables.erase(table);
    bookChangedBy(campaignId, user);
    return Reply::empty();
  }
  return handoutProblem(404, "NOT_FOUND", "No such resource.");
}

QString LocalService::addTableImage(const QString& campaignId, const QString& name, const QString& assetId,
                                    std::optional<base::Timestamp> lastShownAt) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  _shows[campaignId].images.push_back(
      {{"id", id.toStdString()},
       {"name", name.toStdString()},
       {"assetId", assetId.toStdString()},
       {"createdAt", base::Timestamp::now().toIso8601()},
       {"lastShownAt", lastShownAt ? base::Json(lastShownAt->toIso8601()) : base::Json()}});
  return id;
}

// The GM's uploaded table pictures: "api/campaigns/{campaign}/table/images[/{id}]".
Reply LocalService::answerTableImages(const RecordedRequest& request, const User& user, const QString& campaignId,
                                      const QStringList& rest) {
  const Member* member = memberOf(campaignId, user.id);
  if (!member) return handoutProblem(404, "NOT_FOUND", "No such campaign.");
  if (member->role != "GM") return handoutProblem(403, "FORBIDDEN", "Only a GM of the campaign may do that.");
  if (rest.isEmpty() || rest[0] != "images" || rest.size() > 2)
    return handoutProblem(404, "NOT_FOUND", "No such resource.");
  Shows& shows = _shows[campaignId];
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    return handoutProblem(400, "BAD_REQUEST", "The body is not JSON.");
  }
  const auto nameOf = [&]() -> std::optional<std::string> {
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) return std::nullopt;
    const QString name = QString::fromStdString(body["name"].get<std::string>()).trimmed();
    if (name.isEmpty() || name.size() > 200) return std::nullopt;
    return name.toStdString();
  };
  const char* nameProblem = "A picture's name is a text of 1 to 200 characters.";
  if (rest.size() == 1 && request.method == "GET") return Reply::json(base::Json(shows.images));
  if (rest.size() == 1 && request.method == "POST") {
    if (std::exchange(_refuseTableImage, false)) return handoutProblem(503, "UNAVAILABLE", "Try again later.");
    const std::optional<std::string> name = nameOf();
    if (!name) return handoutInvalid(nameProblem);
    if (!body.contains("assetId") || !body["assetId"].is_string() || body["assetId"].get<std::string>().empty())
      return handoutInvalid("A table picture needs the id of its uploaded asset.");
    const QString id = addTableImage(campaignId, QString::fromStdString(*name),
                                     QString::fromStdString(body["assetId"].get<std::string>()));
    tableImagesChanged(campaignId);
    return Reply::json(*showFind(shows.images, id.toStdString()), 201);
  }
  if (rest.size() != 2) return handoutProblem(404, "NOT_FOUND", "No such resource.");
  const auto image = showFind(shows.images, rest[1].toStdString());
  if (image == shows.images.end()) return handoutProblem(404, "NOT_FOUND", "No such picture.");
  if (request.method == "PATCH") {
    const std::optional<std::string> name = nameOf();
    if (!name) return handoutInvalid(nameProblem);
    (*image)["name"] = *name;
    tableImagesChanged(campaignId);
    return Reply::json(*image);
  }
  if (request.method == "DELETE") {
    const base::Json source = {{"kind", "IMAGE"}, {"id", (*image)["id"]}};
    shows.images.erase(image);
    takeDownIfShown(campaignId, source);
    tableImagesChanged(campaignId);
    return Reply::empty();
  }
  return handoutProblem(404, "NOT_FOUND", "No such resource.");
}

void LocalService::takeDownIfShown(const QString& campaignId, const base::Json& source) {
  base::Json& onTable = _shows[campaignId].onTable;
  if (!onTable.is_object() || onTable["source"] != source) return;
  onTable = nullptr;
  const std::int64_t seq = ++tableOf(campaignId).seq;
  broadcast(campaignId, Realtime::event(seq, "TABLE_TAKEN_DOWN"));
}

void LocalService::addSampleShows(const QString& campaignId) {
  // The village map's smallest level is one tile of the whole village: the sample's picture.
  std::map<QString, QByteArray> tiles = villageMapFiles();
  int smallest = 0;
  while (tiles.contains(QStringLiteral("tiles/%1/0_0.png").arg(smallest + 1))) ++smallest;
  StoredAsset asset{.scope = QStringLiteral("campaign:") + campaignId, .kind = "HANDOUT", .name = "Village"};
  asset.signature = QUuid::createUuid().toString(QUuid::Id128);
  asset.files[QStringLiteral("image")] = tiles[QStringLiteral("tiles/%1/0_0.png").arg(smallest)];
  asset.declared[QStringLiteral("image")] = {"image/png", asset.files[QStringLiteral("image")].size()};
  asset.complete = true;
  const QString pictureId = QStringLiteral("asset-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
  _assets.emplace_back(pictureId, std::move(asset));

  // A notice with the village's picture, on the table since the session began; a letter the players hold.
  addHandout(campaignId, QStringLiteral("Notice on the mill door"),
             QStringLiteral("**Wanted:** brave souls to clear the *old mill* of goblins.\n\n"
                            "Ask for Maren at the Green Goose."),
             pictureId);
  const QString letter = addHandout(campaignId, QStringLiteral("Maren's letter"),
                                    QStringLiteral("Friends, the goblins came by the west road. Watch the pond."));
  Shows& shows = _shows[campaignId];
  shows.shown.push_back(letter.toStdString());
  // Its card in the chat, as showing it from the table posts one.
  const auto held = showFind(shows.handouts, base::Json(letter.toStdString()));
  if (held != shows.handouts.end()) {
    const Seat gm{campaignId, User{QStringLiteral("dev-game-master"), QStringLiteral("Game Master")}, nullptr};
    postCard(gm, handoutCard(*held));
  }
  addRollTable(campaignId, QStringLiteral("Village rumours"),
               {{2, QStringLiteral("The miller owes the goblins money.")},
                {1, QStringLiteral("A wolf was seen near the pond.")},
                {1, QStringLiteral("The Green Goose waters its ale.")}});
  const base::Timestamp yesterday = base::Timestamp::now().plusMicros(-24LL * 3600 * 1000 * 1000);
  const QString shownYesterday =
      addTableImage(campaignId, QStringLiteral("Village from the hill"), pictureId, yesterday);
  addTableImage(campaignId, QStringLiteral("Mill at dusk"), pictureId);
  shows.onTable = {{"source", {{"kind", "IMAGE"}, {"id", shownYesterday.toStdString()}}},
                   {"assetId", pictureId.toStdString()},
                   {"title", "Village from the hill"}};
}

base::Json LocalService::postCard(const Seat& seat, base::Json card) {
  const base::Json record = {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                             {"campaignId", seat.campaignId.toStdString()},
                             {"authorId", seat.user.id.toStdString()},
                             {"authorName", seat.user.displayName.toStdString()},
                             {"body", ""},
                             {"whisperTo", base::Json::array()},
                             {"createdAt", talkTime().toIso8601()},
                             {"card", std::move(card)}};
  _talk[seat.campaignId].addMessage(record);
  broadcast(seat.campaignId, Realtime::direct("CHAT_MESSAGE", record));
  return record;
}

void LocalService::addShowsTo(const QString& campaignId, base::Json& snapshot) {
  Shows& shows = _shows[campaignId];
  base::Json handouts = base::Json::array();
  for (const std::string& id : shows.shown) {
    const auto handout = showFind(shows.handouts, id);
    if (handout != shows.handouts.end()) handouts.push_back(shownCopy(*handout));
  }
  snapshot["handouts"] = std::move(handouts);
  snapshot["table"] = shows.onTable;
  base::Json blocks = base::Json::array();
  for (const auto& [id, copy] : shows.blocks) blocks.push_back(copy);
  base::Json pins = base::Json::array();
  for (const auto& [id, copy] : shows.pins) pins.push_back(copy);
  snapshot["book"] = {{"revealed", shows.revealed}, {"blocks", std::move(blocks)}, {"pins", std::move(pins)}};
}

bool LocalService::answerShows(const RealtimeConnection& connection, const Seat& seat, const std::string& cmdId,
                               const std::string& type, const base::Json& payload) {
  static const std::set<std::string> kinds = {"HANDOUT_SHOW", "HANDOUT_HIDE", "TABLE_SHOW",
                                              "TABLE_TAKE_DOWN", "BOOK_REVEAL", "BOOK_HIDE"};
  if (!kinds.contains(type)) return false;
  if (std::exchange(_loseShowCommand, false)) {
    _realtime->close(connection);
    return true;
  }
  const auto refuse = [&](const char* code, const std::string& detail) {
    _realtime->sendTo(connection, Realtime::reject(cmdId, code, detail));
    return true;
  };
  const Member* member = memberOf(seat.campaignId, seat.user.id);
  if (!member || member->role != "GM") return refuse("FORBIDDEN", "Only a GM of the campaign may do that.");
  Shows& shows = _shows[seat.campaignId];
  ShowOutcome outcome;
  bool imagesShown = false;  // a table picture's last-shown time changed
  if (type == "BOOK_REVEAL" || type == "BOOK_HIDE") {
    outcome = bookRevealCommand(seat, type, payload);
  } else if (type == "HANDOUT_SHOW" || type == "HANDOUT_HIDE") {
    if (!showText(payload, "id")) return refuse("VALIDATION_FAILED", "The payload needs a handout id.");
    const std::string id = payload["id"].get<std::string>();
    const auto handout = showFind(shows.handouts, id);
    if (handout == shows.handouts.end()) return refuse("NOT_FOUND", "No such handout.");
    const auto shown = std::find(shows.shown.begin(), shows.shown.end(), id);
    if (type == "HANDOUT_SHOW") {
      if (shown == shows.shown.end()) shows.shown.push_back(id);
      outcome.events.emplace_back("HANDOUT_SHOWN", shownCopy(*handout));
      outcome.reply["message"] = postCard(seat, handoutCard(*handout));
    } else {
      if (shown != shows.shown.end()) shows.shown.erase(shown);
      outcome.events.emplace_back("HANDOUT_HIDDEN", base::Json{{"id", id}});
    }
  } else if (type == "TABLE_SHOW") {
    const base::Json source = payload.value("source", base::Json());
    if (!source.is_object() || !showText(source, "kind") || !showText(source, "id"))
      return refuse("VALIDATION_FAILED", "The payload needs a source {kind, id}.");
    const std::string kind = source["kind"].get<std::string>();
    base::Json onTable;
    if (kind == "HANDOUT") {
      const auto handout = showFind(shows.handouts, source["id"]);
      if (handout == shows.handouts.end()) return refuse("NOT_FOUND", "No such handout.");
      if (!(*handout)["imageAssetId"].is_string()) return refuse("VALIDATION_FAILED", "That handout has no picture.");
      onTable = {{"source", source}, {"assetId", (*handout)["imageAssetId"]}, {"title", (*handout)["title"]}};
      // The handout's picture on the table also shows the handout, with its card in the chat.
      const std::string id = source["id"].get<std::string>();
      if (std::find(shows.shown.begin(), shows.shown.end(), id) == shows.shown.end()) {
        shows.shown.push_back(id);
        outcome.events.emplace_back("HANDOUT_SHOWN", shownCopy(*handout));
        outcome.reply["message"] = postCard(seat, handoutCard(*handout));
      }
    } else if (kind == "IMAGE") {
      const auto image = showFind(shows.images, source["id"]);
      if (image == shows.images.end()) return refuse("NOT_FOUND", "No such picture.");
      onTable = {{"source", source}, {"assetId", (*image)["assetId"]}, {"title", (*image)["name"]}};
      (*image)["lastShownAt"] = base::Timestamp::now().toIso8601();
      imagesShown = true;
    } else if (kind == "BLOCK") {
      const base::Json& book = storedBook(seat.campaignId);
      const auto block = std::find_if(book["blocks"].begin(), book["blocks"].end(),
                                      [&](const base::Json& each) { return each["id"] == source["id"]; });
      if (block == book["blocks"].end()) return refuse("NOT_FOUND", "No such block.");
      const base::Json asset =
          (*block)["body"].is_object() ? (*block)["body"].value("assetId", base::Json()) : base::Json();
      if (!asset.is_string()) return refuse("VALIDATION_FAILED", "That block has no picture.");
      onTable = {{"source", source}, {"assetId", asset}, {"title", blockTableTitle(book, *block)}};
    } else {
      return refuse("VALIDATION_FAILED", "A source's kind is HANDOUT, BLOCK or IMAGE.");
    }
    if (shows.onTable.is_object() && shows.onTable["source"] != source) outcome.reply["replaced"] = shows.onTable["title"];
    shows.onTable = onTable;
    outcome.events.emplace_back("TABLE_SHOWN", onTable);
  } else {
    shows.onTable = nullptr;
    outcome.events.emplace_back("TABLE_TAKEN_DOWN", base::Json::object());
  }
  if (outcome.refused) return refuse(outcome.refused->first.c_str(), outcome.refused->second);
  std::optional<base::Json> reply;
  if (!outcome.reply.empty()) reply = outcome.reply;
  Table& table = tableOf(seat.campaignId);
  for (std::size_t i = 0; i < outcome.events.size(); ++i) {
    const std::int64_t seq = ++table.seq;
    const bool own = i + 1 == outcome.events.size();
    if (own) {
      table.applied.push_back({seq, cmdId, seat.user.id});
      _realtime->sendTo(connection, Realtime::ack(cmdId, seq, reply));
    }
    broadcast(seat.campaignId, Realtime::event(seq, outcome.events[i].first, outcome.events[i].second,
                                               own ? std::optional(cmdId) : std::nullopt));
  }
  if (imagesShown) tableImagesChanged(seat.campaignId);
  return true;
}

}  // namespace server
