/*
 * Builds the bar that sets how the next rolls are made: their mode, who sees them and what is
 * added to damage. Choices leave through the `SheetRollBarActions` callbacks, while `_state`
 * changes only when the owner calls `setState`, so the owner has to feed a choice back for the bar
 * to follow it. The extra damage text is the exception, since it lives in its own field.
 * `setState` ends by rebuilding the chips of the attack extras, which queues a refit of the
 * popover when there are extras to show. The free functions gather those extras from the attacks
 * and settle the damage type of each.
 */
#include "vtt_app/characters/sheet/sheet_roll_bar.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "vtt_app/tabletop/tokens/condition_reminders.h"
#include "vtt_app/ui/brindle_chevron_turn.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_surface.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app::characters {

namespace {

// The length is passed along because a `string_view` need not end in a null character.
QString barText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// "Radiant" for RADIANT.
QString typeLabel(rules::DamageType type) { return barText(rules::label(type)); }

// Raises the first letter of the value name. The check comes first because an empty string has no
// character 0 to change.
QString typeName(rules::DamageType type) {
  QString name = barText(rules::valueName(type));
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

// The return after the switch covers a value outside the named cases, which a cast from a menu's
// int could produce; it gets the same eye as a public roll.
char32_t visibilityGlyph(protocol::RollVisibility visibility) {
  switch (visibility) {
    case protocol::RollVisibility::public_:
      return icons::eye;
    case protocol::RollVisibility::gm:
      return icons::owners;
    case protocol::RollVisibility::self:
      return icons::eyeOff;
  }
  return icons::eye;
}

QString visibilityName(protocol::RollVisibility visibility) {
  switch (visibility) {
    case protocol::RollVisibility::public_:
      return QStringLiteral("public");
    case protocol::RollVisibility::gm:
      return QStringLiteral("gm");
    case protocol::RollVisibility::self:
      return QStringLiteral("self");
  }
  return {};
}

// Falls back to the first row, Everyone, for a visibility without a row. The returned reference
// stays valid because the rows are static.
const SheetRollVisibilityRow& visibilityRow(protocol::RollVisibility visibility) {
  for (const SheetRollVisibilityRow& row : sheetRollVisibilities()) {
    if (row.visibility == visibility) return row;
  }
  return sheetRollVisibilities().front();
}

const TextStyle& barLabel() { return appTheme().text.labelLarge; }

// A press that draws its wash over a rounded box.
void paintWash(QPainter& painter, const QRectF& box, const BrindlePressState& state, double radius) {
  // A fully transparent wash would draw nothing, so the path isn't built for it.
  const QColor wash = state.wash();
  if (wash.alpha() == 0) return;
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  painter.fillPath(path, wash);
}

const QString kModeTooltip = QStringLiteral(
    "Advantage or Disadvantage on the next d20. Or Shift-click a roll for Advantage, Alt-click for Disadvantage.");

}  // namespace

// Built once on the first call, so references to its rows can be held. The order is the order of
// the menu, and the first row doubles as the fallback in `visibilityRow`.
const std::vector<SheetRollVisibilityRow>& sheetRollVisibilities() {
  static const std::vector<SheetRollVisibilityRow> rows{
      {protocol::RollVisibility::public_, QStringLiteral("Everyone"), QStringLiteral("Everyone sees the roll")},
      {protocol::RollVisibility::gm, QStringLiteral("GMs"), QStringLiteral("Only you and the GMs see it")},
      {protocol::RollVisibility::self, QStringLiteral("Only you"), QStringLiteral("Only you see it")},
  };
  return rows;
}

// Merges the extras of the attacks into one entry per name. The place comes from the first attack
// that has the name, the content from the last: A and B on one attack, then a different A on the
// next, give the later A followed by B.
std::vector<std::pair<QString, rules::AttackExtra>> sheetAttackExtras(const std::vector<rules::SheetAttack>& attacks) {
  std::vector<std::pair<QString, rules::AttackExtra>> extras;
  for (const rules::SheetAttack& attack : attacks) {
    for (const rules::AttackExtra& extra : attack.extras) {
      const QString name = barText(extra.name());
      auto at = std::find_if(extras.begin(), extras.end(), [&](const auto& kept) { return kept.first == name; });
      if (at == extras.end()) {
        extras.emplace_back(name, extra);
      } else {
        // Overwriting in place keeps the order of first appearance, so chips don't move when a
        // later attack repeats a name.
        at->second = extra;
      }
    }
  }
  return extras;
}

// Empty when the extra offers no choice of type, which callers take as "no type menu". A stored
// type counts only while it is still among the choices: with radiant and necrotic on offer and
// fire stored, the result is radiant, the first choice.
std::optional<rules::DamageType> pickedExtraType(const rules::AttackExtra& extra,
                                                 const std::map<QString, rules::DamageType>& stored) {
  const std::vector<rules::DamageType>& choices = extra.choices();
  if (choices.empty()) return std::nullopt;
  const auto kept = stored.find(barText(extra.name()));
  if (kept != stored.end() && std::find(choices.begin(), choices.end(), kept->second) != choices.end()) return kept->second;
  return choices.front();
}

// The switch.

SheetSegmented::SheetSegmented(std::vector<std::pair<QVariant, QString>> options, QVariant selected,
                               std::function<void(const QVariant&)> onChanged, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _selected(std::move(selected)), _onChanged(std::move(onChanged)) {
  setFixedHeight(28);
  auto* row = new QHBoxLayout(this);
  // The margin and spacing of 1 px leave bare the pixels where `paintEvent` draws the border and
  // the dividers; the segments are child widgets and would cover them.
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(1);
  for (const auto& [value, label] : _options) {
    auto* press = new BrindlePress(this);
    press->setObjectName(QStringLiteral("segment-") + label.toLower());
    // A tap reports the value and leaves `_selected` alone, so the highlight moves when the owner
    // calls `setSelected`.
    press->setOnTap([this, value] {
      if (_onChanged) _onChanged(value);
    });
    // Compares with `_selected` on each paint, so a new selection needs a repaint but no new
    // builder.
    press->setBuilder([this, value, label](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
      const bool on = _selected == value;
      if (on) painter.fillRect(box, palette::outlineVariant);
      paintWash(painter, box, state, 0);
      const TextStyle style = appTheme().text.labelMedium.withWeight(600).withColor(on ? palette::onSurface : palette::secondary);
      painter.setFont(style.font());
      painter.setPen(style.color);
      painter.drawText(box, Qt::AlignCenter, label);
    });
    press->setSemantics(BrindleSemantics{.label = label, .selected = _selected == value});
    row->addWidget(press, 1);
    _presses.push_back(press);
  }
}

// Relies on `_presses` and `_options` sharing one index order. It doesn't call `_onChanged`, so
// the owner can call it from that callback without a loop. The semantics are set again because
// they hold a copy of the selected flag, unlike the builder.
void SheetSegmented::setSelected(QVariant selected) {
  _selected = std::move(selected);
  for (std::size_t i = 0; i < _presses.size(); ++i) {
    _presses[i]->setSemantics(BrindleSemantics{.label = _options[i].second, .selected = _selected == _options[i].first});
    _presses[i]->update();
  }
}

QSize SheetSegmented::sizeHint() const {
  // Has to be the font that the segment builder paints with, or the measured width won't fit the
  // labels.
  const QFontMetricsF metrics(appTheme().text.labelMedium.withWeight(600).font());
  double width = 2;
  // Each label is rounded up, then gets 20 px of padding and 1 px for the gap. Labels of 30.2 and
  // 40 px give 2 + 52 + 61 = 115.
  for (const auto& option : _options) width += std::ceil(metrics.horizontalAdvance(option.second)) + 20 + 1;
  return {static_cast<int>(width), 28};
}

void SheetSegmented::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.setBrush(Qt::NoBrush);
  // The half pixel inset puts the centre of the 1 px pen in the middle of a pixel, so the straight
  // edges stay sharp and inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  // Starts at 1 because the first segment has nothing to its left. A segment whose left is 61 gets
  // its divider at x = 60.5, the middle of the 1 px gap before it.
  for (std::size_t i = 1; i < _presses.size(); ++i) {
    const double x = _presses[i]->geometry().left() - 0.5;
    painter.drawLine(QPointF(x, 1), QPointF(x, height() - 1));
  }
}

// The damage type menu.

SheetExtraTypeMenu::SheetExtraTypeMenu(QString name, std::vector<rules::DamageType> choices, rules::DamageType picked,
                                       std::function<void(rules::DamageType)> onType, QWidget* parent)
    : BrindlePress(parent), _name(std::move(name)), _picked(picked), _turn(new BrindleChevronTurn(this, 140)) {
  setObjectName(QStringLiteral("extra-type-") + _name);
  setFixedHeight(28);
  std::vector<BrindleMenuEntry> entries;
  for (rules::DamageType type : choices) {
    // The type travels through the menu as an int in a `QVariant`; the checked test and the
    // selection handler below cast it the same way.
    entries.push_back(BrindleMenuItem{.value = static_cast<int>(type), .label = typeName(type),
                                      .key = QStringLiteral("extra-type-%1-%2").arg(_name, barText(rules::jsonText(type)))});
  }
  _menu = new BrindleMenuAnchor(this, std::move(entries));
  _menu->setItemHeight(32);
  // `picked` is captured by value, so the tick and the painted label stay fixed for the life of
  // this widget. A new choice shows once `rebuildExtras` replaces the menu.
  _menu->setIsChecked([picked](const QVariant& value) { return value.toInt() == static_cast<int>(picked); });
  _menu->setOnSelected([onType = std::move(onType)](const QVariant& value) {
    if (onType) onType(static_cast<rules::DamageType>(value.toInt()));
  });
  connect(_menu, &BrindleAnchoredSurface::openChanged, this, [this](bool open) { _turn->turnTo(open); });
  setOnTap([this] { _menu->toggle(); });
  setToolTip(_name + QStringLiteral(" damage type"));
  setSemantics(BrindleSemantics{.label = _name + QStringLiteral(" damage type, ") + typeLabel(_picked)});
}

QSize SheetExtraTypeMenu::sizeHint() const {
  const QFontMetricsF metrics(barLabel().font());
  // 10 px before the text, 4 between text and chevron, 16 for the chevron and 8 after it. A label
  // of 50.3 px gives 51 + 38 = 89. `paintEvent` uses the same distances, so the two have to change
  // together.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(typeLabel(_picked)))) + 10 + 4 + 16 + 8, 28};
}

void SheetExtraTypeMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(palette::outline, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box, 4, 4);
  paintWash(painter, box, pressState(), 4);
  painter.setFont(barLabel().font());
  painter.setPen(palette::onSurface);
  painter.drawText(QRectF(10, 0, width() - 10 - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, typeLabel(_picked));
  painter.save();
  // Moves the origin to the chevron's centre, 8 px of margin plus half of its 16 px in from the
  // right, so that the rotation turns it in place. The icon's box is centred on that origin for
  // the same reason.
  painter.translate(width() - 8 - 8, height() / 2.0);
  painter.rotate(180 * _turn->value());
  paintIcon(painter, icons::chevronDown, QRectF(-8, -8, 16, 16), palette::secondary);
  painter.restore();
}

// The bar.

SheetRollBar::SheetRollBar(QString extraDamage, SheetRollBarActions actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("sheet-roll-bar"));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(24, 10, 24, 12);
  _column->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* group = new QWidget(this);
  auto* wrap = new WrapLayout(10, 8, group);
  wrap->setContentsMargins(0, 0, 0, 0);

