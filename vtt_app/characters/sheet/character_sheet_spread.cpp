#include "vtt_app/characters/sheet/character_sheet_spread.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "platform/state/detached_task.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/characters/sheet/sheet_checks.h"
#include "vtt_app/characters/sheet/sheet_drop.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/characters/sheet/sheet_value_edits.h"
#include "vtt_app/characters/sheet/sheet_vitals.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/condition_reminders.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/sheet/active_row.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/movement.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/rests.h"
#include "vtt_rules/sheet/riders.h"
#include "vtt_rules/sheet/sheet_text.h"
#include "vtt_rules/sheet/wild_shape.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

QString spreadText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString spreadSigned(int n) { return spreadText(rules::signedText(n)); }


// A text field, or a view inside one.
bool isTextField(const QWidget* widget) {
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    if (qobject_cast<const QLineEdit*>(at) || qobject_cast<const QTextEdit*>(at) ||
        qobject_cast<const QPlainTextEdit*>(at) || qobject_cast<const QAbstractSpinBox*>(at))
      return true;
  }
  return false;
}

QWidget* spreadDivider(Qt::Orientation orientation, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 30);"));
  if (orientation == Qt::Horizontal) {
    line->setFixedHeight(1);
  } else {
    line->setFixedWidth(1);
  }
  return line;
}

QScrollArea* spreadScroll(const QString& key, QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(key);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(24, 16, 24, 24);
  column->addWidget(content);
  column->addStretch(1);
  setClearScrollWidget(*scroll, holder);
  return scroll;
}

BrindleIconButton* sheetCloseButton(QWidget* parent, std::function<void()> onClose) {
  auto* close = new BrindleIconButton(icons::close, parent);
  close->setObjectName(QStringLiteral("sheet-close"));
  close->setTooltip(QStringLiteral("Close (Esc)"));
  close->setIconSize(20);
  close->setOnPressed(std::move(onClose));
  return close;
}

// The whole sheet: the build, the active states and the wild-shape form, against the owner's library.
rules::CharacterSheet deriveCharacterSheet(const rules::CharacterBuild& build, const rules::CharacterUses& uses,
                                           const rules::ContentLibrary& library) {
  return rules::deriveSheet(build, library,
                            {.states = {uses.states().begin(), uses.states().end()},
                             .form = rules::wildShapeForm(uses.form(), library)});
}

}  // namespace

WatchedRollValues watchedRollValues(const RollSettings& settings) {
  return {.mode = settings.mode(), .visibility = settings.visibility(), .extras = settings.extras(),
          .extraTypes = settings.extraTypes()};
}

QString sheetTabLabel(SheetTab tab) {
  switch (tab) {
    case SheetTab::actions:
      return QStringLiteral("Actions");
    case SheetTab::features:
      return QStringLiteral("Features");
    case SheetTab::gear:
      return QStringLiteral("Gear");
    case SheetTab::about:
      return QStringLiteral("About");
    case SheetTab::companions:
      return QStringLiteral("Companions");
  }
  return {};
}

std::vector<SheetTab> sheetTabs(bool companions) {
  std::vector<SheetTab> tabs{SheetTab::actions, SheetTab::features};
  if (companions) tabs.push_back(SheetTab::companions);
  tabs.push_back(SheetTab::gear);
  tabs.push_back(SheetTab::about);
  return tabs;
}

SheetTab shownSheetTab(SheetTab chosen, const std::vector<SheetTab>& listed, bool compact) {
  if (compact || std::find(listed.begin(), listed.end(), chosen) == listed.end()) return SheetTab::actions;
  return chosen;
}

std::optional<QString> withheldNotice(const std::optional<rules::HpWithheld>& withheld,
                                      const std::optional<QString>& playerName, const QString& name) {
  if (!withheld || !tabletop::tryParseHpStatus(withheld->status())) return std::nullopt;
  const QString who = name.isEmpty() ? QStringLiteral("the character") : name;
  return QStringLiteral("Only %1 and the GM see %2's hit points.").arg(playerName.value_or(QStringLiteral("its player")), who);
}

