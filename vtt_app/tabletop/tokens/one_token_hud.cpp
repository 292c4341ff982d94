/*
 * Builds the controls for one token. A refresh stores the new token and runs a rebuild, which
 * works out what the user is to that token, collects the widgets of the main, dead and extras
 * rows, and lays them out in wrapping rows. Widgets that must live through a refresh, such as the
 * text fields, are held by key, while the others are made anew each time and the old ones deleted
 * later. Changes go out to the game's token interaction or to the link, and the rows take their
 * values from the token handed to the next refresh.
 */
#include "vtt_app/tabletop/tokens/one_token_hud.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/conditions_dialog.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/tokens/token_light_controls.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/roll_chip.h"
#include "vtt_app/ui/setting_fields.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace app {

namespace {

constexpr QColor oneHudGreen = argb(0xFF5BB974);
constexpr QColor oneHudRed = argb(0xFFE5635A);
constexpr QColor oneHudVisionOff = argb(0xFFB3A893);

}  // namespace

namespace hud {

InitiativeChip::InitiativeChip(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  QLabel* label = toolPanelText(QStringLiteral("Init"), appTheme().text.labelMedium);
  label->setWordWrap(false);
  row->addWidget(label);
  _chip = new RollChip(QString());
  _chip->setObjectName(QStringLiteral("token-initiative"));
  _chip->setSmall(true);
  _chip->setMinWidth(32);
  // roll is a coroutine, so the press only starts it; _rolling guards against a second press in
  // the meantime.
  _chip->setOnPressed([this] { runGuarded(roll()); });
  row->addWidget(_chip);
  keepOutOfFocus(this);
}

// Brings a chip that is held across rebuilds up to date. A roll already under way goes on with the
// copy of the action it began with.
void InitiativeChip::refresh(int modifier, bool waiting, std::function<QCoro::Task<>()> onRoll) {
  _onRoll = std::move(onRoll);
  _chip->setLabel(QString::fromStdString(rules::signedText(modifier)));
  _chip->setHighlighted(waiting);
  const QString what = waiting ? QStringLiteral("Roll initiative for the encounter") : QStringLiteral("Roll initiative");
  _chip->setTooltip(what);
  // Spells the sign out for assistive technology: -2 becomes "minus 2" and 0 becomes "plus 0".
  _chip->setAccessibleName(what + QStringLiteral(", ") +
                           (modifier >= 0 ? QStringLiteral("plus ") + QString::number(modifier)
                                          : QStringLiteral("minus ") + QString::number(-modifier)));
}

// Runs one roll at a time: a press while an earlier roll is still awaited returns at once, as does
// one before an action has been set.
QCoro::Task<> InitiativeChip::roll() {
  if (_rolling || !_onRoll) co_return;
  _rolling = true;
  // The chip may be deleted while the roll is awaited, so after the await its members are touched
  // only if this pointer still holds.
  const QPointer<InitiativeChip> alive(this);
  // A copy, because refresh may replace _onRoll during the await. A lambda coroutine reads its
  // captures from the function object, so that object has to live until the coroutine ends.
  const std::function<QCoro::Task<>()> onRoll = _onRoll;
  try {
    co_await onRoll();
  } catch (...) {
    // Reset on failure too, or one failed roll would leave the chip dead to later presses; the
    // error then goes on to the caller.
    if (alive) _rolling = false;
    throw;
  }
  if (alive) _rolling = false;
}

// Expects a fraction from 0 to 1, since paintEvent multiplies the width by it without clamping;
// hitPoints clamps it beforehand.
HpBar::HpBar(double fraction, QColor color, QWidget* parent) : QWidget(parent), _fraction(fraction), _color(color) {
  setObjectName(QStringLiteral("token-hp-bar"));
  setFixedSize(40, 6);
}

void HpBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette::outlineVariant);
  painter.drawRoundedRect(rect(), 3, 3);
  painter.setBrush(_color);
  // Drawn over the full-width track: a fraction of 0.25 colours 10 of the 40 pixels.
  painter.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 3, 3);
}

// Builds three wordings of the same speeds in one pass, in a fixed order that starts with walking.
// Walk 30 and fly 60 without effects, under the labels Walk and Fly, give the line "30 ft · Fly
// 60", the spoken "Speed: walk 30 feet, fly 60 feet" and the tooltip "Walk 30 ft, fly 60 ft". None
// when no speed is left to show.
std::optional<SpeedTexts> speedTexts(const MovementSpeeds& speeds, const rules::ConditionEffects& effects) {
  QStringList line, spoken, tooltip;
  for (const rules::Movement kind : {rules::Movement::walk, rules::Movement::fly, rules::Movement::swim,
                                     rules::Movement::climb, rules::Movement::burrow}) {
    const auto found = speeds.find(kind);
    if (found == speeds.end()) continue;
    // Walking is listed even at 0, the other kinds only above it. The test reads the speed before
    // effects, so a flying speed that conditions bring down to 0 is still listed, as 0.
    if (kind != rules::Movement::walk && found->second <= 0) continue;
    const QString number = QString::number(effects.speed(found->second).speed);
    const QString label = QString::fromStdString(rules::enumLabel(rules::jsonText(kind)));
    const QString lower = label.toLower();
    line.push_back(kind == rules::Movement::walk ? number + QStringLiteral(" ft") : label + QLatin1Char(' ') + number);
    spoken.push_back(lower + QLatin1Char(' ') + number + QStringLiteral(" feet"));
    tooltip.push_back(lower + QLatin1Char(' ') + number + QStringLiteral(" ft"));
  }
  if (line.isEmpty()) return std::nullopt;
  QString tip = tooltip.join(QStringLiteral(", "));
  // line and tooltip grow together, so after the return above tip has a first character to change.
  tip[0] = tip[0].toUpper();
  return SpeedTexts{.line = line.join(QStringLiteral(" · ")),
                    .spoken = QStringLiteral("Speed: ") + spoken.join(QStringLiteral(", ")),
                    .tooltip = tip};
}

