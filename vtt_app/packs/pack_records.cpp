/*
 * Turns the service's JSON about packs, uploads and jobs into typed records. A `fromJson` first
 * requires an object, then fills a default-built record through the small readers at the top and
 * calls the `fromJson` of the records nested in it, so one call on PackSummary can descend through
 * PackPreview and PackInto to PackEdition. The readers settle what an absent key means: empty
 * text, none, a given number, false or the member's own default. Nothing is caught on the way, so
 * a throw deep in the tree leaves the caller with no record at all.
 */
#include "vtt_app/packs/pack_records.h"

#include "base/errors.h"
#include "base/json_read.h"

namespace app {

namespace {

QString packText(const std::string& text) { return QString::fromStdString(text); }

// An absent key and an empty text look the same afterwards; where the difference matters,
// packTextOrNone is the reader to use.
QString optionalPackText(const base::Json& object, std::string_view key) {
  return packText(base::readOptionalString(object, key).value_or(std::string()));
}

// Keeps absence visible, which lets a caller leave a member's default alone: a part without "type"
// stays "scene".
std::optional<QString> packTextOrNone(const base::Json& object, std::string_view key) {
  if (const auto text = base::readOptionalString(object, key)) return packText(*text);
  return std::nullopt;
}

// A list whose items are kept as text: a string as it is, anything else in its JSON form.
std::vector<QString> packTexts(const base::Json& object, std::string_view key) {
  // The string test comes first because dump() would keep the quotation marks. ["Gate",7] gives
  // Gate and 7, both as plain text.
  return base::readList(object, key, [](const base::Json& item, std::string_view) {
    return item.is_string() ? packText(item.get<std::string>()) : packText(item.dump());
  });
}

// Record needs a static `fromJson`. An item that cannot be read is not skipped: its throw ends the
// whole list.
template <class Record>
std::vector<Record> packRecords(const base::Json& object, std::string_view key) {
  return base::readList(object, key, [](const base::Json& item, std::string_view what) {
    // Checked here under the name readList passes in, before `fromJson` would report the same
    // fault under its own fixed name, such as "pack part".
    base::requireObject(item, what);
    return Record::fromJson(item);
  });
}

// Any non-string date gives none; a malformed string fails the reading.
std::optional<base::Timestamp> packDate(const base::Json& object, std::string_view key) {
  const auto found = object.find(std::string(key));
  // Looser than the other readers, which throw on a wrong type: 5 gives no date here, while
  // "yesterday" is a string, goes on to readTimestamp and throws.
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return base::readTimestamp(object, key);
}

std::int64_t packCount(const base::Json& object, std::string_view key, std::int64_t absent) {
  return base::readOptionalInt(object, key).value_or(absent);
}

// Absent means false, but "yes" or 1 throws and is not taken as true.
bool packFlag(const base::Json& object, std::string_view key) {
  return base::readOptionalBool(object, key).value_or(false);
}

// Taking the table by reference to an array lets the compiler deduce both its length and the enum,
// so a row can be added without changing a count.
template <class State, std::size_t N>
State packStateNamed(const std::string& wire, const std::pair<const char*, State> (&names)[N]) {
  // Only the wire text is lowered, so the names in a table must be lowercase or they can never
  // match: "cHeCkInG" becomes "checking" and finds its row.
  const QString lowered = packText(wire).toLower();
  for (const auto& [name, state] : names) {
    if (lowered == QLatin1String(name)) return state;
  }
  // The message keeps the spelling that was received. A state without a row fails the whole
  // record, so a new state needs its row as well as its enumerator.
  throw base::FormatError("Unknown pack state \"" + wire + "\"");
}

PackState packStateOf(const std::string& wire) {
  static const std::pair<const char*, PackState> names[] = {{"uploading", PackState::uploading},
                                                            {"checking", PackState::checking},
                                                            {"ready", PackState::ready},
                                                            {"failed", PackState::failed}};
  return packStateNamed(wire, names);
}

// Kept apart from the pack states, since only "failed" is common to both: "ready" is unknown for a
// job and throws.
PackJobState packJobStateOf(const std::string& wire) {
  static const std::pair<const char*, PackJobState> names[] = {{"queued", PackJobState::queued},
                                                               {"running", PackJobState::running},
                                                               {"succeeded", PackJobState::succeeded},
                                                               {"failed", PackJobState::failed}};
  return packStateNamed(wire, names);
}

}  // namespace

// The record's state is not consulted, so a failed pack may come out without a problem, and a
// problem may accompany another state.
std::optional<ApiProblem> packProblemIn(const base::Json& object) {
  const auto found = object.find("error");
  if (found == object.end() || !found->is_object()) return std::nullopt;
  const base::Json& error = *found;
  return ApiProblem(400, packText(base::readOptionalString(error, "code").value_or("ERROR")),
                    optionalPackText(error, "detail"));
}

QString conflictChoiceWire(ConflictChoice choice) {
  // There is no default branch, so a compiler that checks switches can point out an enumerator
  // added without its wire name.
  switch (choice) {
    case ConflictChoice::keepCampaign:
      return QStringLiteral("KEEP_CAMPAIGN");
    case ConflictChoice::importNew:
      return QStringLiteral("IMPORT_NEW");
    case ConflictChoice::skip:
      return QStringLiteral("SKIP");
  }
  return QStringLiteral("SKIP");
}

PackEntry PackEntry::fromJson(const base::Json& object) {
  base::requireObject(object, "pack entry");
  PackEntry entry;
  // "kind" wins when both keys are there: {"kind":"SPELL","type":"x"} gives SPELL. A numeric
  // "kind" throws and does not fall back to "type". With neither key the kind is empty.
  if (base::has(object, "kind")) {
    entry.kind = packText(base::readString(object, "kind"));
  } else {
    entry.kind = optionalPackText(object, "type");
  }
  entry.name = optionalPackText(object, "name");
  return entry;
}

PackPart PackPart::fromJson(const base::Json& object) {
  base::requireObject(object, "pack part");
  PackPart part;
  part.id = packText(base::readString(object, "id"));
  // Assigned only when present, so that the default set in the header survives; optionalPackText
  // would overwrite it with an empty text.
  if (const auto type = packTextOrNone(object, "type")) part.type = *type;
  part.name = optionalPackText(object, "name");
  part.kind = packTextOrNone(object, "kind");
  part.usedBy = packTexts(object, "usedBy");
  part.assets = packTexts(object, "assets");
  return part;
}

PackConflict PackConflict::fromJson(const base::Json& object) {
  base::requireObject(object, "pack conflict");
  PackConflict conflict;
  conflict.id = packText(base::readString(object, "id"));
  conflict.name = optionalPackText(object, "name");
  conflict.existing = optionalPackText(object, "existing");
  // The same care as for a part's type: without the key, "CAMPAIGN" stays.
  if (const auto from = packTextOrNone(object, "existingFrom")) conflict.existingFrom = *from;
  conflict.usedBy = packTexts(object, "usedBy");
  return conflict;
}

PackEdited PackEdited::fromJson(const base::Json& object) {
  base::requireObject(object, "edited entry");
  PackEdited edited;
  edited.id = packText(base::readString(object, "id"));
  edited.type = optionalPackText(object, "type");
  edited.name = optionalPackText(object, "name");
  // Stays none when absent, while a missing type or name turns into empty text; only the id is
  // required.
  edited.scene = packTextOrNone(object, "scene");
  return edited;
}

PackEdition PackEdition::fromJson(const base::Json& object) {
  base::requireObject(object, "pack edition");
  PackEdition edition;
  edition.importId = packText(base::readString(object, "importId"));
  // The fallback of 1 repeats the member's default in the header, so the two have to change
  // together.
  edition.version = packCount(object, "version", 1);
  edition.importedAt = packDate(object, "importedAt");
  edition.downgrade = packFlag(object, "downgrade");
  edition.same = packFlag(object, "same");
  packFlag(object, "whole");  // must be a boolean when present; not kept
  edition.updated = packCount(object, "updated", 0);
  edition.added = packCount(object, "added", 0);
  edition.edited = packRecords<PackEdited>(object, "edited");
  edition.dropped = packRecords<PackEntry>(object, "dropped");
  return edition;
}

PackInto PackInto::fromJson(const base::Json& object) {
  base::requireObject(object, "pack into");
  PackInto into;
  into.scenes = packRecords<PackPart>(object, "scenes");
  into.extras = packRecords<PackPart>(object, "extras");
  into.conflicts = packRecords<PackConflict>(object, "conflicts");
  // The temporary list lives as long as the loop, so its texts can be moved out. The set drops
  // repeats and the order received: ["a","a",2] leaves "a" and "2".
  for (QString& asset : packTexts(object, "existingAssets")) into.existingAssets.insert(std::move(asset));
  into.editions = packRecords<PackEdition>(object, "editions");
  return into;
}

PackPreview PackPreview::fromJson(const base::Json& object) {
  base::requireObject(object, "pack preview");
  PackPreview preview;
  preview.summary = optionalPackText(object, "summary");
  preview.verified = packFlag(object, "verified");
  preview.scenes = packTexts(object, "scenes");
  preview.book = packFlag(object, "book");
  if (const base::Json* counts = base::readOptionalObject(object, "counts")) {
    for (const auto& [key, value] : counts->items()) {
      // The keys are open, so a new kind of count needs no change here. The value must be an
      // integer, and the name passed along, such as "counts".scenes, tells which one was not.
      preview.counts.insert_or_assign(packText(key), base::asInt(value, "\"counts\"." + key));
    }
  }
  preview.nonSrd = packRecords<PackEntry>(object, "nonSrd");
  preview.changedSrd = packRecords<PackEntry>(object, "changedSrd");
  // Left as none when the key is absent, which differs from a PackInto whose lists are all empty.
  if (const base::Json* into = base::readOptionalObject(object, "into")) preview.into = PackInto::fromJson(*into);
  return preview;
}

PackSummary PackSummary::fromJson(const base::Json& object) {
  base::requireObject(object, "pack");
  PackSummary pack;
  pack.id = packText(base::readString(object, "id"));
  pack.name = packText(base::readString(object, "name"));
  pack.bytes = base::readInt(object, "bytes");
  // Without a state the pack counts as ready, the member's default; a state that is present must
  // be one of the known names.
  if (const auto state = base::readOptionalString(object, "state")) pack.state = packStateOf(*state);
  // Stays none when absent, unlike an edition's version, which falls back to 1.
  pack.version = base::readOptionalInt(object, "version");
  pack.createdAt = packDate(object, "createdAt");
  pack.error = packProblemIn(object);
  pack.shareBlocked = packFlag(object, "shareBlocked");
  const auto preview = object.find("preview");
  // A preview that is not an object is passed over without failing the pack. Once it is an object,
  // a throw from inside it fails the pack too.
  if (preview != object.end() && preview->is_object()) pack.preview = PackPreview::fromJson(*preview);
  return pack;
}

PackUpload PackUpload::fromJson(const base::Json& object) {
  base::requireObject(object, "pack upload");
  PackUpload upload;
  upload.pack = PackSummary::fromJson(base::readObject(object, "pack"));
  if (const auto method = base::readOptionalString(object, "method")) upload.method = QByteArray::fromStdString(*method);
  // Strict mode makes Qt reject a malformed address, where its default mode would try to repair
  // it.
  upload.url = QUrl(packText(base::readString(object, "url")), QUrl::StrictMode);
  // Both tests are needed: "relative/path" is valid to QUrl but names no host to send to.
  if (!upload.url.isValid() || upload.url.isRelative()) {
    throw base::FormatError("The pack upload's url is not an absolute address");
  }
  if (const base::Json* headers = base::readOptionalObject(object, "headers")) {
    for (const auto& [name, value] : headers->items()) {
      // Header values are not converted as list items are: {"x-a":1} throws.
      if (!value.is_string()) throw base::TypeError("The pack upload's header \"" + name + "\" is not a text");
      upload.headers.emplace_back(QByteArray::fromStdString(name), QByteArray::fromStdString(value.get<std::string>()));
    }
  }
  return upload;
}

PackJob PackJob::fromJson(const base::Json& object) {
  base::requireObject(object, "pack job");
  PackJob job;
  job.id = packText(base::readString(object, "id"));
  // Required here, unlike a pack's state, so a job without one is never taken for queued.
  job.state = packJobStateOf(base::readString(object, "state"));
  // Without progress, done and total both stay 0, so a caller that works out a share must allow
  // for a total of 0.
  if (const base::Json* progress = base::readOptionalObject(object, "progress")) {
    job.done = packCount(*progress, "done", 0);
    job.total = packCount(*progress, "total", 0);
    job.label = packTextOrNone(*progress, "label");
  }
  job.error = packProblemIn(object);
  job.packId = packTextOrNone(object, "packId");
  job.campaignId = packTextOrNone(object, "campaignId");
  if (const base::Json* result = base::readOptionalObject(object, "result")) {
    job.refused = base::readList(*result, "refused", [](const base::Json& item, std::string_view what) {
      base::requireObject(item, what);
      // Both texts may be missing: an item {} is kept as a refusal with empty name and detail, so
      // the number of refusals still holds.
      return PackRefused{optionalPackText(item, "name"), optionalPackText(item, "detail")};
    });
    job.dropped = packRecords<PackEntry>(*result, "dropped");
  }
  return job;
}

}  // namespace app
