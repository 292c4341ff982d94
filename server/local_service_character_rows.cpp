// The local service's resources below one character: given rows and their rules copies, custom rows,
// feature copies, hand adjustments, companions, wild shape and ability rolls. A row named in a path that is
// not on the character answers "CHARACTER_ROW_GONE".
#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>

#include "server/local_service.h"
#include "server/sample_content.h"
#include "vtt_rules/sheet/character_build.h"

namespace server {

namespace {

// Answers requests that change one part of a character's JSON: the path's second segment picks the
// part, and the path length and HTTP method pick the action. The small helpers read loosely typed
// JSON without throwing on a missing or mistyped field, and two tables map path segments to lists
// in the build. The handler edits the character in place, along with the home's own content where
// a rules copy is made, changed or removed. Build choices and rows live under "build", while
// companion hit points and the current form live under "uses". An empty optional means the request
// is not one this handler takes.
Reply rowGone() {
  return Reply::problem(404, QStringLiteral("CHARACTER_ROW_GONE"), QStringLiteral("That row isn't on the character any more."));
}

Reply rowInvalid(const QString& detail) { return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), detail); }

// Without braces the id can stand as a path segment and inside choice keys such as
// "granted/<row>".
std::string freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// The build's list under `key`, made an array when it is missing.
base::Json& listOf(base::Json& build, const char* key) {
  // A value of the wrong type is replaced by an empty array, so what it held is lost. The
  // reference points into the build, so pushing to it changes the character.
  if (!build.contains(key) || !build[key].is_array()) build[key] = base::Json::array();
  return build[key];
}

// The same promise as listOf for an object: a missing or mistyped value becomes {} before the
// reference is handed out, so callers can index it at once.
base::Json& objectOf(base::Json& build, const char* key) {
  if (!build.contains(key) || !build[key].is_object()) build[key] = base::Json::object();
  return build[key];
}

// Ties a path segment to the build list holding its rows, the id field that both a gift's body and
// the stored row use, the name a removed row is answered under, and the kind an entry must have to
// be given.
struct RowKind {
  const char* segment;  // "items"
  const char* list;     // "items", "spells", "grantedFeats"
  const char* giveKey;  // "itemId"
  const char* removedKey;  // "item"
  const char* contentKind;  // "ITEM"
};

// The table is static, so the returned pointer stays valid after the call. Null means the segment
// names no given row, and the caller tries the other resources. Note that "feats" is stored under
// "grantedFeats".
const RowKind* rowKindOf(const QString& segment) {
  static const RowKind kinds[] = {{"items", "items", "itemId", "item", "ITEM"},
                                  {"spells", "spells", "spellId", "spell", "SPELL"},
                                  {"feats", "grantedFeats", "featId", "feat", "FEAT"}};
  for (const RowKind& kind : kinds) {
    if (segment == QLatin1String(kind.segment)) return &kind;
  }
  return nullptr;
}

// Custom rows carry their own content instead of pointing at an entry, so the table needs only the
// list and the field that identifies a row. That field is "id" for attacks and features but "key"
// for resources.
struct CustomKind {
  const char* segment;
  const char* list;
  const char* idKey;
};

const CustomKind* customKindOf(const QString& segment) {
  static const CustomKind kinds[] = {{"attacks", "customAttacks", "id"},
                                     {"features", "customFeatures", "id"},
                                     {"resources", "resources", "key"}};
  for (const CustomKind& kind : kinds) {
    if (segment == QLatin1String(kind.segment)) return &kind;
  }
  return nullptr;
}

// False for a non-object, a missing key or a value that isn't text, so lookups can run over
// malformed rows without an exception.
bool textAt(const base::Json& object, const char* key, const std::string& value) {
  return object.is_object() && object.contains(key) && object[key].is_string() && object[key].get<std::string>() == value;
}

// Only a row without its own name or notes may take another piece; otherwise a gift would vanish
// into an item the player has singled out. PATCH erases blank text, so testing for absent or null
// is enough there.
bool plainStack(const base::Json& row) {
  const auto blank = [&](const char* key) { return !row.contains(key) || row[key].is_null(); };
  return blank("name") && blank("notes");
}