// The highest level wins when the condition occurs more than once: levels 2 and 5 give 5. Entries
// without a level are passed over, so a token with only those gives none, as does one without the
// condition.
std::optional<int> exhaustionLevel(const tabletop::TokenModel& token) {
  std::optional<int> highest;
  for (const tabletop::TokenCondition& condition : token.conditions()) {
    if (condition.key() != "exhaustion" || !condition.level()) continue;
    // Clamped before narrowing, since a plain cast could turn a huge 64-bit level into a small or
    // negative one.
    const int level = static_cast<int>(std::clamp<std::int64_t>(*condition.level(), INT32_MIN, INT32_MAX));
    highest = std::max(highest.value_or(level), level);
  }
  return highest;
}

}  // namespace hud

namespace {

using tabletop::HpVisibility;
using tabletop::TokenVisibility;

QLabel* oneHudText(const QString& text, const QString& key = {}, const TextStyle* style = nullptr) {
  // Plain text: names chosen by other users must never read as markup.
  QLabel* label = toolPanelText(text, style ? *style : appTheme().text.bodyMedium);
  label->setTextFormat(Qt::PlainText);
  // Without word wrap a text keeps to one line, and the row moves it to the next line as a whole.
  label->setWordWrap(false);
  if (!key.isEmpty()) label->setObjectName(key);
  return label;
}

// A titled value read as one element by assistive technology.
QWidget* oneHudStat(const QString& title, const QString& value, const QString& key, const QString& spoken,
                    const QString& tooltip = {}) {
  auto* stat = new QWidget;
  stat->setObjectName(key);
  auto* row = new QHBoxLayout(stat);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  const TextStyle& titleStyle = appTheme().text.labelMedium;
  row->addWidget(oneHudText(title, {}, &titleStyle));
  row->addWidget(oneHudText(value, key + QStringLiteral("-value")));
  stat->setAccessibleName(spoken);
  // Qt guesses whether a tooltip is rich text. Converting it first escapes markup, which matters
  // because the armor class tooltip holds a character's name.
  if (!tooltip.isEmpty()) stat->setToolTip(Qt::convertFromPlainText(tooltip));
  return stat;
}

// An unset value reads as a dash, so it can be told from a real 0.
QString dashOr(const std::optional<long long>& value) {
  return value ? QString::number(*value) : QStringLiteral("–");
}

char32_t hpVisibilityIcon(HpVisibility value) {
  // Without a default case the compiler can warn when a value is added and not handled here; the
  // return after the switch answers for a number outside the enum.
  switch (value) {
    case HpVisibility::exact:
      return icons::hitPointsExact;
    case HpVisibility::descriptive:
      return icons::hitPointsDescribed;
    case HpVisibility::hidden:
      return icons::hitPointsHidden;
  }
  return icons::hitPointsDescribed;
}

QString hpVisibilityTooltip(HpVisibility value) {
  switch (value) {
    case HpVisibility::exact:
      return QStringLiteral("Players see its hit points");
    case HpVisibility::descriptive:
      return QStringLiteral("Players see nicked, bloodied or down marks");
    case HpVisibility::hidden:
      return QStringLiteral("Players don't see its hit points");
  }
  return {};
}

}  // namespace

// What one refresh works out once (the Part's words for them).
struct OneTokenHud::Build {
  bool gm = false;
  // The id of the linked character, or none. Where it is set, the code uses _link without a null
  // check.
  std::optional<std::string> linked;
  std::optional<std::string> characterName;
  std::optional<LinkedHitPoints> characterHp;
  // From the character's hit points when the token is linked, otherwise from the token's stored
  // ones.
  std::optional<long long> current, maximum;
  // True only with linked set, so code under it may dereference both linked and _link. The GM
  // counts as playing each linked character.
  bool plays = false;
  // Given to this user by the token itself. It stays false for the GM, who edits without it.
  bool given = false;
  bool showsHp = false;
  // The GM or one of the token's owners; decides whether a monster's speeds and initiative are
  // looked up.
  bool runs = false;
};

// The link may be null. It is kept as a bare pointer and copied into callbacks and a roll's
// coroutine, so a link that is given must outlive all of them.
OneTokenHud::OneTokenHud(TabletopGame& game, const tabletop::TokenModel& token, const TokenHudLink* link,
                         QWidget* quickBar, bool moreSettings, std::function<void()> toggleMoreSettings,
                         QWidget* parent)
    : HudCard(QStringLiteral("one-token-hud"), parent),
      _game(game),
      _token(token),
      _link(link),
      _moreSettings(moreSettings),
      _toggleMoreSettings(std::move(toggleMoreSettings)) {
  setProperty("tokenId", QString::fromStdString(token.id()));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 4, 0, 4);
  _column->setSpacing(2);
  // A row narrower than its controls (the room between docked panels) goes on over a further line rather
  // than squeezing their texts.
  const auto rowBox = [this](QWidget*& box, WrapLayout*& row) {
    box = new QWidget(this);
    row = new WrapLayout(6, 4, box);
    row->setContentsMargins(12, 0, 4, 0);
    row->setRowsCentred(true);
    _column->addWidget(box);
  };
  rowBox(_main, _mainRow);
  rowBox(_dead, _deadRow);
  rowBox(_extras, _extrasRow);
  _main->setObjectName(QStringLiteral("token-main"));
  _dead->setObjectName(QStringLiteral("token-dead-row"));
  _extras->setObjectName(QStringLiteral("token-extras"));
  // These come last: setQuickBar inserts into _column, and rebuild fills the three rows made
  // above.
  setQuickBar(quickBar);
  rebuild();
}

