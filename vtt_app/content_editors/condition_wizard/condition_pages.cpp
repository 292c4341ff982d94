// The condition editor's basics and levels steps, the icon grid and the rail's summary.
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "base/ascii_space.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/condition_wizard/condition_pages.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/edited_json.h"

namespace app::content_editors {

using base::Json;

namespace {

// Used both when "Builds up" is tapped and as the stepper's first value while no levels are
// stored. Keep it within the stepper's range of 2 to 20.
constexpr int kConditionLevelsOnBuildUp = 6;

// Giving the page to the constructor installs the layout on it, so the page owns the column and
// must not have another layout already.
QVBoxLayout* conditionPageColumn(QWidget* page, int spacing) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// Calls a copy, so the function being run stays alive even if the call leads to the page that
// holds it being destroyed. An empty callback is skipped.
void conditionCallBack(const std::function<void()>& callback) {
  const auto call = callback;
  if (call) call();
}

// The length is passed along because a string_view need not end in a null character. Just the
// first letter is raised, so "broken heart" would read "Broken heart".
QString conditionTileLabel(std::string_view name) {
  QString label = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  if (!label.isEmpty()) label[0] = label[0].toUpper();
  return label;
}

}  // namespace

std::optional<std::string> conditionIconOf(const Json& data) {
  const auto icon = data.find("icon");
  if (icon == data.end() || !icon->is_string()) return std::nullopt;
  return icon->get<std::string>();
}

// -- icon grid -------------------------------------------------------------------------------------------

ConditionIconTile::ConditionIconTile(const QString& label, std::function<void()> onTap, QWidget* parent)
    : BrindlePress(parent), _label(label) {
  setFixedSize(48, 48);
  setToolTip(label);
  setAccessibleName(label);
  setOnTap(std::move(onTap));
  // The semantics are set as a whole, so setSelected has to give the label and tooltip again along
  // with the new state.
  setSemantics(BrindleSemantics{.label = label, .tooltip = label, .selected = false});
}

// A grid refresh calls this on every tile, and the early return spares those that did not change a
// new announcement and a repaint.
void ConditionIconTile::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  setSemantics(BrindleSemantics{.label = _label, .tooltip = _label, .selected = selected});
  update();
}

void ConditionIconTile::setPicture(std::optional<char32_t> glyph, const QString& letters) {
  if (_glyph == glyph && _letters == letters) return;
  _glyph = glyph;
  _letters = letters;
  update();
}

void ConditionIconTile::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the centre of the one-pixel pen in the middle of the edge pixels, so
  // the antialiased border stays sharp and is not cut off by the tile's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor ink = _selected ? palette::onSurface : palette::secondary;
  painter.setPen(QPen(_selected ? palette::onSurface : palette::outlineVariant, 1));
  painter.setBrush(state.wash());
  painter.drawRoundedRect(box, 6, 6);
  // A glyph wins over letters: when both are set, the letters are not drawn.
  if (_glyph) {
    // 24 pixels with 12 on each side fill the fixed size of 48, so a new tile size needs a new
    // rectangle here.
    paintIcon(painter, *_glyph, QRectF(12, 12, 24, 24), ink);
    return;
  }
  QFont font = appTheme().text.labelLarge.font();
  font.setPixelSize(14);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(rect(), Qt::AlignCenter, _letters);
}

ConditionIconGrid::ConditionIconGrid(std::function<void(std::optional<std::string>)> onPick, QWidget* parent)
    : QWidget(parent) {
  auto* wrap = new WrapLayout(6, 6, this);
  // The tiles' callbacks share one handler through this pointer, which lives until the last of
  // them is gone. A tap reports the pick and does not select the tile; the selection follows when
  // refresh is called with the stored icon.
  auto pick = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(onPick));
  for (const ConditionBadges::NamedIcon& icon : ConditionBadges::namedIcons()) {
    const std::string name(icon.name);
    auto* tile = new ConditionIconTile(conditionTileLabel(icon.name), [pick, name] { (*pick)(name); }, this);
    tile->setObjectName(QStringLiteral("icon-") + QString::fromStdString(name));
    tile->setPicture(icon.glyph);
    wrap->addWidget(tile);
    _tiles.emplace_back(name, tile);
  }
  // Kept apart from _tiles because it has no icon name: its tap reports nullopt, and refresh and
  // tile handle it separately.
  _letters = new ConditionIconTile(QStringLiteral("No icon: its letters"), [pick] { (*pick)(std::nullopt); }, this);
  _letters->setObjectName(QStringLiteral("icon-none"));
  wrap->addWidget(_letters);
}

void ConditionIconGrid::refresh(const std::optional<std::string>& icon, const std::string& key) {
  // Stays false both when no icon is stored and when the stored name matches no tile. In either
  // case the letters tile is shown as chosen, and the data is left as it is.
  bool named = false;
  for (const auto& [name, tile] : _tiles) {
    const bool chosen = icon && *icon == name;
    named = named || chosen;
    tile->setSelected(chosen);
  }
  _letters->setSelected(!named);
  // Set on each refresh, chosen or not, because the letters come from the key and the key can
  // change while the name is edited.
  _letters->setPicture(std::nullopt, ConditionBadges::lettersFor(key));
}

