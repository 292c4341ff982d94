/*
 * Keeps the state behind the table's character panels and works out from it what the dock, the
 * floating sheets and the rail show. Signals from the scene, the token link, the selection and the
 * turn arrive through listen(); the handlers recompute marks, given creatures and eyes and set
 * them into shared observable values. Opening and closing methods change a few optional fields,
 * refresh the docked marks when the docked sheet may have changed, and then notify through
 * dockChanged(). Listeners ask dockPanel() afresh, which reads those fields in a fixed order of
 * precedence. The shared _alive flag ends all this: handlers check it on entry, coroutines after
 * they resume.
 */
#include "vtt_app/scenes/table_characters.h"

#include <algorithm>

#include "platform/state/detached_task.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/closed_eyes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/vision/table_vision.h"

namespace app {

namespace {

QString qtText(const std::string& text) { return QString::fromStdString(text); }

// Floating sheets are kept under QString ids, hence the conversion. The list sits in a local so
// that the search result and end() belong to the same vector.
bool floatingSheetOf(const FloatingPanels& floating, const std::string& id) {
  const std::vector<QString> sheets = floating.sheets();
  return std::ranges::find(sheets, qtText(id)) != sheets.end();
}

}  // namespace

TableCharacters::TableCharacters(TableCharactersHost host) : _host(std::move(host)) {}

TableCharacters::~TableCharacters() { dispose(); }

// Each call adds a full set of subscriptions, so a second call without dispose() would run every
// handler twice.
void TableCharacters::listen() {
  _listening.push_back(_host.game.scene().listen([this](const std::optional<tabletop::SceneModel>&) {
    sheetConditionsChanged();
    // The given list must be renewed before the eyes: eyeCharactersChanged() filters through
    // myEyeIds(), which reads _given. In the other order a creature given just now would be
    // missing from the eyes until the next change.
    givenChanged();
    eyeCharactersChanged();
    monsterChanged();
  }));
  // Condition marks come from the scene's tokens alone, so a change of the link does not need to
  // refresh them.
  _listening.push_back(_host.link.listen([this] {
    givenChanged();
    eyeCharactersChanged();
    monsterChanged();
  }));
  if (_host.turn) {
    const auto turned = [this](const std::optional<std::string>& id) {
      _turn->set(id ? std::optional<QString>(qtText(*id)) : std::nullopt);
    };
    // The present turn is taken over by hand first, so sheets have it without waiting for the next
    // change.
    turned(_host.turn->value());
    _listening.push_back(_host.turn->listen(turned));
  }
  _listening.push_back(_host.game.toolContext().selection.listen([this](const tabletop::Selection&) { selectionChanged(); }));
  sheetConditionsChanged();
  givenChanged();
  eyeCharactersChanged();
}

// The flag drops before the subscriptions go, so a handler or coroutine that still runs finds it
// false. The destructor calls this again after an explicit dispose(), which does no harm.
void TableCharacters::dispose() {
  *_alive = false;
  _listening.clear();
}

platform::Subscription TableCharacters::listenChanges(std::function<void()> onChange) const {
  return _changes.add(std::move(onChange));
}

bool TableCharacters::isGm() const { return _host.link.isGm(); }

// The pointer leads into the store's current value, so use it within the call and do not keep it
// over anything that may replace the scene, such as a co_await.
const tabletop::SceneModel* TableCharacters::scene() const {
  const std::optional<tabletop::SceneModel>& shown = _host.game.scene().value();
  return shown ? &*shown : nullptr;
}

// Tells listeners without comparing anything, so they may be told when the dock's choice is the
// same as before.
void TableCharacters::dockChanged() {
  if (*_alive) _changes.notify();
}

// A docked panel counts as closed while a drawer is open. Switching to the first tool in the list
// is what clears the drawer away, which works as long as that tool shows no drawer of its own.
void TableCharacters::giveWayToSheet() {
  if (!_host.drawerOpen || !_host.drawerOpen()) return;
  ToolController& tools = _host.game.tools();
  if (!tools.tools().empty()) tools.activate(tools.tools().front()->id());
}

// Sheets.

void TableCharacters::openSheet(const std::string& id) {
  if (!*_alive) return;
  // Remembers the own character opened last, which myShown() prefers afterwards. Opening somebody
  // else's sheet leaves it alone.
  if (_host.link.owns(id) && _mySheet != id) _mySheet = id;
  const bool floating = floatingSheetOf(_host.floating, id);
  // A sheet that already floats stays floating, and one already docked stays docked even when
  // sheets float. With floating on and "a" docked, opening "a" keeps it in the dock while opening
  // "b" floats it. The book's creature is not cleared here: it ranks below the sheet in
  // dockPanel() and shows again once the sheet closes.
  if (!floating && (!_host.floating.floats(tabletop::FloatingKind::sheet) || _dockedSheet == id)) {
    _dockedSheet = id;
    _openCompanion.reset();
    _openGiven.reset();
    sheetConditionsChanged();
    dockChanged();
    return;
  }
  _host.floating.openSheet(qtText(id));
  dockChanged();
}

// A docked sheet hidden by an open drawer counts as closed, so the toggle brings it forward
// through showSheet() instead of closing something the user cannot see.
void TableCharacters::toggleSheet(const std::string& id) {
  if (floatingSheetOf(_host.floating, id)) {
    closeFloatingSheet(id);
  } else if (_dockedSheet == id && !(_host.drawerOpen && _host.drawerOpen())) {
    closeDockedSheet();
  } else {
    showSheet(id);
  }
}

void TableCharacters::showSheet(const std::string& id) {
  openSheet(id);
  // openSheet() may have floated the sheet instead; then the drawer is not in its way and the
  // active tool stays.
  if (_dockedSheet == id) giveWayToSheet();
}

void TableCharacters::closeFloatingSheet(const std::string& id) {
  _host.floating.closeSheet(qtText(id));
  // Whoever still holds the pair from marksFor() keeps valid objects, but sheetConditionsChanged()
  // no longer updates them.
  _sheetMarks.erase(id);
  dockChanged();
}

void TableCharacters::dockSheet(const std::string& id) {
  closeFloatingSheet(id);
  // With floating off for sheets, the next openSheet() of a sheet that is not floating docks too.
  _host.floating.setFloats(tabletop::FloatingKind::sheet, false);
  _dockedSheet = id;
  sheetConditionsChanged();
  dockChanged();
}

void TableCharacters::popOutSheet() {
  if (!_dockedSheet) return;
  // Reads the id and empties the dock in one step; the later refresh then clears the docked marks,
  // since no sheet is docked any more.
  const std::string id = *std::exchange(_dockedSheet, std::nullopt);
  _host.floating.openSheet(qtText(id));
  sheetConditionsChanged();
  dockChanged();
}

void TableCharacters::closeDockedSheet() {
  if (!_dockedSheet) return;
  _dockedSheet.reset();
  sheetConditionsChanged();
  dockChanged();
}

// Must judge the drawer the same way as toggleSheet(), or a button showing "open" would not close
// the sheet.
bool TableCharacters::sheetOpen(const std::string& id) const {
  if (_dockedSheet == id && !(_host.drawerOpen && _host.drawerOpen())) return true;
  return floatingSheetOf(_host.floating, id);
}

void TableCharacters::placeFromSheet(const std::string& id) {
  if (_host.placeToken) _host.placeToken(id);
}

QString TableCharacters::sheetTitle(const std::string& id) const {
  const Character* character = _host.link.character(id);
  return character ? qtText(character->name) : QStringLiteral("Character");
}

// Companions and given creatures.

void TableCharacters::toggleCompanion(const std::string& characterId, const std::string& companionId) {
  if (!*_alive) return;
  // A companion covered by a sheet or a drawer is not open by this test, so toggling it again
  // uncovers it.
  if (companionOpen(companionId)) {
    _openCompanion.reset();
  } else {
    // The sheet has to go because dockPanel() ranks it above the companion; the given creature
    // goes so that it does not reappear when the companion closes.
    _dockedSheet.reset();
    _openGiven.reset();
    _openCompanion = std::pair(characterId, companionId);
    giveWayToSheet();
    sheetConditionsChanged();
  }
  dockChanged();
}

bool TableCharacters::companionOpen(const std::string& companionId) const {
  return _openCompanion && _openCompanion->second == companionId && !_dockedSheet &&
         !(_host.drawerOpen && _host.drawerOpen());
}

void TableCharacters::closeCompanion() {
  _openCompanion.reset();
  dockChanged();
}

void TableCharacters::toggleGiven(const std::string& tokenId) {
  if (!*_alive) return;
  if (givenOpen(tokenId)) {
    _openGiven.reset();
    dockChanged();
    return;
  }
  const tabletop::SceneModel* shown = scene();
  const tabletop::TokenModel* token = shown ? shown->tokens().find(tokenId) : nullptr;
  // The rail may still offer a creature that has since left the scene or been taken back; such a
  // request is dropped and the dock keeps what it has.
  if (token == nullptr || !_host.link.givenTo(*token)) return;
  _dockedSheet.reset();
  _openCompanion.reset();
  // The name is stored with the id so that givenChanged() can name the creature in its notice as
  // it was called when the panel opened.
  _openGiven = std::pair(tokenId, givenName(*token));
  giveWayToSheet();
  sheetConditionsChanged();
  dockChanged();
}

bool TableCharacters::givenOpen(const std::string& tokenId) const {
  return _openGiven && _openGiven->first == tokenId && !_dockedSheet && !(_host.drawerOpen && _host.drawerOpen());
}

void TableCharacters::closeGiven() {
  _openGiven.reset();
  dockChanged();
}

// The last fallback is worded to fit into a sentence, as in "The GM took back the creature."
std::string TableCharacters::givenName(const tabletop::TokenModel& token) const {
  if (!token.name().empty()) return token.name();
  if (token.monsterId()) {
    if (const rules::ContentEntry* entry = _host.link.monsterEntry(*token.monsterId())) return entry->name();
  }
  return "the creature";
}

// The book's creature and the selected monster.

void TableCharacters::showBookCreature(std::optional<std::string> entryId) {
  // Passing none only takes the book's creature away; a docked sheet stays.
  if (entryId) _dockedSheet.reset();
  _bookCreature = std::move(entryId);
  sheetConditionsChanged();
  dockChanged();
}

// Only the block is dismissed, the token stays selected. The dismissal lasts until
// selectionChanged() sees a selection other than exactly this token.
void TableCharacters::dismissStatBlock(const std::string& tokenId) {
  _dismissedStatBlock = tokenId;
  dockChanged();
}

void TableCharacters::showMonsterStatBlock() {
  if (!*_alive || !isGm()) return;
  const bool hadSheet = _dockedSheet.has_value();
  _dockedSheet.reset();
  _bookCreature.reset();
  _dismissedStatBlock.reset();
  if (hadSheet) sheetConditionsChanged();
  dockChanged();
}

// Needs exactly one selected id; none or several give no monster. The token is returned as a copy,
// so callers may keep it after the scene changes.
std::optional<tabletop::TokenModel> TableCharacters::selectedMonster() const {
  const tabletop::SceneModel* shown = scene();
  if (shown == nullptr) return std::nullopt;
  const std::vector<std::string>& ids = _host.game.toolContext().selection.value().ids();
  if (ids.size() != 1) return std::nullopt;
  const tabletop::TokenModel* token = shown->tokens().find(ids.front());
  if (token == nullptr || !token->monsterId() || _host.link.monsterEntry(*token->monsterId()) == nullptr) {
    return std::nullopt;
  }
  return *token;
}

void TableCharacters::selectionChanged() {
  if (!*_alive) return;
  const std::vector<std::string>& ids = _host.game.toolContext().selection.value().ids();
  // Selecting something replaces the book's creature, while an emptied selection leaves it in the
  // dock.
  if (!ids.empty()) _bookCreature.reset();
  // With "t1" dismissed, the selection {t1} keeps the dismissal, but {}, {t2} and {t1, t2} end it,
  // so selecting "t1" again later shows its block.
  if (_dismissedStatBlock && !(ids.size() == 1 && ids.front() == *_dismissedStatBlock)) _dismissedStatBlock.reset();
  // Told even when the monster is the same, because the book's creature or the dismissal may just
  // have gone. monsterChanged() tells listeners once more if the monster differs.
  if (isGm()) dockChanged();
  monsterChanged();
}

void TableCharacters::monsterChanged() {
  if (!*_alive || !isGm()) return;
  const std::optional<tabletop::TokenModel> monster = selectedMonster();
  std::optional<std::string> now = monster ? std::optional<std::string>(monster->id()) : std::nullopt;
  // The scene changes on every token move; comparing ids keeps those moves from rebuilding the
  // dock. _monsterShown serves this comparison alone, and dockPanel() looks the monster up itself.
  if (now == _monsterShown) return;
  _monsterShown = std::move(now);
  dockChanged();
}

// The order of the tests is the precedence. With a docked sheet "c1" and a book creature "b1" both
// set, the sheet shows, and closing it reveals "b1".
DockPanelChoice TableCharacters::dockPanel() const {
  if (_dockedSheet) return {DockPanelKind::sheet, *_dockedSheet};
  if (_openCompanion) return {DockPanelKind::companion, _openCompanion->second};
  if (_openGiven) return {DockPanelKind::given, _openGiven->first};
  if (_bookCreature) return {DockPanelKind::book, *_bookCreature};
  if (isGm() && !_host.floating.floats(tabletop::FloatingKind::statBlock)) {
    // With nothing dismissed, the comparison of an id with an empty optional is unequal, so the
    // monster shows.
    if (const std::optional<tabletop::TokenModel> monster = selectedMonster(); monster && monster->id() != _dismissedStatBlock) {
      return {DockPanelKind::monster, monster->id()};
    }
  }
  return {};
}

// Tests the floating setting the opposite way to dockPanel(), so the selected monster's block
// never shows in both places. A docked sheet does not hide the floating one.
bool TableCharacters::floatingStatBlockShown() const {
  if (!isGm() || !_host.floating.floats(tabletop::FloatingKind::statBlock)) return false;
  const std::optional<tabletop::TokenModel> monster = selectedMonster();
  return monster && monster->id() != _dismissedStatBlock;
}

// Condition marks.

std::pair<std::vector<tabletop::TokenCondition>, bool> TableCharacters::marksOf(const std::string& characterId) const {
  // A character may have several tokens on the scene. Their conditions are joined in token order
  // with repeats kept, so tokens with one and two conditions give three entries, and one dead
  // token is enough to mark the character dead.
  std::pair<std::vector<tabletop::TokenCondition>, bool> marks{{}, false};
  const tabletop::SceneModel* shown = scene();
  if (shown == nullptr) return marks;
  for (const tabletop::TokenModel& token : shown->tokens()) {
    if (token.characterId() != characterId) continue;
    marks.first.insert(marks.first.end(), token.conditions().begin(), token.conditions().end());
    marks.second = marks.second || token.dead();
  }
  return marks;
}

void TableCharacters::sheetConditionsChanged() {
  if (!*_alive) return;
  // ObservableValue tells its listeners only when the list differs element by element.
  for (auto& [id, pair] : _sheetMarks) {
    auto [conditions, dead] = marksOf(id);
    pair.first->set(std::move(conditions));
    pair.second->set(dead);
  }
  // One pair of values serves whichever sheet is docked, so this must run after every change of
  // _dockedSheet; otherwise the new sheet would show the previous character's marks.
  if (_dockedSheet) {
    auto [conditions, dead] = marksOf(*_dockedSheet);
    _dockedMarks->set(std::move(conditions));
    _dockedDead->set(dead);
  } else {
    _dockedMarks->set({});
    _dockedDead->set(false);
  }
}

std::pair<std::shared_ptr<TableCharacters::Marks>, std::shared_ptr<TableCharacters::Dead>> TableCharacters::marksFor(
    const std::string& characterId) {
  // Later calls for the same id return the same pair, which is how updates from
  // sheetConditionsChanged() reach a sheet that is already built.
  auto found = _sheetMarks.find(characterId);
  if (found == _sheetMarks.end()) {
    auto [conditions, dead] = marksOf(characterId);
    found = _sheetMarks
                .emplace(characterId, std::pair(std::make_shared<Marks>(std::move(conditions)), std::make_shared<Dead>(dead)))
                .first;
  }
  return found->second;
}

std::set<QString> TableCharacters::placedCompanions() const {
  std::set<QString> placed;
  if (const tabletop::SceneModel* shown = scene()) {
    for (const tabletop::TokenModel& token : shown->tokens()) {
      if (token.companion()) placed.insert(qtText(token.companion()->companionId()));
    }
  }
  return placed;
}

// The rail.

std::vector<Character> TableCharacters::mine() const {
  std::vector<Character> own;
  if (!_host.userId) return own;
  for (Character& character : _host.link.all()) {
    // Moving the characters out is right only as long as all() hands back a list of its own and
    // not the link's stored one.
    if (character.ownerId == *_host.userId) own.push_back(std::move(character));
  }
  return own;
}

std::optional<Character> TableCharacters::myShown() const {
  std::vector<Character> own = mine();
  if (own.empty()) return std::nullopt;
  // A remembered sheet counts only while its character is still among the own ones; otherwise the
  // first own character is taken.
  const auto last = std::ranges::find_if(own, [&](const Character& c) { return c.id == _mySheet; });
  return last != own.end() ? *last : own.front();
}

// Character ids, companion ids and the token ids of given creatures share one set, since the
// rail's eyes are addressed by a single id whatever they belong to.
std::set<std::string> TableCharacters::myEyeIds() const {
  std::set<std::string> ids;
  for (const Character& character : mine()) {
    ids.insert(character.id);
    for (const rules::Companion& companion : character.build->companions()) ids.insert(companion.id());
  }
  for (const GivenCreature& creature : _given->value()) ids.insert(creature.id);
  return ids;
}

void TableCharacters::givenChanged() {
  if (!*_alive) return;
  std::vector<GivenCreature> given;
  const tabletop::SceneModel* shown = scene();
  // For the GM, or without a scene, the list stays empty and the set below clears what was there.
  if (!isGm() && shown != nullptr) {
    for (const tabletop::TokenModel& token : shown->tokens()) {
      if (!_host.link.givenTo(token)) continue;
      std::optional<std::string> image = token.imageAssetId();
      if (!image && token.monsterId()) {
        if (const rules::MonsterData* monster = _host.link.monster(*token.monsterId())) image = monster->imageId();
      }
      given.push_back({.id = token.id(), .imageId = std::move(image), .name = givenName(token)});
    }
  }
  _given->set(std::move(given));

  // Nothing to close while no given creature's panel is open.
  if (!_openGiven) return;
  // Without a shown scene the token is none as well, so the open panel closes silently.
  const tabletop::TokenModel* token = shown ? shown->tokens().find(_openGiven->first) : nullptr;
  if (token != nullptr && _host.link.givenTo(*token)) return;
  // Copied before the reset, which destroys the stored name.
  const std::string name = _openGiven->second;
  _openGiven.reset();
  // Still on the scene: the GM took it back; a token that left the scene goes without a word.
  if (token != nullptr && _host.notice) _host.notice(QStringLiteral("The GM took back %1.").arg(qtText(name)));
  dockChanged();
}

void TableCharacters::eyeCharactersChanged() {
  if (!*_alive) return;
  std::set<std::string> eyes;
  const tabletop::SceneModel* shown = scene();
  if (shown != nullptr && !isGm()) {
    eyes = _host.game.vision().eyeCharacters(*shown);
    // Without eyes on the scene (no dynamic vision) the own ids are not gathered at all.
    if (!eyes.empty()) {
      const std::set<std::string> own = myEyeIds();
      // Eyes {c1, c9} with own ids {c1, k1} leave {c1}: the rail offers only the player's own
      // sources.
      std::erase_if(eyes, [&own](const std::string& key) { return !own.contains(key); });
    }
  }
  _eyes->set(std::move(eyes));
}

// The eyes and the closed ones are copies from this moment, while the functions read _eyes anew on
// each call. They capture this, so the result must not be used after this object is gone.
std::optional<RailEyes> TableCharacters::railEyes() {
  const std::set<std::string>& eyes = _eyes->value();
  if (eyes.empty()) return std::nullopt;
  ClosedEyes& closed = _host.closedEyes;
  auto toggle = [this, &closed](const std::string& id, bool open) {
    const std::set<std::string>& shown = _eyes->value();
    // Opening is always let through; only closing asks canClose().
    if (!open && !closed.canClose(id, shown)) return;
    closed.set(id, shown, myEyeIds(), open);
  };
  return RailEyes{.eyes = eyes,
                  .closed = closed.closedAmong(eyes),
                  .canClose = [this, &closed](const std::string& id) { return closed.canClose(id, _eyes->value()); },
                  .toggleCharacter = toggle,
                  .toggle = toggle};
}

void TableCharacters::toggleMySheet() {
  if (const std::optional<Character> shown = myShown()) {
    toggleSheet(shown->id);
    return;
  }
  if (!_host.testPlayer) openCharacters();
}

void TableCharacters::openCharacters() {
  if (_host.openCharacters) _host.openCharacters();
}

std::optional<std::string> TableCharacters::onlyCharacter() const {
  const tabletop::SceneModel* shown = scene();
  if (isGm() || shown == nullptr) return std::nullopt;
  std::optional<std::string> only;
  for (const tabletop::TokenModel& token : shown->tokens()) {
    const std::optional<std::string>& id = token.characterId();
    // Further tokens of the character already found are skipped, so two tokens of "c1" still give
    // "c1", while tokens of "c1" and "c2", both owned, give none.
    if (!id || !_host.link.owns(*id) || id == only) continue;
    if (only) return std::nullopt;
    only = id;
  }
  return only;
}

std::string TableCharacters::companionName(const rules::Companion& companion) const {
  const rules::ContentEntry* entry = _host.link.monsterEntry(companion.monsterId());
  return entry ? entry->name() : "Companion";
}

std::optional<std::string> TableCharacters::companionImage(const rules::Companion& companion) const {
  const rules::MonsterData* monster = _host.link.monster(companion.monsterId());
  return monster ? monster->imageId() : std::nullopt;
}

// Hit points.

std::optional<tabletop::TokenModel> TableCharacters::givenToken(const std::string& tokenId) const {
  const tabletop::SceneModel* shown = scene();
  const tabletop::TokenModel* token = shown ? shown->tokens().find(tokenId) : nullptr;
  if (token == nullptr || !token->monsterId() || !_host.link.givenTo(*token)) return std::nullopt;
  if (_host.link.monster(*token->monsterId()) == nullptr) return std::nullopt;
  return *token;
}

std::optional<std::pair<int, int>> TableCharacters::givenHitPoints(const tabletop::TokenModel& token) const {
  if (!token.monsterId()) return std::nullopt;
  const rules::MonsterData* monster = _host.link.monster(*token.monsterId());
  if (monster == nullptr) return std::nullopt;
  // For a monster with 30 hit points, a token with no values gives (30, 30) and one with only a
  // current value of 12 gives (12, 30).
  const int maximum = token.maxHp() ? static_cast<int>(*token.maxHp()) : monster->hitPoints();
  const int current = token.currentHp() ? static_cast<int>(*token.currentHp()) : maximum;
  return std::pair(current, maximum);
}

void TableCharacters::changeGivenHp(const std::string& tokenId, int maximum, HpChange change, int amount) {
  const tabletop::SceneModel* shown = scene();
  const tabletop::TokenModel* token = shown ? shown->tokens().find(tokenId) : nullptr;
  if (token == nullptr) return;
  const int current = token->currentHp() ? static_cast<int>(*token->currentHp()) : maximum;
  // The caller passes the maximum because the token may carry none; it also serves as the current
  // value when that is missing. Temporary hit points are not kept here, so a temp change just
  // writes the current value back.
  rules::HitPoints hp(maximum, current, 0);
  if (change == HpChange::damage) hp = hp.damage(amount);
  if (change == HpChange::heal) hp = hp.heal(amount);
  _host.game.tokenInteraction().setHp(tokenId, hp.current());
}

// The ids are taken by value because the coroutine can outlive the caller's strings.
QCoro::Task<> TableCharacters::changeCompanionHp(std::string characterId, std::string companionId, HpChange change,
                                                 int amount) {
  const std::optional<std::pair<Character, rules::Companion>> found = _host.link.companion(characterId, companionId);
  if (!found) co_return;
  const std::optional<LinkedHitPoints> now = _host.link.companionHitPoints(found->first, found->second);
  if (!now || !_host.setCompanionHp) co_return;
  rules::HitPoints hp(now->max, now->current, now->temp);
  if (change == HpChange::damage) hp = hp.damage(amount);
  if (change == HpChange::heal) hp = hp.heal(amount);
  if (change == HpChange::temp) hp = hp.withTemp(amount);
  // Full is stored as none: 7 of 10 stores 7, 10 of 10 stores none.
  const std::optional<int> stored = hp.current() < hp.max() ? std::optional<int>(hp.current()) : std::nullopt;
  // The object may be destroyed while the store call is pending. This copy keeps the flag
  // readable, and it must be tested before _host or any other member is touched.
  const std::shared_ptr<bool> alive = _alive;
  try {
    co_await _host.setCompanionHp(std::move(characterId), std::move(companionId), stored, hp.temp());
  } catch (...) {
    if (*alive && _host.showError) _host.showError(std::current_exception());
  }
}

// Giving.

QCoro::Task<> TableCharacters::giveItem(std::string characterId, rules::ContentEntry entry) {
  if (!_host.give) co_return;
  const std::shared_ptr<bool> alive = _alive;
  std::optional<QString> told;
  try {
    told = co_await _host.give(std::move(characterId), std::move(entry));
  } catch (...) {
    if (*alive && _host.showError) _host.showError(std::current_exception());
    co_return;
  }
  // Reached only when the call succeeded, since the handler above returns, so told holds a value.
  // Being outside the try, a failing notice is not reported as a failed gift.
  if (*alive && _host.notice) _host.notice(*told);
}

}  // namespace app