OneTokenHud::~OneTokenHud() = default;

void OneTokenHud::refresh(const tabletop::TokenModel& token, bool moreSettings) {
  // Stored before the rebuild, because the callbacks of kept fields read _token when they fire.
  // They would otherwise build their edit on the state from the previous refresh and undo newer
  // changes.
  _token = token;
  _moreSettings = moreSettings;
  rebuild();
}

// Takes over the bar and puts it above the rows; null just removes the present one. The bar handed
// in must not be the one already held, since that one is scheduled for deletion.
void OneTokenHud::setQuickBar(QWidget* bar) {
  if (_quickBar) {
    // Hidden at once, as deleteLater only takes effect back in the event loop and the old bar
    // would show beside the new one until then.
    _quickBar->hide();
    _quickBar->deleteLater();
  }
  _quickBar = bar;
  if (bar) {
    _column->insertWidget(0, bar);
    bar->show();
  }
}

// Returns the widget held under the key if it is alive and was made in the same shape; otherwise
// it calls make and holds the result. The cast is unchecked, so a key must go with one widget type
// throughout. Since make does not run again for a held widget, the callbacks it sets must read
// current state through this instead of capturing a token.
template <class Widget, class Make>
Widget* OneTokenHud::kept(const QString& key, const QString& shape, Make make) {
  for (Kept& held : _kept) {
    if (held.key != key) continue;
    if (held.widget && held.shape == shape) return static_cast<Widget*>(held.widget.data());
    if (held.widget) {
      // Deleted later rather than here, because the rebuild may have been set off by a callback of
      // this very widget.
      held.widget->hide();
      held.widget->deleteLater();
    }
    held.widget = make();
    held.shape = shape;
    return static_cast<Widget*>(held.widget.data());
  }
  Widget* made = make();
  _kept.push_back({key, shape, made});
  return made;
}

void OneTokenHud::rebuild() {
  Build build;
  build.gm = _game.gm();
  // The branch below uses _link as soon as an id comes back, so this relies on tokenHudLinked
  // giving none when the link is null.
  build.linked = tokenHudLinked(_token, _link);
  if (build.linked) {
    const auto names = _link->characters();
    if (const auto found = names.find(*build.linked); found != names.end()) build.characterName = found->second;
    if (_link->hitPoints) build.characterHp = _link->hitPoints(*build.linked);
    // A linked character without known hit points leaves both numbers unset; the token's stored
    // ones are not used in their place.
    if (build.characterHp) {
      build.current = build.characterHp->current;
      build.maximum = build.characterHp->max;
    }
  } else {
    build.current = _token.currentHp();
    build.maximum = _token.maxHp();
  }
  build.plays = build.linked && (build.gm || (_link->plays && _link->plays(*build.linked)));
  build.given = !build.gm && _token.isGivenTo(_game.userId());
  build.showsHp = build.gm || build.plays || build.given;
  const std::optional<std::string>& userId = _game.userId();
  // A user without an id owns nothing, so only the GM flag can make this true for them.
  build.runs = build.gm || (userId && std::ranges::find(_token.ownerIds(), *userId) != _token.ownerIds().end());

  std::vector<QWidget*> main, dead, extras;
  mainRow(build, main);
  deadRow(build, dead);
  // When the settings are closed or the user is not the GM, the list stays empty, and fill then
  // clears the row of what it showed before.
  if (build.gm && _moreSettings) extrasRow(build, extras);
  fill(_mainRow, main);
  fill(_deadRow, dead);
  fill(_extrasRow, extras);
  _dead->setVisible(!dead.empty());
  _extras->setVisible(!extras.empty());
  // Applied to whole rows, fields included. The loop below then gives the fields their focus back,
  // so it has to come after these calls.
  keepOutOfFocus(_main);
  keepOutOfFocus(_dead);
  keepOutOfFocus(_extras);
  // The HUD's text fields are the only controls that take the keyboard.
  for (Kept& held : _kept) {
    // findChildren does not return the widget itself, so a held widget that is a field and one
    // that contains fields need separate handling.
    if (auto* field = qobject_cast<SettingField*>(held.widget.data())) field->setFocusPolicy(Qt::StrongFocus);
    if (held.widget)
      for (SettingField* field : held.widget->findChildren<SettingField*>()) field->setFocusPolicy(Qt::StrongFocus);
  }
  updateGeometry();
}

// Replaces the contents of a row with the given widgets in their order. Widgets on both lists stay
// visible throughout.
void OneTokenHud::fill(WrapLayout* row, const std::vector<QWidget*>& widgets) {
  const auto isKept = [this](QWidget* widget) {
    return std::ranges::any_of(_kept, [widget](const Kept& held) { return held.widget == widget; });
  };
  // Out of the row first; what stays is never hidden, so a field being typed keeps its focus.
  std::vector<QWidget*> old;
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QWidget* widget = item->widget()) old.push_back(widget);
    // takeAt hands over the layout item but does not touch its widget, so the item is deleted here
    // and the widget is dealt with below.
    delete item;
  }
  for (QWidget* widget : old) {
    if (std::ranges::find(widgets, widget) != widgets.end()) continue;
    widget->hide();
    // A kept widget that is not wanted now is only hidden and can come back later, such as the
    // vision range field while vision is off. One made for a single rebuild goes for good.
    if (!isKept(widget)) widget->deleteLater();
  }
  for (QWidget* widget : widgets) {
    row->addWidget(widget);
    widget->show();
  }
}

