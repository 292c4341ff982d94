/*
 * Builds the character side of the live table: docked and floating sheets and stat blocks, the
 * players' rail, and the feed of characters and content into the table's token link. Data goes
 * from the providers through the feed into the link; the widgets then take fresh inputs from the
 * screen whenever a subscription fires or the dock is refreshed. What a user does in a view goes
 * back through the screen's own parts, mostly its TableCharacters, which makeCharacters has to
 * create first. Writes to storage hold the container and copied values instead of the screen,
 * because they may outlive it.
 */
#include "vtt_app/scenes/table_character_views.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "base/errors.h"
#include "platform/state/detached_task.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_sheet_dock.h"
#include "vtt_app/characters/sheet/sheet_drop.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/scenes/library_drops.h"
#include "vtt_app/scenes/recent_entries.h"
#include "vtt_app/scenes/my_characters_rail.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/closed_eyes.h"
#include "vtt_app/scenes/table/table_condition_marks.h"
#include "vtt_app/scenes/table/token_placement.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/scenes/table_notices.h"
#include "vtt_app/scenes/table_stat_block.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/tabletop/tabletop_screen/table_buttons.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

QString viewText(const std::string& text) { return QString::fromStdString(text); }

// The sheet's way to the table's marks on its character's tokens.
std::shared_ptr<const characters::SheetConditionMarks> sheetMarksOf(SceneTableScreen& screen) {
  // Becomes null when the screen is destroyed, so a sheet that outlives the table gets empty
  // answers from the callbacks below instead of reaching a dead object.
  QPointer<SceneTableScreen> page = &screen;
  auto marks = std::make_shared<characters::SheetConditionMarks>();
  marks->tokenOf = [page](const std::string& characterId) {
    return page ? page->conditionMarks().tokenOf(characterId) : std::nullopt;
  };
  marks->conditions = [page] { return page ? page->link().conditionLibrary() : rules::ConditionLibrary(); };
  marks->conditionsOf = [page](const std::string& tokenId) {
    return page ? page->conditionMarks().conditionsOf(tokenId) : std::vector<tabletop::TokenCondition>();
  };
  marks->deadOf = [page](const std::string& tokenId) { return page && page->conditionMarks().deadOf(tokenId); };
  marks->mark = [page](const std::string& tokenId, const std::vector<tabletop::TokenCondition>& conditions) {
    if (page) page->conditionMarks().mark(tokenId, conditions);
  };
  marks->clear = [page](const std::string& characterId, const std::string& key) {
    if (page) page->conditionMarks().clear(characterId, key);
  };
  // With the screen gone this gives a default subscription, so the sheet can hold the result in
  // the same way in both cases.
  marks->listen = [page](std::function<void()> onChange) {
    return page ? page->conditionMarks().listen(std::move(onChange)) : platform::Subscription();
  };
  return marks;
}

// Collects the inputs of one sheet from the table's present state. Docked and floating sheets
// differ in how they close, where their marks come from and whether they can be compact. The
// fields are built anew for each update, so a value a sheet must keep showing has to be set here
// and not only where the sheet is created.
characters::SheetDockFields sheetFieldsOf(SceneTableScreen& screen, const std::string& id, bool docked) {
  TableCharacters& table = screen.characters();
  QPointer<SceneTableScreen> page = &screen;
  characters::SheetDockFields fields{.campaign = screen.campaign(), .characterId = viewText(id)};
  fields.onPlaceToken = [page](const QString& characterId) {
    if (page) page->characters().placeFromSheet(characterId.toStdString());
  };
  fields.turn = table.turnForSheets();
  // A roll of the sheet's initiative joins the character's token to the scene's order.
  fields.initiative = characters::SheetDockInitiative{
      .rolled = [page](const QString& characterId, int total, int bonus) {
        if (page) page->initiative().initiativeFromSheet(characterId.toStdString(), total, bonus);
      },
      .awaited = {}};
  if (docked) {
    fields.onClose = [page] {
      if (page) page->characters().closeDockedSheet();
    };
    fields.onPopOut = [page] {
      if (page) page->characters().popOutSheet();
    };
    fields.markedSource = table.dockedMarks();
    fields.deadSource = table.dockedDead();
  } else {
    // Several sheets can float at once, so the callback carries the character's id; the docked
    // sheet is alone in its place and needs none.
    fields.onClose = [page, id] {
      if (page) page->characters().closeFloatingSheet(id);
    };
    auto [marks, dead] = table.marksFor(id);
    fields.markedSource = marks;
    fields.deadSource = dead;
    const QString panel = FloatingPanels::sheetId(viewText(id));
    // A snapshot of the moment the fields are built. FloatingSheetBody takes it again when its
    // width changes.
    fields.compact = screen.floating().isCompact(panel);
    fields.onExpand = [page, panel] {
      // Asks for the state at the time of the call, because the toggle works both ways and would
      // fold a panel that is already expanded.
      if (page && page->floating().isCompact(panel)) page->floating().toggleCompact(panel, tabletop::FloatingKind::sheet);
    };
  }
  fields.placedCompanions = table.placedCompanions();
  fields.conditionMarks = sheetMarksOf(screen);
  fields.onToggleCompanion = [page, id](const QString& companionId) {
    if (page) page->characters().toggleCompanion(id, companionId.toStdString());
  };
  const ErrorWording& wording = screen.container().read(tableErrorWordingProvider);
  // An empty wording is not copied over, so the field keeps its own default.
  if (wording) fields.describeError = wording;
  return fields;
}

