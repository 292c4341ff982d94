// The local service's chat and rolls: "CHAT_SEND" and "DICE_ROLL" over the realtime side, the chat and
// roll history over REST, and the join notice. Who may see what is decided here, for every frame and every
// page alike: a whisper its author and recipients, a roll by its visibility (public everyone, gm the GMs
// and the roller, self the roller alone). The dice are rolled here, from a seed tests can set.
#include <QUrlQuery>
#include <QUuid>
#include <algorithm>
#include <random>
#include <utility>

#include "base/utf8.h"
#include "server/local_service.h"
#include "vtt_protocol/dice_notation.h"

namespace server {

namespace {

using Realtime = RealtimeService;

// Takes chat and dice commands from a seat, checks them, stores the stamped record in the
// campaign's Talk, then acknowledges it to the sender and broadcasts it through a filter. The
// predicates seesMessage and seesRoll serve both the live frames and the history pages, so a rule
// changed there changes for both. Talk keeps records in the order they arrive with a sorted index
// beside them, and the history walks that index backwards from a cursor. Commands and private
// rolls draw from one shared generator, _dice.
constexpr std::size_t kLongestMessage = 2000;  // UTF-16 code units
// Used when a request gives no usable limit; kLongestPage caps one that does.
constexpr std::int64_t kPageLimit = 50;
constexpr std::int64_t kLongestPage = 200;

std::string talkText(const base::Json& record, const char* key) {
  return record.contains(key) && record[key].is_string() ? record[key].get<std::string>() : std::string();
}

// An empty whisperTo makes the message public. The author of a whisper sees it even when not among
// its recipients.
bool seesMessage(const base::Json& message, const std::string& userId) {
  const base::Json& to = message["whisperTo"];
  return to.empty() || message["authorId"] == userId || std::find(to.begin(), to.end(), userId) != to.end();
}

// SELF has no test of its own: it matches neither PUBLIC nor GM, which leaves the author alone.
bool seesRoll(const base::Json& roll, const std::string& userId, bool gm) {
  const std::string visibility = roll["visibility"].get<std::string>();
  return visibility == "PUBLIC" || roll["authorId"] == userId || (visibility == "GM" && gm);
}

// One term of a canonical expression, rolled: {"kind": "dice", ...} or {"kind": "constant", ...}.
base::Json rollTerm(std::string_view text, bool negative, base::SeededRandom& random) {
  const std::size_t d = text.find('d');
  if (d == std::string_view::npos) {
    return {{"kind", "constant"}, {"negative", negative}, {"value", std::stoll(std::string(text))}};
  }
  const std::int64_t count = std::stoll(std::string(text.substr(0, d)));
  const std::size_t keepAt = text.find('k', d);
  // For "2d20kh1" d is 1 and keepAt is 4, so the two characters from index 2 give 20. Without a
  // keep part keepAt is npos and the length comes out huge, which substr cuts to the rest of the
  // text.
  const std::int64_t sides = std::stoll(std::string(text.substr(d + 1, keepAt - d - 1)));
  std::vector<std::int64_t> values;
  // One draw per die, in order. Changing the number or order of draws would shift every later roll
  // of a seeded generator.
  for (std::int64_t i = 0; i < count; ++i) values.push_back(random.nextInt(static_cast<int>(sides)) + 1);
  std::vector<bool> kept(values.size(), true);
  base::Json keep = nullptr;
  if (keepAt != std::string_view::npos) {
    keep = std::string(text.substr(keepAt));
    const bool highest = text[keepAt + 1] == 'h';
    const auto wanted = static_cast<std::size_t>(std::stoll(std::string(text.substr(keepAt + 2))));
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts positions rather than values, so the dice stay listed in the order they fell. For 7
    // and 15 with kh1 the order is 1, 0, and die 0 is dropped. On equal faces the stable sort
    // keeps the earlier die.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return highest ? values[a] > values[b] : values[a] < values[b];
    });
    // A keep count equal to or above the number of dice drops none, as the loop does not start.
    for (std::size_t i = wanted; i < order.size(); ++i) kept[order[i]] = false;
  }
  base::Json dice = base::Json::array();
  std::int64_t value = 0;
  bool critical = false;
  bool fumble = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    dice.push_back({{"value", values[i]}, {"dropped", !kept[i]}});
    // Dropped dice are listed but count for nothing: 1 and 20 with kh1 give the value 20 and a
    // critical, and no fumble.
    if (!kept[i]) continue;
    value += values[i];
    critical = critical || (sides == 20 && values[i] == 20);
    fumble = fumble || (sides == 20 && values[i] == 1);
  }
  return {{"kind", "dice"}, {"negative", negative}, {"count", count}, {"sides", sides}, {"keep", keep},
          {"dice", dice},   {"value", value},       {"critical", critical}, {"fumble", fumble}};
}

