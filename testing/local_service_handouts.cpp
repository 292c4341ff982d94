// The local service's handouts and table pictures: the GM's handouts over REST, and the realtime commands
// that show the players a handout or one picture on their tables. Every command here is for the GMs of the
// campaign; each is acked with the sequence number of its event, which every member's table receives.
#include <QUuid>
#include <algorithm>
#include <utility>

#include "testing/local_service.h"

namespace testing_support {

namespace {

using Realtime = TestRealtimeService;

// Tested before a value is read as a string, as payloads come from the client.
bool showText(const base::Json& record, const char* key) { return record.contains(key) && record[key].is_string(); }

// Returns the list's end when nothing matches. The iterator is valid only until the list grows.
std::vector<base::Json>::iterator showFind(std::vector<base::Json>& list, const base::Json& id) {
  return std::find_if(list.begin(), list.end(), [&](const base::Json& record) { return record["id"] == id; });
}

// A handout as the players hold it when shown: {"id", "title", "body", "imageAssetId"?}.
base::Json shownCopy(const base::Json& handout) {
  base::Json copy = {{"id", handout["id"]}, {"title", handout["title"]}, {"body", handout["body"]}};
  // Without a picture the key is left out here, while the stored handout holds a null.
  if (handout["imageAssetId"].is_string()) copy["imageAssetId"] = handout["imageAssetId"];
  return copy;
}

// The chat card names the handout but leaves out its body.
base::Json handoutCard(const base::Json& handout) {
  base::Json card = {{"kind", "HANDOUT"}, {"handout", {{"id", handout["id"]}, {"title", handout["title"]}}}};
  if (handout["imageAssetId"].is_string()) card["handout"]["imageAssetId"] = handout["imageAssetId"];
  return card;
}

}  // namespace

// Adds a handout that no player sees yet; it takes "HANDOUT_SHOW", or its picture on the table, to
// show it.
QString LocalService::addHandout(const QString& campaignId, const QString& title, const QString& body,
                                 std::optional<QString> imageAssetId) {
  std::vector<base::Json>& handouts = _shows[campaignId].handouts;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The size is read before the push, so the first handout gets sort order 0 and the second 1.
  handouts.push_back({{"id", id.toStdString()},
                      {"title", title.toStdString()},
                      {"body", body.toStdString()},
                      {"imageAssetId", imageAssetId ? base::Json(imageAssetId->toStdString()) : base::Json()},
                      {"sortOrder", static_cast<std::int64_t>(handouts.size())}});
  return id;
}

Reply LocalService::answerHandouts(const RecordedRequest& request, const User& user, const QString& campaignId,
                                   const QStringList& rest) {
  const Member* member = memberOf(campaignId, user.id);
  // Someone outside the campaign gets 404, a member who is not a GM gets 403.
  if (!member) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such campaign."));
  // The players see only what is shown to them, through the realtime state.
  if (member->role != "GM")
    return Reply::problem(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Only a GM of the campaign may do that."));
  if (!rest.isEmpty() || request.method != "GET")
    return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such resource."));
  const Shows& shows = _shows[campaignId];
  base::Json list = base::Json::array();
  for (const base::Json& handout : shows.handouts) {
    base::Json record = handout;
    // Worked out for each request from the list of shown ids; the stored handout has no such
    // field.
    record["shown"] = std::find(shows.shown.begin(), shows.shown.end(), handout["id"].get<std::string>()) !=
                      shows.shown.end();
    list.push_back(std::move(record));
  }
  return Reply::json(list);
}

// Weights and texts are stored as given, without a check, and rows keep their order. Sort orders
// count up from 0 as for handouts.
QString LocalService::addRollTable(const QString& campaignId, const QString& name,
                                   const std::vector<std::pair<int, QString>>& rows) {
  std::vector<base::Json>& tables = _shows[campaignId].tables;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  base::Json list = base::Json::array();
  for (const auto& [weight, text] : rows) list.push_back({{"weight", weight}, {"text", text.toStdString()}});
  tables.push_back({{"id", id.toStdString()},
                    {"name", name.toStdString()},
                    {"rows", std::move(list)},
                    {"sortOrder", static_cast<std::int64_t>(tables.size())}});
  return id;
}

// The campaign's roll tables, for its GMs: only the list is served here.
Reply LocalService::answerRollTables(const RecordedRequest& request, const User& user, const QString& campaignId,
                                     const QStringList& rest) {
  const Member* member = memberOf(campaignId, user.id);
  if (!member) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such campaign."));
  if (member->role != "GM")
    return Reply::problem(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Only a GM of the campaign may do that."));
  if (!rest.isEmpty() || request.method != "GET")
    return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such resource."));
  base::Json list = base::Json::array();
  for (const base::Json& table : _shows[campaignId].tables) list.push_back(table);
  return Reply::json(list);
}

// Posts a card as a chat message from the seat's user, with an empty body and nobody to whisper
// to. It is kept in the campaign's messages and broadcast at once, without a table sequence
// number. The record is returned so that the command's ack can carry it.
base::Json LocalService::postCard(const Seat& seat, base::Json card) {
  const base::Json record = {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                             {"campaignId", seat.campaignId.toStdString()},
                             {"authorId", seat.user.id.toStdString()},
                             {"authorName", seat.user.displayName.toStdString()},
                             {"body", ""},
                             {"whisperTo", base::Json::array()},
                             {"createdAt", talkTime().toIso8601()},
                             {"card", std::move(card)}};
  _talk[seat.campaignId].messages.push_back(record);
  broadcast(seat.campaignId, Realtime::direct("CHAT_MESSAGE", record));
  return record;
}

// Adds to a snapshot what is shown at the moment, so a table that starts from it needs none of the
// earlier events.
void LocalService::addShowsTo(const QString& campaignId, base::Json& snapshot) {
  Shows& shows = _shows[campaignId];
  base::Json handouts = base::Json::array();
  // Handouts come in the order they were shown, not in sort order; an id with no handout behind it
  // is skipped.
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

// Returns true once the command is dealt with, which includes a refusal or a dropped connection,
// and false for types that are not show commands. Each branch changes the state and collects
// events in `outcome`; the loop at the end numbers and sends them.
bool LocalService::answerShows(const RealtimeConnection& connection, const Seat& seat, const std::string& cmdId,
                               const std::string& type, const base::Json& payload) {
  static const std::set<std::string> kinds = {"HANDOUT_SHOW", "HANDOUT_HIDE", "TABLE_SHOW",
                                              "TABLE_TAKE_DOWN", "BOOK_REVEAL", "BOOK_HIDE"};
  if (!kinds.contains(type)) return false;
  // Loses one command for a test: the connection closes with no ack and no change. The flag is
  // cleared as it is read, and since the type was checked first, only a show command uses it up.
  if (std::exchange(_loseShowCommand, false)) {
    _realtime->close(connection);
    return true;
  }
  // Returns true so that a branch can refuse and leave in one statement.
  const auto refuse = [&](const char* code, const std::string& detail) {
    _realtime->sendTo(connection, Realtime::reject(cmdId, code, detail));
    return true;
  };
  const Member* member = memberOf(seat.campaignId, seat.user.id);
  if (!member || member->role != "GM") return refuse("FORBIDDEN", "Only a GM of the campaign may do that.");
  Shows& shows = _shows[seat.campaignId];
  ShowOutcome outcome;
  if (type == "BOOK_REVEAL" || type == "BOOK_HIDE") {
    // May come back refused; that is handled after the branches, before any sequence number is
    // taken.
    outcome = bookRevealCommand(seat, type, payload);
  } else if (type == "HANDOUT_SHOW" || type == "HANDOUT_HIDE") {
    if (!showText(payload, "id")) return refuse("VALIDATION_FAILED", "The payload needs a handout id.");
    const std::string id = payload["id"].get<std::string>();
    const auto handout = showFind(shows.handouts, id);
    if (handout == shows.handouts.end()) return refuse("NOT_FOUND", "No such handout.");
    const auto shown = std::find(shows.shown.begin(), shows.shown.end(), id);
    if (type == "HANDOUT_SHOW") {
      // Showing a handout again does not list it twice, but the event and a new card still go out.
      if (shown == shows.shown.end()) shows.shown.push_back(id);
      outcome.events.emplace_back("HANDOUT_SHOWN", shownCopy(*handout));
      // The card is broadcast here, so it reaches the tables before the numbered event and the
      // ack.
      outcome.reply["message"] = postCard(seat, handoutCard(*handout));
    } else {
      if (shown != shows.shown.end()) shows.shown.erase(shown);
      // Sent even when the handout was not shown, so hiding twice is acked both times.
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
      // Unlike "HANDOUT_SHOW", a handout that is already shown gets no second event or card.
      if (std::find(shows.shown.begin(), shows.shown.end(), id) == shows.shown.end()) {
        shows.shown.push_back(id);
        outcome.events.emplace_back("HANDOUT_SHOWN", shownCopy(*handout));
        outcome.reply["message"] = postCard(seat, handoutCard(*handout));
      }
    } else {
      return refuse("NOT_FOUND", "No such picture.");
    }
    // Must run before `onTable` is overwritten, as it reports the title of the picture being
    // replaced. Putting the same source up again reports nothing.
    if (shows.onTable.is_object() && shows.onTable["source"] != source) outcome.reply["replaced"] = shows.onTable["title"];
    shows.onTable = onTable;
    outcome.events.emplace_back("TABLE_SHOWN", onTable);
  } else {
    // An empty table can be taken down too; the event goes out all the same.
    shows.onTable = nullptr;
    outcome.events.emplace_back("TABLE_TAKEN_DOWN", base::Json::object());
  }
  if (outcome.refused) return refuse(outcome.refused->first.c_str(), outcome.refused->second);
  std::optional<base::Json> reply;
  if (!outcome.reply.empty()) reply = outcome.reply;
  Table& table = tableOf(seat.campaignId);
  // Each event takes its own sequence number, and only the last one carries the command id and the
  // ack. With the table at 7, "TABLE_SHOW" for a handout not yet shown sends HANDOUT_SHOWN as 8
  // and TABLE_SHOWN as 9, and acks 9. An outcome therefore needs at least one event, or the sender
  // gets no ack.
  for (std::size_t i = 0; i < outcome.events.size(); ++i) {
    const std::int64_t seq = ++table.seq;
    const bool own = i + 1 == outcome.events.size();
    if (own) {
      table.applied.push_back({seq, cmdId, seat.user.id});
      // The ack goes to the sender before the event with the same number is broadcast.
      _realtime->sendTo(connection, Realtime::ack(cmdId, seq, reply));
    }
    broadcast(seat.campaignId, Realtime::event(seq, outcome.events[i].first, outcome.events[i].second,
                                               own ? std::optional(cmdId) : std::nullopt));
  }
  return true;
}

}  // namespace testing_support
