#pragma once
// Joins what is on the table to the campaign's records: tokens carry only ids, and the link answers whose a
// character is, its token image, derived sheet, numbers, size and hit points as this user may see them, its
// companions, light sources and wild shapes; the library's monsters and conditions; who the players are. It
// hands the token HUD's actions to the table screen's callbacks and tells its listeners after every feed.
//
//   CampaignTokenLink link({.isGm = false, .ownUserId = "u1"});
//   link.showCharacters(characters);
//   link.useLibrary(library);
//   std::optional<int> ac = link.armorClass("c-hero");
//
// Look-ups never fail: unknown ids, a missing library or a build that cannot be derived give none. A sheet
// is derived again only when the character's build, states or form change. UI thread only.
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/state/change_notice.h"
#include "platform/state/subscription.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/token_types.h"
#include "vtt_app/scenes/table/campaign_records.h"
#include "vtt_app/tabletop/tokens/token_health.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/tabletop/tokens/token_images.h"

namespace app {

struct LinkedCondition {
  rules::ContentEntry entry;  // its data reads as condition data
  const rules::ConditionData& data() const { return *entry.parsedAs<rules::ConditionData>(); }
  const std::string& name() const { return entry.name(); }
};
using ConditionCatalogue = std::map<std::string, LinkedCondition, std::less<>>;

struct CampaignTokenLinkOptions {
  bool isGm = false;
  std::optional<std::string> ownUserId = std::nullopt;
  std::function<QCoro::Task<>(const tabletop::TokenModel&, const LightSourceOffer&)> lightFromHud = {};
  std::function<void(const std::string&)> openSheet = {};
  std::function<QCoro::Task<>(const std::string&)> revert = {};
  std::function<void(const tabletop::TokenModel&)> rollInitiativeFromHud = {};
  std::function<QCoro::Task<>(const std::string&, const std::string&)> shape = {};
  std::function<void(const Character&)> save = {};
};

class CampaignTokenLink {
 public:
  explicit CampaignTokenLink(CampaignTokenLinkOptions options);
  CampaignTokenLink(const CampaignTokenLink&) = delete;
  CampaignTokenLink& operator=(const CampaignTokenLink&) = delete;
  // Releases its condition badge icons, so no icons outlive the link they came from.
  ~CampaignTokenLink();

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;

  // Gives a table's token health and images this link's hit points and character images; the link outlives
  // the table's game.
  void installTokenLookups(TokenHealth& health, TokenImages& images);

  // Feeding; each tells the listeners (`showWaiting` only when the set differs). A library registers its
  // conditions' badge icons for this link.
  void showCharacters(std::vector<Character> characters);
  void showMembers(std::vector<CampaignMember> members);
  void useLibrary(std::optional<rules::ContentLibrary> library);
  void showWaiting(std::set<std::string> waiting);
  // Releases the condition badge icons; listeners hear nothing more.
  void dispose();

  bool isGm() const { return _options.isGm; }
  bool charactersLoaded() const { return _loaded; }
  // The campaign's content library; none until it is given.
  const std::optional<rules::ContentLibrary>& library() const { return _library; }
  const Character* character(const std::string& id) const;
  std::vector<Character> all() const;
  std::map<std::string, std::string> characters() const;
  // The players' display names by user id.
  std::map<std::string, std::string> members() const;
  std::optional<std::string> ownerOf(const std::string& id) const;
  bool owns(const std::string& id) const;
  bool plays(const std::string& id) const;
  bool givenTo(const tabletop::TokenModel& token) const;
  bool runsStatBlock(const tabletop::TokenModel& token) const;
  std::optional<std::string> tokenImageOf(const std::string& id) const;