// The result of a canonical expression ("2d20kh1-1d4+3"): its terms in order and the signed total.
base::Json rollExpression(const std::string& canonical, base::SeededRandom& random) {
  base::Json terms = base::Json::array();
  std::int64_t total = 0;
  std::size_t start = 0;
  bool negative = false;
  // Runs one step past the end so that the last term is closed like the others. In "2d20kh1-1d4+3"
  // the terms end at 7, 11 and 13; rolled as 15, 2 and 3 they total 15 - 2 + 3 = 16.
  for (std::size_t i = 0; i <= canonical.size(); ++i) {
    if (i < canonical.size() && canonical[i] != '+' && canonical[i] != '-') continue;
    // A leading sign has nothing before it, so no term is rolled and only the sign for the next
    // term is set.
    if (i > start) {
      base::Json term = rollTerm(std::string_view(canonical).substr(start, i - start), negative, random);
      total += negative ? -term["value"].get<std::int64_t>() : term["value"].get<std::int64_t>();
      terms.push_back(std::move(term));
    }
    negative = i < canonical.size() && canonical[i] == '-';
    start = i + 1;
  }
  return {{"terms", terms}, {"total", total}};
}

}  // namespace

void LocalService::dropTablesOf(const QString& userId) {
  // Collected first and closed afterwards, so a close that changes _seats cannot upset the walk
  // over it. A user with several connections loses all of them.
  std::vector<const RealtimeConnection*> connections;
  for (const auto& [connection, seat] : _seats) {
    if (seat.user.id == userId) connections.push_back(connection);
  }
  for (const RealtimeConnection* connection : connections) _realtime->close(*connection);
}

// Orders by time and then by id, which settles entries of the same microsecond. Insertion and the
// history cursor both depend on this one order; index takes no part in it.
bool LocalService::Talk::earlier(const Place& a, const Place& b) {
  return a.micros != b.micros ? a.micros < b.micros : a.id < b.id;
}

void LocalService::Talk::place(std::vector<Place>& order, const base::Json& record, std::size_t index) {
  // A stored record without a time or an id goes first.
  const auto time = base::Timestamp::tryParse(talkText(record, "createdAt"));
  Place placed{time ? time->micros() : 0, talkText(record, "id"), index};
  order.insert(std::upper_bound(order.begin(), order.end(), placed, earlier), std::move(placed));
}

void LocalService::Talk::addMessage(base::Json record) {
  // The index stored is the position the record is about to take, so this must come before the
  // push. Erasing or moving records within the vector would leave the sorted order pointing at the
  // wrong ones; the rolls work the same way.
  place(messageOrder, record, messages.size());
  messages.push_back(std::move(record));
}

void LocalService::Talk::addRoll(base::Json record) {
  place(rollOrder, record, rolls.size());
  rolls.push_back(std::move(record));
}

// Fills a campaign with made-up talk, its members taking turns, without broadcasting any of it.
// Every third entry is a public roll (i = 2, 5, 8). Of the others, those at multiples of 7, such
// as 0 and 7, whisper to their own author and so are seen by that author alone.
void LocalService::addTalkHistory(const QString& campaignId, std::size_t count) {
  const Campaign* campaign = findCampaign(campaignId);
  if (!campaign || campaign->members.empty()) return;
  Talk& talk = _talk[campaignId];
  for (std::size_t i = 0; i < count; ++i) {
    const User& author = campaign->members[i % campaign->members.size()].user;
    base::Json record = talkRecord(campaignId, author);
    if (i % 3 == 2) {
      record["expression"] = "1d20+2";
      record["result"] = rollDice("1d20+2");
      record["visibility"] = "PUBLIC";
      record["createdAt"] = talkTime().toIso8601();
      talk.addRoll(std::move(record));
      continue;
    }
    record["body"] = "Said " + std::to_string(i);
    record["whisperTo"] = i % 7 == 0 ? base::Json::array({author.id.toStdString()}) : base::Json::array();
    record["createdAt"] = talkTime().toIso8601();
    talk.addMessage(std::move(record));
  }
}