  _mode = new BrindleSegmented({{.value = static_cast<int>(rules::RollMode::normal), .label = QStringLiteral("Normal"),
                                 .key = QStringLiteral("roll-mode-normal")},
                                {.value = static_cast<int>(rules::RollMode::advantage), .label = QStringLiteral("Adv"),
                                 .key = QStringLiteral("roll-mode-advantage")},
                                {.value = static_cast<int>(rules::RollMode::disadvantage), .label = QStringLiteral("Dis"),
                                 .key = QStringLiteral("roll-mode-disadvantage")}},
                               group);
  _mode->setObjectName(QStringLiteral("roll-mode"));
  _mode->setDense(true);
  _mode->setAllowDeselect(false);
  _mode->setToolTip(kModeTooltip);
  _mode->setOnChanged([this](std::optional<QVariant> value) {
    // Choosing the selected segment again keeps that mode.
    const rules::RollMode mode = value ? static_cast<rules::RollMode>(value->toInt()) : _state.mode;
    if (_actions.setMode) _actions.setMode(mode);
  });
  wrap->addWidget(_mode);

  _visibility = new BrindlePress(group);
  _visibility->setObjectName(QStringLiteral("roll-visibility"));
  _visibility->setFixedHeight(28);
  // Looks up the row from `_state` on each paint, so `setState` only has to ask for an update.
  _visibility->setBuilder([this](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.setRenderHint(QPainter::Antialiasing);
    paintWash(painter, box, state, 6);
    const SheetRollVisibilityRow& row = visibilityRow(_state.visibility);
    paintIcon(painter, visibilityGlyph(row.visibility), QRectF(6, (box.height() - 18) / 2, 18, 18), palette::secondary);
    painter.setFont(barLabel().font());
    painter.setPen(palette::onSurface);
    painter.drawText(QRectF(30, 0, box.width() - 36, box.height()), Qt::AlignVCenter | Qt::AlignLeft, row.label);
  });
  std::vector<BrindleMenuEntry> entries;
  for (const SheetRollVisibilityRow& row : sheetRollVisibilities()) {
    // The values are ints, like those in the checked test and the selection handler below, and the
    // key is made of the fixed short name instead of the label, as in "roll-visibility-gm".
    entries.push_back(BrindleMenuItem{.value = static_cast<int>(row.visibility), .label = row.label,
                                      .icon = visibilityGlyph(row.visibility),
                                      .key = QStringLiteral("roll-visibility-") + visibilityName(row.visibility)});
  }
  _visibilityMenu = new BrindleMenuAnchor(_visibility, std::move(entries));
  _visibilityMenu->setItemHeight(36);
  // Reads `_state` when asked, so this one menu serves for the life of the bar, unlike the damage
  // type menus, which are replaced.
  _visibilityMenu->setIsChecked([this](const QVariant& value) { return value.toInt() == static_cast<int>(_state.visibility); });
  _visibilityMenu->setOnSelected([this](const QVariant& value) {
    if (_actions.setVisibility) _actions.setVisibility(static_cast<protocol::RollVisibility>(value.toInt()));
  });
  _visibility->setOnTap([this] { _visibilityMenu->toggle(); });
  wrap->addWidget(_visibility);
  row->addWidget(group, 1);