void OneTokenHud::mainRow(const Build& build, std::vector<QWidget*>& out) {
  const tabletop::TokenModel& token = _token;
  if (build.gm) {
    auto* name = kept<SettingFieldOf<QString>>(QStringLiteral("token-name"), {}, [this] {
      return SettingField::text(
          QStringLiteral("token-name"), 100,
          [this](const QString& typed) { edit(_token.copyWith({.name = typed.toStdString()})); },
          QString::fromStdString(_token.name()), {.allowEmpty = true, .width = 140});
    });
    // Runs for a new and a held field alike, so a name changed elsewhere reaches a field made
    // earlier.
    name->setValue(QString::fromStdString(token.name()));
    out.push_back(name);
  } else {
    out.push_back(oneHudText(QString::fromStdString(token.name()), QStringLiteral("token-name")));
  }
  if (build.showsHp) hitPoints(build, out);
  armorClass(build, out);

  // Speeds and initiative: the sheet's for a character the user plays, the stat block's for a monster the
  // user runs.
  std::optional<MovementSpeeds> speeds;
  std::optional<int> initiative;
  if (_link) {
    if (build.linked) {
      // A linked token shows nothing to a user who does not play its character; it does not fall
      // back to the monster's values, even when it has a monster id.
      if (build.plays) {
        if (_link->speeds) speeds = _link->speeds(*build.linked);
        if (_link->initiative) initiative = _link->initiative(*build.linked);
      }
    } else if (token.monsterId() && build.runs) {
      if (_link->monsterSpeeds) speeds = _link->monsterSpeeds(*token.monsterId());
      // Depends on the speeds having been found: a monster with speeds but no known initiative
      // gets a chip with 0, and one without speeds gets no chip.
      if (speeds) initiative = _link->monsterInitiative ? _link->monsterInitiative(*token.monsterId()).value_or(0) : 0;
    }
  }
  // Read once for both the speeds and the conditions dialog, so the two work from the same
  // conditions. Without a link, or without that function, it is an empty library.
  const rules::ConditionLibrary catalogue = _link && _link->conditions ? _link->conditions() : rules::ConditionLibrary{};
  if (speeds && !speeds->empty()) {
    if (const std::optional<hud::SpeedTexts> texts = hud::speedTexts(*speeds, conditionEffectsOf(token.conditions(), catalogue)))
      out.push_back(oneHudStat(QStringLiteral("Speed"), texts->line, QStringLiteral("token-stat-speed"), texts->spoken,
                               texts->tooltip));
  }
  if (initiative) {
    // Held across rebuilds because the chip carries its own rolling flag. A fresh chip would
    // accept a second roll while the first is still awaited.
    auto* chip = kept<hud::InitiativeChip>(QStringLiteral("token-initiative"), {}, [] { return new hud::InitiativeChip; });
    // initiative is set only under the link check above, so the link needs no second check here.
    const bool waiting = _link->waitsForInitiative && _link->waitsForInitiative(token.id());
    chip->refresh(*initiative, waiting, [link = _link, token]() -> QCoro::Task<> {
      if (link->rollInitiative) co_await link->rollInitiative(token);
    });
    out.push_back(chip);
  }
  if (_link) {
    const std::string id = token.id();
    // The dialog's functions hold the game and the token's id, not this HUD, and look the token up
    // in the current scene at each call. Once the token is gone from the scene, its conditions
    // read as empty and its dead flag falls back to the copy taken here.
    ConditionsDialogInputs inputs{
        .catalogue = catalogue,
        .current = [&game = _game, id] {
          const auto& scene = game.scene().value();
          const tabletop::TokenModel* now = scene ? scene->tokens().find(id) : nullptr;
          return now ? now->conditions() : std::vector<tabletop::TokenCondition>{};
        },
        .dead = [&game = _game, copy = token] {
          const auto& scene = game.scene().value();
          const tabletop::TokenModel* now = scene ? scene->tokens().find(copy.id()) : nullptr;
          return now ? now->dead() : copy.dead();
        },
        .listen = [&game = _game](std::function<void()> heard) {
          return game.scene().listen([heard = std::move(heard)](const auto&) { heard(); });
        },
        .onChanged = [&game = _game, id](const std::vector<tabletop::TokenCondition>& conditions) {
          game.tokenInteraction().markConditions(id, conditions);
        }};
    out.push_back(new ConditionsButton(std::move(inputs), token.conditions()));
  }
  // Null means that this user has no light control for the token, and the row simply goes without
  // it.
  if (QWidget* light = lightControl(build)) out.push_back(light);
  if (build.plays && _link->wildShape) {
    if (const std::optional<WildShapeOffer> offer = _link->wildShape(*build.linked)) {
      const std::string characterId = *build.linked;
      out.push_back(new hud::WildShapeMenu(
          QString::fromStdString(build.characterName.value_or("them")), *offer,
          [link = _link, characterId](const std::string& monsterId) {
            if (link->shape) runGuarded(link->shape(characterId, monsterId));
          },
          [link = _link, characterId] {
            if (link->revert) runGuarded(link->revert(characterId));
          }));
    }
  }
  if (build.plays) {
    auto* sheet = new BrindleIconButton(icons::characterSheet);
    sheet->setObjectName(QStringLiteral("token-sheet"));
    sheet->setTooltip(QStringLiteral("Open character sheet"));
    sheet->setOnPressed([link = _link, characterId = *build.linked] {
      if (link->openSheet) link->openSheet(characterId);
    });
    out.push_back(sheet);
  }
  if (build.gm) {
    const std::string id = token.id();
    // The callback names the token by id instead of using this HUD, and passes a list of one
    // because setVisibility works on several tokens.
    out.push_back(new HideButton(token.visibility() == TokenVisibility::gmOnly, [&game = _game, id](bool hide) {
      game.tokenInteraction().setVisibility({id}, hide ? TokenVisibility::gmOnly : TokenVisibility::visible);
    }));
    auto* more = new BrindleIconButton(icons::more);
    more->setObjectName(QStringLiteral("token-more"));
    // The press does not open the extras itself: it calls the owner's function, and the new state
    // comes in through refresh.
    more->setSelected(_moreSettings);
    more->setTooltip(_moreSettings ? QStringLiteral("Fewer token settings") : QStringLiteral("More token settings"));
    more->setOnPressed([toggle = _toggleMoreSettings] {
      if (toggle) toggle();
    });
    out.push_back(more);
  }
}

