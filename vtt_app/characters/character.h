#pragma once
// The service's character record as the app holds it, the short rows of the user's own lists, where a
// character lives, and the answer records of the character resources. Readers fail whole with a
// base::TypeError or base::FormatError on a missing or mistyped required key; the app never writes a
// `Character` whole, only the request bodies of `CharacterRepository`.
//
//   const Character hero = Character::fromJson(answer);
//   const Character hurt = hero.copyWith({.currentHp = [] { return std::optional<int>(3); }});
//   hurt.isSameAs(hero);   // false: a copy is a new object, though it keeps the version stamp
//
// A `Character` keeps its fields behind one shared immutable store, so copying it is cheap and
// `isSameAs` tells "the very object" apart from an equal one (the lists' rollback depends on it).
#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "base/timestamp.h"
#include "vtt_app/campaigns/campaign.h"
// The rules name a member `slots`, which Qt defines as a macro.
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/adjustment.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/carried_item.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_uses.h"
#include "vtt_rules/sheet/hit_points.h"
#pragma pop_macro("slots")

namespace app::characters {

class Character {
 public:
  struct Fields {
    QString id;
    std::optional<QString> campaignId;  // none: in its owner's roster
    QString ownerId;
    QString name;
    rules::CharacterBuild build;
    std::optional<int> currentHp;  // none: at the derived maximum
    int tempHp = 0;
    rules::CharacterUses uses;
    std::optional<QString> tokenImageId;
    bool draft = false;
    bool aiGenerated = false;
    std::optional<rules::HpWithheld> hpWithheld;
    base::Timestamp createdAt;
    base::Timestamp updatedAt;
    // The build has no equality of its own; it compares by its JSON.
    friend bool operator==(const Fields& a, const Fields& b);
  };

  // Each left out keeps the field; `currentHp` and `tokenImageId` give the new value, so none can be set.
  struct Changes {
    std::optional<rules::CharacterBuild> build{};
    std::function<std::optional<int>()> currentHp{};
    std::optional<bool> draft{};
    std::optional<QString> name{};
    std::optional<QString> ownerId{};
    std::optional<int> tempHp{};
    std::function<std::optional<QString>()> tokenImageId{};
    std::optional<rules::CharacterUses> uses{};
  };

  Character() = default;
  explicit Character(Fields fields) : _fields(std::move(fields)) {}

  static Character fromJson(const base::Json& object);

  const QString& id() const { return _fields->id; }
  const std::optional<QString>& campaignId() const { return _fields->campaignId; }
  const QString& ownerId() const { return _fields->ownerId; }
  const QString& name() const { return _fields->name; }
  const rules::CharacterBuild& build() const { return _fields->build; }
  std::optional<int> currentHp() const { return _fields->currentHp; }
  int tempHp() const { return _fields->tempHp; }
  const rules::CharacterUses& uses() const { return _fields->uses; }
  const std::optional<QString>& tokenImageId() const { return _fields->tokenImageId; }
  bool draft() const { return _fields->draft; }
  bool aiGenerated() const { return _fields->aiGenerated; }
  const std::optional<rules::HpWithheld>& hpWithheld() const { return _fields->hpWithheld; }
  base::Timestamp createdAt() const { return _fields->createdAt; }
  base::Timestamp updatedAt() const { return _fields->updatedAt; }
  const Fields& fields() const { return *_fields; }

  // A new object; id, campaign, AI flag, withheld status and both dates are always kept.
  Character copyWith(Changes changes) const;
  bool isSameAs(const Character& other) const { return _fields.isSameAs(other._fields); }

  friend bool operator==(const Character& a, const Character& b) { return a._fields == b._fields; }

 private:
  base::Shared<Fields> _fields;
};

// One row of the user's own character lists.
struct MyCharacter {
  QString id;
  QString name;
  std::optional<QString> campaignId;
  std::optional<QString> campaignName;
  std::optional<QString> className;
  int level = 0;
  std::optional<QString> tokenImageId;
  bool draft = false;
  // Read leniently: missing, null or unreadable gives none.
  std::optional<base::Timestamp> updatedAt;
  bool aiGenerated = false;