// Takes the part of the object name after "icon-", so "none" gives the letters tile. An unknown
// name gives null, which the caller has to check.
ConditionIconTile* ConditionIconGrid::tile(const QString& name) const {
  if (name == QStringLiteral("none")) return _letters;
  for (const auto& [stored, tile] : _tiles) {
    if (QString::fromStdString(stored) == name) return tile;
  }
  return nullptr;
}

// -- basics ----------------------------------------------------------------------------------------------

ConditionBasicsStep::ConditionBasicsStep(ConditionBasicsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  QVBoxLayout* column = conditionPageColumn(this, 12);
  _name = new SpellField({.value = _options.name,
                          .onChanged =
                              [this](const QString& typed) {
                                // The name is handed to the host and not written into the map,
                                // unlike the description and icon below. The copy serves the same
                                // end as in conditionCallBack, which takes callbacks without an
                                // argument.
                                const auto onName = _options.onName;
                                if (onName) onName(typed);
                              },
                          .label = QStringLiteral("Name")},
                         this);
  _name->setObjectName(QStringLiteral("condition-name"));
  column->addWidget(_name);
  _description = new SpellTextBox({.value = QString::fromStdString(rules::editedText(*_options.data, "description")),
                                   .onChanged =
                                       [this](const QString& text) {
                                         (*_options.data)["description"] = text.toStdString();
                                         conditionCallBack(_options.onChanged);
                                       },
                                   .label = QStringLiteral("Description"),
                                   .help = QStringLiteral("The rules text, as its page shows it (Markdown)"),
                                   .lines = 3},
                                  this);
  _description->setObjectName(QStringLiteral("condition-description"));
  column->addWidget(_description);
  column->addWidget(new characters::SectionHeading(QStringLiteral("Icon"), nullptr, this));
  _icons = new ConditionIconGrid(
      [this](std::optional<std::string> icon) {
        Json& data = *_options.data;
        // Picking the letters removes the key instead of storing a null or an empty text, so the
        // map reads as one that never had an icon. Erasing an absent key does nothing.
        if (icon) data["icon"] = *icon;
        else data.erase("icon");
        conditionCallBack(_options.onChanged);
      },
      this);
  column->addWidget(_icons);
  column->addWidget(spellNote(QStringLiteral("Shown on tokens marked with it."), this));
  column->addStretch();
  // Has to come last, since it uses all three fields made above. It also gives the icon grid its
  // first selection and letters.
  refresh(_options.name, _options.key);
}

// The name and key in _options are just the starting values and are not updated here, so the host
// passes the current ones each time. The description and icon are read again from the shared map.
void ConditionBasicsStep::refresh(const QString& name, const std::string& key) {
  const Json& data = *_options.data;
  _name->setValue(name);
  _description->setValue(QString::fromStdString(rules::editedText(data, "description")));
  _icons->refresh(conditionIconOf(data), key);
}

// -- levels ----------------------------------------------------------------------------------------------

ConditionLevelsStep::ConditionLevelsStep(ConditionLevelsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  QVBoxLayout* column = conditionPageColumn(this, 12);
  auto* cards = new QWidget(this);
  auto* wrap = new WrapLayout(8, 8, cards);
  _one = new PickCard({.title = QStringLiteral("One level"),
                       .subtitle = QStringLiteral("Marked or not, like Poisoned"),
                       .onTap =
                           [this] {
                             // A condition with one level has no "levels" key at all; a stored 1
                             // would read as building up, since levelsOf would find a number.
                             _options.data->erase("levels");
                             conditionCallBack(_options.onChanged);
                           }},
                      cards);
  _one->setObjectName(QStringLiteral("levels-one"));
  _many = new PickCard({.title = QStringLiteral("Builds up"),
                        .subtitle = QStringLiteral("Levels that add up, like Exhaustion"),
                        .onTap =
                            [this] {
                              Json& data = *_options.data;
                              // Tapping the card again must not reset a count already chosen: with
                              // 4 stored, the map keeps 4 and the host is not called. A null
                              // counts as absent and is replaced by the default.
                              if (data.contains("levels") && !data["levels"].is_null()) return;
                              data["levels"] = kConditionLevelsOnBuildUp;
                              conditionCallBack(_options.onChanged);
                            }},
                       cards);
  _many->setObjectName(QStringLiteral("levels-many"));
  wrap->addWidget(_one);
  wrap->addWidget(_many);
  column->addWidget(cards);
  // Heading, stepper and note share this widget, so refresh can show or hide them with one call.
  _howMany = new QWidget(this);
  QVBoxLayout* howMany = conditionPageColumn(_howMany, 8);
  howMany->addWidget(new characters::SectionHeading(QStringLiteral("How many levels"), nullptr, _howMany));
  _stepper = new characters::NumberStepper({.value = levelsOf(*_options.data).value_or(kConditionLevelsOnBuildUp),
                                            .min = 2,
                                            .max = 20,
                                            .label = QStringLiteral("how many levels"),
                                            .onChanged =
                                                [this](int value) {
                                                  (*_options.data)["levels"] = value;
                                                  conditionCallBack(_options.onChanged);
                                                }},
                                           _howMany);
  _stepper->setObjectName(QStringLiteral("condition-levels"));
  howMany->addWidget(_stepper, 0, Qt::AlignLeft);
  howMany->addWidget(spellNote(QStringLiteral("Effects can grow with each level, on the next step."), _howMany));
  column->addWidget(_howMany);
  column->addStretch();
  // The cards are made without a selection and the count is still visible; this first call brings
  // both in line with the map.
  refresh();
}