  _modifiers = new BrindlePress(this);
  _modifiers->setObjectName(QStringLiteral("roll-modifiers"));
  _modifiers->setFixedHeight(28);
  _modifiers->setToolTip(QStringLiteral("Added to damage: extra damage, Sneak Attack and the like"));
  // Paints just the wash, because the word and the badge are child widgets laid out on top of the
  // press.
  _modifiers->setBuilder([](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.setRenderHint(QPainter::Antialiasing);
    paintWash(painter, box, state, 6);
  });
  auto* modifiersRow = new QHBoxLayout(_modifiers);
  modifiersRow->setContentsMargins(8, 0, 8, 0);
  modifiersRow->setSpacing(6);
  _modifiersWord = styledLabel(QStringLiteral("Modifiers"), barLabel(), _modifiers);
  // Lets a press on the word reach `_modifiers` beneath it; the badge needs the same.
  _modifiersWord->setAttribute(Qt::WA_TransparentForMouseEvents);
  modifiersRow->addWidget(_modifiersWord);
  _badge = new QLabel(_modifiers);
  _badge->setObjectName(QStringLiteral("roll-modifiers-count"));
  _badge->setAlignment(Qt::AlignCenter);
  _badge->setMinimumWidth(18);
  _badge->setFixedHeight(18);
  _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  applyTextStyle(*_badge, appTheme().text.labelSmall.withColor(palette::onPrimary));
  // The radius is half the fixed height of 18, so the badge is a circle at its minimum width and a
  // pill when the count needs more room.
  _badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 0 5px;").arg(palette::primary.name()));
  modifiersRow->addWidget(_badge);
  row->addWidget(_modifiers, 0, Qt::AlignTop);
  _column->addLayout(row);