// Lays out the current value, the maximum and, when both are known, a bar. The maximum is a field
// only for a token that is neither given nor linked; otherwise it is plain text, taken from the
// token or from the character.
void OneTokenHud::hitPoints(const Build& build, std::vector<QWidget*>& out) {
  const TextStyle& labelStyle = appTheme().text.labelMedium;
  out.push_back(oneHudText(QStringLiteral("HP"), {}, &labelStyle));
  int minimum = -1000000;
  int maximum = 1000000;
  // The limits are 0 to 999 for a linked character, 0 to 1000000 for a given token and -1000000 to
  // 1000000 otherwise. Linked is tested first, so a token that is both gets 0 to 999.
  if (build.linked) {
    minimum = 0;
    maximum = 999;
  } else if (build.given) {
    minimum = 0;
  }
  // A field's limits are fixed when it is made, so they serve as its shape. Linking a token
  // changes "-1000000:1000000" to "0:999", and kept then builds a new field with the new limits.
  const QString shape = QString::number(minimum) + QLatin1Char(':') + QString::number(maximum);
  const auto current = [&build]() -> std::optional<int> {
    if (!build.current) return std::nullopt;
    return static_cast<int>(std::clamp<long long>(*build.current, INT32_MIN, INT32_MAX));
  };
  // kept calls this outer function at once if at all, so it may capture locals by reference. The
  // inner one lives on with the field and captures only this.
  auto* field = kept<SettingFieldOf<std::optional<int>>>(QStringLiteral("token-hp"), shape, [&] {
    return SettingField::optionalInt(
        QStringLiteral("token-hp"), maximum, minimum,
        [this](const std::optional<int>& typed) {
          // Worked out again at commit time, as the field may be older than the current link or
          // rights. A given token goes through setHp, an unlinked one is edited, and a linked one
          // passes the number to the link; clearing the field of a linked token sends nothing.
          const bool gm = _game.gm();
          const std::optional<std::string> linked = tokenHudLinked(_token, _link);
          if (!gm && _token.isGivenTo(_game.userId())) {
            _game.tokenInteraction().setHp(_token.id(), typed);
          } else if (!linked) {
            edit(_token.copyWith({.currentHp = typed ? std::optional<std::int64_t>(*typed) : std::nullopt}));
          } else if (typed && _link->setCurrentHp) {
            _link->setCurrentHp(*linked, *typed);
          }
        },
        current(), {.hint = QStringLiteral("–"), .width = 48});
  });
  field->setValue(current());
  out.push_back(field);
  out.push_back(oneHudText(QStringLiteral(" / ")));
  if (build.given) {
    out.push_back(oneHudText(dashOr(_token.maxHp()), QStringLiteral("token-max-hp")));
  } else if (!build.linked) {
    const auto maxOf = [this]() -> std::optional<int> {
      if (!_token.maxHp()) return std::nullopt;
      return static_cast<int>(std::clamp<long long>(*_token.maxHp(), INT32_MIN, INT32_MAX));
    };
    auto* max = kept<SettingFieldOf<std::optional<int>>>(QStringLiteral("token-max-hp"), {}, [&] {
      return SettingField::optionalInt(
          QStringLiteral("token-max-hp"), 1000000, 0,
          [this](const std::optional<int>& typed) {
            edit(_token.copyWith({.maxHp = typed ? std::optional<std::int64_t>(*typed) : std::nullopt}));
          },
          maxOf(), {.hint = QStringLiteral("–"), .width = 48});
    });
    max->setValue(maxOf());
    out.push_back(max);
  } else {
    QString text = dashOr(build.maximum);
    // A maximum of 24 with a temp of 5 reads "24 +5"; a temp below 1 adds nothing.
    if (build.characterHp && build.characterHp->temp >= 1) text += QStringLiteral(" +") + QString::number(build.characterHp->temp);
    out.push_back(oneHudText(text, QStringLiteral("token-max-hp")));
  }
  // A maximum of 0 or less gives no bar, which also keeps the division below from dividing by
  // zero.
  if (build.current && build.maximum && *build.maximum > 0) {
    // Clamped because the values may lie outside the range: -5 of 20 gives an empty bar and 30 of
    // 20 a full one.
    const double fraction = std::clamp(static_cast<double>(*build.current) / static_cast<double>(*build.maximum), 0.0, 1.0);
    // Doubling the current value compares with half in whole numbers. Green needs more than half:
    // 11 of 20 is green, 10 of 20 is red.
    out.push_back(new hud::HpBar(fraction, 2 * *build.current > *build.maximum ? oneHudGreen : oneHudRed));
  }
}

