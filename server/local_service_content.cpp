// The local service's content: every library holds the reference content, a user's own library the class
// copies of their sample characters and what they wrote, and a campaign's what was written there and the
// homebrew of every user linked into it.
#include <QUuid>
#include <algorithm>

#include "server/local_service.h"
#include "server/sample_content.h"

namespace server {

namespace {

// Serves, edits, copies and links content entries, JSON objects kept in one vector per campaign
// and one per user. For reading, contentOf copies these vectors into one library; for writing,
// storedContent finds an entry's place in its own vector. An entry that only contentOf finds is
// reference content or a sample copy and cannot be changed. Requests enter through answerContent,
// which applies a set fault before passing them on, and after a write contentChanged notifies the
// campaigns that show the entry.
std::string contentFreshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

bool contentIdIs(const base::Json& entry, const std::string& id) {
  return entry.is_object() && entry.contains("id") && entry["id"] == id;
}

Reply contentNotFound() { return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such entry.")); }

Reply contentForbidden(const char* detail) { return Reply::problem(403, QStringLiteral("FORBIDDEN"), QString::fromUtf8(detail)); }

Reply contentInvalid(const char* detail) {
  return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), QString::fromUtf8(detail));
}

// The match is exact, case included, so "monster" is unknown. A missing kind arrives here as null
// and is unknown too.
bool contentKindKnown(const base::Json& kind) {
  static const char* const kinds[] = {"CLASS", "SUBCLASS", "SPECIES", "BACKGROUND", "FEAT",
                                      "SPELL", "ITEM",     "CONDITION", "MONSTER"};
  if (!kind.is_string()) return false;
  for (const char* known : kinds) {
    if (kind == known) return true;
  }
  return false;
}

// "Frost Wolf" → "frost-wolf".
std::string contentKeyOf(const std::string& name) {
  std::string key;
  for (const char c : name) {
    // Only ASCII letters and digits are kept. Anything else, including each byte of a non-ASCII
    // letter, acts as a separator.
    const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (word) {
      key += c;
    } else if (c >= 'A' && c <= 'Z') {
      key += static_cast<char>(c - 'A' + 'a');
    } else if (!key.empty() && key.back() != '-') {
      // A run of separators gives one hyphen, and none at the start: "Frost, Wolf!" becomes
      // "frost-wolf-" here and loses its last hyphen below.
      key += '-';
    }
  }
  while (!key.empty() && key.back() == '-') key.pop_back();
  // A name such as "!!!" leaves nothing to build a key from and gets "entry".
  return key.empty() ? std::string("entry") : key;
}

// The name, parent and data of a create or update body written into the entry; a problem text when the
// body is not one.
const char* writeContentFields(base::Json& entry, const base::Json& body) {
  // All checks come before the first write, so an entry is either updated in full or left
  // untouched. The kind and key are not written here, which is why an update cannot change them.
  if (!body.is_object()) return "The body is not an object.";
  if (!body.contains("name") || !body["name"].is_string() || QString::fromStdString(body["name"].get<std::string>()).trimmed().isEmpty())
    return "An entry needs a name.";
  if (!body.contains("data") || !body["data"].is_object()) return "An entry's data is an object.";
  if (body.contains("parentId") && !body["parentId"].is_string() && !body["parentId"].is_null())
    return "A parent is an entry id.";
  entry["name"] = body["name"];
  if (body.contains("parentId") && body["parentId"].is_string()) {
    entry["parentId"] = body["parentId"];
  } else {
    // A parentId that is left out or null removes the old parent rather than keeping it.
    entry.erase("parentId");
  }
  entry["data"] = body["data"];
  entry["updatedAt"] = base::Timestamp::now().toIso8601();
  return nullptr;
}

}  // namespace

// The prefix keeps a campaign and a user with equal ids apart. With a campaign given, the user id
// is ignored. Asking for a library that does not exist yet creates it empty.
std::vector<base::Json>& LocalService::ownContent(const QString* campaignId, const QString& userId) {
  return _ownContent[campaignId ? QStringLiteral("campaign:") + *campaignId : QStringLiteral("user:") + userId];
}