  // The popover's panel: the field stays while the extras under it follow the settings.
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("roll-modifiers-panel"));
  // `fitPopover` asks for the panel's height at its current width, so this fixed width decides
  // where the chips wrap.
  panel->setFixedWidth(300);
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(14, 12, 14, 14);
  panelColumn->setSpacing(6);
  panelColumn->addWidget(styledLabel(QStringLiteral("Add to every damage roll"), appTheme().text.labelMedium, panel));
  _extraDamage = new QLineEdit(panel);
  _extraDamage->setObjectName(QStringLiteral("extra-damage"));
  _extraDamage->setAccessibleName(QStringLiteral("Add to every damage roll"));
  _extraDamage->setPlaceholderText(QStringLiteral("1d6, +2"));
  // Set before the signal is connected, so the starting text isn't reported back as a change.
  _extraDamage->setText(extraDamage);
  // Kept as typed: the damage rolls refuse what is not dice.
  connect(_extraDamage, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (_actions.setExtraDamage) _actions.setExtraDamage(text);
    // The text isn't part of `_state`, so the count is refreshed here without waiting for a
    // `setState`.
    refreshModifiers();
  });
  panelColumn->addWidget(_extraDamage);
  _extrasBox = new QWidget(panel);
  _extrasBox->setObjectName(QStringLiteral("roll-modifiers-extras"));
  new QVBoxLayout(_extrasBox);
  _extrasBox->layout()->setContentsMargins(0, 6, 0, 0);
  panelColumn->addWidget(_extrasBox);
  _popover = new BrindlePopover(_modifiers, panel);
  _modifiers->setOnTap([this] { _popover->toggle(); });
  connect(_popover, &BrindleAnchoredSurface::openChanged, this, [this](bool open) {
    // Puts the cursor in the field on opening, so a bonus can be typed at once.
    if (open) _extraDamage->setFocus(Qt::PopupFocusReason);
  });

  _notes = new QWidget(this);
  new QVBoxLayout(_notes);
  _notes->layout()->setContentsMargins(0, 0, 0, 0);
  _column->addWidget(_notes);
  // Counts the starting extra damage text before the first `setState`. Both calls need the badge,
  // the field and the extras box, so they come after all of these exist.
  refreshModifiers();
  rebuildExtras();
}