// Decides whether a second gift of the item raises a quantity or adds a row. A POTION stacks and a
// WEAPON doesn't; an entry with no category is read as GEAR and stacks.
bool stacks(const base::Json& entry) {
  const base::Json& data = entry.value("data", base::Json::object());
  const std::string category = data.is_object() && data.contains("category") && data["category"].is_string()
                                   ? data["category"].get<std::string>()
                                   : "GEAR";
  for (const char* stacking : {"AMMUNITION", "CONSUMABLE", "POTION", "SCROLL", "GEAR"}) {
    if (category == stacking) return true;
  }
  // Any other word names no category the service knows, which counts as gear.
  for (const char* other : {"WEAPON", "ARMOR", "SHIELD", "RING", "WAND", "WONDROUS", "TOOL"}) {
    if (category == other) return false;
  }
  return true;
}

// The id field of a row of that kind: "itemId", "spellId", "featId".
std::string entryIdOfRow(const base::Json& row, const RowKind& kind) {
  // Gives an empty string when the row has no usable id.
  return row.is_object() && row.contains(kind.giveKey) && row[kind.giveKey].is_string() ? row[kind.giveKey].get<std::string>()
                                                                                        : std::string();
}

// Drops the choices at "granted/<row>" and below it.
void dropGrantedChoices(base::Json& build, const std::string& rowId) {
  base::Json& choices = objectOf(build, "choices");
  // The slash in the second test matters: for row "ab" it drops "granted/ab" and
  // "granted/ab/skill" but keeps "granted/abc".
  const std::string prefix = "granted/" + rowId;
  // The choices to keep are gathered in a new object, since erasing from the one being walked
  // would upset the iteration.
  base::Json kept = base::Json::object();
  for (auto& [key, picks] : choices.items()) {
    if (key == prefix || key.starts_with(prefix + "/")) continue;
    kept[key] = picks;
  }
  choices = std::move(kept);
}

// bounded(6) gives 0 to 5, so adding one makes it 1 to 6.
int rollDie(int sides) { return static_cast<int>(QRandomGenerator::global()->bounded(sides)) + 1; }

}  // namespace