CharacterSheetSpread::CharacterSheetSpread(platform::ProviderContainer& container, CharacterSheetConfig config,
                                           QWidget* parent)
    : QWidget(parent), _container(container), _config(std::move(config)) {
  setObjectName(QStringLiteral("character-sheet"));
  setAccessibleName(QStringLiteral("Character sheet"));
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  watch();
}

CharacterSheetSpread::~CharacterSheetSpread() = default;

void CharacterSheetSpread::setConfiguration(CharacterSheetConfig config) {
  const bool otherHome = !(config.home == _config.home);
  const bool otherCharacter = config.characterId != _config.characterId;
  _config = std::move(config);
  if (otherHome || otherCharacter) {
    watch();
  } else {
    rebuild();
  }
}

void CharacterSheetSpread::watch() {
  _quiet = true;
  _watching.clear();
  const std::optional<QString> campaignId = _config.home.campaignId();
  const auto changed = [this](const auto&) { rebuild(); };
  if (campaignId) {
    // Kept alive only, while the sheet is shown.
    _watching.push_back(_container.listen(campaignSessionProvider(*campaignId), [](const auto&) {}));
    _watching.push_back(_container.listen(characterSyncProvider(*campaignId), [](const auto&) {}));
    _watching.push_back(_container.listen(contentLibraryProvider(*campaignId), changed));
    _watching.push_back(_container.listen(membersProvider(*campaignId), changed));
  } else {
    _watching.push_back(_container.listen(scopeLibraryProvider(ContentScope::homebrew()), changed));
  }
  _watching.push_back(_container.listen(charactersProvider(campaignId), changed));
  _watching.push_back(_container.listen(authProvider, changed));
  // The character's roll settings through the four values the rolls read; the extra damage text, which
  // changes with every key typed in the roll bar, rebuilds nothing.
  _rollValues = watchedRollValues(_container.read(rollSettingsProvider(_config.characterId)));
  _extraDamage = _container.read(rollSettingsProvider(_config.characterId)).extraDamage();
  _watching.push_back(_container.listen(rollSettingsProvider(_config.characterId), [this](const RollSettings& settings) {
    WatchedRollValues now = watchedRollValues(settings);
    if (now == _rollValues) return;
    _rollValues = std::move(now);
    rebuild();
  }));
  _quiet = false;
  rebuild();
}

void CharacterSheetSpread::rebuild() {
  if (_quiet) return;
  const std::optional<QString> campaignId = _config.home.campaignId();
  const platform::AsyncValue<std::vector<Character>>& list = _container.read(charactersProvider(campaignId));
  const platform::AsyncValue<rules::ContentLibrary> library =
      campaignId ? _container.read(contentLibraryProvider(*campaignId))
                 : _container.read(scopeLibraryProvider(ContentScope::homebrew()));
  std::optional<Character> character;
  if (list.value()) {
    for (const Character& listed : *list.value()) {
      if (listed.id() == _config.characterId) {
        character = listed;
        break;
      }
    }
  }
  if (!character || !library.value()) {
    _shown.reset();
    _sheet.reset();
    showPlaceholder();
    if (list.hasError()) {
      _problem->setText(_config.describeError ? _config.describeError(list.exception())
                                              : QStringLiteral("Something went wrong. Try again."));
    } else if (library.hasError()) {
      _problem->setText(_config.describeError ? _config.describeError(library.exception())
                                              : QStringLiteral("Something went wrong. Try again."));
    }
    const bool failed = list.hasError() || library.hasError();
    const bool loading = !failed && (list.isLoading() || library.isLoading());
    _problem->setVisible(failed);
    _progress->setVisible(loading);
    _gone->setVisible(!failed && !loading);
    return;
  }

  const std::optional<QString> userId = signedInUserId(_container);
  const std::optional<Campaign>& campaign = _config.home.campaign();
  Shown shown{.character = *character,
              .library = library.value()->forOwner(character->ownerId().toStdString()),
              .canEdit = (campaign && campaign->role() == CampaignRole::gm) || (userId && *userId == character->ownerId()),
              .playerName = std::nullopt};
  if (campaignId) {
    if (const auto& members = _container.read(membersProvider(*campaignId)).value()) {
      for (const CampaignMember& member : *members) {
        if (member.userId() == character->ownerId()) shown.playerName = member.displayName();
      }
    }
  }
  _sheet = deriveCharacterSheet(character->build(), character->uses(), shown.library);
  ++_derivations;
  std::vector<rules::ContentEntry> conditions;
  for (const rules::ContentEntry* entry : shown.library.inUse(rules::ContentKind::condition)) conditions.push_back(*entry);
  _effects = conditionEffectsFrom(_config.marked, conditions);
  _shown = std::move(shown);
  showSpread();
}