// A floating sheet's body, which follows the panel's width and compact form.
class FloatingSheetBody final : public QWidget {
 public:
  FloatingSheetBody(SceneTableScreen& screen, std::string id) : _screen(&screen), _id(std::move(id)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    characters::SheetDockFields fields = sheetFieldsOf(screen, _id, false);
    // A width to start with until the layout gives the real one. As _width is still 0, a first
    // resize to 360 counts as a change and hands the sheet 360.
    fields.width = 480;
    _sheet = new characters::CharacterSheetDock(screen.container(), std::move(fields), this);
    layout->addWidget(_sheet);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // A change of height alone needs no new fields, so dragging only the lower edge does not
    // update the sheet.
    if (!_screen || event->size().width() == _width) return;
    _width = event->size().width();
    characters::SheetDockFields fields = sheetFieldsOf(*_screen, _id, false);
    // The sheet is never told a width below 1: a panel squeezed from 480 to 0 passes 1.
    fields.width = std::max(1, _width);
    _sheet->setFields(std::move(fields));
  }

 private:
  QPointer<SceneTableScreen> _screen;
  std::string _id;
  characters::CharacterSheetDock* _sheet = nullptr;
  int _width = 0;
};

// The part that all stat blocks here share; callers add the key, the hit points and the closing
// action. Without a token, as for a creature opened from the book or a companion not yet placed,
// the block has no conditions, no dead flag and no initiative callback.
TableStatBlock statBlockOf(SceneTableScreen& screen, const rules::ContentEntry& entry,
                           const std::optional<tabletop::TokenModel>& token) {
  TableStatBlock block{.key = {}, .entry = entry, .campaignId = screen.campaign().id(), .token = token};
  block.container = &screen.container();
  if (token) {
    block.effects = conditionEffectsOf(token->conditions(), screen.link().conditionLibrary());
    block.dead = token->dead();
    // As the token HUD's roll: the total joins the token to the scene's order, or its entry takes it.
    QPointer<SceneTableScreen> page = &screen;
    block.onInitiative = [page, tokenId = token->id()](int bonus, QCoro::Task<std::optional<std::int64_t>> total) {
      if (page) {
        page->initiative().initiativeFromStatBlock(tokenId, bonus, std::move(total));
      } else {
        // The roll has already been handed over as a task, so it is still passed on to finish when
        // the table is gone; its total then reaches no scene.
        platform::detach(std::move(total), "Rolling initiative from a stat block", {});
      }
    };
  }
  return block;
}

// The GM's selected monster's stat block, docked or floating.
std::optional<TableStatBlock> selectedStatBlock(SceneTableScreen& screen, bool floating) {
  const std::optional<tabletop::TokenModel> token = screen.characters().selectedMonster();
  if (!token) return std::nullopt;
  // The monster id is read without a check, so selectedMonster must only give tokens that carry
  // one.
  const rules::ContentEntry* entry = screen.link().monsterEntry(*token->monsterId());
  if (entry == nullptr) return std::nullopt;
  TableStatBlock block = statBlockOf(screen, *entry, token);
  // The token's id and not the monster's, so two goblins made from one entry have different keys.
  block.key = viewText(token->id());
  block.floating = floating;
  QPointer<SceneTableScreen> page = &screen;
  // Holds the id of the token shown, so closing dismisses that token's block even if the selection
  // has moved on since.
  block.onClose = [page, id = token->id()] {
    if (page) page->characters().dismissStatBlock(id);
  };
  // Only a token with given hit points gets them in its block, together with the callback that
  // changes them; for others both stay unset.
  if (const std::optional<std::pair<int, int>> hp = screen.characters().givenHitPoints(*token)) {
    block.hitPoints = LinkedHitPoints{.current = hp->first, .max = hp->second, .temp = 0};
    // The maximum is fixed when the block is built. With hit points of 7 out of 12, each change
    // made from this block passes 12, until a changed token brings a new block.
    block.onHpChange = [page, id = token->id(), maximum = hp->second](HpChange change, int amount) {
      if (page) page->characters().changeGivenHp(id, maximum, change, amount);
    };
  }
  // A floating block is already out of the dock, so it is offered no way to pop out.
  if (!floating) {
    block.onPopOut = [page] {
      if (page) page->floating().setFloats(tabletop::FloatingKind::statBlock, true);
    };
  }
  return block;
}