// Returns copies in a fixed order: reference content, sample copies, own entries, linked homebrew.
// Changing them does not touch the store, and a lookup by id that stops at its first match follows
// this order.
std::vector<base::Json> LocalService::contentOf(const QString* campaignId, const QString& userId) {
  std::vector<base::Json> entries = sampleContent();
  // The user's own library also holds the class copies of their sample characters.
  if (!campaignId) {
    if (const auto copies = _sampleCopies.find(userId); copies != _sampleCopies.end()) {
      entries.insert(entries.end(), copies->second.begin(), copies->second.end());
    }
  }
  const std::vector<base::Json>& own = ownContent(campaignId, userId);
  entries.insert(entries.end(), own.begin(), own.end());
  if (campaignId) {
    for (const HomebrewLinkRecord& link : _homebrewLinks[*campaignId]) {
      // Each entry is copied before it is labelled with its owner, so the labels do not reach the
      // stored one.
      for (base::Json entry : ownContent(nullptr, link.owner.id)) {
        entry["ownerId"] = link.owner.id.toStdString();
        entry["ownerName"] = link.owner.displayName.toStdString();
        entries.push_back(std::move(entry));
      }
    }
  }
  return entries;
}

void LocalService::addHomebrewEntry(const QString& userId, base::Json entry) {
  ownContent(nullptr, userId).push_back(std::move(entry));
}

void LocalService::addCampaignEntry(const QString& campaignId, base::Json entry) {
  ownContent(&campaignId, {}).push_back(std::move(entry));
}

// Gives a position in a stored vector, not a copy, so the result goes stale once an entry is
// erased there. An empty ownerId marks a campaign's own entry, while homebrew carries its owner's
// id. A campaign's own entries are searched before the homebrew linked into it.
std::optional<LocalService::StoredContent> LocalService::storedContent(const QString* campaignId, const User& user,
                                                                      const std::string& id) {
  const auto find = [&](std::vector<base::Json>& home, const QString& ownerId) -> std::optional<StoredContent> {
    for (std::size_t index = 0; index < home.size(); ++index) {
      if (contentIdIs(home[index], id)) return StoredContent{&home, index, ownerId};
    }
    return std::nullopt;
  };
  if (!campaignId) return find(ownContent(nullptr, user.id), user.id);
  if (std::optional<StoredContent> own = find(ownContent(campaignId, user.id), QString())) return own;
  for (const HomebrewLinkRecord& link : _homebrewLinks[*campaignId]) {
    if (std::optional<StoredContent> linked = find(ownContent(nullptr, link.owner.id), link.owner.id)) return linked;
  }
  return std::nullopt;
}

bool LocalService::mayChangeContent(const QString* campaignId, const User& user, const StoredContent& at) {
  // Homebrew goes by ownership alone: a GM who is not its owner cannot change it, even through a
  // campaign that links it.
  if (!at.ownerId.isEmpty()) return at.ownerId == user.id;
  const Member* member = campaignId ? memberOf(*campaignId, user.id) : nullptr;
  if (member && member->role == "GM") return true;
  return at.entry().value("authorId", std::string()) == user.id.toStdString();
}

void LocalService::contentChanged(const QString* campaignId, const QString& ownerId) {
  if (campaignId) {
    notice(*campaignId, "CONTENT_CHANGED");
    return;
  }
  // Homebrew has no single campaign to tell, so each one that links this owner gets a notice, and
  // the break keeps it to one. An owner linked nowhere causes none.
  for (const auto& [campaign, links] : _homebrewLinks) {
    for (const HomebrewLinkRecord& link : links) {
      if (link.owner.id == ownerId) {
        notice(campaign, "CONTENT_CHANGED");
        break;
      }
    }
  }
}

Reply LocalService::answerContent(const RecordedRequest& request, const User& user, const QString* campaignId,
                                  const QStringList& rest) {
  switch (_contentFault) {
    case Fault::refused:
      return Reply::problem(403, QStringLiteral("FORBIDDEN"), QStringLiteral("The service refused this."));
    case Fault::unreachable:
      return Reply::drop();
    case Fault::slow:
      // The request is carried out at once and only its answer is held back, so a slow write is
      // already stored. The two faults above return before the handler runs and change nothing.
      return answerContentNow(request, user, campaignId, rest).after(slowAnswer);
    case Fault::none:
      break;
  }
  return answerContentNow(request, user, campaignId, rest);
}

