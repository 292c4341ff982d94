/*
 * Turns a token's light, senses and wild-shape state into HUD buttons with their texts, and turns
 * each pick back into a callback call. The free functions work out wording, menu keys and on/off
 * rules, which the button classes share. The light and wild-shape buttons fill their menus once,
 * in the constructor, and their handlers act on what was captured there, so a later state needs a
 * new button. SensesButton works the other way: it builds its rows once, and refresh must supply
 * the vision before an edit has the right starting point. No method here changes the token itself;
 * the new state has to come back from the owner.
 */
#include "vtt_app/tabletop/tokens/token_light_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/setting_fields.h"
#include "vtt_app/ui/theme.h"

namespace app::hud {

namespace {

using tabletop::LightPreset;
using tabletop::TokenLight;
using tabletop::TokenVision;

// Halves round away from zero, so 7.5 prints as "8" and 7.4 as "7", with no decimals shown.
QString feet(double distance) { return QString::number(static_cast<long long>(std::llround(distance))); }

QString radii(double bright, double dim) { return feet(bright) + QLatin1Char('/') + feet(dim) + QStringLiteral(" ft"); }

QString presetLabel(LightPreset preset) { return QString::fromStdString(tabletop::label(preset)); }

// One sense of the senses table: its key, label, short label and distance.
struct SenseKind {
  // Joined to "token-" as the name of the row's value, for example "token-darkvision".
  const char* key;
  const char* label;
  const char* shortLabel;
  // Getter of this sense, called as (vision.*read)(). refresh also compares it to tell which row
  // it is on.
  double (TokenVision::*read)() const;
  // Builds a change set that names this sense alone, ready for copyWith.
  tabletop::TokenVisionChanges (*write)(double);
};

// The one list behind the short label, the tooltip and the popover rows, so its order decides
// which sense the label names first. It is static because the rows keep pointers to its entries
// and the field callbacks hold references to them; a table that died earlier would leave both
// dangling.
const std::array<SenseKind, 5>& senseKinds() {
  static const std::array<SenseKind, 5> kinds{{
      {"darkvision", "Darkvision", "DV", &TokenVision::darkvision,
       [](double v) { return tabletop::TokenVisionChanges{.darkvision = v}; }},
      {"blindsight", "Blindsight", "BS", &TokenVision::blindsight,
       [](double v) { return tabletop::TokenVisionChanges{.blindsight = v}; }},
      {"truesight", "Truesight", "TS", &TokenVision::truesight,
       [](double v) { return tabletop::TokenVisionChanges{.truesight = v}; }},
      {"tremorsense", "Tremorsense", "TR", &TokenVision::tremorsense,
       [](double v) { return tabletop::TokenVisionChanges{.tremorsense = v}; }},
      {"devils-sight", "Devil's Sight", "DS", &TokenVision::devilsSight,
       [](double v) { return tabletop::TokenVisionChanges{.devilsSight = v}; }},
  }};
  return kinds;
}

// The whole number a setting field holds. It rounds as feet() does, so a field and a read-only
// text show the same value.
int roundedFeet(double distance) { return static_cast<int>(std::lround(distance)); }

}  // namespace

// A name such as "<b>Bob</b>" would be drawn in bold; converted, its tags show as typed. Text that
// does not look like markup passes through unchanged.
QString safeTooltip(const QString& text) { return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text; }

// Two different setters: setTooltip belongs to the button, setToolTip to Qt. Qt's call comes
// second so that the escaped text is the one that stays.
void setPlainTooltip(BrindleMenuButton& button, const QString& text) {
  button.setTooltip(text);
  button.setToolTip(safeTooltip(text));
}

// Whether the light is lit plays no part: a doused torch still counts as on, which is what lets
// the menus offer to relight it.
bool lightIsOn(const TokenLight& light) { return light.bright() + light.dim() > 0; }

// The source is tested before the preset lookup, so a light from an item or spell checks no entry
// in the GM's menu, even one that equals a preset.
std::optional<LightPreset> gmLightPreset(const TokenLight& light) {
  if (light.source()) return std::nullopt;
  return tabletop::lightPresetOf(light);
}

// The name is the source's if given, else the preset's, else plain "Light". An unsourced 15/5
// light that fits no preset gives "Light (15/5 ft): click to change".
QString gmLightTooltip(const TokenLight& light, const std::optional<QString>& sourceName) {
  const QString change = QStringLiteral(": click to change");
  if (!lightIsOn(light)) return QStringLiteral("No light") + change;
  QString name = QStringLiteral("Light");
  if (sourceName) {
    name = *sourceName;
  } else if (const std::optional<LightPreset> preset = gmLightPreset(light)) {
    name = presetLabel(*preset);
  }
  return name + QStringLiteral(" (") + radii(light.bright(), light.dim()) +
         (light.lit() ? QString() : QStringLiteral(", doused")) + QLatin1Char(')') + change;
}

// Asks lightPresetOf directly, not gmLightPreset, so a light that has a source can still be called
// a torch or a candle. No preset falls back to off and so to "light".
QString douseWord(const TokenLight& light) {
  switch (tabletop::lightPresetOf(light).value_or(LightPreset::off)) {
    case LightPreset::candle:
      return QStringLiteral("candle");
    case LightPreset::torch:
      return QStringLiteral("torch");
    case LightPreset::lamp:
      return QStringLiteral("lamp");
    case LightPreset::lantern:
      return QStringLiteral("lantern");
    default:
      return QStringLiteral("light");
  }
}

// LightSourceButton compares whole keys and never splits them, so an id may hold a colon itself.
// Its constructor writes the same format by hand to mark the current light; change both together.
QString lightOptionKey(const rules::LightSourceOption& option) {
  return QString::fromStdString(std::string(rules::jsonText(option.kind())) + ":" + option.id());
}

// Devil's Sight is not among the changes, so taking the senses from a stat block does not set it.
TokenVision withSenses(const TokenVision& vision, const LinkedSenses& senses) {
  return vision.copyWith({.darkvision = senses.darkvision,
                          .blindsight = senses.blindsight,
                          .truesight = senses.truesight,
                          .tremorsense = senses.tremorsense});
}

// Shows the first sense above 0 and counts the others: darkvision 60 with blindsight 10 collects
// "DV 60" and "BS 10" and gives "DV 60 +1". refresh tests for the bare "Senses" to pick the
// colour, so that word must stay the same in both places.
QString sensesText(const TokenVision& vision) {
  QStringList shown;
  for (const SenseKind& kind : senseKinds()) {
    const double distance = (vision.*kind.read)();
    if (distance > 0) shown.push_back(QString::fromLatin1(kind.shortLabel) + QLatin1Char(' ') + feet(distance));
  }
  if (shown.isEmpty()) return QStringLiteral("Senses");
  if (shown.size() == 1) return shown.front();
  return shown.front() + QStringLiteral(" +") + QString::number(shown.size() - 1);
}

// Lists every sense above 0 in full, where the button's label has room for one: "Darkvision 60 ft,
// Blindsight 10 ft: click to change".
QString sensesTooltip(const TokenVision& vision) {
  QStringList shown;
  for (const SenseKind& kind : senseKinds()) {
    const double distance = (vision.*kind.read)();
    if (distance > 0) shown.push_back(QString::fromLatin1(kind.label) + QLatin1Char(' ') + feet(distance) + QStringLiteral(" ft"));
  }
  if (shown.isEmpty()) return QStringLiteral("No senses but sight: click to set them");
  return shown.join(QStringLiteral(", ")) + QStringLiteral(": click to change");
}

// The order of the tests matters: a current form is named even with no uses left, and the count is
// read only after the check that there is one.
QString wildShapeTooltip(const WildShapeOffer& offer) {
  if (offer.current) return QStringLiteral("In the ") + QString::fromStdString(*offer.current) + QStringLiteral(" form");
  if (!offer.usesLeft) return QStringLiteral("Wild Shape");
  if (*offer.usesLeft == 0) return QStringLiteral("Wild Shape: no uses left. A short rest gives one back.");
  return QStringLiteral("Wild Shape (") + QString::number(*offer.usesLeft) +
         (*offer.usesLeft == 1 ? QStringLiteral(" use left)") : QStringLiteral(" uses left)"));
}

LightButton::LightButton(const TokenLight& light, const std::optional<QString>& sourceName,
                         std::function<void(const TokenLight&)> onPick, QWidget* parent)
    : BrindleMenuButton(icons::light, {}, parent) {
  setObjectName(QStringLiteral("token-light"));
  // Empty for a sourced light or one that matches no preset. Comparing an empty optional with a
  // preset is false, so the menu then has no check mark.
  const std::optional<LightPreset> checked = gmLightPreset(light);
  std::vector<BrindleMenuEntry> entries;
  for (const LightPreset preset : tabletop::lightPresets) {
    const TokenLight given = tabletop::asTokenLight(preset);
    // The menu carries the preset as an int, which the selection handler casts back.
    entries.push_back(BrindleMenuItem{
        .value = static_cast<int>(preset),
        .label = preset == LightPreset::off
                     ? QStringLiteral("No light")
                     : presetLabel(preset) + QStringLiteral(" (") + radii(given.bright(), given.dim()) + QLatin1Char(')'),
        .checked = checked == preset,
        .key = QStringLiteral("light-preset-") + QString::fromStdString(tabletop::name(preset))});
  }
  menu().setEntries(std::move(entries));
  // Hands over the complete light of the chosen preset, so "No light" goes through the same path
  // as the others, as the off preset's light.
  setOnSelected([onPick = std::move(onPick)](const QVariant& value) {
    if (onPick) onPick(tabletop::asTokenLight(static_cast<LightPreset>(value.toInt())));
  });
  setPlainTooltip(*this, gmLightTooltip(light, sourceName));
  // The icon: none, doused, or lit in the light's own colour.
  if (!lightIsOn(light)) {
    setIcon(icons::flame);
  } else if (!light.lit()) {
    setIcon(icons::dousedLight);
  } else {
    // A light without a colour of its own gets a white icon. The icon itself is still the one
    // passed to the base class.
    setIconColor(light.color() ? std::optional(argb(*light.color())) : std::optional(QColor(Qt::white)));
  }
  // With NoFocus the button takes keyboard focus neither by click nor by Tab, so using it does not
  // pull focus from another widget.
  setFocusPolicy(Qt::NoFocus);
}

// Missing options and an empty list both leave _options empty, but they read differently: only a
// list that is present and empty earns the "Nothing to light with" entry.
LightSourceButton::LightSourceButton(const TokenLight& light, const QString& lightName,
                                     const std::optional<std::vector<LightSourceOffer>>& options,
                                     std::function<void(bool)> onLit,
                                     std::function<void(const LightSourceOffer&)> onPick, QWidget* parent)
    : BrindleMenuButton(icons::light, {}, parent),
      _light(light),
      _options(options.value_or(std::vector<LightSourceOffer>{})),
      _onLit(std::move(onLit)),
      _onPick(std::move(onPick)) {
  setObjectName(QStringLiteral("hud-light"));
  const bool on = lightIsOn(light);
  const QString state = light.lit() ? QStringLiteral("lit") : QStringLiteral("doused");
  std::vector<BrindleMenuEntry> entries;
  // A doused light is still on, so this entry flips between "Douse" and "Relight" and vanishes
  // only when the token has no light at all.
  if (on) {
    entries.push_back(BrindleMenuItem{
        .value = QStringLiteral("douse"),
        .label = (light.lit() ? QStringLiteral("Douse ") : QStringLiteral("Relight ")) + lightName,
        .key = QStringLiteral("light-douse")});
    entries.push_back(BrindleMenuDivider{});
  }
  // A light without a source was not lit from the character's own options, so it gets its own
  // entry, with the value "gm".
  if (on && !light.source()) {
    entries.push_back(BrindleMenuHeading{QStringLiteral("From the GM")});
    entries.push_back(BrindleMenuItem{.value = QStringLiteral("gm"),
                                      .label = lightName,
                                      .key = QStringLiteral("light-from-gm"),
                                      .detail = radii(light.bright(), light.dim())});
  }
  // One pass per kind puts carried items before spells whatever the order of the options; within a
  // kind their order is kept.
  for (const rules::SheetLightKind kind : {rules::SheetLightKind::item, rules::SheetLightKind::spell}) {
    bool headed = false;
    for (const LightSourceOffer& offer : _options) {
      if (offer.option.kind() != kind) continue;
      // The heading waits for the first offer of its kind, so an empty group leaves no heading
      // behind.
      if (!headed) {
        entries.push_back(BrindleMenuHeading{kind == rules::SheetLightKind::item ? QStringLiteral("Carried")
                                                                                 : QStringLiteral("Spells")});
        headed = true;
      }
      const QString name = QString::fromStdString(offer.option.name());
      const bool item = kind == rules::SheetLightKind::item;
      // Only spells can be unusable here; the usable flag of an item's offer is not looked at. An
      // unusable spell stays listed but disabled, with the reason in place of its detail.
      const bool usable = item || offer.usable;
      entries.push_back(BrindleMenuItem{
          .value = lightOptionKey(offer.option),
          .label = usable ? name : name + QStringLiteral(" (no slots left)"),
          .enabled = usable,
          .key = (item ? QStringLiteral("light-item-") : QStringLiteral("light-spell-")) +
                 QString::fromStdString(offer.option.id()),
          .detail = usable ? QString::fromStdString(offer.detail) : QString()});
    }
  }
  // Tests the parameter, not _options, which cannot tell a missing list from an empty one.
  if (options && options->empty()) {
    entries.push_back(BrindleMenuItem{.value = QStringLiteral("nothing"),
                                      .label = QStringLiteral("Nothing to light with"),
                                      .enabled = false,
                                      .key = QStringLiteral("light-nothing")});
    entries.push_back(BrindleMenuHeading{QStringLiteral("Carry a torch, candle or lantern, or prepare Light.")});
  }
  // Must run before the entries are moved into the menu. The list is empty only when the light is
  // off and no options were given; an empty options list still has its hint to show.
  setEnabledButton(!entries.empty());
  menu().setEntries(std::move(entries));
  if (on) {
    const std::optional<tabletop::LightSource>& source = light.source();
    const char* kind = source && source->kind() == tabletop::LightSourceKind::item ? "ITEM:" : "SPELL:";
    // Marks the current light in the menu. The value must equal the entry's own: "ITEM:" or
    // "SPELL:" plus the id, or "gm" for a light without a source.
    setValue(source ? QVariant(QString::fromLatin1(kind) + QString::fromStdString(source->id()))
                    : QVariant(QStringLiteral("gm")));
    setPlainTooltip(*this, lightName + QStringLiteral(", ") + state);
    // Set after setPlainTooltip, which also touches the spoken label, so that this fuller wording
    // is the one that remains.
    setAccessibleName(QStringLiteral("Light, ") + lightName + QStringLiteral(", ") + state);
    if (!light.lit()) setIcon(icons::dousedLight);
  } else {
    setTooltip(_options.empty() ? QStringLiteral("Light") : QStringLiteral("Light a torch or spell"));
    setAccessibleName(QStringLiteral("Light"));
  }
  // The handler goes through this button, and picked reads the light and options copied at
  // construction.
  setOnSelected([this](const QVariant& value) { picked(value.toString()); });
  setFocusPolicy(Qt::NoFocus);
}

// The fixed words are tested first. They cannot clash with an option, since each option key
// contains a colon. A value that matches nothing does nothing.
void LightSourceButton::picked(const QString& value) {
  if (value == QLatin1String("douse")) {
    if (_onLit) _onLit(!_light.lit());
    return;
  }
  if (value == QLatin1String("gm")) {
    // Picking the GM's light relights it when doused; when it already burns, the pick has no
    // effect.
    if (!_light.lit() && _onLit) _onLit(true);
    return;
  }
  for (const LightSourceOffer& offer : _options) {
    if (lightOptionKey(offer.option) != value) continue;
    const std::optional<tabletop::LightSource>& source = _light.source();
    // Both id and kind must agree, because an item and a spell could share an id. If the picked
    // torch is already the source, it is relit when doused and left alone when lit; any other
    // option goes to _onPick.
    const bool same = source && source->id() == offer.option.id() &&
                      (source->kind() == tabletop::LightSourceKind::item) ==
                          (offer.option.kind() == rules::SheetLightKind::item);
    if (!same) {
      if (_onPick) _onPick(offer);
    } else if (!_light.lit() && _onLit) {
      _onLit(true);
    }
    return;
  }
}

// The icon shows the present state while the tooltip names the action. The state is captured by
// value, so a press asks for the opposite of what the button was built with.
DouseButton::DouseButton(const TokenLight& light, std::function<void(bool)> onLit, QWidget* parent)
    : BrindleIconButton(light.lit() ? icons::light : icons::dousedLight, parent) {
  setObjectName(QStringLiteral("hud-douse"));
  setTooltip((light.lit() ? QStringLiteral("Douse your ") : QStringLiteral("Relight your ")) + douseWord(light));
  setOnPressed([lit = light.lit(), onLit = std::move(onLit)] {
    if (onLit) onLit(!lit);
  });
  setFocusPolicy(Qt::NoFocus);
}

// One line of the popover. It holds both an editable field and a fixed text for the same value,
// and refresh shows exactly one of them. The pointers do not own their widgets.
struct SensesButton::Row {
  const SenseKind* kind;
  SettingFieldOf<std::optional<int>>* field = nullptr;
  QLabel* text = nullptr;
};

SensesButton::SensesButton(std::function<void(const TokenVision&)> onChanged, QWidget* parent)
    : BrindleButton(QStringLiteral("Senses"), BrindleButtonKind::text, parent), _onChanged(std::move(onChanged)) {
  setObjectName(QStringLiteral("token-senses"));
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("token-senses-popover"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(0);
  column->addWidget(toolPanelText(QStringLiteral("Senses"), appTheme().text.labelLarge));
  for (const SenseKind& kind : senseKinds()) {
    auto* line = new QWidget;
    line->setFixedHeight(36);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QLabel* label = toolPanelText(QString::fromLatin1(kind.label), appTheme().text.bodyMedium);
    label->setWordWrap(false);
    // Fixed widths for the label, the field and the text keep the columns aligned and stop the
    // line from shifting when refresh swaps field and text.
    label->setFixedWidth(112);
    row->addWidget(label);
    const QString key = QStringLiteral("token-") + QString::fromLatin1(kind.key);
    Row held{.kind = &kind};
    held.field = SettingField::optionalInt(
        key, 10000, 0,
        [this, &kind](const std::optional<int>& typed) {
          // An emptied field counts as 0, which means the sense is absent. The edit starts from
          // _vision, the stored senses, not from the ones displayed, so values from a character's
          // sheet are not written back with it.
          change(_vision.copyWith(kind.write(typed.value_or(0))));
        },
        std::nullopt, {.hint = QStringLiteral("–"), .width = 64});
    held.text = toolPanelText(QString(), appTheme().text.bodyMedium);
    held.text->setObjectName(key);
    held.text->setWordWrap(false);
    held.text->setFixedWidth(64);
    held.text->setToolTip(QStringLiteral("Unlink the token to type it"));
    row->addWidget(held.field);
    row->addWidget(held.text);
    row->addSpacing(6);
    QLabel* unit = toolPanelText(QStringLiteral("ft"), appTheme().text.bodyMedium);
    unit->setWordWrap(false);
    row->addWidget(unit);
    row->addStretch(1);
    column->addWidget(line);
    _rows.push_back(held);
  }
  _fromSheet = toolPanelText(QString(), appTheme().text.bodySmall);
  _fromSheet->setObjectName(QStringLiteral("token-senses-from-sheet"));
  column->addWidget(_fromSheet);
  _reset = new BrindleButton(QStringLiteral("Take from its stat block"), BrindleButtonKind::text);
  _reset->setObjectName(QStringLiteral("token-senses-reset"));
  _reset->setIcon(icons::senses);
  _reset->setOnPressed([this] {
    // Reads _statBlock at the press, so it uses the one from the latest refresh. Without a stat
    // block the press does nothing.
    if (_statBlock) change(withSenses(_vision, *_statBlock));
  });
  _reset->setFocusPolicy(Qt::NoFocus);
  column->addWidget(_reset);
  _popover = new BrindlePopover(this, content);
  _popover->setScrollable(true);
  setOnPressed([this] { _popover->toggle(); });
  setFocusPolicy(Qt::NoFocus);
}

// Defined here because destroying the vector of rows needs the complete Row type, which the header
// only declares.
SensesButton::~SensesButton() = default;

// Keeps the stored vision for later edits but displays seenWith when it is given. With darkvision
// 0 stored and 60 on the sheet, the label reads "DV 60" while an edit to truesight still starts
// from the stored 0.
void SensesButton::refresh(const TokenVision& vision, const std::optional<LinkedSenses>& statBlock,
                           const std::optional<QString>& characterName,
                           const std::optional<TokenVision>& seenWith) {
  _vision = vision;
  _statBlock = statBlock;
  // value_or returns a temporary; binding it to a const reference keeps it alive until the end of
  // the method.
  const TokenVision& shown = seenWith.value_or(vision);
  const QString text = sensesText(shown);
  setLabel(text);
  setColor(text == QLatin1String("Senses") ? std::optional(palette::secondary) : std::nullopt);
  setToolTip(sensesTooltip(shown));
  for (Row& row : _rows) {
    const double distance = (shown.*row.kind->read)();
    // With a linked character, darkvision and blindsight become read-only text, and the other
    // three senses stay editable.
    const bool fromSheet = characterName && (row.kind->read == &TokenVision::darkvision ||
                                             row.kind->read == &TokenVision::blindsight);
    row.field->setVisible(!fromSheet);
    row.text->setVisible(fromSheet);
    // 0 becomes an empty field showing its dash hint, the mirror of the callback that reads an
    // empty field as 0.
    row.field->setValue(distance > 0 ? std::optional(roundedFeet(distance)) : std::nullopt);
    row.text->setText(distance > 0 ? feet(distance) : QStringLiteral("–"));
  }
  _fromSheet->setVisible(characterName.has_value());
  if (characterName) {
    _fromSheet->setText(QStringLiteral("Darkvision and blindsight from ") + *characterName + QStringLiteral("'s sheet"));
  }
  _reset->setVisible(statBlock.has_value());
}

// Leaves _vision as it is: the new value counts as stored only once the owner passes it back
// through refresh.
void SensesButton::change(const TokenVision& vision) {
  if (_onChanged) _onChanged(vision);
}

WildShapeMenu::WildShapeMenu(const QString& characterName, const WildShapeOffer& offer,
                             std::function<void(const std::string&)> onShape, std::function<void()> onRevert,
                             QWidget* parent)
    : BrindleMenuButton(icons::wildShape, {}, parent) {
  setObjectName(QStringLiteral("hud-wild-shape"));
  setPlainTooltip(*this, wildShapeTooltip(offer));
  std::vector<BrindleMenuEntry> entries;
  if (offer.current) {
    // The empty value is what the handler recognises as a revert, so a form's id must not be
    // empty.
    entries.push_back(BrindleMenuItem{.value = QString(),
                                      .label = QStringLiteral("Revert to ") + characterName,
                                      .key = QStringLiteral("hud-wild-shape-revert")});
  }
  // A missing count leaves the forms enabled; only a count of 0 disables them. The revert entry
  // does not depend on it, so a shaped character with no uses left can still turn back.
  const bool usable = !offer.usesLeft || *offer.usesLeft > 0;
  for (const auto& [monsterId, name] : offer.forms) {
    entries.push_back(BrindleMenuItem{.value = QString::fromStdString(monsterId),
                                      .label = QString::fromStdString(name),
                                      .enabled = usable,
                                      .key = QStringLiteral("hud-wild-shape-") + QString::fromStdString(monsterId)});
  }
  menu().setEntries(std::move(entries));
  setOnSelected([onShape = std::move(onShape), onRevert = std::move(onRevert)](const QVariant& value) {
    const QString id = value.toString();
    if (id.isEmpty()) {
      if (onRevert) onRevert();
    } else if (onShape) {
      onShape(id.toStdString());
    }
  });
  setFocusPolicy(Qt::NoFocus);
}

}  // namespace app::hud