void OneTokenHud::armorClass(const Build& build, std::vector<QWidget*>& out) {
  // The order matters, since the GM also counts as playing a linked character: for such a token
  // the GM reads the sheet's value and gets the editable field only for an unlinked one. A user to
  // whom none of the three applies sees no armor class.
  if (build.plays) {
    const std::optional<int> ac = _link->armorClass ? _link->armorClass(*build.linked) : std::nullopt;
    const QString value = ac ? QString::number(*ac) : QStringLiteral("–");
    out.push_back(oneHudStat(QStringLiteral("AC"), value, QStringLiteral("token-stat-ac"),
                             QStringLiteral("Armor class ") + value,
                             QStringLiteral("From ") + QString::fromStdString(build.characterName.value_or("")) +
                                 QStringLiteral("'s sheet")));
  } else if (build.given) {
    const QString value = dashOr(_token.ac());
    out.push_back(oneHudStat(QStringLiteral("AC"), value, QStringLiteral("token-stat-ac"),
                             QStringLiteral("Armor class ") + value));
  } else if (build.gm) {
    const TextStyle& labelStyle = appTheme().text.labelMedium;
    out.push_back(oneHudText(QStringLiteral("AC"), {}, &labelStyle));
    const auto acOf = [this]() -> std::optional<int> {
      if (!_token.ac()) return std::nullopt;
      return static_cast<int>(std::clamp<long long>(*_token.ac(), INT32_MIN, INT32_MAX));
    };
    auto* field = kept<SettingFieldOf<std::optional<int>>>(QStringLiteral("token-ac"), {}, [&] {
      return SettingField::optionalInt(
          QStringLiteral("token-ac"), 100, 0,
          [this](const std::optional<int>& typed) {
            edit(_token.copyWith({.ac = typed ? std::optional<std::int64_t>(*typed) : std::nullopt}));
          },
          acOf(), {.hint = QStringLiteral("–"), .width = 48});
    });
    field->setValue(acOf());
    out.push_back(field);
  }
}

// The light control for users other than the GM, who has a light button among the extras. A player
// of the linked character gets a button whether or not the light is on; another user who may move
// the token can only put out a light that is on. Null in the remaining cases.
QWidget* OneTokenHud::lightControl(const Build& build) {
  if (build.gm || !_game.tokenInteraction().canMove(_token)) return nullptr;
  const tabletop::TokenLight& light = _token.light();
  const std::string id = _token.id();
  const auto onLit = [&game = _game, id](bool lit) { game.tokenInteraction().setLit(id, lit); };
  if (build.plays) {
    // The light's name for players: the preset's label, or the content entry that gives it.
    QString name = QStringLiteral("Light");
    // A sourced light takes the name of its content entry, and one that matches a preset takes the
    // preset's label. "Light" stays for a source without a known name, for a light that matches no
    // preset and for one that is off.
    if (light.source()) {
      if (_link->contentName)
        if (const std::optional<std::string> entry = _link->contentName(light.source()->id())) name = QString::fromStdString(*entry);
    } else if (const auto preset = tabletop::lightPresetOf(light); preset && *preset != tabletop::LightPreset::off) {
      name = QString::fromStdString(tabletop::label(*preset));
    }
    const std::optional<std::vector<LightSourceOffer>> options =
        _link->lightSources ? _link->lightSources(*build.linked) : std::nullopt;
    return new hud::LightSourceButton(light, name, options, onLit,
                                      [link = _link, token = _token](const LightSourceOffer& offer) {
                                        if (link->lightFrom) runGuarded(link->lightFrom(token, offer));
                                      });
  }
  if (hud::lightIsOn(light)) return new hud::DouseButton(light, onLit);
  return nullptr;
}

void OneTokenHud::deadRow(const Build& build, std::vector<QWidget*>& out) {
  if (!_token.dead()) return;
  const TextStyle deadStyle = appTheme().text.labelLarge.withColor(oneHudRed).withWeight(700);
  out.push_back(oneHudText(QStringLiteral("Dead"), QStringLiteral("token-dead"), &deadStyle));
  // Without an exhaustion level the value counts as 0 and the button is offered; level 5 still
  // offers it, level 6 and above do not.
  if (build.gm && hud::exhaustionLevel(_token).value_or(0) < 6) {
    auto* clear = new BrindleButton(QStringLiteral("Not dead"), BrindleButtonKind::text);
    clear->setObjectName(QStringLiteral("token-clear-dead"));
    clear->setOnPressed([this] { edit(_token.copyWith({.dead = false})); });
    out.push_back(clear);
  }
}