void ConditionLevelsStep::refresh() {
  const std::optional<int> levels = levelsOf(*_options.data);
  // The two conditions are opposites, so exactly one card ends up selected.
  for (auto [card, selected] : {std::pair{_one, !levels}, std::pair{_many, levels.has_value()}}) {
    if (card->options().selected == selected) continue;
    // setOptions takes the full set, so the current options are copied and one field changed;
    // building them afresh would lose the title, subtitle and tap handler.
    PickCardOptions look = card->options();
    look.selected = selected;
    card->setOptions(std::move(look));
  }
  _howMany->setVisible(levels.has_value());
  // Without levels the hidden stepper keeps its old number. If it stood at 9 and "Builds up" is
  // tapped again after "One level", the map gets 6 and this moves the stepper to 6 as well.
  if (levels && _stepper->options().value != *levels) {
    characters::NumberStepperOptions stepper = _stepper->options();
    stepper.value = *levels;
    _stepper->setOptions(std::move(stepper));
  }
}

// -- summary ---------------------------------------------------------------------------------------------

ConditionSummary::ConditionSummary(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("condition-summary"));
  QVBoxLayout* column = conditionPageColumn(this, 4);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // The badge gets a layout of its own, so a replacement lands in the same place before the title.
  _badgeRow = new QVBoxLayout;
  _badgeRow->setContentsMargins(0, 0, 0, 0);
  row->addLayout(_badgeRow);
  _title = new SummaryTitle(appTheme().text.titleSmall, QStringLiteral("Unnamed condition"), this);
  row->addWidget(_title, 1);
  column->addLayout(row);
  // Goes through the addresses of the two members, so each label is made and stored in one loop.
  // Plain text keeps Qt from guessing whether the text is rich text.
  for (QLabel** line : {&_levels, &_counts}) {
    *line = styledLabel(QString(), spellNoteStyle(), this);
    (*line)->setTextFormat(Qt::PlainText);
    column->addWidget(*line);
  }
}

void ConditionSummary::refresh(const QString& name, const Json& data, const std::string& key) {
  const std::optional<std::string> icon = conditionIconOf(data);
  // Name, level and effect changes leave the badge alone; it is made again when there is none yet
  // or when the key or icon it was made from differs.
  if (!_badge || _badgeKey != key || _badgeIcon != icon) {
    // On the first call this is null and the delete does nothing. Later it also takes the old
    // badge out of its layout, as Qt does when a widget is destroyed.
    delete _badge;
    _badge = ConditionBadges::mark(key, icon, 18, this);
    _badgeRow->addWidget(_badge, 0, Qt::AlignTop);
    // A child added to a parent already on screen starts hidden, so a replaced badge has to be
    // shown explicitly.
    _badge->show();
    _badgeKey = key;
    _badgeIcon = icon;
  }
  _title->setName(name);
  const std::optional<int> levels = levelsOf(data);
  // With one level the line is hidden and its old text left in place; it is written again before
  // it next shows.
  _levels->setVisible(levels.has_value());
  if (levels) _levels->setText(QStringLiteral("%1 levels").arg(*levels));
  int effects = 0;
  int reminders = 0;
  if (const Json* list = rules::editedList(data, "effects")) {
    // The conditional picks which counter to raise. The split follows isReminder, so an
    // "attacksAgainst" or "criticalWithin" effect counts as a reminder here.
    for (const Json& effect : *list) ++(isReminder(effect) ? reminders : effects);
  }
  // Just 1 takes the singular, so a speed effect alone reads "1 effect · 0 reminders", and a map
  // without a list gives zero for both.
  const QString effectCount = effects == 1 ? QStringLiteral("1 effect") : QStringLiteral("%1 effects").arg(effects);
  const QString reminderCount =
      reminders == 1 ? QStringLiteral("1 reminder") : QStringLiteral("%1 reminders").arg(reminders);
  _counts->setText(effectCount + QStringLiteral(" · ") + reminderCount);
}

}  // namespace app::content_editors