Reply LocalService::answerContentNow(const RecordedRequest& request, const User& user, const QString* campaignId,
                                     const QStringList& rest) {
  if (campaignId && !memberOf(*campaignId, user.id)) {
    return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such campaign."));
  }
  // Tried first because it answers the plain listing and the copy route; an empty result means the
  // request is neither.
  if (std::optional<Reply> copies = answerContentCopies(request, user, campaignId, rest)) return *copies;
  // A monster's GM's notes reach only its owner and the campaign's GMs.
  const Member* asMember = campaignId ? memberOf(*campaignId, user.id) : nullptr;
  const auto forReader = [&](base::Json entry) {
    const bool gm = asMember && asMember->role == "GM";
    // An entry without an ownerId goes by its authorId, so whoever wrote a campaign's monster
    // still reads its notes.
    const bool own = entry.value("ownerId", std::string()) == user.id.toStdString() ||
                     (!entry.contains("ownerId") && entry.value("authorId", std::string()) == user.id.toStdString());
    if (campaignId && !gm && !own && entry.contains("data") && entry["data"].is_object()) entry["data"].erase("notes");
    return entry;
  };
  // Has to be matched ahead of the single-entry GET, which would take "entries" for an id. The
  // plain listing drops the data; this one gives it.
  if (request.method == "GET" && rest == QStringList{QStringLiteral("entries")}) {
    base::Json entries = base::Json::array();
    for (base::Json& entry : contentOf(campaignId, user.id)) entries.push_back(forReader(std::move(entry)));
    return Reply::json(entries);
  }
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    return Reply::problem(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("The body is not JSON."));
  }
  if (rest.isEmpty() && request.method == "POST") {
    if (!body.is_object() || !contentKindKnown(body.value("kind", base::Json()))) return contentInvalid("Unknown content kind.");
    base::Json entry = {{"id", contentFreshId()}};
    if (campaignId) {
      entry["campaignId"] = campaignId->toStdString();
    } else {
      entry["ownerId"] = user.id.toStdString();
      entry["ownerName"] = user.displayName.toStdString();
    }
    entry["source"] = "CUSTOM";
    entry["kind"] = body["kind"];
    if (const char* problem = writeContentFields(entry, body)) return contentInvalid(problem);
    // Made from the name at creation only: a later rename through PUT leaves the key as it was.
    entry["key"] = contentKeyOf(entry["name"].get<std::string>());
    entry["authorId"] = user.id.toStdString();
    ownContent(campaignId, user.id).push_back(entry);
    contentChanged(campaignId, user.id);
    return Reply::json(entry, 201);
  }
  if (rest.size() == 1 && request.method == "GET") {
    for (base::Json& entry : contentOf(campaignId, user.id)) {
      if (contentIdIs(entry, rest[0].toStdString())) return Reply::json(forReader(std::move(entry)));
    }
    return contentNotFound();
  }
  // Moving exists only under a campaign, which the last branch relies on when it dereferences
  // campaignId.
  const bool write = (rest.size() == 1 && (request.method == "PUT" || request.method == "DELETE")) ||
                     (campaignId && rest.size() == 2 && rest[1] == "move-to-homebrew" && request.method == "POST");
  if (!write) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such resource."));
  const std::optional<StoredContent> at = storedContent(campaignId, user, rest[0].toStdString());
  if (!at) {
    // An entry that can be read but has no stored place gets a 403; an id that is not in the
    // library at all gets a 404.
    for (const base::Json& entry : contentOf(campaignId, user.id)) {
      if (contentIdIs(entry, rest[0].toStdString())) return contentForbidden("Reference content can't be changed.");
    }
    return contentNotFound();
  }
  if (!mayChangeContent(campaignId, user, *at)) {
    return contentForbidden(at->ownerId.isEmpty() ? "Only a GM or its author may change this entry."
                                                  : "Only its owner may change a homebrew entry.");
  }
  // A homebrew entry reaches every campaign that links it; a campaign's own entry that campaign.
  const QString ownerId = at->ownerId;
  // With a null campaign contentChanged goes by ownerId, so a homebrew edit made through one
  // campaign is announced in all that link it.
  const QString* reached = ownerId.isEmpty() ? campaignId : nullptr;
  if (request.method == "DELETE") {
    // After this the index in at names another entry or none, so at->entry() must not be used
    // again.
    at->home->erase(at->home->begin() + static_cast<std::ptrdiff_t>(at->index));
    contentChanged(reached, ownerId);
    return Reply::empty();
  }
  if (request.method == "PUT") {
    base::Json& entry = at->entry();
    // The fields go into a copy, which replaces the stored entry only once the body has been
    // accepted.
    base::Json next = entry;
    if (const char* problem = writeContentFields(next, body)) return contentInvalid(problem);
    entry = std::move(next);
    contentChanged(reached, ownerId);
    base::Json answer = entry;
    // Set on the answer alone, not on the stored entry.
    if (!ownerId.isEmpty() && campaignId) answer["ownerId"] = ownerId.toStdString();
    return Reply::json(answer);
  }
  // Moved into the mover's homebrew, which the campaign then uses.
  base::Json moved = at->entry();
  // The copy in moved had to be taken first, as the erase below destroys the stored entry. An
  // entry that is already homebrew stays where it is and is only answered with its owner's id.
  if (ownerId.isEmpty()) {
    at->home->erase(at->home->begin() + static_cast<std::ptrdiff_t>(at->index));
    moved.erase("campaignId");
    moved["ownerId"] = user.id.toStdString();
    moved["ownerName"] = user.displayName.toStdString();
    moved["updatedAt"] = base::Timestamp::now().toIso8601();
    ownContent(nullptr, user.id).push_back(moved);
    std::vector<HomebrewLinkRecord>& links = _homebrewLinks[*campaignId];
    // The link is what keeps the moved entry visible in the campaign it has left; an existing one
    // is not doubled.
    const bool linked = std::any_of(links.begin(), links.end(), [&](const HomebrewLinkRecord& link) { return link.owner.id == user.id; });
    if (!linked) links.push_back(HomebrewLinkRecord{user, base::Timestamp::now()});
    contentChanged(campaignId, user.id);
    contentChanged(nullptr, user.id);
  } else {
    moved["ownerId"] = ownerId.toStdString();
  }
  return Reply::json(moved);
}