  static MyCharacter fromJson(const base::Json& object);
  friend bool operator==(const MyCharacter&, const MyCharacter&) = default;
};

// Where a character lives: the user's roster, or a campaign (equal when the campaign ids are).
class CharacterHome {
 public:
  static CharacterHome inRoster() { return CharacterHome(std::nullopt); }
  static CharacterHome inCampaign(Campaign campaign) { return CharacterHome(std::move(campaign)); }

  bool isRoster() const { return !_campaign; }
  const std::optional<Campaign>& campaign() const { return _campaign; }
  // The key of the home's character list: none for the roster.
  std::optional<QString> campaignId() const;

  friend bool operator==(const CharacterHome& a, const CharacterHome& b) { return a.campaignId() == b.campaignId(); }

 private:
  explicit CharacterHome(std::optional<Campaign> campaign) : _campaign(std::move(campaign)) {}
  std::optional<Campaign> _campaign;
};

std::size_t qHash(const CharacterHome& home, std::size_t seed = 0);

// Rows given from the content library, in this order.
enum class SheetRowKind { item, spell, feat };
// "items", "spells", "feats".
QString pathSegmentOf(SheetRowKind kind);
// "itemId" / "spellId" / "featId": the key of a give request.
std::string_view giveKeyOf(SheetRowKind kind);
// "item" / "spell" / "feat": the key inside a removed-row answer.
std::string_view removedKeyOf(SheetRowKind kind);

// Custom rows a user writes by hand, in this order.
enum class SheetEditKind { attack, feature, resource };
// "attacks", "features", "resources".
QString pathSegmentOf(SheetEditKind kind);

// Row patches: only the fields that are set go into the body, under their own names.
struct ItemPatch {
  std::optional<QString> name;
  std::optional<int> quantity;
  std::optional<int> bonus;
  std::optional<bool> equipped;
  std::optional<bool> attuned;
  std::optional<QString> notes;
  base::Json toJson() const;
};

struct SpellPatch {
  std::optional<bool> prepared;
  std::optional<QString> notes;
  base::Json toJson() const;
};

struct FeatPatch {
  std::optional<std::map<std::string, std::vector<std::string>>> choices;
  std::optional<QString> notes;
  base::Json toJson() const;
};

// The answer of giving a row: the character keys at the top level, plus "entryId" and "stacked".
struct GivenRow {
  Character character;
  QString entryId;
  bool stacked = false;

  static GivenRow fromJson(const base::Json& object);
  // The carried item that now holds the gift; none for a spell or feat.
  std::optional<rules::CarriedItem> item() const;
};

struct AddedRow {
  Character character;
  QString rowId;
  static AddedRow fromJson(const base::Json& object);
};

struct RemovedRow {
  Character character;
  SheetRowKind kind = SheetRowKind::item;
  base::Json removed;            // opaque: only sent back to restore the row
  std::optional<base::Json> copy;  // the row's own rules copy
  static RemovedRow fromJson(const base::Json& object, SheetRowKind kind);
};

struct RemovedCustomRow {
  Character character;
  SheetEditKind kind = SheetEditKind::attack;
  base::Json removed;
  static RemovedCustomRow fromJson(const base::Json& object, SheetEditKind kind);
};

struct ResetAdjustment {
  Character character;
  QString key;
  rules::Adjustment removed;
  static ResetAdjustment fromJson(const base::Json& object, QString key);
};

struct RulesSaved {
  Character character;
  rules::ContentEntry entry;
  static RulesSaved fromJson(const base::Json& object);
};

struct MovePreview {
  int tokens = 0;
  std::vector<QString> brings;
  std::vector<QString> copies;
  std::vector<QString> ruleProblems;

  static MovePreview fromJson(const base::Json& object);
  bool isEmpty() const { return tokens == 0 && brings.empty() && copies.empty() && ruleProblems.empty(); }
};

// Character names for a sentence: all of them joined by ", " when fewer than four, else the first three and
// " and <n> more".
QString names(const std::vector<QString>& names);

}  // namespace app::characters