void OneTokenHud::extrasRow(const Build& build, std::vector<QWidget*>& out) {
  const tabletop::TokenModel& token = _token;
  // Offered only for a token with neither owners nor a character.
  if (token.ownerIds().empty() && !token.characterId()) out.push_back(hpVisibilityMenu());
  const tabletop::TokenVision& vision = token.vision();
  auto* eye = new BrindleIconButton(icons::vision);
  eye->setObjectName(QStringLiteral("token-vision"));
  eye->setTooltip(vision.enabled() ? QStringLiteral("Its owners see through it: click to turn off")
                                   : QStringLiteral("Vision off: click so its owners see through it"));
  if (!vision.enabled()) eye->setColor(oneHudVisionOff);
  // Flips the state of _token at the time of the click, not the one seen when the button was made.
  eye->setOnPressed([this] { edit(_token.copyWith({.vision = _token.vision().copyWith({.enabled = !_token.vision().enabled()})})); });
  out.push_back(eye);
  if (vision.enabled()) {
    const auto rangeOf = [this]() -> std::optional<int> {
      const std::optional<double>& range = _token.vision().range();
      if (!range) return std::nullopt;
      // Fits the stored range to the whole numbers the field accepts: 62.5 shows as 63 and 0.3 as
      // 1. This affects the display alone; the stored range changes when a value is typed. An
      // unset range leaves the field empty with its hint.
      return static_cast<int>(std::clamp<long long>(std::llround(*range), 1, 10000));
    };
    auto* range = kept<SettingFieldOf<std::optional<int>>>(QStringLiteral("token-vision-range"), {}, [&] {
      return SettingField::optionalInt(
          QStringLiteral("token-vision-range"), 10000, 1,
          [this](const std::optional<int>& typed) {
            const std::optional<double> feet = typed ? std::optional<double>(*typed) : std::nullopt;
            edit(_token.copyWith({.vision = _token.vision().copyWith({.range = feet})}));
          },
          rangeOf(), {.hint = QStringLiteral("∞"), .width = 48});
    });
    range->setValue(rangeOf());
    out.push_back(range);
    out.push_back(oneHudText(QStringLiteral("ft")));
    auto* senses = kept<hud::SensesButton>(QStringLiteral("token-senses"), {}, [this] {
      return new hud::SensesButton([this](const tabletop::TokenVision& changed) { edit(_token.copyWith({.vision = changed})); });
    });
    // Senses worth taking from the stat block: only for a monster token without character.
    std::optional<LinkedSenses> statBlock;
    if (_link && !token.characterId() && token.monsterId() && _link->monsterSenses) {
      statBlock = _link->monsterSenses(*token.monsterId());
      // If adding the stat block's senses would change nothing, there is nothing to offer, so it
      // is dropped.
      if (statBlock && hud::withSenses(vision, *statBlock) == vision) statBlock.reset();
    }
    std::optional<QString> characterName;
    if (token.characterId()) {
      const auto names = _link && _link->characters ? _link->characters() : std::map<std::string, std::string>{};
      const auto found = names.find(*token.characterId());
      // A character whose name is not known still counts as one, so the button gets a general
      // wording instead of none.
      characterName = found != names.end() ? QString::fromStdString(found->second) : QStringLiteral("its character");
    }
    // A character's token sees with its sheet's darkvision and blindsight, which the stored ones do not follow.
    std::optional<tabletop::TokenVision> seenWith;
    if (token.characterId() && _link && _link->visionOf) seenWith = _link->visionOf(token);
    senses->refresh(vision, statBlock, characterName, seenWith);
    out.push_back(senses);
  }
  // The GM's light presets; a sourced light is named after its entry and its owner.
  std::optional<QString> sourceName;
  if (token.light().source()) {
    // An entry named "Torch" for a character named Mira reads "Torch (Mira's)". Without an entry
    // name the word "Light" takes its place, and without a character name the bracket is left out.
    std::optional<std::string> entry =
        _link && _link->contentName ? _link->contentName(token.light().source()->id()) : std::nullopt;
    QString name = QString::fromStdString(entry.value_or("Light"));
    if (build.characterName) name += QStringLiteral(" (") + QString::fromStdString(*build.characterName) + QStringLiteral("'s)");
    sourceName = name;
  }
  out.push_back(new hud::LightButton(token.light(), sourceName, [&game = _game, id = token.id()](const tabletop::TokenLight& light) {
    game.tokenInteraction().setLight(id, light);
  }));
  // Both pickers read the link without a null check, so they are made only under this one.
  if (_link) {
    out.push_back(characterPicker(build));
    out.push_back(ownersPicker());
  }
  auto* duplicate = new BrindleIconButton(icons::duplicate);
  duplicate->setObjectName(QStringLiteral("token-duplicate"));
  duplicate->setTooltip(QStringLiteral("Duplicate (") + AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("D")}, false) +
                        QLatin1Char(')'));
  // Works on the token interaction's selection, not on _token, so it depends on what is selected
  // at the time of the click.
  duplicate->setOnPressed([&game = _game] { game.tokenInteraction().duplicateSelection(); });
  out.push_back(duplicate);
}

QWidget* OneTokenHud::hpVisibilityMenu() {
  const HpVisibility now = _token.hpVisibility();
  std::vector<BrindleMenuEntry> entries{BrindleMenuHeading{QStringLiteral("Players see its HP")}};
  const std::array<HpVisibility, 3> values{HpVisibility::exact, HpVisibility::descriptive, HpVisibility::hidden};
  for (const HpVisibility value : values) {
    // The two groups offer the same three names, so each value carries the prefix "one:" or "all:"
    // to tell the handler which group was picked. The check mark is set only in the first group.
    entries.push_back(BrindleMenuItem{.value = QStringLiteral("one:") + QString::fromStdString(tabletop::name(value)),
                                      .label = QString::fromStdString(tabletop::label(value)),
                                      .checked = value == now,
                                      .key = QStringLiteral("hp-visibility-") + QString::fromStdString(tabletop::name(value))});
  }
  entries.push_back(BrindleMenuDivider{});
  entries.push_back(BrindleMenuHeading{QStringLiteral("For every NPC on this scene")});
  for (const HpVisibility value : values) {
    entries.push_back(BrindleMenuItem{
        .value = QStringLiteral("all:") + QString::fromStdString(tabletop::name(value)),
        .label = QStringLiteral("All ") + QString::fromStdString(tabletop::label(value)).toLower(),
        .key = QStringLiteral("hp-visibility-all-") + QString::fromStdString(tabletop::name(value))});
  }
  auto* menu = new BrindleMenuButton(hpVisibilityIcon(now), std::move(entries));
  menu->setObjectName(QStringLiteral("token-hp-visibility"));
  menu->setTooltip(hpVisibilityTooltip(now));
  menu->setOnSelected([this, values](const QVariant& picked) {
    const QString text = picked.toString();
    // Takes the part after the colon and looks it up among the three values; a name that matches
    // none ends without a change.
    const QString valueName = text.section(QLatin1Char(':'), 1);
    const auto value = std::ranges::find_if(values, [&](HpVisibility each) { return QString::fromStdString(tabletop::name(each)) == valueName; });
    if (value == values.end()) return;
    if (text.startsWith(QLatin1String("one:"))) {
      _game.tokenInteraction().setHpVisibility({_token.id()}, *value);
      return;
    }
    // Collects the ids of the whole scene without filtering them here. Without a scene the list is
    // empty.
    std::vector<std::string> ids;
    if (const auto& scene = _game.scene().value())
      for (const tabletop::TokenModel& each : scene->tokens()) ids.push_back(each.id());
    _game.tokenInteraction().setHpVisibility(ids, *value);
  });
  return menu;
}