// Puts the block into `holder`: in place when it already holds a stat block dock (which then does not grow
// in again), else as a new view of `views`.
void showStatBlockIn(QWidget& holder, const TableStatBlock& block, const TableCharacterViews& views) {
  // Looks at direct children only, so a dock nested inside some other view is not mistaken for the
  // holder's own.
  if (auto* dock = holder.findChild<StatBlockDock*>(QString(), Qt::FindDirectChildrenOnly)) {
    dock->setFields(statBlockDockFieldsOf(block));
    return;
  }
  QLayout* layout = holder.layout();
  // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      // Hidden at once and deleted later: the old view may be the one whose callback led here, and
      // deleting it now would pull it away from under its own code.
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  // Callers check that views.statBlock is set before they make a holder, because calling an empty
  // std::function throws. A null view simply leaves the holder empty.
  if (QWidget* view = views.statBlock(block)) layout->addWidget(view);
}

// The floating stat block's body. The layer keeps a panel's body while its spec stays, so the body follows
// the selected monster's token itself (hit points, conditions, the dead flag), and another selected monster.
class FloatingStatBlockBody final : public QWidget {
 public:
  // Starts with the token of the block it is given, so a first scene event with the same token
  // does not build the view a second time.
  FloatingStatBlockBody(SceneTableScreen& screen, const TableStatBlock& block) : _screen(&screen), _token(block.token) {
    setObjectName(QStringLiteral("floating-stat-block-body"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    showStatBlockIn(*this, block, screen.container().read(tableCharacterViewsProvider));
    // Two sources are needed: the scene tells of changes to the token itself, and the table's
    // characters tell of another selection, which leaves the scene as it was.
    _following.push_back(screen.game().scene().listen([this](const std::optional<tabletop::SceneModel>&) { follow(); }));
    _following.push_back(screen.characters().listenChanges([this] { follow(); }));
  }

 private:
  void follow() {
    if (!_screen) return;
    std::optional<TableStatBlock> block = selectedStatBlock(*_screen, true);
    // With no block left the last view stays, since tableFloatingSpecs then stops listing the
    // panel altogether. Tokens are compared by value, so a move of some other token in the scene
    // changes nothing here.
    if (!block || block->token == _token) return;
    _token = block->token;
    showStatBlockIn(*this, *block, _screen->container().read(tableCharacterViewsProvider));
  }

  QPointer<SceneTableScreen> _screen;
  std::optional<tabletop::TokenModel> _token;
  std::vector<platform::Subscription> _following;
};

// An empty widget without size, for places that must have a widget when there is nothing to show:
// a panel's body after the screen is gone, or a given creature whose token is missing.
std::unique_ptr<QWidget> zeroSized() {
  auto view = std::make_unique<QWidget>();
  view->setFixedSize(0, 0);
  return view;
}

}  // namespace

// Lists the panels that should float now: sheets first, then the stat block, the initiative and
// the dice. It builds none of them, as each body is a function to be called when a panel has to be
// made. It can therefore be called often, and its callbacks must carry ids and a guarded screen
// instead of references to local state.
std::vector<FloatingSpec> tableFloatingSpecs(SceneTableScreen& screen) {
  std::vector<FloatingSpec> specs;
  TableCharacters& table = screen.characters();
  FloatingPanels& floating = screen.floating();
  const TableCharacterViews& views = screen.container().read(tableCharacterViewsProvider);
  QPointer<SceneTableScreen> page = &screen;
  for (const QString& sheet : floating.sheets()) {
    const std::string id = sheet.toStdString();
    specs.push_back({.id = FloatingPanels::sheetId(sheet),
                     .kind = tabletop::FloatingKind::sheet,
                     .title = table.sheetTitle(id),
                     .body = [page, id]() -> std::unique_ptr<QWidget> {
                       if (!page) return zeroSized();
                       return std::make_unique<FloatingSheetBody>(*page, id);
                     },
                     .onClose = [page, id] {
                       if (page) page->characters().closeFloatingSheet(id);
                     },
                     .onDock = [page, id] {
                       if (page) page->characters().dockSheet(id);
                     }});
  }
  if (views.statBlock && table.floatingStatBlockShown()) {
    if (std::optional<TableStatBlock> block = selectedStatBlock(screen, true)) {
      // The token's own name goes first, and the entry's name is used when there is no token name:
      // a goblin named Snag is titled Snag, an unnamed one Goblin.
      const QString title = block->token && !block->token->name().empty() ? viewText(block->token->name())
                                                                           : viewText(block->entry.name());
      specs.push_back({.id = QStringLiteral("statBlock"),
                       .kind = tabletop::FloatingKind::statBlock,
                       .title = title,
                       .body = [page, block = *block]() -> std::unique_ptr<QWidget> {
                         if (!page) return zeroSized();
                         // Starts from the block captured with the spec; from then on the body
                         // keeps itself current through its own listeners.
                         return std::make_unique<FloatingStatBlockBody>(*page, block);
                       },
                       .onClose = block->onClose,
                       .onDock = [page] {
                         if (page) page->floating().setFloats(tabletop::FloatingKind::statBlock, false);
                       }});
    }
  }
  // A view set in the provider takes the place of the table's own initiative panel. Either may
  // give none, and then no panel is listed.
  if (std::optional<FloatingSpec> initiative = views.initiative ? views.initiative(screen) : screen.initiative().floatingSpec()) {
    specs.push_back(std::move(*initiative));
  }
  if (views.dice && floating.floats(tabletop::FloatingKind::dice)) {
    specs.push_back({.id = QStringLiteral("dice"),
                     .kind = tabletop::FloatingKind::dice,
                     .title = QStringLiteral("Dice"),
                     .body = [page, make = views.dice]() -> std::unique_ptr<QWidget> {
                       if (!page) return zeroSized();
                       // The dice view comes back as a raw pointer, and ownership passes to the
                       // panel here.
                       return std::unique_ptr<QWidget>(make(*page));
                     },
                     .onClose = [page] {
                       if (page) page->toggleDice();
                     }});
  }
  return specs;
}

// The dock.

TableDockPanel::TableDockPanel(SceneTableScreen& screen, QWidget* parent) : QWidget(parent), _screen(screen) {
  setObjectName(QStringLiteral("table-dock-panel"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // An explicit hide keeps the empty dock from appearing together with its parent.
  hide();
}

// The scene listener calls methods that use _panel and _shown, so it is cut before any member is
// destroyed.
TableDockPanel::~TableDockPanel() { _following.cancel(); }

// Brings the dock in line with what the table wants to show. The panel is built again only for
// another choice; an open sheet gets new fields, and the given and monster panels follow the scene
// through their own listener. Behind the drawer the panel is hidden but kept, so it comes back as
// it was.
void TableDockPanel::refresh(bool behindDrawer) {
  const DockPanelChoice choice = _screen.characters().dockPanel();
  // A choice whose panel could not be built is tried again at each refresh. A monster chosen
  // before the library has loaded gives null at first and appears at a later refresh, though the
  // choice is the same.
  if (choice != _shown || (_panel == nullptr && choice.kind != DockPanelKind::none)) {
    // Must come before the old panel goes, since the listener fills whatever _panel points to.
    _following.cancel();
    if (_panel) {
      _panel->hide();
      // Dropping the parent takes the panel out of the layout right away, while the deletion
      // itself waits for the event loop.
      _panel->setParent(nullptr);
      _panel->deleteLater();
      _panel = nullptr;
    }
    // Set before build(), because showGiven() and showMonster() run inside it and do nothing
    // unless _shown already names their kind.
    _shown = choice;
    // Cleared so that a build that gives up leaves no width of the former panel behind.
    _width = 0;
    _panel = build(choice, _width);
    if (_panel) layout()->addWidget(_panel);
  } else if (choice.kind == DockPanelKind::sheet) {
    // The same sheet: only its inputs change.
    if (auto* sheet = dynamic_cast<characters::CharacterSheetDock*>(_panel)) {
      sheet->setFields(sheetFieldsOf(_screen, choice.id, true));
      // Measured again at each refresh, as the sheet's width is worked out from the screen, whose
      // size may have changed.
      _width = characters::CharacterSheetDock::widthIn(&_screen);
    }
  } else if (choice.kind == DockPanelKind::given) {
    // The given creature takes the same width as a sheet and needs the same measuring; the kinds
    // with a fixed width of 340 keep theirs.
    _width = characters::CharacterSheetDock::widthIn(&_screen);
  }
  const bool shows = _panel != nullptr && !behindDrawer && _width > 0;
  setVisible(shows);
  if (shows) setFixedWidth(_width);
  // The room the dock takes from the table, kept equal to what is visible: 340 while a monster's
  // block shows, 0 once the drawer covers it.
  _room = shows ? _width : 0;
}

// Makes the widget for a choice and sets its width, or returns null when the view, the companion
// or the monster's entry is missing. For given creatures and monsters it also sets _panel and
// _following, so it relies on refresh() having cleared both.
QWidget* TableDockPanel::build(const DockPanelChoice& choice, int& width) {
  TableCharacters& table = _screen.characters();
  CampaignTokenLink& link = _screen.link();
  const TableCharacterViews& views = _screen.container().read(tableCharacterViewsProvider);
  QPointer<SceneTableScreen> page = &_screen;
  switch (choice.kind) {
    case DockPanelKind::none:
      return nullptr;
    case DockPanelKind::sheet: {
      width = characters::CharacterSheetDock::widthIn(&_screen);
      return new characters::CharacterSheetDock(_screen.container(), sheetFieldsOf(_screen, choice.id, true));
    }
    case DockPanelKind::companion: {
      // The pair holds the character's id first and the companion's second.
      const std::optional<std::pair<std::string, std::string>>& open = table.openCompanion();
      if (!views.statBlock || !open) return nullptr;
      const std::optional<std::pair<Character, rules::Companion>> found = link.companion(open->first, open->second);
      if (!found) return nullptr;
      const rules::ContentEntry* entry = link.monsterEntry(found->second.monsterId());
      if (entry == nullptr) return nullptr;
      // Stays empty for a companion that is not in the scene. The block is still shown then, only
      // without conditions and the initiative callback.
      std::optional<tabletop::TokenModel> token;
      if (const std::optional<tabletop::SceneModel>& scene = _screen.game().scene().value()) {
        for (const tabletop::TokenModel& each : scene->tokens()) {
          if (each.companion() && each.companion()->companionId() == found->second.id()) {
            token = each;
            break;
          }
        }
      }
      TableStatBlock block = statBlockOf(_screen, *entry, token);
      // The prefix keeps a companion's key apart from those of given creatures and of creatures
      // opened from the book.
      block.key = QStringLiteral("companion-") + viewText(found->second.id());
      block.subtitle = viewText(found->first.name) + QStringLiteral("'s companion");
      block.hitPoints = link.companionHitPoints(found->first, found->second);
      // Only someone who plays the character gets the callback; for others the hit points are
      // shown with no way to change them from here.
      if (link.plays(found->first.id)) {
        block.onHpChange = [page, characterId = found->first.id, companionId = found->second.id()](HpChange change,
                                                                                                 int amount) {
          if (page) platform::detach(page->characters().changeCompanionHp(characterId, companionId, change, amount),
                                     "Changing a companion's hit points", {});
        };
      }
      block.tempAllowed = true;
      // Set for players only. A companion whose token is t7 gets player:t7; without a token its
      // own id stands after the prefix.
      if (!table.isGm()) block.rollsKey = QStringLiteral("player:") + viewText(token ? token->id() : found->second.id());
      block.onClose = [page] {
        if (page) page->characters().closeCompanion();
      };
      width = 340;
      return views.statBlock(block);
    }
    case DockPanelKind::given: {
      if (!views.statBlock) return nullptr;
      // Follows the scene: shows the creature while its token is there and given, else nothing.
      auto* holder = new QWidget;
      holder->setObjectName(QStringLiteral("given-") + viewText(choice.id));
      auto* layout = new QHBoxLayout(holder);
      layout->setContentsMargins(0, 0, 0, 0);
      width = characters::CharacterSheetDock::widthIn(&_screen);
      // showGiven() fills the widget in _panel, so the holder is stored before the first call.
      // refresh() assigns the same pointer once more when build() returns.
      _panel = holder;
      showGiven();
      _following = _screen.game().scene().listen([this](const std::optional<tabletop::SceneModel>&) { showGiven(); });
      return holder;
    }
    case DockPanelKind::book: {
      const rules::ContentEntry* entry = link.monsterEntry(choice.id);
      if (!views.statBlock || entry == nullptr) return nullptr;
      // A creature read from the book has no token, so its block carries only what the entry says.
      TableStatBlock block = statBlockOf(_screen, *entry, std::nullopt);
      block.key = QStringLiteral("book-") + viewText(choice.id);
      block.onClose = [page] {
        if (page) page->characters().showBookCreature(std::nullopt);
      };
      width = 340;
      return views.statBlock(block);
    }
    case DockPanelKind::monster: {
      // Checked before a holder is made. A null result lets refresh() try again, while an empty
      // holder would count as a finished panel.
      if (!views.statBlock || !selectedStatBlock(_screen, false)) return nullptr;
      // Follows its token (hit points, conditions), not the rest of the scene.
      auto* holder = new QWidget;
      holder->setObjectName(QStringLiteral("monster-") + viewText(choice.id));
      auto* layout = new QHBoxLayout(holder);
      layout->setContentsMargins(0, 0, 0, 0);
      width = 340;
      _panel = holder;
      // Without this, a monster that is closed and opened again unchanged would equal the
      // remembered token, and showMonster() would leave the new holder empty.
      _monsterToken.reset();
      showMonster();
      _following = _screen.game().scene().listen([this](const std::optional<tabletop::SceneModel>&) { showMonster(); });
      return holder;
    }
  }
  return nullptr;
}

// Fills the holder anew on each scene event. When the token is missing, no longer has given hit
// points or has no entry, the holder stays with an empty widget, so the block returns by itself
// once the token qualifies again.
void TableDockPanel::showGiven() {
  if (_panel == nullptr || _shown.kind != DockPanelKind::given) return;
  const TableCharacterViews& views = _screen.container().read(tableCharacterViewsProvider);
  QLayout* layout = _panel->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      // Deleted later because a change made in this very view can cause the scene event that
      // replaces it.
      old->deleteLater();
    }
    delete item;
  }
  TableCharacters& table = _screen.characters();
  const std::optional<tabletop::TokenModel> token = table.givenToken(_shown.id);
  // Each lookup depends on the token, so one missing token makes them all empty and the single
  // check below covers every case.
  const std::optional<std::pair<int, int>> hp = token ? table.givenHitPoints(*token) : std::nullopt;
  const rules::ContentEntry* entry = token ? _screen.link().monsterEntry(*token->monsterId()) : nullptr;
  if (!token || !hp || entry == nullptr) {
    // Ownership passes to the holder, which becomes the widget's parent when the layout takes it.
    layout->addWidget(zeroSized().release());
    return;
  }
  TableStatBlock block = statBlockOf(_screen, *entry, token);
  block.key = QStringLiteral("given-") + viewText(token->id());
  block.subtitle = QStringLiteral("Given by the GM");
  block.hitPoints = LinkedHitPoints{.current = hp->first, .max = hp->second, .temp = 0};
  QPointer<SceneTableScreen> page = &_screen;
  block.onHpChange = [page, id = token->id(), maximum = hp->second](HpChange change, int amount) {
    if (page) page->characters().changeGivenHp(id, maximum, change, amount);
  };
  block.rollsKey = QStringLiteral("player:") + viewText(token->id());
  block.onClose = [page] {
    if (page) page->characters().closeGiven();
  };
  if (QWidget* view = views.statBlock(block)) layout->addWidget(view);
}

// Updates the monster's block when its token differs from the one last shown. If the selection is
// gone the last block stays until refresh() brings another choice.
void TableDockPanel::showMonster() {
  if (_panel == nullptr || _shown.kind != DockPanelKind::monster) return;
  std::optional<TableStatBlock> block = selectedStatBlock(_screen, false);
  if (!block || _monsterToken == block->token) return;
  _monsterToken = block->token;
  showStatBlockIn(*_panel, *block, _screen.container().read(tableCharacterViewsProvider));
}

// The rail.

namespace {

// The lists in the inputs are snapshots, so the rail has to be given new inputs after each change.
// The questions, such as whether a sheet is open, are callbacks that ask the table at the time of
// the call.
MyCharactersRailInputs railInputsOf(SceneTableScreen& screen) {
  TableCharacters& table = screen.characters();
  QPointer<SceneTableScreen> page = &screen;
  MyCharactersRailInputs inputs{.campaignId = screen.campaign().id(),
                                .characters = table.mine(),
                                .shown = table.myShown(),
                                .sheetOpen = [page](const std::string& id) {
                                  return page && page->characters().sheetOpen(id);
                                },
                                .toggleSheet = [page](const std::string& id) {
                                  if (page) page->characters().toggleSheet(id);
                                },
                                .openCharacters = {},
                                .loaded = screen.link().charactersLoaded(),
                                .eyes = table.railEyes(),
                                .companions = {}, .given = {}};
  // Otherwise the callback stays empty, which tells the rail that there is nothing to open.
  if (table.offersCharacters()) {
    inputs.openCharacters = [page] {
      if (page) page->characters().openCharacters();
    };
  }
  inputs.companions = {.name = [page](const rules::Companion& c) {
                         // The plain word is used only when the screen is already gone.
                         return page ? page->characters().companionName(c) : std::string("Companion");
                       },
                       .image = [page](const rules::Companion& c) {
                         return page ? page->characters().companionImage(c) : std::nullopt;
                       },
                       .isOpen = [page](const std::string& id) { return page && page->characters().companionOpen(id); },
                       .toggle = [page](const Character& character, const rules::Companion& companion) {
                         if (page) page->characters().toggleCompanion(character.id, companion.id());
                       }};
  inputs.given = {.given = table.given()->value(),
                  .isOpen = [page](const std::string& id) { return page && page->characters().givenOpen(id); },
                  .toggle = [page](const std::string& id) {
                    if (page) page->characters().toggleGiven(id);
                  }};
  return inputs;
}

// Holds the rail's view and makes it again whenever what it shows may have changed.
class TableRailHolder final : public QWidget {
 public:
  explicit TableRailHolder(SceneTableScreen& screen)
      : _screen(&screen), _rail(new MyCharactersRail(&screen.container(), this)) {
    setObjectName(QStringLiteral("table-characters-rail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_rail);
    const auto again = [this] { rebuild(); };
    TableCharacters& table = screen.characters();
    // railInputsOf reads plain values, so each source that can change them needs a listener here.
    // One left out would leave the rail out of date until some other source fires.
    _following.push_back(screen.link().listen(again));
    _following.push_back(screen.floating().revision.listen([this](int) { rebuild(); }));
    _following.push_back(screen.game().tools().listen(again));
    _following.push_back(table.eyes()->listen([this](const auto&) { rebuild(); }));
    _following.push_back(screen.closedEyes().value().listen([this](const auto&) { rebuild(); }));
    _following.push_back(table.given()->listen([this](const auto&) { rebuild(); }));
    _following.push_back(table.listenChanges(again));
    // Fills the rail at the start instead of waiting for a first change.
    rebuild();
  }

 private:
  void rebuild() {
    // Events that come while the screen is not mounted are dropped. Nothing is lost for good,
    // since a rebuild reads the whole state and not just the change.
    if (!_screen || !_screen->mounted()) return;
    _rail->setInputs(railInputsOf(*_screen));
    // Nothing to show takes no room in the tool bar.
    setVisible(_rail->showsAnything());
  }

  QPointer<SceneTableScreen> _screen;
  MyCharactersRail* _rail;
  std::vector<platform::Subscription> _following;
};

}  // namespace

// The GM has no rail, so callers must accept null. Players get a widget without a parent, which
// the caller has to place.
QWidget* tableCharactersRail(SceneTableScreen& screen) {
  if (screen.isGm()) return nullptr;
  return new TableRailHolder(screen);
}

// The link's feed.

namespace {

// Turns a stored record into the table's own form. The build and the uses go into shared constant
// objects, so later copies of the character share them instead of copying them.
Character tableCharacterOf(const characters::Character& record) {
  return {.id = record.id().toStdString(),
          .ownerId = record.ownerId().toStdString(),
          .name = record.name().toStdString(),
          .draft = record.draft(),
          .build = std::make_shared<const rules::CharacterBuild>(record.build()),
          .uses = std::make_shared<const rules::CharacterUses>(record.uses()),
          .currentHp = record.currentHp(),
          .tempHp = record.tempHp(),
          .tokenImageId = record.tokenImageId() ? std::optional<std::string>(record.tokenImageId()->toStdString())
                                                : std::nullopt,
          .hpWithheld = record.hpWithheld()};
}

// The records last fed and what the link was given for them, so an unchanged record keeps its build and
// uses objects and the link derives no sheet again.
struct FedCharacters {
  // Each record is paired with the table character made from it.
  std::vector<std::pair<characters::Character, Character>> fed;
};

}  // namespace

// The feed runs as long as the returned subscriptions are held. The listeners keep a reference to
// the link, so the caller must let go of them before the link is destroyed.
std::vector<platform::Subscription> feedTableLink(platform::ProviderContainer& container, const QString& campaignId,
                                                  CampaignTokenLink& link) {
  std::vector<platform::Subscription> feeding;
  // The value is not used; listening is what keeps the sync going while the table is open.
  feeding.push_back(container.listen(characters::characterSyncProvider(campaignId), [](bool) {}));
  auto fed = std::make_shared<FedCharacters>();
  // Fires at once as well as on changes, so the link starts with the characters already loaded
  // instead of waiting for the next update.
  feeding.push_back(container.listen(
      characters::charactersProvider(std::optional<QString>(campaignId)),
      [&link, fed](const platform::AsyncValue<std::vector<characters::Character>>& list) {
        std::vector<std::pair<characters::Character, Character>> next;
        // While the list is loading or has failed without a value, `next` stays empty and the link
        // is shown no characters.
        if (list.value()) {
          for (const characters::Character& record : *list.value()) {
            // If one of five records has changed, four find their match and keep their objects,
            // and only the fifth is converted again.
            const auto same = std::ranges::find_if(fed->fed, [&](const auto& old) { return old.first.isSameAs(record); });
            next.emplace_back(record, same != fed->fed.end() ? same->second : tableCharacterOf(record));
          }
        }
        // Replaced as a whole, so characters that have left the campaign do not stay behind here.
        fed->fed = std::move(next);
        std::vector<Character> shown;
        shown.reserve(fed->fed.size());
        for (const auto& [record, character] : fed->fed) shown.push_back(character);
        link.showCharacters(std::move(shown));
      },
      platform::ListenOptions{.fireImmediately = true}));
  feeding.push_back(container.listen(
      contentLibraryProvider(campaignId),
      [&link](const platform::AsyncValue<rules::ContentLibrary>& library) {
        // Without a loaded library the link is told so with an empty optional, instead of being
        // left with the previous one.
        link.useLibrary(library.value() ? std::optional<rules::ContentLibrary>(*library.value()) : std::nullopt);
      },
      platform::ListenOptions{.fireImmediately = true}));
  return feeding;
}

}  // namespace app

namespace app {

namespace {

// Everything by value: the call may outlive the table that made it.
QCoro::Task<> storeCompanionHp(platform::ProviderContainer* container, QString campaignId, QString characterId,
                               QString companionId, std::optional<int> hp, int tempHp) {
  // If the repository throws, the lines after it do not run: the list stays as it was and the
  // error reaches whoever awaits the task.
  const characters::Character answer = co_await container->read(characters::characterRepositoryProvider)
                                           ->setCompanionHitPoints(characterId, companionId, hp, tempHp);
  // The list takes the record that came back and not the values sent, so it shows what was really
  // stored.
  container->read(characters::charactersProvider(std::optional<QString>(campaignId)).notifier()).put(answer);
}

// Gives the entry through the campaign's characters, which show the gift at once, and words the answer.
QCoro::Task<QString> giveEntry(platform::ProviderContainer* container, QString campaignId, QString characterId,
                               rules::ContentEntry entry) {
  characters::CharactersController& controller =
      container->read(characters::charactersProvider(std::optional<QString>(campaignId)).notifier());
  // The entry belongs to the coroutine, so it is still there for the notice after the wait.
  const characters::GivenRow given = co_await controller.give(characterId, entry);
  co_return characters::givenNotice(given, entry);
}

// Saves a table character's spent uses over the record the campaign's list holds, so nothing else of it
// changes. A character the list no longer holds is an error: the caller then spends and lights nothing.
QCoro::Task<> storeCharacterUses(platform::ProviderContainer* container, QString campaignId, Character shown) {
  const std::optional<QString> home(campaignId);
  const platform::AsyncValue<std::vector<characters::Character>>& list = container->read(characters::charactersProvider(home));
  const QString id = QString::fromStdString(shown.id);
  std::optional<characters::Character> changed;
  if (list.value()) {
    const auto record = std::ranges::find_if(*list.value(), [&](const characters::Character& c) { return c.id() == id; });
    // Copied before anything is awaited, so a list that changes during the save cannot pull the
    // record away. The uses must be set, as they are read without a check.
    if (record != list.value()->end()) changed = record->copyWith({.uses = *shown.uses});
  }
  // Thrown inside a coroutine, so it reaches the caller when the task is awaited and not at the
  // call itself.
  if (!changed) throw base::StateError("This character is gone.");
  characters::CharactersController& controller = container->read(characters::charactersProvider(home).notifier());
  co_await controller.saveState(*changed);
}

}  // namespace

// Creates the table's characters and connects them to the screen. The game and the notices must
// exist before this runs, because both are dereferenced here, and the notices must outlive the
// characters, which hold a pointer into them.
void SceneTableScreen::makeCharacters() {
  const QString campaignId = _campaign.id();
  platform::ProviderContainer& container = _container;
  const TableHooks& hooks = container.read(tableHooksProvider);
  std::function<void()> openCharacters;
  // With no hook the function stays empty, which can be told apart from one that does something.
  if (hooks.openCharacters) {
    openCharacters = [this, open = hooks.openCharacters] {
      if (*_alive) open(*this);
    };
  }
  _characters = std::make_unique<TableCharacters>(TableCharactersHost{
      .game = *_game,
      .link = link(),
      .floating = floating(),
      .closedEyes = closedEyes(),
      .userId = _userId,
      .turn = &_notices->turnCharacter,
      .testPlayer = container.read(actingAsProvider).has_value(),
      .drawerOpen = [this] { return drawerOpen(); },
      .notice = [this](const QString& text) { notice(text); },
      .placeToken =
          [this](const std::string& characterId) {
            if (!*_alive) return;
            // A sheet may be open on a page of its own over the table.
            if (PageStack* stack = PageStack::of(this)) {
              // Pages are popped until this table's own route is on top, so the table is in front
              // again before the token is placed. The route is matched by its address.
              const Route* own = Route::of(this);
              stack->popUntil([own](const Route& route) { return &route == own; });
            }
            // The outcome is empty when nothing was sent, and then there is nothing to wait for.
            if (PendingOutcome sent = placement().placeInView(characterId)) {
              platform::detach(std::move(*sent), "Placing a token", {});
            }
          },
      .openCharacters = std::move(openCharacters),
      .setCompanionHp = [container = &container, campaignId](std::string characterId, std::string companionId,
                                                              std::optional<int> hp, int tempHp) {
        // Takes the container and copies of the ids instead of the screen, so closing the table
        // does not stop a write under way.
        return storeCompanionHp(container, campaignId, QString::fromStdString(characterId),
                                QString::fromStdString(companionId), hp, tempHp);
      },
      .give = [container = &container, campaignId](std::string characterId, rules::ContentEntry entry) {
        return giveEntry(container, campaignId, QString::fromStdString(characterId), std::move(entry));
      },
      .showError = [this](std::exception_ptr error) {
        if (*_alive) showError(error);
      }});
  // Called once _characters is assigned, so a listener that goes through the screen finds it
  // there.
  _characters->listen();
  // The HUD's light spends its slot through the campaign's characters.
  initiative().saveState = [container = &container, campaignId](Character character) {
    return storeCharacterUses(container, campaignId, std::move(character));
  };
}

// Made at the first call and kept for the life of the screen, whose parts its callbacks use.
// Giving an item goes through _characters, so makeCharacters() must have run by then.
LibraryDrops& SceneTableScreen::drops() {
  if (!_drops) {
    _drops = std::make_unique<LibraryDrops>(LibraryDrops{
        .game = *_game,
        .link = link(),
        .giveItem = [this](std::string characterId, rules::ContentEntry entry) {
          return _characters->giveItem(std::move(characterId), std::move(entry));
        },
        .notice = [this](const QString& text) { notice(text); },
        .used = [this](const std::string& entryId) {
          RecentEntries& recent = _container.read(recentEntriesProvider(_campaign.id()).notifier());
          // Detached, so a drop does not wait for the list of recent entries to be saved.
          platform::detach(recent.use(entryId), "Remembering a library entry", {});
        }});
  }
  return *_drops;
}

}  // namespace app