void CharacterSheetSpread::showPlaceholder() {
  if (_spread) _spread->hide();
  if (_placeholder) {
    _placeholder->show();
    return;
  }
  _placeholder = new QWidget(this);
  _placeholder->setObjectName(QStringLiteral("sheet-placeholder"));
  auto* column = new QVBoxLayout(_placeholder);
  column->setContentsMargins(16, 12, 12, 24);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  top->addWidget(sheetCloseButton(_placeholder, [this] { close(); }));
  column->addLayout(top);
  column->addStretch(1);
  _problem = new PanelProblem({}, true, _placeholder);
  _problem->setObjectName(QStringLiteral("sheet-problem"));
  column->addWidget(_problem, 0, Qt::AlignHCenter);
  _progress = new QProgressBar(_placeholder);
  _progress->setObjectName(QStringLiteral("sheet-loading"));
  _progress->setRange(0, 0);
  _progress->setTextVisible(false);
  _progress->setFixedSize(200, 4);
  column->addWidget(_progress, 0, Qt::AlignHCenter);
  _gone = titleText(QStringLiteral("This character is gone."), appTheme().text.bodyMedium.withColor(palette::secondary),
                    _placeholder);
  _gone->setObjectName(QStringLiteral("sheet-gone"));
  column->addWidget(_gone, 0, Qt::AlignHCenter);
  column->addStretch(2);
  layout()->addWidget(_placeholder);
}