QWidget* OneTokenHud::characterPicker(const Build& build) {
  const std::map<std::string, std::string> names = _link->characters ? _link->characters() : std::map<std::string, std::string>{};
  // The empty value stands for no character, which the handler below tells apart from a
  // character's id.
  std::vector<BrindleMenuEntry> entries{BrindleMenuItem{
      .value = QString(), .label = QStringLiteral("No character"), .checked = !build.linked, .key = QStringLiteral("character-none")}};
  for (const auto& [id, name] : names) {
    entries.push_back(BrindleMenuItem{.value = QString::fromStdString(id),
                                      .label = QString::fromStdString(name),
                                      .checked = build.linked == id,
                                      .key = QStringLiteral("character-") + QString::fromStdString(id)});
  }
  auto* picker = new BrindleMenuButton(build.linked ? icons::linked : icons::unlinked, std::move(entries));
  picker->setObjectName(QStringLiteral("token-character"));
  hud::setPlainTooltip(*picker, build.linked ? QStringLiteral("Linked to ") +
                                                  QString::fromStdString(build.characterName.value_or(""))
                                            : QStringLiteral("Link to a character"));
  // Holds its own copy of the names, so a pick is checked against the list the menu was built
  // from. The armor class is asked for at the time of the pick instead.
  picker->setOnSelected([this, names](const QVariant& picked) {
    const std::string id = picked.toString().toStdString();
    if (id.empty()) {
      edit(_token.copyWith({.characterId = std::nullopt}));
      return;
    }
    const auto found = names.find(id);
    if (found == names.end()) return;
    const std::optional<int> ac = _link->armorClass ? _link->armorClass(id) : std::nullopt;
    // Linking gives the token the character's name. The armor class is set only when the link
    // knows one; otherwise it is left out of the changes and the token keeps its own.
    tabletop::TokenChanges changes{.name = found->second, .characterId = id, .currentHp = std::nullopt, .maxHp = std::nullopt};
    if (ac) changes.ac = std::optional<std::int64_t>(*ac);
    edit(_token.copyWith(changes));
  });
  return picker;
}

// Returns the picker wrapped in a badge that counts the owners, and hides the count when there are
// none. The tooltip names them in the order the token stores them.
QWidget* OneTokenHud::ownersPicker() {
  const std::map<std::string, std::string> members = _link->members ? _link->members() : std::map<std::string, std::string>{};
  const std::vector<std::string>& owners = _token.ownerIds();
  std::vector<BrindleMenuEntry> entries;
  for (const auto& [id, name] : members) {
    entries.push_back(BrindleMenuItem{.value = QString::fromStdString(id),
                                      .label = QString::fromStdString(name),
                                      .checked = std::ranges::find(owners, id) != owners.end(),
                                      .key = QStringLiteral("owner-") + QString::fromStdString(id)});
  }
  auto* picker = new BrindleMenuButton(icons::owners, std::move(entries));
  picker->setObjectName(QStringLiteral("token-owners"));
  QStringList named;
  for (const std::string& id : owners) {
    const auto found = members.find(id);
    // An owner missing from the member list is still named, as "someone", so the tooltip and the
    // count agree.
    named.push_back(found != members.end() ? QString::fromStdString(found->second) : QStringLiteral("someone"));
  }
  hud::setPlainTooltip(*picker, named.isEmpty() ? QStringLiteral("Who may move it")
                                                : QStringLiteral("Moved by ") + named.join(QStringLiteral(", ")));
  picker->setOnSelected([this](const QVariant& picked) {
    const std::string id = picked.toString().toStdString();
    // A pick works as a toggle on the owners at that moment: with A and B stored, picking B leaves
    // A, and picking C gives A, B and C.
    std::vector<std::string> changed = _token.ownerIds();
    if (const auto found = std::ranges::find(changed, id); found != changed.end())
      changed.erase(found);
    else
      changed.push_back(id);
    edit(_token.copyWith({.ownerIds = changed}));
  });
  auto* badge = new BrindleBadge(picker);
  badge->setObjectName(QStringLiteral("token-owners-badge"));
  badge->setLabel(QString::number(owners.size()));
  badge->setShow(!owners.empty());
  return badge;
}

// Hands a changed copy to the token interaction and leaves _token as it is; the rows show the
// change once refresh brings the new token.
void OneTokenHud::edit(const tabletop::TokenModel& changed) { _game.tokenInteraction().edit(changed); }

}  // namespace app