// Replaces the generator, so the sequence starts anew even after earlier rolls.
void LocalService::seedDice(std::uint64_t seed) { _dice = std::make_unique<base::SeededRandom>(seed); }

// Leaves out createdAt, which the caller must set before storing the record: Talk::place would
// otherwise sort it as time 0.
base::Json LocalService::talkRecord(const QString& campaignId, const User& author) const {
  return {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
          {"campaignId", campaignId.toStdString()},
          {"authorId", author.id.toStdString()},
          {"authorName", author.displayName.toStdString()}};
}

base::Json LocalService::rollDice(const std::string& canonical) {
  // Unless seedDice came first, the generator is seeded at random on first use and then kept.
  if (!_dice) _dice = std::make_unique<base::SeededRandom>(std::random_device()());
  return rollExpression(canonical, *_dice);
}

void LocalService::pushRoll(const QString& campaignId, const base::Json& record) {
  // Stored before it is announced, so a client that asks for the history on receiving the frame
  // finds the roll there.
  _talk[campaignId].addRoll(record);
  broadcast(campaignId, Realtime::direct("DICE_ROLLED", record),
            [record](const Seat& other, bool gm, const base::Json& envelope) {
              return seesRoll(record, other.user.id.toStdString(), gm) ? std::optional(envelope) : std::nullopt;
            });
}

base::Timestamp LocalService::talkTime() {
  // Strictly later than the one before, so the feed's order is the order things were said.
  _lastTalkMicros = std::max(base::Timestamp::now().micros(), _lastTalkMicros + 1);
  return base::Timestamp::fromMicros(_lastTalkMicros);
}