// Here rest[1] is the resource, and rest[2] and rest[3], where present, name the row and the
// action or feature. The caller has already worked out mayChange; this method only enforces it.
std::optional<Reply> LocalService::answerCharacterRows(const RecordedRequest& request, const User& user,
                                                       base::Json& character, bool mayChange, const QStringList& rest,
                                                       const base::Json& body) {
  if (rest.size() < 2) return std::nullopt;
  const QString& resource = rest[1];
  // Known resources are settled before the permission check, so a path that belongs elsewhere
  // returns nullopt instead of a 403, and before "build" and "uses" are created on the character.
  const bool known = rowKindOf(resource) || customKindOf(resource) || resource == "feature-copies" ||
                     resource == "adjustments" || resource == "companions" || resource == "wild-shape" ||
                     resource == "ability-rolls";
  if (!known) return std::nullopt;
  if (!mayChange) {
    return Reply::problem(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Only its owner or a GM may change this character."));
  }
  base::Json& build = objectOf(character, "build");
  base::Json& uses = objectOf(character, "uses");
  // Stays null for a character outside a campaign, which makes the content lookups use the owner's
  // side. When set, it points at the local string below, so that string must live as long as the
  // lambdas that use the pointer.
  const QString* campaignId = nullptr;
  QString campaign;
  if (character["campaignId"].is_string()) {
    campaign = QString::fromStdString(character["campaignId"].get<std::string>());
    campaignId = &campaign;
  }
  const QString ownerId = QString::fromStdString(character.value("ownerId", std::string()));
  const std::string characterId = character.value("id", std::string());
  // Stamps the character, then answers a copy of it with the extra fields laid on top. Extras such
  // as "entryId" or "stacked" reach the client but are not stored in the character.
  const auto changed = [&](base::Json extra = base::Json::object()) {
    character["updatedAt"] = localCharacterStamp().toIso8601();
    base::Json answer = character;
    for (auto& [key, value] : extra.items()) answer[key] = value;
    return Reply::json(answer);
  };
  // Like changed, but nests the character under "character" so that removed rows or entries can
  // sit beside it without colliding with its fields.
  const auto wrapped = [&](base::Json extra) {
    character["updatedAt"] = localCharacterStamp().toIso8601();
    extra["character"] = character;
    return Reply::json(extra);
  };
  // Returns a copy of the entry, so editing the result doesn't alter stored content. To change a
  // stored rules copy, use ownCopy.
  const auto findEntry = [&](const std::string& id) -> std::optional<base::Json> {
    for (base::Json& entry : contentOf(campaignId, ownerId)) {
      if (textAt(entry, "id", id)) return entry;
    }
    return std::nullopt;
  };
  // This character's own rules copy among the home's content, by id.
  const auto ownCopy = [&](const std::string& id) -> base::Json* {
    for (base::Json& entry : ownContent(campaignId, ownerId)) {
      if (textAt(entry, "id", id) && textAt(entry, "characterId", characterId)) return &entry;
    }
    // The sample characters' class copies are kept apart, in the owner's library.
    if (const auto samples = _sampleCopies.find(ownerId); !campaignId && samples != _sampleCopies.end()) {
      for (base::Json& entry : samples->second) {
        if (textAt(entry, "id", id) && textAt(entry, "characterId", characterId)) return &entry;
      }
    }
    return nullptr;
  };

  if (const RowKind* kind = rowKindOf(resource)) {
    base::Json& rows = listOf(build, kind->list);
    const auto rowAt = [&](const std::string& rowId) {
      return std::find_if(rows.begin(), rows.end(), [&](const base::Json& row) { return textAt(row, "entryId", rowId); });
    };
    // Takes back what DELETE answered: the row with its old entry id and, if one was removed with
    // it, the rules copy. Keeping the id lets anything that refers to the row still find it.
    if (rest.size() == 2 && request.method == "POST" && body.is_object() && body.contains("restore")) {
      base::Json row = body["restore"];
      if (!row.is_object() || !row.value("entryId", base::Json()).is_string()) return rowInvalid("The row to restore has no entry id.");
      // The table holds C strings, so one side is made a std::string; comparing two char pointers
      // would compare addresses, not text. The row limit applies to items only.
      if (kind->list == std::string("items") && rows.size() >= rules::CharacterBuild::kMaxCarriedRows) return rowInvalid("The character carries all it can.");
      if (body.contains("copy") && body["copy"].is_object()) ownContent(campaignId, ownerId).push_back(body["copy"]);
      const std::string entryId = row["entryId"].get<std::string>();
      // A row whose entry id is already on the character is not added a second time.
      if (rowAt(entryId) == rows.end()) rows.push_back(std::move(row));
      return changed({{"entryId", entryId}, {"stacked", false}});
    }
    if (rest.size() == 2 && request.method == "POST") {
      if (!body.is_object() || !body.value(kind->giveKey, base::Json()).is_string()) {
        return rowInvalid(QStringLiteral("A gift names its entry with %1.").arg(kind->giveKey));
      }
      const std::string given = body[kind->giveKey].get<std::string>();
      const std::optional<base::Json> entry = findEntry(given);
      // The kind is checked as well as the id, so a spell's id sent to "items" is answered as not
      // found.
      if (!entry || !textAt(*entry, "kind", kind->contentKind)) {
        return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such entry."));
      }
      const std::string entryId = freshId();
      if (kind->list == std::string("items")) {
        // Stacking is tried before the row limit, so a character with full rows can still gain one
        // more of something it already carries.
        if (stacks(*entry)) {
          for (base::Json& row : rows) {
            if (!textAt(row, "itemId", given) || !plainStack(row)) continue;
            // A row without a numeric quantity counts as one piece, so the first repeated gift
            // sets it to 2.
            const int quantity = row.value("quantity", base::Json(1)).is_number() ? row.value("quantity", 1) : 1;
            // A full stack ends the search, and the gift goes on to become a row of its own if the
            // row limit allows.
            if (quantity >= rules::CharacterBuild::kMaxStack) break;
            row["quantity"] = quantity + 1;
            // Answers the id of the row that grew, not the fresh id made above, which is then
            // unused.
            return changed({{"entryId", row.value("entryId", std::string())}, {"stacked", true}});
          }
        }
        if (rows.size() >= rules::CharacterBuild::kMaxCarriedRows) return rowInvalid("The character carries all it can.");
        rows.push_back({{"entryId", entryId}, {"itemId", given}});
      } else if (kind->list == std::string("spells")) {
        // A given spell starts out prepared; a PATCH on the row can change that.
        rows.push_back({{"entryId", entryId}, {"spellId", given}, {"prepared", true}});
      } else {
        rows.push_back({{"entryId", entryId}, {"featId", given}});
      }
      return changed({{"entryId", entryId}, {"stacked", false}});
    }
    if (rest.size() < 3) return std::nullopt;
    const std::string rowId = rest[2].toStdString();
    // An iterator into the list: it must not be used once rows are added or erased, which is why
    // DELETE copies the row first.
    const auto row = rowAt(rowId);
    if (row == rows.end()) return rowGone();
    if (rest.size() == 3 && request.method == "PATCH") {
      if (!body.is_object()) return rowInvalid("A patch is an object.");
      for (auto& [key, value] : body.items()) {
        // Choices belong to the build, not to the row. The row's old ones are dropped first, so
        // the patch replaces the whole set and picks it leaves out don't linger.
        if (key == "choices") {
          if (!value.is_object()) return rowInvalid("choices must be an object.");
          dropGrantedChoices(build, rowId);
          for (auto& [choice, picks] : value.items()) build["choices"][choice] = picks;
          continue;
        }
        // Names and notes are stored trimmed; a blank one is none.
        if ((key == "name" || key == "notes") && value.is_string()) {
          const QString trimmed = QString::fromStdString(value.get<std::string>()).trimmed();
          if (trimmed.isEmpty()) {
            row->erase(key);
          } else {
            (*row)[key] = trimmed.toStdString();
          }
          continue;
        }
        (*row)[key] = value;
      }
      return changed();
    }
    if (rest.size() == 3 && request.method == "DELETE") {
      // The row is copied out before the erase, since the iterator is dead afterwards and the
      // answer still needs it.
      base::Json removed = *row;
      rows.erase(row);
      // Choices are stored under the row's id, so without this a removed feat would leave its
      // picks behind in the build.
      if (kind->list == std::string("grantedFeats")) dropGrantedChoices(build, rowId);
      // The row is answered under its kind's name, for example {"removed": {"item": {...}}}.
      base::Json answer{{"removed", {{kind->removedKey, removed}}}};
      std::vector<base::Json>& own = ownContent(campaignId, ownerId);
      const std::string refers = entryIdOfRow(removed, *kind);
      // The character's own rules copy goes with the row and is answered as "copy", the field a
      // restore reads. An entry that isn't this character's copy stays. The loop must stop after
      // the erase, which invalidates its iterator.
      for (auto copy = own.begin(); copy != own.end(); ++copy) {
        if (!textAt(*copy, "id", refers) || !textAt(*copy, "characterId", characterId)) continue;
        answer["copy"] = *copy;
        own.erase(copy);
        break;
      }
      return wrapped(std::move(answer));
    }
    // Copy on first change: a row pointing at a shared entry gets a copy for this character and is
    // pointed at it. On the next PUT ownCopy finds that copy by the row's id, and it is edited in
    // place.
    if (rest.size() == 4 && rest[3] == "rules" && request.method == "PUT") {
      if (!body.is_object() || !body.value("name", base::Json()).is_string() || !body.value("data", base::Json()).is_object()) {
        return rowInvalid("A rules copy needs a name and data.");
      }
      const std::string refers = entryIdOfRow(*row, *kind);
      base::Json* copy = ownCopy(refers);
      if (!copy) {
        const std::optional<base::Json> original = findEntry(refers);
        if (!original) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such entry."));
        base::Json made = *original;
        made["id"] = freshId();
        // The first 8 characters of a UUID are its first group, so key "rope" becomes something
        // like "rope~1a2b3c4d". The part before "~" still tells which entry it came from.
        made["key"] = original->value("key", refers) + "~" + freshId().substr(0, 8);
        made["source"] = "CUSTOM";
        made["characterId"] = characterId;
        if (campaignId) {
          made["campaignId"] = campaignId->toStdString();
        } else {
          made["ownerId"] = ownerId.toStdString();
        }
        ownContent(campaignId, ownerId).push_back(std::move(made));
        // The address is taken after the push, because growing the vector may move its elements.
        copy = &ownContent(campaignId, ownerId).back();
        (*row)[kind->giveKey] = (*copy)["id"];
      }
      (*copy)["name"] = body["name"];
      (*copy)["data"] = body["data"];
      return wrapped({{"entry", *copy}});
    }
    return std::nullopt;
  }

  if (const CustomKind* kind = customKindOf(resource)) {
    base::Json& rows = listOf(build, kind->list);
    if (rest.size() == 2 && request.method == "POST") {
      if (!body.is_object()) return rowInvalid("A custom row is an object.");
      // A restore carries the row under "restore"; otherwise the body itself is the new row.
      base::Json row = body.contains("restore") ? body["restore"] : body;
      if (!row.is_object()) return rowInvalid("The row to restore is not an object.");
      // A new row gets a fresh id even if the body sends one. Only a restored row keeps its own,
      // and only when it is text, which makes the read on the next line sound.
      if (!body.contains("restore") || !row.value(kind->idKey, base::Json()).is_string()) row[kind->idKey] = freshId();
      const std::string rowId = row[kind->idKey].get<std::string>();
      rows.push_back(std::move(row));
      return changed({{"rowId", rowId}});
    }
    if (rest.size() != 3) return std::nullopt;
    const std::string key = rest[2].toStdString();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const base::Json& r) { return textAt(r, kind->idKey, key); });
    if (row == rows.end()) return rowGone();
    if (request.method == "PATCH") {
      if (!body.is_object()) return rowInvalid("A patch is an object.");
      for (auto& [field, value] : body.items()) {
        // The id field can't be patched, so the row stays reachable under the path the client
        // knows.
        if (field == kind->idKey) continue;
        // Null removes a field here, unlike the patch of a given row, which stores the null.
        if (value.is_null()) {
          row->erase(field);
        } else {
          (*row)[field] = value;
        }
      }
      return changed();
    }
    if (request.method == "DELETE") {
      base::Json removed = *row;
      rows.erase(row);
      return wrapped({{"removed", removed}});
    }
    return std::nullopt;
  }

  if (resource == "feature-copies" && rest.size() == 4) {
    const std::string sourceId = rest[2].toStdString();
    const std::string featureKey = rest[3].toStdString();
    // Looked up by entry id, so this is null while the path names the shared source. Once the
    // build holds the copy's id, that id finds the copy.
    base::Json* copy = ownCopy(sourceId);
    if (request.method == "PUT") {
      if (!body.is_object() || !body.value("name", base::Json()).is_string() ||
          !body.value("description", base::Json()).is_string() || !body.value("effects", base::Json()).is_array()) {
        return rowInvalid("A feature copy needs a name, a description and effects.");
      }
      // The whole entry is copied even though one feature changes, because the build refers to
      // entries and not to single features.
      if (!copy) {
        const std::optional<base::Json> original = findEntry(sourceId);
        if (!original) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such entry."));
        base::Json made = *original;
        made["id"] = freshId();
        // The character's id follows the "~", and DELETE below cuts the key there to find the
        // source again.
        made["key"] = original->value("key", sourceId) + "~" + characterId;
        made["source"] = "CUSTOM";
        made["characterId"] = characterId;
        made["ownerId"] = ownerId.toStdString();
        ownContent(campaignId, ownerId).push_back(std::move(made));
        copy = &ownContent(campaignId, ownerId).back();
        // The build names the copy wherever it named the source.
        const base::Json copyId = (*copy)["id"];
        // Each level holds its own class and subclass id, so all levels are walked; changing just
        // one would leave the others on the source's rules.
        for (base::Json& level : listOf(build, "classes")) {
          if (textAt(level, "classId", sourceId)) level["classId"] = copyId;
          if (textAt(level, "subclassId", sourceId)) level["subclassId"] = copyId;
        }
        if (textAt(build, "speciesId", sourceId)) build["speciesId"] = copyId;
        for (base::Json& feat : listOf(build, "grantedFeats")) {
          if (textAt(feat, "featId", sourceId)) feat["featId"] = copyId;
        }
      }
      bool found = false;
      // Entries may keep their features under any of these three names, so each list that exists
      // is searched for the key.
      for (const char* list : {"features", "traits", "benefits"}) {
        base::Json& data = (*copy)["data"];
        if (!data.is_object() || !data.contains(list) || !data[list].is_array()) continue;
        for (base::Json& feature : data[list]) {
          if (!textAt(feature, "key", featureKey)) continue;
          feature["name"] = body["name"];
          feature["description"] = body["description"];
          feature["effects"] = body["effects"];
          found = true;
        }
      }
      // Reached when the entry has no feature with that key in any of the lists.
      if (!found) return rowGone();
      return wrapped({{"entry", *copy}});
    }
    // Puts one feature back as the source has it. The copy itself stays, as do changes to its
    // other features, and the build goes on naming the copy.
    if (request.method == "DELETE") {
      if (!copy) return rowGone();
      // Takes the key up to the first "~": "fighter~42" gives "fighter". With no "~", find returns
      // npos and the whole key is kept.
      const std::string original = copy->value("key", std::string()).substr(0, copy->value("key", std::string()).find('~'));
      std::optional<base::Json> source;
      for (const base::Json& entry : contentOf(campaignId, ownerId)) {
        // Entries with a characterId are passed over, so the text comes from a shared entry and
        // not from a character's copy.
        if (textAt(entry, "key", original) && !entry.contains("characterId")) source = entry;
      }
      for (const char* list : {"features", "traits", "benefits"}) {
        base::Json& data = (*copy)["data"];
        if (!source || !data.is_object() || !data.contains(list) || !data[list].is_array()) continue;
        for (base::Json& feature : data[list]) {
          if (!textAt(feature, "key", featureKey)) continue;
          for (const base::Json& before : (*source)["data"].value(list, base::Json::array())) {
            // The whole feature is replaced, not just the name, description and effects that PUT
            // writes. If the source or its feature isn't found, the copy's feature stays as it is.
            if (textAt(before, "key", featureKey)) feature = before;
          }
        }
      }
      return wrapped({{"entry", *copy}});
    }
    return std::nullopt;
  }

  if (resource == "adjustments" && rest.size() == 3) {
    base::Json& adjustments = objectOf(build, "adjustments");
    const std::string key = rest[2].toStdString();
    if (request.method == "PUT") {
      if (!body.is_object()) return rowInvalid("An adjustment is an object.");
      base::Json adjustment = body;
      // Author and time are written after the body is copied, so values the client sends under
      // these names are overwritten.
      adjustment["by"] = user.id.toStdString();
      adjustment["byName"] = user.displayName.toStdString();
      adjustment["at"] = localCharacterStamp().toIso8601();
      adjustments[key] = std::move(adjustment);
      return changed();
    }
    if (request.method == "DELETE") {
      if (!adjustments.contains(key)) return rowGone();
      base::Json removed = adjustments[key];
      adjustments.erase(key);
      return wrapped({{"removed", removed}});
    }
    return std::nullopt;
  }

  if (resource == "companions" && rest.size() == 4) {
    const std::string companionId = rest[2].toStdString();
    // Only read here: these requests change a companion's hit points under "uses", keyed by its
    // id, and leave the companion itself alone.
    const base::Json& companions = listOf(build, "companions");
    const auto companion = std::find_if(companions.begin(), companions.end(),
                                        [&](const base::Json& c) { return textAt(c, "id", companionId); });
    if (companion == companions.end()) return rowGone();
    base::Json& hitPoints = objectOf(uses, "companions");
    if (rest[3] == "summon" && request.method == "POST") {
      const std::optional<base::Json> monster = findEntry(companion->value("monsterId", std::string()));
      const base::Json most = monster ? (*monster)["data"].value("hitPoints", base::Json()) : base::Json();
      // Summoning starts at the monster's full hit points with no temporary ones, replacing any
      // earlier count: a monster with 11 gives hp 11, tempHp 0. If the entry or a whole number is
      // missing, the count is removed instead.
      if (most.is_number_integer()) {
        hitPoints[companionId] = {{"hp", most}, {"tempHp", 0}};
      } else {
        hitPoints.erase(companionId);
      }
      return changed();
    }
    if (rest[3] == "hit-points" && request.method == "PUT") {
      if (!body.is_object() || !body.value("tempHp", base::Json()).is_number_integer() ||
          !(body.value("hp", base::Json()).is_null() || body["hp"].is_number_integer())) {
        return rowInvalid("Hit points are a whole number or null, with temporary hit points.");
      }
      // Null clears the companion's record, temporary hit points included, though tempHp must
      // still be sent as a whole number.
      if (body["hp"].is_null()) {
        hitPoints.erase(companionId);
      } else {
        hitPoints[companionId] = {{"hp", body["hp"]}, {"tempHp", body["tempHp"]}};
      }
      return changed();
    }
    return std::nullopt;
  }

  if (resource == "wild-shape" && rest.size() == 2) {
    if (request.method == "POST") {
      if (!body.is_object() || !body.value("monsterId", base::Json()).is_string()) return rowInvalid("A wild shape names its beast.");
      const std::optional<base::Json> beast = findEntry(body["monsterId"].get<std::string>());
      // The id must belong to a monster; an item's or spell's id is answered as not found.
      if (!beast || !textAt(*beast, "kind", "MONSTER")) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such beast."));
      uses["form"] = body["monsterId"];
      return changed();
    }
    if (request.method == "DELETE") {
      // The key is kept with a null value, meaning no form is taken.
      uses["form"] = nullptr;
      return changed();
    }
    return std::nullopt;
  }

  if (resource == "ability-rolls" && rest.size() == 2) {
    if (request.method == "POST") {
      base::Json values = base::Json::array();
      base::Json dice = base::Json::array();
      for (int score = 0; score < 6; ++score) {
        // Four six-sided dice with the lowest left out: 6, 4, 3 and 1 total 14, less 1 gives 13.
        // Scores thus run from 3 to 18. All four dice are stored beside the score, so the dropped
        // one can still be seen.
        std::vector<int> four{rollDie(6), rollDie(6), rollDie(6), rollDie(6)};
        int total = 0;
        for (int die : four) total += die;
        values.push_back(total - *std::min_element(four.begin(), four.end()));
        dice.push_back(four);
      }
      // The earlier set is moved to the past rolls before it is overwritten, so rolling again
      // leaves a record of it.
      if (build.contains("abilityRolls") && build["abilityRolls"].is_object()) {
        listOf(build, "pastAbilityRolls").push_back(build["abilityRolls"]);
      }
      build["abilityRolls"] = {{"values", values}, {"dice", dice}, {"rolledAt", localCharacterStamp().toIso8601()}};
      if (campaignId) build["abilityRolls"]["campaignId"] = campaignId->toStdString();
      return changed();
    }
    if (request.method == "DELETE") {
      // Erasing a missing key does nothing, so this also succeeds when no rolls are stored.
      build.erase("abilityRolls");
      return changed();
    }
  }
  // Reached by a known resource with a path length or method that no branch above takes.
  return std::nullopt;
}

}  // namespace server