std::optional<Reply> LocalService::answerContentCopies(const RecordedRequest& request, const User& user,
                                                       const QString* campaignId, const QStringList& rest) {
  if (rest.isEmpty() && request.method == "GET") {
    base::Json list = base::Json::array();
    // Dropping the data from these copies also keeps a monster's notes out of the listing.
    for (base::Json& entry : contentOf(campaignId, user.id)) {
      entry.erase("data");
      list.push_back(std::move(entry));
    }
    return Reply::json(list);
  }
  if (rest.size() != 2 || rest[1] != "copy" || request.method != "POST") return std::nullopt;
  base::Json body;
  try {
    body = request.json();
  } catch (...) {
    return Reply::problem(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("The body is not JSON."));
  }
  // A null body counts as no options, and the copy then goes to the library that the path names.
  if (!body.is_null() && !body.is_object()) return contentInvalid("The body is not an object.");
  std::optional<QString> target;
  if (body.is_object() && body.contains("campaignId")) {
    if (!body["campaignId"].is_string()) return contentInvalid("A target campaign is a campaign id.");
    target = QString::fromStdString(body["campaignId"].get<std::string>());
    if (!memberOf(*target, user.id)) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such campaign."));
  }
  // The list from contentOf is separate from the store, so adding a stored entry inside the loop
  // does not disturb it. It also holds the reference content, which can be copied though not
  // changed.
  for (base::Json entry : contentOf(campaignId, user.id)) {
    if (!contentIdIs(entry, rest[0].toStdString())) continue;
    // A target campaign wins over the homebrew flag. Without a target, a copy made in the user's
    // own library stays there, and one made in a campaign becomes homebrew only when homebrew is
    // true.
    const bool toHomebrew = !target && (!campaignId || (body.is_object() && body.value("homebrew", base::Json(false)) == true));
    entry["id"] = contentFreshId();
    entry["source"] = "CUSTOM";
    // "frost-wolf" becomes "frost-wolf-copy", and a copy of that copy gets the suffix again.
    entry["key"] = entry.value("key", std::string("copy")) + "-copy";
    entry["name"] = entry.value("name", std::string()) + " (copy)";
    entry["updatedAt"] = base::Timestamp::now().toIso8601();
    entry.erase("characterId");
    if (toHomebrew) {
      entry["ownerId"] = user.id.toStdString();
      entry["ownerName"] = user.displayName.toStdString();
      entry.erase("campaignId");
      entry.erase("authorId");
      ownContent(nullptr, user.id).push_back(entry);
      contentChanged(nullptr, user.id);
    } else {
      // Without a target campaignId is set here, because toHomebrew is true when both are missing.
      const QString home = target ? *target : *campaignId;
      // An ownerId left over from linked homebrew would make forReader ignore the new authorId.
      entry.erase("ownerId");
      entry.erase("ownerName");
      entry["campaignId"] = home.toStdString();
      entry["authorId"] = user.id.toStdString();
      ownContent(&home, user.id).push_back(entry);
      contentChanged(&home, user.id);
    }
    return Reply::json(entry, 201);
  }
  return contentNotFound();
}