// Returns false only for a type that is neither chat nor dice. A refused command returns true as
// well, since the reject is its answer.
bool LocalService::answerTalk(const RealtimeConnection& connection, const Seat& seat, const std::string& cmdId,
                              const std::string& type, const base::Json& payload) {
  if (type != "CHAT_SEND" && type != "DICE_ROLL") return false;
  const auto refuse = [&](const std::string& detail) {
    _realtime->sendTo(connection, Realtime::reject(cmdId, "VALIDATION_FAILED", detail));
    return true;
  };
  base::Json record = talkRecord(seat.campaignId, seat.user);
  Talk& talk = _talk[seat.campaignId];
  SeatFilter filter;
  const char* pushed = nullptr;
  if (type == "CHAT_SEND") {
    if (!payload.contains("body") || !payload["body"].is_string()) return refuse("A message needs a body.");
    // Counted in UTF-16 units, not bytes: "é" as a single code point is one, while a character
    // outside the basic plane, as many emoji are, counts as two.
    if (base::utf16Length(payload["body"].get<std::string>()) > kLongestMessage)
      return refuse("A message can be at most 2000 characters.");
    // A missing whisperTo becomes an empty list, which means a message to everyone. An explicit
    // null is not a list and is refused.
    const base::Json to = payload.value("whisperTo", base::Json::array());
    if (!to.is_array()) return refuse("whisperTo must be a list of user ids.");
    for (const base::Json& id : to) {
      // One id that is not a member refuses the whole message; nothing has been stored or sent by
      // then.
      if (!id.is_string() || !memberOf(seat.campaignId, QString::fromStdString(id.get<std::string>())))
        return refuse("A whisper goes only to members of the campaign.");
    }
    if (payload.contains("contentId") && !payload["contentId"].is_null() && !payload["contentId"].is_string())
      return refuse("contentId must be a text.");
    if (payload.contains("card") && !payload["card"].is_null() && !payload["card"].is_object())
      return refuse("A card must be an object.");
    record["body"] = payload["body"];
    record["whisperTo"] = to;
    record["createdAt"] = talkTime().toIso8601();
    // A null contentId or card passes the checks but is not stored, so a record has the key only
    // with a real value.
    if (payload.contains("contentId") && payload["contentId"].is_string()) record["contentId"] = payload["contentId"];
    if (payload.contains("card") && payload["card"].is_object()) record["card"] = payload["card"];
    talk.addMessage(record);
    pushed = "CHAT_MESSAGE";
    // Captures its own copy of the record, so it does not depend on the local variable.
    filter = [record](const Seat& other, bool, const base::Json& envelope) {
      return seesMessage(record, other.user.id.toStdString()) ? std::optional(envelope) : std::nullopt;
    };
  } else {
    // A missing field, or one that is not a text, reads as empty; an empty visibility is then
    // refused.
    const std::string expression = talkText(payload, "expression");
    const std::string visibility = talkText(payload, "visibility");
    if (visibility != "PUBLIC" && visibility != "GM" && visibility != "SELF")
      return refuse("A roll's visibility is PUBLIC, GM or SELF.");
    if (payload.contains("label") && !payload["label"].is_null() && !payload["label"].is_object())
      return refuse("A roll's label must be an object.");
    // Has to come before the roll, because rollTerm reads its numbers with stoll, which throws on
    // text without one. As the last of the checks it also means that a refused roll uses up no
    // draws.
    if (const auto problem = protocol::DiceNotation::check(expression)) return refuse(problem->message());
    const std::string canonical = protocol::DiceNotation::canonical(expression);
    record["expression"] = canonical;
    record["result"] = rollDice(canonical);
    record["visibility"] = visibility;
    if (payload.contains("label") && payload["label"].is_object()) record["label"] = payload["label"];
    record["createdAt"] = talkTime().toIso8601();
    talk.addRoll(record);
    pushed = "DICE_ROLLED";
    filter = [record](const Seat& other, bool gm, const base::Json& envelope) {
      return seesRoll(record, other.user.id.toStdString(), gm) ? std::optional(envelope) : std::nullopt;
    };
  }
  countApplied(cmdId, seat.user.id);
  // The exchange clears the flag, so setting it once loses a single ack.
  if (std::exchange(_loseTalkAck, false)) {
    // Stored and announced to the others, but the author's connection drops before the ack.
    _realtime->close(connection);
    broadcast(seat.campaignId, Realtime::direct(pushed, record), filter);
    return true;
  }
  // The ack carries the whole record, since the id, the time and the dice result are made here and
  // the sender has no other way to match them to its command.
  _realtime->sendTo(connection, Realtime::ack(cmdId, std::nullopt, record));
  broadcast(seat.campaignId, Realtime::direct(pushed, record), filter);
  return true;
}

void LocalService::talkJoined(const Seat& seat) {
  Talk& talk = _talk[seat.campaignId];
  // One notice per user and campaign: insert reports false for a user already in joined, so a
  // reconnect adds nothing.
  if (!talk.joined.insert(seat.user.id).second) return;
  // Shaped like a chat message so that the history treats it as one. The empty whisperTo shows it
  // to everyone, and notice tells it apart from what a user wrote.
  const base::Json notice = {{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                             {"campaignId", seat.campaignId.toStdString()},
                             {"authorId", seat.user.id.toStdString()},
                             {"authorName", seat.user.displayName.toStdString()},
                             {"body", seat.user.displayName.toStdString() + " joined the table"},
                             {"whisperTo", base::Json::array()},
                             {"createdAt", talkTime().toIso8601()},
                             {"notice", true}};
  talk.addMessage(notice);
  broadcast(seat.campaignId, Realtime::direct("CHAT_MESSAGE", notice));
}

// Rolls for the caller alone: the result is returned but neither stored nor broadcast. It still
// draws from the shared _dice and so moves a seeded sequence on.
Reply LocalService::answerPrivateRoll(const RecordedRequest& request) {
  if (request.method != "POST") return Reply::problem(405, QStringLiteral("METHOD_NOT_ALLOWED"), QStringLiteral("Rolls are posted."));
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    return Reply::problem(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("The body is not JSON."));
  }
  // A body of the wrong shape becomes an empty expression, which is left to the notation check.
  const std::string expression = body.is_object() && body.contains("expression") && body["expression"].is_string()
                                     ? body["expression"].get<std::string>()
                                     : std::string();
  if (const auto problem = protocol::DiceNotation::check(expression))
    return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), QString::fromStdString(problem->message()));
  if (!_dice) _dice = std::make_unique<base::SeededRandom>(std::random_device()());
  return Reply::json(rollExpression(protocol::DiceNotation::canonical(expression), *_dice));
}