SheetRollBar::~SheetRollBar() = default;

// Replaces the whole state, then brings every part that depends on it up to date. `_state` has to
// be assigned first, since the helpers and the painters read it and not the argument.
void SheetRollBar::setState(SheetRollBarState state) {
  _state = std::move(state);
  _mode->setSelected(static_cast<int>(_state.mode));
  const SheetRollVisibilityRow& row = visibilityRow(_state.visibility);
  const QString tooltip = QStringLiteral("Who sees the rolls: ") + row.description;
  _visibility->setToolTip(tooltip);
  _visibility->setSemantics(BrindleSemantics{.label = row.label, .tooltip = tooltip});
  const QFontMetricsF metrics(barLabel().font());
  // 30 is where the builder starts the text, after 6 px of margin, an 18 px icon and a 6 px gap. A
  // label of 50.2 px gives 30 + 51 + 10 = 91, and the builder's text box, 36 less than that, is 55
  // wide.
  _visibility->setFixedWidth(30 + static_cast<int>(std::ceil(metrics.horizontalAdvance(row.label))) + 10);
  _visibility->update();

  QLayout* notes = _notes->layout();
  // `takeAt` gives up the layout item but leaves its widget a child of `_notes`, so both are
  // deleted.
  while (QLayoutItem* item = notes->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  notes->addWidget(new ConditionRollNotes(_state.effects, _notes));
  // A hidden widget takes no room in the column, so the spacing above the notes goes away along
  // with them.
  _notes->setVisible(!_state.effects.rollNotes().empty());
  refreshModifiers();
  rebuildExtras();
}

void SheetRollBar::setExtraDamage(const QString& text) {
  // Text that comes back from the owner while the user types is equal and stops here; setting it
  // again would send the cursor to the end.
  if (_extraDamage->text() == text) return;
  // Keeps `textChanged` from reporting the owner's own text back to it. The connected handler
  // doesn't run either, so the count has to be refreshed by hand below.
  const QSignalBlocker quiet(_extraDamage);
  _extraDamage->setText(text);
  refreshModifiers();
}

// The enabled extras, plus one if the field holds more than spaces. Two enabled extras and "+2"
// make 3.
int SheetRollBar::modifierCount() const {
  return static_cast<int>(_state.enabled.size()) + (_extraDamage->text().trimmed().isEmpty() ? 0 : 1);
}

void SheetRollBar::refreshModifiers() {
  const int count = modifierCount();
  _badge->setText(QString::number(count));
  _badge->setVisible(count > 0);
  applyTextStyle(*_modifiersWord, barLabel().withColor(count > 0 ? palette::onSurface : palette::secondary));
}

// Replaces the heading, the chips and the type menus as a whole, so nothing here has to compare
// the old extras with the new ones.
void SheetRollBar::rebuildExtras() {
  QLayout* box = _extrasBox->layout();
  while (QLayoutItem* item = box->takeAt(0)) {
    // A chip's own press may be what rebuilt them.
    if (QWidget* widget = item->widget()) {
      // Hidden right away, because `deleteLater` leaves the widget alive until control is back in
      // the event loop and it would show among the new chips until then.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  _extrasBox->setVisible(!_state.extras.empty());
  if (_state.extras.empty()) return;
  box->addWidget(styledLabel(QStringLiteral("Attack extras"), appTheme().text.labelMedium.withColor(palette::secondary),
                             _extrasBox));
  auto* chips = new QWidget(_extrasBox);
  auto* wrap = new WrapLayout(6, 6, chips);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (const auto& [name, extra] : _state.extras) {
    const std::optional<rules::DamageType> picked = pickedExtraType(extra, _state.types);
    const bool on = _state.enabled.contains(name);
    // The summary is taken after the picked type is applied, so the chip names the type that is in
    // force.
    auto* chip = new BrindleChip(name + QLatin1Char(' ') + barText(extra.pickedAs(picked).summary()), chips);
    chip->setObjectName(QStringLiteral("extra-") + name);
    chip->setSelected(on);
    chip->setTooltip(barText(extra.condition()) + QStringLiteral(" (") + barText(extra.source()) + QLatin1Char(')'));
    // The name is copied, since the one in the loop belongs to `_state.extras`, which the next
    // `setState` replaces.
    chip->setOnSelected([this, name](bool now) {
      if (_actions.setExtra) _actions.setExtra(name, now);
    });
    wrap->addWidget(chip);
    // An extra that is switched off or offers no types gets no menu. Testing `picked` here is also
    // what allows it to be dereferenced below.
    if (on && picked) {
      wrap->addWidget(new SheetExtraTypeMenu(name, extra.choices(), *picked,
                                             [this, name](rules::DamageType type) {
                                               if (_actions.setExtraType) _actions.setExtraType(name, type);
                                             },
                                             chips));
    }
  }
  box->addWidget(chips);
  // Once the new chips are laid out.
  QTimer::singleShot(0, this, [this] { fitPopover(); });
}

// Runs from the zero timer in `rebuildExtras`, after control has returned to the event loop. The
// timer has the bar as its context, so the call is dropped if the bar is destroyed first.
void SheetRollBar::fitPopover() {
  BrindleMenuSurface* surface = _popover->surface();
  // Without a surface there is nothing to fit, and one that is closing is left to finish at its
  // old size.
  if (!surface || _popover->isClosing()) return;
  // The panel grows or shrinks with its extras; it keeps its edge beside the anchor.
  QWidget* panel = _popover->content();
  // Makes the layout take in the replaced chips now, so the height asked for next is not a stale
  // one.
  panel->layout()->activate();
  // The chips wrap, so the height depends on the width and has to be asked for at the panel's own.
  const int wanted = panel->layout()->totalHeightForWidth(panel->width());
  const int delta = wanted - panel->height();
  if (delta == 0) return;
  QRect box = surface->restingGeometry();
  // Above the anchor the bottom edge stays and the top moves: a top of 200 with 30 px more to show
  // becomes 170. Below it the top stays and the bottom moves down by the same amount. A negative
  // delta shrinks the box from the same side.
  if (surface->isAbove()) {
    box.setTop(box.top() - delta);
  } else {
    box.setBottom(box.bottom() + delta);
  }
  surface->setRestingGeometry(box);
}

}  // namespace app::characters