  std::optional<rules::CharacterSheet> sheetOf(const std::string& id);
  // The senses a token sees with: a character's token takes darkvision and blindsight from the character's
  // derived sheet (0 where the sheet has none); every other sense, and any token whose sheet is not known,
  // keeps its own. Asked every frame: the sheet is read from the cache, not copied.
  tabletop::TokenVision visionOf(const tabletop::TokenModel& token);
  std::optional<int> armorClass(const std::string& id);
  std::optional<int> initiative(const std::string& id);
  std::optional<std::map<rules::Movement, int>> speeds(const std::string& id);
  double tokenCells(const std::string& id);
  std::optional<LinkedHitPoints> hitPoints(const std::string& id);
  std::optional<LinkedHp> tokenHp(const std::string& id);

  std::optional<std::pair<Character, rules::Companion>> companion(const std::string& id,
                                                                  const std::string& companionId) const;
  std::optional<LinkedHitPoints> companionHitPoints(const Character& character,
                                                    const rules::Companion& companion) const;
  std::optional<LinkedHp> companionTokenHp(const std::string& id, const std::string& companionId) const;
  double companionCells(const rules::Companion& companion) const;

  const rules::ContentEntry* monsterEntry(const std::string& entryId) const;
  const rules::MonsterData* monster(const std::string& entryId) const;
  std::optional<int> monsterInitiative(const std::string& entryId) const;
  std::optional<std::map<rules::Movement, int>> monsterSpeeds(const std::string& entryId) const;
  std::optional<LinkedSenses> monsterSenses(const std::string& entryId) const;
  std::optional<std::string> contentName(const std::string& entryId) const;
  const ConditionCatalogue& conditions();
  // The catalogue as conditions' data and names, as the badges and the conditions dialog read it.
  rules::ConditionLibrary conditionLibrary();
  // What the token HUD reads of this link; the link outlives the HUD.
  TokenHudLink hudLink();
  std::optional<std::vector<LightSourceOffer>> lightSources(const std::string& id);
  std::optional<WildShapeOffer> wildShape(const std::string& id);
  bool waitsForInitiative(const std::string& id) const { return _waiting.contains(id); }

  // The HUD's actions, handed to the table screen.
  void openSheet(const std::string& id) const;
  QCoro::Task<> lightFrom(const tabletop::TokenModel& token, const LightSourceOffer& offer) const;
  void rollInitiative(const tabletop::TokenModel& token) const;
  QCoro::Task<> revert(const std::string& id) const;
  QCoro::Task<> shape(const std::string& id, const std::string& monsterId) const;
  // Saves the character with its current hit points clamped to 0 .. the sheet's maximum.
  void setCurrentHp(const std::string& id, int hp);

  // How many sheets were derived, for the tests that hold derivation to changes.
  int derivations() const { return _derivations; }

 private:
  // The derived sheet in the cache, derived first when the character changed; null when it is not known.
  const rules::CharacterSheet* derivedSheet(const std::string& id);

  struct SheetEntry {
    std::shared_ptr<const rules::CharacterBuild> build;
    std::set<std::string, std::less<>> states;
    std::optional<std::string> form;
    std::optional<rules::CharacterSheet> sheet;  // none: the build could not be derived
  };
  struct LightEntry {
    rules::CharacterSheet sheet;
    std::shared_ptr<const rules::CharacterUses> uses;
    std::vector<LightSourceOffer> offers;
  };

  void changed() {
    if (!_disposed) _listeners.notify();
  }

  CampaignTokenLinkOptions _options;
  std::vector<Character> _characters;
  // Character id → its first place in the list, made when the list arrives.
  std::unordered_map<std::string, std::size_t> _index;
  bool _loaded = false;
  std::vector<CampaignMember> _members;
  std::optional<rules::ContentLibrary> _library;
  std::set<std::string> _waiting;
  std::unordered_map<std::string, SheetEntry> _sheets;
  std::unordered_map<std::string, LightEntry> _lights;
  std::optional<ConditionCatalogue> _conditions;
  int _derivations = 0;
  bool _disposed = false;
  mutable platform::ChangeNotice _listeners;
};

}  // namespace app