Reply LocalService::answerTalkHistory(const RecordedRequest& request, const User& user, const QString& campaignId,
                                      const QString& resource) {
  const Member* member = memberOf(campaignId, user.id);
  if (!member) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such campaign."));
  if (request.method != "GET") return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such resource."));
  const QUrlQuery query(request.query);
  bool limited = false;
  std::int64_t limit = query.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded).toLongLong(&limited);
  // A missing limit, "abc", 0 and negative numbers all give 50; the next line cuts 1000 to 200.
  if (!limited || limit < 1) limit = kPageLimit;
  limit = std::min(limit, kLongestPage);
  // The cursor: strictly older than the entry at "before" with "beforeId", in the feed's order.
  const QString before = query.queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded);
  std::optional<Talk::Place> cursor;
  if (!before.isEmpty()) {
    const auto parsed = base::Timestamp::tryParse(before.toStdString());
    if (!parsed) return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), QStringLiteral("before is not a time."));
    // The index can be 0 because Talk::earlier ignores it. Without beforeId the id is empty and
    // sorts ahead of any other, so entries of exactly that microsecond stay off the page.
    cursor = Talk::Place{parsed->micros(),
                         query.queryItemValue(QStringLiteral("beforeId"), QUrl::FullyDecoded).toStdString(), 0};
  }
  const std::string userId = user.id.toStdString();
  const bool gm = member->role == "GM";
  const Talk& talk = _talk[campaignId];

  // Newest first from the cursor back, the messages' order and the rolls' merged: only what the page
  // shows (and what this reader may not see) is looked at.
  const auto from = [&](const std::vector<Talk::Place>& order) {
    // The lower bound is the first entry not earlier than the cursor, so the walk back starts just
    // before it and the cursor's own entry is not repeated.
    return cursor ? std::lower_bound(order.begin(), order.end(), *cursor, Talk::earlier) : order.end();
  };
  const bool chat = resource == "chat";
  // Stands in for the messages when only rolls are asked for, so one merge loop serves both. It
  // must outlive the reference and the iterators into it.
  const std::vector<Talk::Place> none;
  const std::vector<Talk::Place>& messageOrder = chat ? talk.messageOrder : none;
  auto message = from(messageOrder);
  auto roll = from(talk.rollOrder);
  base::Json page = base::Json::array();
  // Counts what is on the page, not what was walked over, so entries hidden from this reader do
  // not shorten it. A page below the limit means that the start was reached.
  while (static_cast<std::int64_t>(page.size()) < limit) {
    const bool moreMessages = message != messageOrder.begin();
    const bool moreRolls = roll != talk.rollOrder.begin();
    if (!moreMessages && !moreRolls) break;
    // Both iterators stand one past their next candidate, and the later candidate goes first:
    // messages at 10 and 30 and a roll at 20 come out as 30, 20, 10.
    if (moreMessages && (!moreRolls || Talk::earlier(*std::prev(roll), *std::prev(message)))) {
      const base::Json& record = talk.messages[(--message)->index];
      if (seesMessage(record, userId)) page.push_back(base::Json{{"message", record}});
    } else {
      const base::Json& record = talk.rolls[(--roll)->index];
      // The chat feed wraps its entries to tell rolls from messages; a page of rolls alone holds
      // the bare records.
      if (seesRoll(record, userId, gm)) page.push_back(chat ? base::Json{{"roll", record}} : record);
    }
  }
  return Reply::json(page);
}

}  // namespace server
