/*
 * Turns the service's character answers into records, and row patches into request bodies. The
 * answer readers first require an object and then pull out the fields through record_fields and
 * base, whose exceptions pass through, so a caller gets a whole record or none. Answers that carry
 * a character hand it to Character::fromJson, either from the top level or from under "character".
 * An edited character comes from copyWith, which leaves the original as it was. The kind enums
 * select path segments and JSON keys by their position in small tables.
 */
#include "vtt_app/characters/character.h"

#include <QStringList>
#include <QHashFunctions>
#include <string>
#include <utility>

#include "base/hash.h"
#include "base/json_read.h"
#include "base/saturated_int.h"
#include "vtt_app/campaigns/record_fields.h"

namespace app::characters {

namespace {

namespace fields = record_fields;

// A missing build is read from an empty object, so CharacterBuild::fromJson alone decides what an
// empty build looks like.
rules::CharacterBuild readBuild(const base::Json& object) {
  const base::Json* build = base::readOptionalObject(object, "build");
  return rules::CharacterBuild::fromJson(build ? *build : base::Json::object());
}

rules::CharacterUses readUses(const base::Json& object) {
  const base::Json* uses = base::readOptionalObject(object, "uses");
  return rules::CharacterUses::fromJson(uses ? *uses : base::Json::object());
}

std::vector<QString> readTexts(const base::Json& object, std::string_view key) {
  std::vector<QString> texts;
  for (const std::string& text : base::readStrings(object, key)) texts.push_back(QString::fromStdString(text));
  return texts;
}

// An empty text is still written, as "": only an unset one is left out.
void putText(base::Json& body, const char* key, const std::optional<QString>& text) {
  if (text) body[key] = text->toStdString();
}

// Tests whether the optional is set, not its value, so false and 0 do reach the body: `equipped`
// set to false gives "equipped": false.
template <class T>
void putValue(base::Json& body, const char* key, const std::optional<T>& value) {
  if (value) body[key] = *value;
}

}  // namespace

// A field added to Fields must be added here by hand, or records that differ in it compare equal.
// The builds come last because both have to be turned into JSON, which && skips once an earlier
// field differs.
bool operator==(const Character::Fields& a, const Character::Fields& b) {
  return a.id == b.id && a.campaignId == b.campaignId && a.ownerId == b.ownerId && a.name == b.name &&
         a.currentHp == b.currentHp && a.tempHp == b.tempHp && a.uses == b.uses && a.tokenImageId == b.tokenImageId &&
         a.draft == b.draft && a.aiGenerated == b.aiGenerated && a.hpWithheld == b.hpWithheld &&
         a.createdAt == b.createdAt && a.updatedAt == b.updatedAt && a.build.toJson() == b.build.toJson();
}

Character Character::fromJson(const base::Json& value) {
  const base::Json& object = fields::object(value, "A character");
  Fields read;
  read.id = fields::text(object, "id");
  read.campaignId = fields::optionalText(object, "campaignId");
  read.ownerId = fields::text(object, "ownerId");
  read.name = fields::text(object, "name");
  read.build = readBuild(object);
  // None must stay none here, since it stands for the derived maximum; missing temporary points
  // simply become 0.
  read.currentHp = base::readOptionalTruncatedInt(object, "currentHp");
  read.tempHp = base::readOptionalTruncatedInt(object, "tempHp").value_or(0);
  read.uses = readUses(object);
  read.tokenImageId = fields::optionalText(object, "tokenImageId");
  read.draft = fields::flag(object, "draft");
  read.aiGenerated = fields::flag(object, "aiGenerated");
  // Softer than the required fields: a missing, null or non-object value leaves none without an
  // error, but an object is handed to the reader.
  const auto withheld = object.find("hpWithheld");
  if (withheld != object.end() && withheld->is_object()) read.hpWithheld = rules::HpWithheld::fromJson(*withheld);
  read.createdAt = base::readTimestamp(object, "createdAt");
  read.updatedAt = base::readTimestamp(object, "updatedAt");
  return Character(std::move(read));
}

// Copies the fields out of the shared store, changes that copy and puts it into a new store, so
// other holders of the old one see no change. Even empty `changes` give a character that is equal
// to this one but not the same by isSameAs.
Character Character::copyWith(Changes changes) const {
  Fields next = *_fields;
  if (changes.build) next.build = std::move(*changes.build);
  // The first test asks whether a function was given, the call then yields the new value. A
  // function returning none therefore clears the field, while no function keeps it.
  if (changes.currentHp) next.currentHp = changes.currentHp();
  if (changes.draft) next.draft = *changes.draft;
  if (changes.name) next.name = std::move(*changes.name);
  if (changes.ownerId) next.ownerId = std::move(*changes.ownerId);
  if (changes.tempHp) next.tempHp = *changes.tempHp;
  if (changes.tokenImageId) next.tokenImageId = changes.tokenImageId();
  if (changes.uses) next.uses = std::move(*changes.uses);
  return Character(std::move(next));
}

MyCharacter MyCharacter::fromJson(const base::Json& value) {
  const base::Json& object = fields::object(value, "A character row");
  MyCharacter row;
  row.id = fields::text(object, "id");
  row.name = fields::text(object, "name");
  row.campaignId = fields::optionalText(object, "campaignId");
  row.campaignName = fields::optionalText(object, "campaignName");
  row.className = fields::optionalText(object, "className");
  row.level = fields::integerOr(object, "level", 0);
  row.tokenImageId = fields::optionalText(object, "tokenImageId");
  row.draft = fields::flag(object, "draft");
  const auto updated = object.find("updatedAt");
  // The type is checked first because get<std::string>() throws on any other type, and tryParse
  // gives none for a text it cannot read.
  if (updated != object.end() && updated->is_string()) {
    row.updatedAt = base::Timestamp::tryParse(updated->get<std::string>());
  }
  row.aiGenerated = fields::flag(object, "aiGenerated");
  return row;
}

std::optional<QString> CharacterHome::campaignId() const {
  if (!_campaign) return std::nullopt;
  return _campaign->id();
}

// Must agree with ==, which compares campaign ids only: two copies of a campaign with the same id
// but different details have to hash alike. The roster has no id and gives the bare seed.
std::size_t qHash(const CharacterHome& home, std::size_t seed) {
  const std::optional<QString> id = home.campaignId();
  return id ? ::qHash(*id, seed) : seed;
}

// The enum value is the index, so the order here must match SheetRowKind. A new kind needs an
// entry in this table and in the two key tables below, or the look-up reads past their end.
QString pathSegmentOf(SheetRowKind kind) {
  static const std::array<QString, 3> segments{QStringLiteral("items"), QStringLiteral("spells"),
                                               QStringLiteral("feats")};
  return segments[static_cast<std::size_t>(kind)];
}

// The views point at string literals, so callers may keep them for as long as they like.
std::string_view giveKeyOf(SheetRowKind kind) {
  static constexpr std::array<std::string_view, 3> keys{"itemId", "spellId", "featId"};
  return keys[static_cast<std::size_t>(kind)];
}

std::string_view removedKeyOf(SheetRowKind kind) {
  static constexpr std::array<std::string_view, 3> keys{"item", "spell", "feat"};
  return keys[static_cast<std::size_t>(kind)];
}

// Chosen by the type of the enum alone: value 0 is "attacks" here but "items" in the overload
// above.
QString pathSegmentOf(SheetEditKind kind) {
  static const std::array<QString, 3> segments{QStringLiteral("attacks"), QStringLiteral("features"),
                                               QStringLiteral("resources")};
  return segments[static_cast<std::size_t>(kind)];
}

// Starting from an object makes an empty patch {} and not null. With only `quantity` set to 3 the
// body is {"quantity": 3}.
base::Json ItemPatch::toJson() const {
  base::Json body = base::Json::object();
  putText(body, "name", name);
  putValue(body, "quantity", quantity);
  putValue(body, "bonus", bonus);
  putValue(body, "equipped", equipped);
  putValue(body, "attuned", attuned);
  putText(body, "notes", notes);
  return body;
}

base::Json SpellPatch::toJson() const {
  base::Json body = base::Json::object();
  putValue(body, "prepared", prepared);
  putText(body, "notes", notes);
  return body;
}

base::Json FeatPatch::toJson() const {
  base::Json body = base::Json::object();
  // A set but empty map still writes "choices": {}, which differs from leaving the key out.
  if (choices) {
    base::Json picked = base::Json::object();
    for (const auto& [key, options] : *choices) picked[key] = options;
    body["choices"] = std::move(picked);
  }
  putText(body, "notes", notes);
  return body;
}

GivenRow GivenRow::fromJson(const base::Json& value) {
  const base::Json& object = fields::object(value, "The given row answer");
  return GivenRow{Character::fromJson(object), fields::text(object, "entryId"), fields::flag(object, "stacked")};
}

// Compares as std::string, the form in which the build is searched, so the id is converted once
// before the loop. The first match is returned by value and does not depend on this row staying
// alive.
std::optional<rules::CarriedItem> GivenRow::item() const {
  const std::string wanted = entryId.toStdString();
  for (const rules::CarriedItem& carried : character.build().items()) {
    if (carried.entryId() == wanted) return carried;
  }
  return std::nullopt;
}

// The character's keys lie beside "rowId" at the top level, so the same object is read twice.
AddedRow AddedRow::fromJson(const base::Json& value) {
  const base::Json& object = fields::object(value, "The added row answer");
  return AddedRow{Character::fromJson(object), fields::text(object, "rowId")};
}

// The answer is not asked for its kind: the caller passes the one it removed. For a spell the row
// is taken from "removed" and then "spell", so a wrong `kind` looks under the wrong key.
RemovedRow RemovedRow::fromJson(const base::Json& value, SheetRowKind kind) {
  const base::Json& object = fields::object(value, "The removed row answer");
  RemovedRow row{Character::fromJson(base::readObject(object, "character")), kind,
                 base::readObject(base::readObject(object, "removed"), removedKeyOf(kind)), std::nullopt};
  if (const base::Json* copy = base::readOptionalObject(object, "copy")) row.copy = *copy;
  return row;
}

// Here "removed" is the row itself, with no inner key named after the kind.
RemovedCustomRow RemovedCustomRow::fromJson(const base::Json& value, SheetEditKind kind) {
  const base::Json& object = fields::object(value, "The removed custom row answer");
  return RemovedCustomRow{Character::fromJson(base::readObject(object, "character")), kind,
                          base::readObject(object, "removed")};
}

// The key is the caller's own and is kept beside the adjustment; it is not read from the answer.
ResetAdjustment ResetAdjustment::fromJson(const base::Json& value, QString key) {
  const base::Json& object = fields::object(value, "The reset adjustment answer");
  return ResetAdjustment{Character::fromJson(base::readObject(object, "character")), std::move(key),
                         rules::Adjustment::fromJson(base::readObject(object, "removed"))};
}

RulesSaved RulesSaved::fromJson(const base::Json& value) {
  const base::Json& object = fields::object(value, "The rules copy answer");
  return RulesSaved{Character::fromJson(base::readObject(object, "character")),
                    rules::ContentEntry::fromJson(base::readObject(object, "entry"))};
}

MovePreview MovePreview::fromJson(const base::Json& value) {
  const base::Json& object = fields::object(value, "The move preview answer");
  return MovePreview{fields::integerOr(object, "tokens", 0), readTexts(object, "brings"), readTexts(object, "copies"),
                     readTexts(object, "ruleProblems")};
}

// Five names A to E give "A, B, C and 2 more", four give "A, B, C and 1 more", and none gives an
// empty text. The number is filled into the suffix before it is appended, so a "%1" inside a name
// is left alone.
QString names(const std::vector<QString>& names) {
  QStringList shown;
  for (std::size_t i = 0; i < names.size() && (names.size() < 4 || i < 3); ++i) shown << names[i];
  QString text = shown.join(QStringLiteral(", "));
  if (names.size() >= 4) text += QStringLiteral(" and %1 more").arg(names.size() - 3);
  return text;
}

}  // namespace app::characters