Reply LocalService::answerHomebrewLinks(const RecordedRequest& request, const User& user, const QString& campaignId,
                                        const QStringList& rest) {
  if (_contentFault == Fault::refused)
    return Reply::problem(403, QStringLiteral("FORBIDDEN"), QStringLiteral("The service refused this."));
  if (_contentFault == Fault::unreachable) return Reply::drop();
  const Member* member = memberOf(campaignId, user.id);
  if (!member) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such campaign."));
  std::vector<HomebrewLinkRecord>& links = _homebrewLinks[campaignId];
  // Remains the answer for a path or method that none of the branches below takes.
  Reply answer = Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such resource."));
  if (rest.isEmpty() && request.method == "GET") {
    base::Json list = base::Json::array();
    for (const HomebrewLinkRecord& link : links) {
      // The number of entries comes from the owner's stored homebrew, so it leaves out sample
      // copies, which a campaign does not get either.
      list.push_back({{"ownerId", link.owner.id.toStdString()},
                      {"ownerName", link.owner.displayName.toStdString()},
                      {"linkedAt", link.linkedAt.toIso8601()},
                      {"entries", ownContent(nullptr, link.owner.id).size()}});
    }
    answer = Reply::json(list);
  } else if (rest.size() == 1 && request.method == "PUT") {
    // The GM role is not enough: the path must also name the caller, so a GM cannot link another
    // user's homebrew.
    if (member->role != "GM" || rest[0] != user.id) return contentForbidden("A GM links only their own homebrew.");
    const bool linked = std::any_of(links.begin(), links.end(), [&](const HomebrewLinkRecord& link) { return link.owner.id == user.id; });
    // Linking again succeeds without a second link or another notice.
    if (!linked) {
      links.push_back(HomebrewLinkRecord{user, base::Timestamp::now()});
      notice(campaignId, "CONTENT_CHANGED");
    }
    answer = Reply::empty();
  } else if (rest.size() == 1 && request.method == "DELETE") {
    const auto link = std::find_if(links.begin(), links.end(), [&](const HomebrewLinkRecord& l) { return l.owner.id == rest[0]; });
    if (link == links.end()) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("That homebrew isn't linked."));
    // An owner may withdraw their homebrew without being a GM. The lookup comes first, so a
    // homebrew that is not linked gives any member a 404.
    if (member->role != "GM" && rest[0] != user.id) return contentForbidden("Only a GM or its owner may unlink a homebrew.");
    links.erase(link);
    notice(campaignId, "CONTENT_CHANGED");
    answer = Reply::empty();
  }
  // As in answerContent, the work is done by now and only the answer waits.
  if (_contentFault == Fault::slow) return answer.after(slowAnswer);
  return answer;
}

}  // namespace server