void CharacterSheetSpread::buildSpread() {
  _pageColumn = new QWidget;
  _pageColumn->setObjectName(QStringLiteral("sheet-page-column"));
  const QPointer<CharacterSheetSpread> self = this;
  _spread = new SheetDropTarget(
      {},
      [self](const rules::ContentEntry& entry) -> std::optional<QString> {
        if (!self || !self->_shown || !self->_sheet) return QStringLiteral("This character is gone.");
        return sheetDropRefusal(self->_shown->canEdit, self->_shown->character, entry, *self->_sheet);
      },
      // Giving is the sheet's play actions' (a later part); the refusal already shows.
      [](const rules::ContentEntry&) {}, _pageColumn, this);
  _spread->setObjectName(QStringLiteral("sheet-spread"));
  layout()->addWidget(_spread);

  auto* column = new QVBoxLayout(_pageColumn);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const TextTheme& text = appTheme().text;

  // A plain header until the header's own part: the name, the class summary and the close button.
  auto* header = new QWidget(_pageColumn);
  header->setObjectName(QStringLiteral("sheet-header"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(24, 14, 12, 12);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  _name = titleText({}, text.titleLarge, header, false);
  _name->setObjectName(QStringLiteral("sheet-name"));
  _name->setTextFormat(Qt::PlainText);
  _summary = titleText({}, text.bodyMedium.withColor(palette::secondary), header, false);
  _summary->setObjectName(QStringLiteral("sheet-summary"));
  _summary->setTextFormat(Qt::PlainText);
  names->addWidget(_name);
  names->addWidget(_summary);
  headerRow->addLayout(names, 1);
  _close = sheetCloseButton(header, [this] { close(); });
  headerRow->addWidget(_close, 0, Qt::AlignTop);
  column->addWidget(header);
  column->addWidget(spreadDivider(Qt::Horizontal, _pageColumn));

  auto* vitalsBox = new QWidget(_pageColumn);
  auto* vitalsColumn = new QVBoxLayout(vitalsBox);
  vitalsColumn->setContentsMargins(24, 10, 24, 10);
  _vitals = new SheetVitals(vitalsBox);
  vitalsColumn->addWidget(_vitals);
  column->addWidget(vitalsBox);
  column->addWidget(spreadDivider(Qt::Horizontal, _pageColumn));

  _bandSlot = new QWidget(_pageColumn);
  _bandSlot->setObjectName(QStringLiteral("sheet-active-band"));
  auto* bandColumn = new QVBoxLayout(_bandSlot);
  bandColumn->setContentsMargins(24, 8, 24, 8);
  column->addWidget(_bandSlot);

  _layoutArea = new QWidget(_pageColumn);
  _layoutArea->setObjectName(QStringLiteral("sheet-pages"));
  auto* pages = new QVBoxLayout(_layoutArea);
  pages->setContentsMargins(0, 0, 0, 0);
  pages->setSpacing(0);
  _foldTabs = tabStrip({}, _layoutArea);
  pages->addWidget(_foldTabs);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  _left = new SheetChecksPage;
  _leftPage = spreadScroll(QStringLiteral("sheet-left-page"), _left, _layoutArea);
  row->addWidget(_leftPage, 13);
  _divider = spreadDivider(Qt::Vertical, _layoutArea);
  row->addWidget(_divider);
  _rightPage = new QWidget(_layoutArea);
  _rightPage->setObjectName(QStringLiteral("sheet-right-page"));
  auto* right = new QVBoxLayout(_rightPage);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  _rightTabs = tabStrip({}, _rightPage);
  auto* tabsRow = new QHBoxLayout;
  tabsRow->setContentsMargins(24, 12, 24, 4);
  tabsRow->addWidget(_rightTabs);
  right->addLayout(tabsRow);
  _body = new SheetLineList;
  _bodyScroll = spreadScroll({}, _body, _rightPage);
  right->addWidget(_bodyScroll, 1);
  // The roll bar (editors only) joins the right page with the roll settings.
  row->addWidget(_rightPage, 12);
  pages->addLayout(row, 1);
  column->addWidget(_layoutArea, 1);
}

BrindleSegmented* CharacterSheetSpread::tabStrip(std::vector<BrindleSegment> segments, QWidget* parent) {
  auto* strip = new BrindleSegmented(std::move(segments), parent);
  strip->setOnChanged([this](std::optional<QVariant> value) {
    if (value) chooseTab(value->toInt());
  });
  return strip;
}

void CharacterSheetSpread::showSpread() {
  if (_placeholder) _placeholder->hide();
  if (!_spread) buildSpread();
  _spread->show();
  const Shown& shown = *_shown;
  const rules::CharacterSheet& sheet = *_sheet;
  const Character& character = shown.character;
  const rules::CharacterBuild& build = character.build();
  const QString name = character.name().isEmpty() ? QStringLiteral("This character") : character.name();

  // The scopes around the page column, inside out.
  const QPointer<CharacterSheetSpread> self = this;
  SheetValueEdits::provide(
      *_pageColumn,
      shown.canEdit ? std::optional<SheetValueEditing>(SheetValueEditing{
                          .character = character,
                          .library = shown.library,
                          .userId = signedInUserId(_container),
                          .deriveWithout =
                              [character, library = shown.library](const std::string& key) {
                                rules::AdjustmentMap adjustments;
                                for (const auto& [kept, adjustment] : character.build().adjustments()) {
                                  if (kept != key) adjustments.set(kept, adjustment);
                                }
                                return deriveCharacterSheet(
                                    character.build().copyWith({.adjustments = std::move(adjustments)}),
                                    character.uses(), library);
                              }})
                    : std::nullopt);
  // Sharing in the chat comes with the campaign's chat; a roster character says why it cannot.
  SheetShareScope::provide(
      *_pageColumn,
      SheetShare{.share = {},
                 .reason = character.campaignId()
                               ? std::nullopt
                               : std::optional<QString>(QStringLiteral("Bring %1 to a campaign to share")
                                                            .arg(character.name().isEmpty() ? QStringLiteral("the character")
                                                                                            : character.name()))});
  SheetFlashScope::provide(*_layoutArea, _flash, [self] {
    if (!self) return;
    self->_flash.reset();
    self->rebuild();
  });
  // The edit and remove actions of the rows are the sheet's play actions' (a later part).
  SheetRowActions::provide(*_layoutArea, shown.canEdit ? std::optional<SheetRowCallbacks>(SheetRowCallbacks{})
                                                       : std::nullopt);

  // Header.
  if (_name->text() != name) _name->setText(name);
  const QString summary = spreadText(sheet.classSummary()) +
                          (shown.playerName ? QStringLiteral(" · ") + *shown.playerName : QString());
  if (_summary->text() != summary) _summary->setText(summary);
  _close->setVisible(_config.showClose);

  // Vitals. The hit-point, rest and initiative actions come with the sheet's play actions.
  const auto walking = sheet.fields().speeds.find(rules::Movement::walk);
  std::optional<std::pair<QString, tabletop::HpStatus>> withheld;
  if (const std::optional<QString> notice = withheldNotice(character.hpWithheld(), shown.playerName, character.name()))
    withheld.emplace(*notice, *tabletop::tryParseHpStatus(character.hpWithheld()->status()));
  _vitals->update({.sheet = &sheet,
                   .hitPoints = rules::HitPoints::stored(character.currentHp(), sheet.fields().maxHp, character.tempHp()),
                   .withheld = std::move(withheld),
                   .hitDiceLeft = rules::hitDiceLeft(sheet, character.uses()),
                   .speed = _effects.speed(walking == sheet.fields().speeds.end() ? 0 : walking->second),
                   .folded = _config.folded()});

  // The active band: what is active on the character; none when nothing is and the viewer may not edit.
  std::vector<ActiveRowEntry> band;
  for (const rules::AppliedCondition& applied : _effects.applied()) band.push_back({spreadText(applied.label())});
  if (sheet.fields().form) band.push_back({spreadText(sheet.fields().form->entry.name())});
  for (const rules::ActiveRider& rider : rules::activeRiders(sheet, character.uses())) {
    if (rider.on) band.push_back({spreadText(rider.name)});
  }
  for (const rules::ActiveState& state : rules::activeStates(sheet, character.uses())) band.push_back({spreadText(state.name)});
  const bool bandShown = !band.empty() || shown.canEdit;
  std::vector<QString> labels;
  for (const ActiveRowEntry& entry : band) labels.push_back(entry.label);
  std::vector<QString> before;
  if (_band) {
    for (const ActiveRowEntry& entry : _band->entries()) before.push_back(entry.label);
  }
  if (!_band || labels != before) {
    delete _band;
    _band = new ActiveRow(std::move(band), _bandSlot);
    _bandSlot->layout()->addWidget(_band);
  }
  _bandSlot->setVisible(bandShown && !labels.empty());

  // Which tabs, and the layout.
  _tabs = sheetTabs(shown.canEdit || !build.companions().empty() || !build.knownForms().empty());
  _left->update(sheet, _effects, checkRolls(), shown.canEdit);
  updateTabs();
  updateBody();
}

std::vector<SheetLine> CharacterSheetSpread::bodyLines(SheetTab tab) const {
  const rules::CharacterSheet& sheet = *_sheet;
  const Character& character = _shown->character;
  const bool canEdit = _shown->canEdit;
  std::vector<SheetLine> lines;
  const auto none = [&lines](const QString& key) { lines.push_back(SheetLine::muted(key, QStringLiteral("None yet."))); };
  switch (tab) {
    case SheetTab::actions: {
      lines.push_back(SheetLine::heading(QStringLiteral("Attacks"), true));
      for (const rules::SheetAttack& attack : sheet.fields().attacks) {
        QStringList damage;
        for (const rules::SheetDamage& option : attack.damage) {
          damage << spreadText(option.expression()) + QLatin1Char(' ') + spreadText(rules::jsonText(option.damageType)).toLower();
        }
        const QString name = spreadText(attack.name);
        lines.push_back(SheetLine::row(QStringLiteral("attack-row-") + name,
                                       name + QStringLiteral(" · ") + spreadSigned(attack.toHit) +
                                           (damage.isEmpty() ? QString() : QStringLiteral(" · ") + damage.join(QStringLiteral(" or ")))));
      }
      if (sheet.fields().attacks.empty()) none(QStringLiteral("attacks-none"));
      if (!sheet.fields().resources.empty() || canEdit) {
        lines.push_back(SheetLine::heading(QStringLiteral("Resources")));
        for (const rules::SheetResource& resource : sheet.fields().resources) {
          const int left = std::max(0, resource.max - character.uses().resource(resource.key));
          lines.push_back(SheetLine::row(QStringLiteral("resource-") + spreadText(resource.key),
                                         QStringLiteral("%1 · %2 of %3").arg(spreadText(resource.name)).arg(left).arg(resource.max)));
        }
        if (sheet.fields().resources.empty()) none(QStringLiteral("resources-none"));
      }
      if (!sheet.fields().spells.empty() || canEdit) {
        lines.push_back(SheetLine::heading(QStringLiteral("Spells")));
        if (sheet.fields().form) {
          lines.push_back(SheetLine::muted(QStringLiteral("spells-wild-shape"), QStringLiteral("Not while in Wild Shape")));
        } else if (sheet.fields().spells.empty()) {
          none(QStringLiteral("spells-none"));
        }
        for (const rules::SheetSpell& spell : sheet.fields().spells) {
          const std::optional<int> level = spell.level();
          const QString levelText = !level ? QStringLiteral("Missing") : *level == 0 ? QStringLiteral("Cantrip")
                                                                                     : QStringLiteral("Level %1").arg(*level);
          lines.push_back(SheetLine::row(QStringLiteral("spell-") + spreadText(spell.key),
                                         spreadText(spell.name) + QStringLiteral(" · ") + levelText + QStringLiteral(" · ") +
                                             spreadText(spell.source)));
        }
      }
      break;
    }
    case SheetTab::features:
      lines.push_back(SheetLine::heading(QStringLiteral("Features"), true));
      for (std::size_t i = 0; i < sheet.fields().features.size(); ++i) {
        const rules::SheetFeature& feature = sheet.fields().features[i];
        lines.push_back(SheetLine::row(QStringLiteral("feature-%1").arg(i),
                                       spreadText(feature.name) + QStringLiteral(" · ") + spreadText(feature.source)));
      }
      if (sheet.fields().features.empty()) none(QStringLiteral("features-none"));
      break;
    case SheetTab::gear:
      lines.push_back(SheetLine::heading(QStringLiteral("Gear"), true));
      for (std::size_t i = 0; i < sheet.fields().items.size(); ++i) {
        const rules::SheetItem& item = sheet.fields().items[i];
        QString text = spreadText(item.name);
        if (item.carried.quantity() > 1) text += QStringLiteral(" × %1").arg(item.carried.quantity());
        if (item.carried.equipped()) text += QStringLiteral(" · equipped");
        lines.push_back(SheetLine::row(QStringLiteral("item-%1").arg(i), text));
      }
      if (sheet.fields().items.empty()) none(QStringLiteral("items-none"));
      lines.push_back(SheetLine::row(QStringLiteral("gear-gold"), QStringLiteral("%1 gold").arg(character.build().gold())));
      break;
    case SheetTab::companions:
      lines.push_back(SheetLine::heading(QStringLiteral("Companions"), true));
      for (const rules::Companion& companion : character.build().companions()) {
        const rules::ContentEntry* monster = _shown->library.ofKindById(rules::ContentKind::monster, companion.monsterId());
        lines.push_back(SheetLine::row(QStringLiteral("companion-") + spreadText(companion.id()),
                                       monster ? spreadText(monster->name()) : QStringLiteral("A missing creature")));
      }
      if (character.build().companions().empty()) none(QStringLiteral("companions-none"));
      lines.push_back(SheetLine::heading(QStringLiteral("Known forms")));
      for (const std::string& id : character.build().knownForms()) {
        const rules::ContentEntry* monster = _shown->library.ofKindById(rules::ContentKind::monster, id);
        lines.push_back(SheetLine::row(QStringLiteral("form-") + spreadText(id),
                                       monster ? spreadText(monster->name()) : QStringLiteral("A missing creature")));
      }
      if (character.build().knownForms().empty()) none(QStringLiteral("forms-none"));
      break;
    case SheetTab::about: {
      lines.push_back(SheetLine::heading(QStringLiteral("About"), true));
      const std::string& backstory = character.build().about().fields().backstory;
      lines.push_back(backstory.empty() ? SheetLine::muted(QStringLiteral("about-backstory"), QStringLiteral("No backstory yet."))
                                        : SheetLine::row(QStringLiteral("about-backstory"), spreadText(backstory)));
      if (!character.build().notes().empty())
        lines.push_back(SheetLine::row(QStringLiteral("about-notes"), spreadText(character.build().notes())));
      break;
    }
  }
  return lines;
}

SheetCheckRolls CharacterSheetSpread::checkRolls() {
  if (!_shown || !_shown->canEdit) return {};
  // Each click makes fresh rolls from the sheet as it is then.
  const auto d20 = [self = QPointer<CharacterSheetSpread>(this)](int bonus, protocol::RollKind kind, QString title,
                                                                  rules::Ability ability, bool disadvantaged) {
    if (!self || !self->_shown || !self->_sheet) return;
    CharacterRolls rolls{.context = self.data(),
                         .container = &self->_container,
                         .campaignId = self->_config.home.campaignId(),
                         .character = self->_shown->character,
                         .sheet = *self->_sheet,
                         .effects = self->_effects,
                         .describeError = self->_config.describeError};
    platform::detach(
        [](CharacterRolls made, int bonus, protocol::RollKind kind, QString title, rules::Ability ability,
           bool disadvantaged) -> QCoro::Task<> {
          co_await made.d20(bonus, kind, std::move(title), ability, {}, disadvantaged);
        }(std::move(rolls), bonus, kind, std::move(title), ability, disadvantaged),
        "Rolling from the sheet", AppLog::shared().failureSink("characters"));
  };
  const auto abilityName = [](rules::Ability ability) { return spreadText(rules::label(ability)); };
  return {
      .check =
          [this, d20, abilityName](rules::Ability ability) {
            if (_sheet) d20(_sheet->abilityModifier(ability), protocol::RollKind::check, abilityName(ability), ability, false);
          },
      .save =
          [this, d20, abilityName](rules::Ability ability) {
            if (_sheet) d20(_sheet->savingThrow(ability), protocol::RollKind::save, abilityName(ability), ability, false);
          },
      .skill =
          [this, d20](rules::Skill skill) {
            if (!_sheet) return;
            const bool armored = skill == rules::Skill::stealth && _sheet->fields().stealthDisadvantage;
            d20(_sheet->skill(skill), protocol::RollKind::skill, spreadText(rules::label(skill)), rules::skillAbility(skill),
                armored);
          },
  };
}

SheetTab CharacterSheetSpread::shownTab() const { return shownSheetTab(_tab, _tabs, _config.compact); }

QString CharacterSheetSpread::bodyKey() const {
  return QStringLiteral("sheet-tab-%1-%2").arg(_config.characterId).arg(static_cast<int>(shownTab()));
}

BrindleSegmented* CharacterSheetSpread::tabStrip() const {
  if (!_spread || _config.compact) return nullptr;
  return _config.folded() ? _foldTabs : _rightTabs;
}

void CharacterSheetSpread::updateTabs() {
  const bool folded = _config.folded();
  const bool compact = _config.compact;
  std::vector<BrindleSegment> segments;
  if (folded) segments.push_back({.value = 0, .label = QStringLiteral("Checks"), .key = QStringLiteral("sheet-tab-checks")});
  for (SheetTab tab : _tabs) {
    const QString label = sheetTabLabel(tab);
    segments.push_back({.value = static_cast<int>(segments.size()), .label = label,
                        .key = QStringLiteral("sheet-tab-") + label.toLower()});
  }
  BrindleSegmented* strip = folded ? _foldTabs : _rightTabs;
  std::vector<QString> now;
  for (const BrindlePress* press : strip->segmentWidgets()) now.push_back(press->objectName());
  std::vector<QString> wanted;
  for (const BrindleSegment& segment : segments) wanted.push_back(segment.key);
  if (now != wanted) {
    BrindleSegmented* fresh = tabStrip(std::move(segments), strip->parentWidget());
    delete strip->parentWidget()->layout()->replaceWidget(strip, fresh);
    delete strip;
    (folded ? _foldTabs : _rightTabs) = fresh;
    strip = fresh;
  }
  const auto position = std::find(_tabs.begin(), _tabs.end(), shownTab()) - _tabs.begin();
  strip->setSelected(folded ? (_showRight ? static_cast<int>(position) + 1 : 0) : static_cast<int>(position));

  _foldTabs->setVisible(folded && !compact);
  _rightTabs->setVisible(!folded);
  const bool leftShown = !compact && (!folded || !_showRight);
  const bool rightShown = compact || !folded || _showRight;
  _leftPage->setVisible(leftShown);
  _divider->setVisible(leftShown && rightShown);
  _rightPage->setVisible(rightShown);
}

void CharacterSheetSpread::updateBody() {
  const QString key = bodyKey();
  QScrollBar* bar = _bodyScroll->verticalScrollBar();
  if (key != _bodyKey) {
    if (!_bodyKey.isEmpty()) _scrollKept[_bodyKey] = bar->value();
    _bodyKey = key;
    _bodyScroll->setObjectName(key);
    _body->setLines(bodyLines(shownTab()));
    // The kept position once the new body has its height.
    const int kept = _scrollKept.contains(key) ? _scrollKept[key] : 0;
    bar->setValue(kept);
    QTimer::singleShot(0, _bodyScroll, [bar, kept] { bar->setValue(kept); });
  } else {
    _body->setLines(bodyLines(shownTab()));
  }
}

void CharacterSheetSpread::chooseTab(int index) {
  if (!_shown) return;
  if (_config.folded() && !_config.compact) {
    _showRight = index > 0;
    if (index > 0 && index - 1 < static_cast<int>(_tabs.size())) _tab = _tabs[static_cast<std::size_t>(index - 1)];
  } else if (index >= 0 && index < static_cast<int>(_tabs.size())) {
    _tab = _tabs[static_cast<std::size_t>(index)];
  }
  updateTabs();
  updateBody();
}

void CharacterSheetSpread::flash(QString rowId) {
  _flash = std::make_shared<const SheetFlash>(SheetFlash{std::move(rowId)});
  rebuild();
}

void CharacterSheetSpread::close() {
  if (_config.onClose) _config.onClose();
}

void CharacterSheetSpread::escape() {
  QWidget* focused = QApplication::focusWidget();
  if (focused && focused != this && isAncestorOf(focused) && isTextField(focused)) {
    setFocus(Qt::OtherFocusReason);
    return;
  }
  close();
}

void CharacterSheetSpread::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    escape();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CharacterSheetSpread::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_focusSettled) return;
  _focusSettled = true;
  // After the first frame, so that Esc reaches the sheet at once.
  QTimer::singleShot(0, this, [this] {
    if (isVisible() && !isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
  });
}

}  // namespace app::characters
