/*
 * Builds the item editor's pages for kind, basics, weapon and armor, and writes edits straight
 * back into the draft they share. ItemStepBody::refresh() throws away the old content widget and
 * has the page's build() fill a new one from the draft, so a page has no controls until refresh()
 * has run. Taps write to the draft and call changed(), while typed text and numbers go through
 * typed(), under which a refresh only runs the followers and leaves the field in use alone. Weapon
 * and armor handlers look their object up again at each edit instead of keeping the pointer that
 * build() used.
 */
#include "vtt_app/content_editors/item_steps.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "base/ascii_space.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content/content_card.h"
#include "vtt_app/content/effect_sentences.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/content_editors/content_light_fields.h"
#include "vtt_app/content_editors/modifiers/modifier_list.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/item_armor.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/item_texts.h"
#include "vtt_rules/rarity.h"
#include "vtt_rules/weapon.h"

namespace app::content_editors {

using base::Json;
using rules::ItemCategory;

namespace {

// The size is passed along because a string_view need not end in a null character.
QString itemText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Raises the first character only and leaves the rest as written. The check keeps an empty name
// from being indexed.
QString capitalised(std::string_view name) {
  QString text = itemText(name);
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

// The row joins the column before it has anything in it, so the column owns it and widgets added
// later get the right parent at once.
QHBoxLayout* itemRow(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  column->addLayout(row);
  return row;
}

// Callers add to the returned widget through holder->layout(), which is the WrapLayout made here;
// the holder owns that layout.
QWidget* wrapRow(QVBoxLayout* column, QWidget* parent) {
  auto* holder = new QWidget(parent);
  new WrapLayout(8, 8, holder);
  column->addWidget(holder);
  return holder;
}

// Holds no title, because the card takes that from rules::label() for the category.
struct KindCard {
  ItemCategory category;
  const char* subtitle;
};

// The order here is the order of the cards inside each group, and a category without an entry gets
// no card. The count is part of the type: with fewer entries than 12, the rest would be
// zero-filled and have a null subtitle.
constexpr std::array<KindCard, 12> kKindCards{{
    {ItemCategory::weapon, "Swung, thrown or shot: a longsword, a sling."},
    {ItemCategory::armor, "Worn for AC: leather, chain mail, plate."},
    {ItemCategory::shield, "Carried in one hand for +2 AC."},
    {ItemCategory::ammunition, "Arrows, bolts, bullets and needles."},
    {ItemCategory::potion, "Drunk, then gone."},
    {ItemCategory::scroll, "Read once to cast what's on it."},
    {ItemCategory::wand, "Held and used, often with charges."},
    {ItemCategory::ring, "Worn on a finger."},
    {ItemCategory::wondrous, "Anything else magic: a bag, a cloak, boots."},
    {ItemCategory::gear, "Carried and used: rope, a lantern, a pack."},
    {ItemCategory::consumable, "Used up: oil, rations, antitoxin."},
    {ItemCategory::tool, "Artisan's tools, kits and instruments."},
}};

// Looked up by the numeric value of WeaponProperty, so the entries must stay in the order of that
// enum. A reordering on either side still compiles but puts the wrong text on the chips.
constexpr std::array<const char*, 9> kPropertyTooltips{
    "Fires ammunition, such as arrows, used up as it shoots",
    "Attacks with Strength or Dexterity, whichever is higher",
    "Disadvantage without 13 Strength (melee) or Dexterity (ranged)",
    "Lets you attack with another Light weapon as a Bonus Action",
    "Fires only once per action, Bonus Action or Reaction",
    "Reaches 10 feet, not 5",
    "Can be thrown for a ranged attack",
    "Needs both hands to attack with",
    "One hand or two, with more damage in two"};

// Looked up by the numeric value of the mastery enum, so the same rule of matching order holds
// here.
constexpr std::array<const char*, 8> kMasteryTooltips{
    "A hit can hit a second creature within 5 feet, once a turn",
    "A miss still deals damage equal to the ability modifier",
    "The Light weapon's extra attack is part of the Attack action",
    "A hit pushes a Large or smaller creature 10 feet away",
    "A hit gives the target Disadvantage on its next attack",
    "A hit lowers the target's Speed by 10 feet",
    "A hit makes the target save or fall Prone",
    "A hit gives you Advantage on your next attack against it"};

// A select of dice, with a stored value outside the list kept as its last entry.
BrindleSelect* diceSelect(const QString& label, const QString& current, std::function<void(const QString&)> onChanged,
                          QWidget* parent) {
  std::vector<BrindleMenuItem> items;
  bool listed = false;
  // The value "1" is stored as it is; only its label says that it means no dice.
  for (const char* dice : {"1", "1d4", "1d6", "1d8", "1d10", "1d12", "2d4", "2d6"}) {
    const QString value = QString::fromLatin1(dice);
    listed = listed || value == current;
    items.push_back({.value = value, .label = value == QStringLiteral("1") ? QStringLiteral("1 (no dice)") : value});
  }
  // For example, a stored "3d4" matches none of the eight, so it becomes a ninth entry and
  // setValue() below has something to select. An empty value adds nothing and leaves the select
  // without a choice.
  if (!current.isEmpty() && !listed) items.push_back({.value = current, .label = current});
  auto* select = new BrindleSelect(std::move(items), parent);
  select->setLook(BrindleSelectLook::filled);
  select->setDecoration(BrindleFieldDecoration{.label = label});
  select->setHint(QStringLiteral("Pick its dice"));
  if (!current.isEmpty()) select->setValue(current);
  select->setOnChanged([onChanged = std::move(onChanged)](const QVariant& value) { onChanged(value.toString()); });
  return select;
}

// A number written under `key` of `map`, or the key removed for none.
void writeNumber(Json& map, const char* key, std::optional<int> value) {
  // A value of 0 is still a value and is written; only nullopt removes the key. The removal asks
  // for an object first, since a map that is not one has no key to erase.
  if (value) {
    map[key] = *value;
  } else if (map.is_object()) {
    map.erase(key);
  }
}

}  // namespace

// -- the page base ---------------------------------------------------------------------------------------

ItemStepBody::ItemStepBody(ItemStepOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  // The outer layout holds nothing but the content widget that refresh() makes, which is why it
  // has no margins or spacing of its own.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
}

// Works in two ways. During typed() it only runs the followers, so the field being typed in keeps
// its focus and cursor; otherwise it rebuilds the page from the draft.
void ItemStepBody::refresh() {
  if (_typing) {
    for (const auto& update : _followers) update();
    return;
  }
  // The control that was tapped may be the one being replaced: it goes once its handler has returned.
  if (_content) {
    // Deletion waits for the event loop, so the old content is hidden now to keep it from showing
    // beside the new one.
    _content->hide();
    _content->deleteLater();
  }
  // The followers hold bare pointers to widgets of the old content, so they must go before build()
  // registers new ones; a leftover one would later touch deleted widgets.
  _followers.clear();
  _content = new QWidget(this);
  auto* column = new QVBoxLayout(_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Many widgets are created with the page as their parent, but adding them to this column moves
  // them under _content, and so they are deleted with it. A widget that build() never put in the
  // column would stay behind after each rebuild.
  build(column);
  layout()->addWidget(_content);
  // This first run gives followers their starting state: the armor sentence is created empty and
  // the type chips unselected, and both are set here.
  for (const auto& update : _followers) update();
}

// The flag covers only the write and the call to changed(), both of which finish before it is
// cleared. That is also why callers may pass lambdas that capture locals by reference. A refresh
// that came later, from the event loop, would rebuild the page.
void ItemStepBody::typed(const std::function<void()>& write) {
  _typing = true;
  write();
  changed();
  _typing = false;
}

void ItemStepBody::changed() {
  // Calls a copy, so the running function stays alive even if the call ends up replacing the
  // options.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

// Meant to be called from build(): the next rebuild drops every follower. An update must be cheap
// and repeatable, as it runs after each build and at each refresh while typing.
void ItemStepBody::follow(std::function<void()> update) { _followers.push_back(std::move(update)); }

// -- kind ------------------------------------------------------------------------------------------------

void ItemStepBody::addStartFrom(QVBoxLayout* column, ItemCategory category, const QString& key,
                                const QString& label) {
  // Offers the library's bases for the category, with ids as values and names as labels. The one
  // whose name equals the item's type is preselected, ignoring case and outer spaces: a type of "
  // longsword " selects a base named "Longsword".
  const std::vector<const rules::ContentEntry*> bases = rules::srdBases(options().library, category);
  std::vector<BrindleMenuItem> items;
  const QString type = QString::fromStdString(rules::editedText(data(), "type")).trimmed().toLower();
  QVariant chosen;
  for (const rules::ContentEntry* base : bases) {
    const QString name = QString::fromStdString(base->name());
    items.push_back({.value = QString::fromStdString(base->id()), .label = name});
    // Once a match is found it is kept, so of two bases with the same name the first is shown as
    // chosen.
    if (!chosen.isValid() && name.toLower() == type) chosen = QString::fromStdString(base->id());
  }
  auto* start = new BrindleSelect(std::move(items), this);
  start->setObjectName(key);
  start->setLook(BrindleSelectLook::filled);
  start->setDecoration(BrindleFieldDecoration{.label = label});
  start->setHint(bases.empty() ? QStringLiteral("None in this campaign") : QStringLiteral("Pick one"));
  if (chosen.isValid()) start->setValue(chosen);
  // The handler has its own copy of the list, but the list holds bare pointers, so the entries
  // must outlive this select. An id that matches none of them changes nothing.
  start->setOnChanged([this, bases](const QVariant& value) {
    for (const rules::ContentEntry* base : bases) {
      if (QString::fromStdString(base->id()) != value.toString()) continue;
      // Starting over is reported through onRestart; changed() is not called on this path.
      draft().startFrom(*base);
      const auto onRestart = options().onRestart;
      if (onRestart) onRestart();
      return;
    }
  });
  column->addWidget(start);
}

// At 599 pixels both groups get 3 cards in a row; at 600 the magic group gets 5 and the other
// kinds 4. The stretch loop in place() relies on the result staying below 6.
int ItemKindStep::cardsPerRow(int width, rules::ItemKindGroup group) {
  if (width < 600) return 3;
  return group == rules::ItemKindGroup::magic ? 5 : 4;
}

void ItemKindStep::build(QVBoxLayout* column) {
  // Both lists point at widgets of the content being replaced, so they are emptied before place()
  // can read them again.
  _groups.clear();
  _cards.clear();
  const ItemCategory current = draft().category();
  for (const auto& group : rules::kItemKindGroupWords) {
    column->addWidget(new characters::SectionHeading(itemText(group.label), nullptr, this));
    auto* holder = new QWidget(this);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    // The cards follow the page's width; they never widen it.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    for (const KindCard& kind : kKindCards) {
      // Each group walks the whole table and takes only its own kinds, so the table need not be
      // sorted by group.
      if (rules::group(kind.category) != group.value) continue;
      const ItemCategory category = kind.category;
      auto* card = new PickCard({.title = itemText(rules::label(category)),
                                 .subtitle = QString::fromUtf8(kind.subtitle),
                                 .selected = category == current,
                                 .onTap =
                                     [this, category] {
                                       // Tapping the kind already chosen stops here, so the draft
                                       // is not touched and no change is reported.
                                       if (draft().category() == category) return;
                                       draft().setCategory(category);
                                       changed();
                                     }},
                                holder);
      card->setObjectName(QStringLiteral("kind-") + itemText(rules::jsonText(category)));
      // The group is kept beside the card so that place() can collect the cards that belong in one
      // grid.
      _cards.emplace_back(group.value, card);
    }
    _groups.emplace_back(group.value, holder);
    column->addWidget(holder);
  }
  column->addWidget(spellNote(
      QStringLiteral("Changing it keeps the name, text and magic. Another kind's weapon or armor is kept until the "
                     "wizard closes."),
      this));
  column->addStretch();
  // As with the grids, neither the column nor the page's own layout may force its size on the
  // widget it belongs to.
  column->setSizeConstraint(QLayout::SetNoConstraint);
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // No widget has a width of -1, so this makes place() run for the new cards even when the page is
  // as wide as it was at the last build. Without it the early return there would leave them out of
  // the grid.
  _placedWidth = -1;
  place();
}

void ItemKindStep::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void ItemKindStep::place() {
  const int width = this->width();
  // The layout depends on the width alone. Setting the heights below can bring another resize
  // event with the same width, and this return ends that round.
  if (width == _placedWidth) return;
  _placedWidth = width;
  for (const auto& [group, holder] : _groups) {
    auto* grid = static_cast<QGridLayout*>(holder->layout());
    const int perRow = cardsPerRow(width, group);
    // The width left after the gaps is shared out: at 700 pixels and 5 cards it is (700 - 32) / 5
    // = 133.6, and the cells become 133, for 697 in all. The 8.0 must match the grid's spacing set
    // in build(). The lower bound of 0 covers a page narrower than its gaps.
    const double cardWidth = std::max(0.0, (width - 8.0 * (perRow - 1)) / perRow);
    std::vector<PickCard*> cards;
    for (const auto& [cardGroup, card] : _cards) {
      if (cardGroup == group) cards.push_back(card);
    }
    // Whole pixels that never add up past the page.
    const int cellWidth = static_cast<int>(std::floor(cardWidth));
    for (std::size_t i = 0; i < cards.size(); ++i) {
      PickCard* card = cards[i];
      // A card's cell depends on how many fit in a row, so each is taken out and added again. For
      // cards fresh from build(), which are in no grid yet, the removal does nothing.
      grid->removeWidget(card);
      PickCardOptions look = card->options();
      look.width = cardWidth;
      card->setOptions(std::move(look));
      card->setFixedWidth(cellWidth);
      const int at = static_cast<int>(i);
      // With 4 in a row, the card at index 5 goes to row 1, column 1.
      grid->addWidget(card, at / perRow, at % perRow, Qt::AlignLeft | Qt::AlignTop);
    }
    // The cards of a row are as high as its highest, and the group as high as its rows: its layout is left
    // unconstrained so that the cards never widen the page, so it is not told when they grow.
    int groupHeight = 0;
    // Goes through the cards a row at a time; the last row may be short, so its end is capped. Six
    // cards at 4 in a row give the ranges 0 to 3 and 4 to 5.
    for (std::size_t first = 0; first < cards.size(); first += static_cast<std::size_t>(perRow)) {
      const std::size_t last = std::min(cards.size(), first + static_cast<std::size_t>(perRow));
      int height = 0;
      for (std::size_t i = first; i < last; ++i) height = std::max(height, cards[i]->heightForWidth(cellWidth));
      for (std::size_t i = first; i < last; ++i) cards[i]->setFixedHeight(height);
      // The gap is added only from the second row on: rows of 90 and 110 pixels give 90 + 8 + 110
      // = 208.
      groupHeight += (groupHeight > 0 ? grid->verticalSpacing() : 0) + height;
    }
    holder->setFixedHeight(groupHeight);
    // Columns beyond the cards take up the spare width, which keeps the cards at the left. Column
    // 5 is past even the widest row, so at least one column stretches. Columns in use are set back
    // to 0, because they may have been spare at another width.
    for (int c = 0; c < 6; ++c) grid->setColumnStretch(c, c < perRow ? 0 : 1);
  }
}

// -- basics ----------------------------------------------------------------------------------------------

void ItemBasicsStep::build(QVBoxLayout* column) {
  Json& map = data();
  // The name is kept in the page's options and not in the item's data, so it has its own callback,
  // which runs before the general changed().
  auto* name = new SpellField({.value = options().name,
                               .onChanged =
                                   [this](const QString& text) {
                                     typed([this, text] {
                                       options().name = text;
                                       const auto onName = options().onName;
                                       if (onName) onName(text);
                                     });
                                   },
                               .label = QStringLiteral("Name")},
                              this);
  name->setObjectName(QStringLiteral("item-name"));
  column->addWidget(name);
  auto* description = new SpellTextBox({.value = QString::fromStdString(rules::editedText(map, "description")),
                                        .onChanged =
                                            [this](const QString& text) {
                                              typed([this, text] { data()["description"] = text.toStdString(); });
                                            },
                                        .label = QStringLiteral("Description"),
                                        .help = QStringLiteral("What its page and chat card say"),
                                        .lines = 3},
                                       this);
  description->setObjectName(QStringLiteral("item-description"));
  column->addWidget(description);

  column->addWidget(new characters::SectionHeading(QStringLiteral("What it is"), nullptr, this));
  const ItemCategory category = draft().category();
  // Keyed by the category, so another kind gives a fresh field.
  auto* typeHolder = new QWidget(this);
  typeHolder->setObjectName(QStringLiteral("type-") + itemText(rules::jsonText(category)));
  auto* typeColumn = new QVBoxLayout(typeHolder);
  typeColumn->setContentsMargins(0, 0, 0, 0);
  typeColumn->setSpacing(8);
  // Has no onChanged of its own, unlike the other fields here, because its edits are picked up
  // from the line edit below.
  auto* type = new SpellField({.value = QString::fromStdString(rules::editedText(map, "type")),
                               .label = QStringLiteral("What it is (optional)"),
                               .hint = QStringLiteral("Ring, Wand, Wondrous Item")},
                              typeHolder);
  type->setObjectName(QStringLiteral("item-type"));
  typeColumn->addWidget(type);
  std::vector<QString> suggestions;
  if (category == ItemCategory::wand) suggestions = {QStringLiteral("Wand"), QStringLiteral("Rod"), QStringLiteral("Staff")};
  if (category == ItemCategory::ammunition) {
    suggestions = {QStringLiteral("Arrow"), QStringLiteral("Bolt"), QStringLiteral("Bullet"), QStringLiteral("Needle")};
  }
  // Blank text, spaces included, removes the key, so the item then has no type at all. Other text
  // is stored as typed, without trimming.
  const auto writeType = [this](const QString& text) {
    if (text.trimmed().isEmpty()) {
      data().erase("type");
    } else {
      data()["type"] = text.toStdString();
    }
  };
  QLineEdit* edit = type->lineEdit();
  // textEdited fires for the user's own edits and not for setText(), so a chip filling in the
  // field does not write through here as well.
  connect(edit, &QLineEdit::textEdited, this, [this, writeType](const QString& text) { typed([&] { writeType(text); }); });
  if (!suggestions.empty()) {
    QWidget* chips = wrapRow(typeColumn, typeHolder);
    for (const QString& suggestion : suggestions) {
      auto* chip = new BrindleChip(suggestion, chips);
      chip->setObjectName(QStringLiteral("type-") + suggestion);
      // Turning a chip on replaces whatever the field holds, and turning it off empties the field,
      // which removes the type. The text is set first, since the followers run by a refresh
      // compare the chips with the field.
      chip->setOnSelected([this, edit, suggestion, writeType](bool on) {
        const QString text = on ? suggestion : QString();
        edit->setText(text);
        typed([&] { writeType(text); });
      });
      chips->layout()->addWidget(chip);
      // Keeps the chips in step with the field in both directions: typing "Arrow" selects its
      // chip, and one more letter deselects it. The comparison ignores outer spaces but not case.
      follow([chip, edit, suggestion] { chip->setSelected(edit->text().trimmed() == suggestion); });
    }
  }
  column->addWidget(typeHolder);
  const char* note = category == ItemCategory::weapon
                         ? "Optional. For a magic weapon, its base (\"Longsword\") is picked on the next step."
                     : category == ItemCategory::armor || category == ItemCategory::shield
                         ? "Optional. For magic armor, its base (\"Breastplate\") is picked on the next step."
                         : "Optional: as written, where the kind doesn't say.";
  column->addWidget(spellNote(QString::fromUtf8(note), this));

  QHBoxLayout* row = itemRow(column);
  // The helper refers to locals of build() and is called only there. The handler it creates
  // outlives build(), so that one holds a copy of the key and asks for data() afresh. Cleared text
  // is stored as an empty string here, while an emptied type is removed.
  const auto textField = [this, &map, row](const char* key, const char* label, const char* hint) {
    const std::string name = key;
    auto* field = new SpellField({.value = QString::fromStdString(rules::editedText(map, key)),
                                  .onChanged =
                                      [this, name](const QString& text) {
                                        typed([this, name, text] { data()[name] = text.toStdString(); });
                                      },
                                  .label = QString::fromUtf8(label),
                                  .hint = QString::fromUtf8(hint)},
                                 this);
    field->setObjectName(QStringLiteral("item-") + QString::fromUtf8(key));
    row->addWidget(field, 1);
  };
  textField("cost", "Cost", "15 GP");
  textField("weight", "Weight", "3 lb.");
  column->addStretch();
}

// -- weapon ----------------------------------------------------------------------------------------------

void ItemWeaponStep::build(QVBoxLayout* column) {
  Json* weapon = draft().weapon();
  // Without weapon data the page stays empty.
  if (!weapon) return;
  // A missing key, or one holding something other than a boolean, reads as false, so odd data
  // shows as the first choice instead of failing.
  const auto flag = [weapon](const char* key) {
    const auto found = weapon->find(key);
    return found != weapon->end() && found->is_boolean() && found->get<bool>();
  };
  QHBoxLayout* kinds = itemRow(column);
  // Makes a two-way choice over one boolean: the first option stores false, the second true. It
  // reports through changed() and not typed(), so a refresh rebuilds the page and the note for
  // ranged weapons further down can come or go.
  const auto segmented = [this, &flag, kinds](const char* key, const char* field, const char* off, const char* offKey,
                                                const char* on, const char* onKey) {
    auto* control = new BrindleSegmented({{.value = false, .label = QString::fromUtf8(off), .key = QString::fromUtf8(offKey)},
                                          {.value = true, .label = QString::fromUtf8(on), .key = QString::fromUtf8(onKey)}},
                                         this);
    control->setObjectName(QString::fromUtf8(key));
    control->setSelected(flag(field));
    const std::string name = field;
    control->setOnChanged([this, name](std::optional<QVariant> value) {
      Json* object = draft().weapon();
      // With no value given, or no weapon left in the draft, nothing is written or reported.
      if (!value || !object) return;
      (*object)[name] = value->toBool();
      changed();
    });
    kinds->addWidget(control, 1);
  };
  segmented("weapon-martial", "martial", "Simple", "weapon-simple", "Martial", "weapon-is-martial");
  segmented("weapon-ranged", "ranged", "Melee", "weapon-melee", "Ranged", "weapon-is-ranged");

  addStartFrom(column, ItemCategory::weapon, QStringLiteral("weapon-start-from"),
               QStringLiteral("Start from an SRD weapon (optional)"));

  column->addWidget(new characters::SectionHeading(QStringLiteral("Damage"), nullptr, this));
  QHBoxLayout* damage = itemRow(column);
  // Returns a handler that stores text under one key of the weapon. The key is copied into it,
  // because the handler is called long after this function has returned.
  const auto writeWeapon = [this](const char* key) {
    const std::string name = key;
    return [this, name](const QString& text) {
      Json* object = draft().weapon();
      if (!object) return;
      (*object)[name] = text.toStdString();
      changed();
    };
  };
  auto* dice = diceSelect(QStringLiteral("Damage"), QString::fromStdString(rules::editedText(*weapon, "damage")),
                          writeWeapon("damage"), this);
  dice->setObjectName(QStringLiteral("weapon-damage"));
  damage->addWidget(dice, 1);
  std::vector<BrindleMenuItem> types;
  for (const auto& word : rules::kDamageTypeWords) types.push_back({.value = itemText(word.json), .label = capitalised(word.name)});
  auto* damageType = new BrindleSelect(std::move(types), this);
  damageType->setObjectName(QStringLiteral("weapon-damage-type"));
  damageType->setLook(BrindleSelectLook::filled);
  damageType->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Damage type")});
  damageType->setValue(QString::fromStdString(rules::editedText(*weapon, "damageType")));
  // The select hands over a QVariant while the shared handler takes text, so this converts between
  // them.
  damageType->setOnChanged([write = writeWeapon("damageType")](const QVariant& value) { write(value.toString()); });
  damage->addWidget(damageType, 1);

  column->addWidget(new characters::SectionHeading(QStringLiteral("Properties"), nullptr, this));
  // Read once for the whole build: the chips, the two-handed damage and the range fields all go by
  // this set. A chip that changes a property therefore needs the rebuild that follows changed()
  // for its fields to appear or go.
  const std::set<rules::WeaponProperty> properties = draft().properties();
  QWidget* chips = wrapRow(column, this);
  for (const auto& word : rules::kWeaponPropertyWords) {
    const rules::WeaponProperty property = word.value;
    auto* chip = new BrindleChip(itemText(word.label), chips);
    chip->setObjectName(QStringLiteral("property-") + itemText(word.json));
    chip->setTooltip(QString::fromUtf8(kPropertyTooltips[static_cast<std::size_t>(property)]));
    chip->setSelected(properties.contains(property));
    chip->setOnSelected([this, property](bool on) {
      draft().setProperty(property, on);
      changed();
    });
    chips->layout()->addWidget(chip);
  }
  using rules::WeaponProperty;
  if (properties.contains(WeaponProperty::versatile)) {
    auto* versatile = diceSelect(QStringLiteral("Two-handed damage"),
                                 QString::fromStdString(rules::editedText(*weapon, "versatile")),
                                 writeWeapon("versatile"), this);
    versatile->setObjectName(QStringLiteral("weapon-versatile"));
    column->addWidget(versatile);
  }
  const bool thrown = properties.contains(WeaponProperty::thrown);
  const bool ammunition = properties.contains(WeaponProperty::ammunition);
  // Both properties share one pair of range fields, so a weapon with both still shows them once.
  if (thrown || ammunition) {
    // Null when the weapon has no range object yet; the fields then start out empty.
    const Json* range = rules::editedObject(*weapon, "range");
    QHBoxLayout* ranges = itemRow(column);
    const auto rangeField = [this, range, ranges](const char* key, const char* label, const char* objectName) {
      const std::string name = key;
      auto* field = new characters::NumberField(
          {.value = range ? rules::editedWholeNumber(*range, key) : std::nullopt,
           .max = 10000,
           .onChanged =
               [this, name](std::optional<int> value) {
                 typed([this, &name, value] {
                   Json* object = draft().weapon();
                   if (!object) return;
                   // Puts an empty object in place when there is none, so the number has somewhere
                   // to go. Clearing both fields later removes the two keys but leaves that object
                   // behind.
                   if (!rules::editedObject(*object, "range")) (*object)["range"] = Json::object();
                   writeNumber((*object)["range"], name.c_str(), value);
                 });
               },
           .decoration = {.label = QString::fromUtf8(label)}},
          this);
      field->setObjectName(QString::fromUtf8(objectName));
      ranges->addWidget(field, 1);
    };
    rangeField("normal", "Range (feet)", "range-normal");
    rangeField("long", "Long range (feet)", "range-long");
    column->addWidget(spellNote(QStringLiteral("Up to its range normally; out to its long range with Disadvantage."), this));
  }
  // The weapon's "ammunition" text names what it fires and is separate from the property; it is
  // offered only while the property is set.
  if (ammunition) {
    auto* fires = new SpellField({.value = QString::fromStdString(rules::editedText(*weapon, "ammunition")),
                                  .onChanged =
                                      [this](const QString& text) {
                                        typed([this, text] {
                                          if (Json* object = draft().weapon()) (*object)["ammunition"] = text.toStdString();
                                        });
                                      },
                                  .label = QStringLiteral("What it fires"),
                                  .hint = QStringLiteral("Arrow")},
                                 this);
    fires->setObjectName(QStringLiteral("weapon-ammunition"));
    column->addWidget(fires);
  }
  // This is the case in which no range fields are shown above, so the note tells the user how to
  // get them.
  if (flag("ranged") && !thrown && !ammunition) {
    column->addWidget(
        spellNote(QStringLiteral("A ranged weapon fires Ammunition or is Thrown: give it one, for its range."), this));
  }

  column->addWidget(spellHeading(QStringLiteral("Mastery"), QStringLiteral("One, or none"), this));
  // The mastery is a single text, so one chip at most matches it. Picking another overwrites the
  // first, whose chip is drawn unselected at the rebuild.
  const std::string mastery = rules::editedText(*weapon, "mastery");
  QWidget* masteries = wrapRow(column, this);
  for (const auto& word : rules::kMasteryWords) {
    const std::string name(word.json);
    auto* chip = new BrindleChip(capitalised(word.name), masteries);
    chip->setObjectName(QStringLiteral("mastery-") + itemText(word.json));
    chip->setTooltip(QString::fromUtf8(kMasteryTooltips[static_cast<std::size_t>(word.value)]));
    chip->setSelected(mastery == name);
    chip->setOnSelected([this, name](bool on) {
      Json* object = draft().weapon();
      if (!object) return;
      if (on) {
        (*object)["mastery"] = name;
      } else {
        // Deselecting removes the key, so having no mastery is stored as no entry and not as empty
        // text.
        object->erase("mastery");
      }
      changed();
    });
    masteries->layout()->addWidget(chip);
  }
  column->addStretch();
}

// -- armor -----------------------------------------------------------------------------------------------

void ItemArmorStep::build(QVBoxLayout* column) {
  const Json* armor = draft().armor();
  // Without armor data the page stays empty; this applies to shields too, as they use the same
  // object.
  if (!armor) return;
  // Reads the draft each time it is called, so followers see the present category. A missing
  // object or empty text counts as "LIGHT".
  const auto category = [this] {
    const Json* object = draft().armor();
    const std::string text = object ? rules::editedText(*object, "category") : std::string();
    return rules::armorCategoryFromJson(text.empty() ? "LIGHT" : text);
  };
  // Gives a reference into the draft's own data, so writing through it changes the draft directly.
  // It is asked for at each use and not stored.
  const auto armorObject = [this]() -> Json& { return data()["armor"]; };
  // Goes by the item's kind, not by the category inside its armor data. The two can disagree,
  // which is what the mismatch message further down is for.
  const bool shield = draft().category() == ItemCategory::shield;
  // The sentence follows the base as it is typed; a shield's reads as a shield's whatever its armor data says.
  const auto sentence = [this, column, category, armorObject, shield] {
    QLabel* line = spellNote(QString(), this);
    line->setObjectName(QStringLiteral("armor-sentence"));
    column->addWidget(line);
    follow([line, category, armorObject, shield] {
      const rules::ArmorCategory shown = shield ? rules::ArmorCategory::shield : category();
      line->setText(QString::fromStdString(rules::armorSentence(shown, rules::editedWholeNumber(armorObject(), "base"))));
    });
  };
  // Both layouts store this number under "base", but it means different things: for a shield it is
  // the bonus, up to 10, and for other armor the base AC, up to 30.
  const auto baseField = [this, column, armorObject](const QString& label, int max) {
    auto* field = new characters::NumberField(
        {.value = rules::editedWholeNumber(armorObject(), "base"),
         .max = max,
         .onChanged = [this, armorObject](std::optional<int> value) { typed([&] { writeNumber(armorObject(), "base", value); }); },
         .decoration = {.label = label}},
        this);
    field->setObjectName(QStringLiteral("armor-base"));
    column->addWidget(field);
  };
  if (shield) {
    const rules::ArmorCategory held = category();
    // Happens when the item is a shield but its armor data names another category, or none, which
    // reads as light. The message and its button are gone after a rebuild once the category is a
    // shield's.
    if (held != rules::ArmorCategory::shield) {
      const QString said = itemText(rules::label(held)).toLower();
      QLabel* mismatch = styledLabel(QStringLiteral("Its armor data says ") + said +
                                         QStringLiteral(" armor, which a shield can't carry."),
                                     appTheme().text.bodyMedium.withColor(palette::error), this);
      mismatch->setObjectName(QStringLiteral("shield-armor-mismatch"));
      mismatch->setWordWrap(true);
      column->addWidget(mismatch);
      auto* fix = new BrindleButton(QStringLiteral("Make it a shield's"), BrindleButtonKind::tonal, this);
      fix->setObjectName(QStringLiteral("shield-armor-fix"));
      fix->setOnPressed([this, armorObject] {
        Json& object = armorObject();
        // Strength and Stealth are reset together with the category, because the shield layout has
        // no fields for them and old values could not be changed there. The base is left as it is.
        object["category"] = "SHIELD";
        object.erase("strength");
        object["stealthDisadvantage"] = false;
        changed();
      });
      auto* fixRow = itemRow(column);
      fixRow->addWidget(fix);
      fixRow->addStretch();
    }
    baseField(QStringLiteral("AC bonus"), 10);
    sentence();
    column->addWidget(spellNote(QStringLiteral("A magic shield's +1 to +3 is set on the Magic step, on top of this."), this));
    column->addStretch();
    // A shield ends here: the armor weights, the SRD start list, Strength and Stealth are for worn
    // armor only.
    return;
  }

  // Holds for this build only. Picking a card writes the category and calls changed(), and the
  // rebuild then decides afresh which of the fields below are shown.
  const rules::ArmorCategory current = category();
  QWidget* cards = wrapRow(column, this);
  constexpr std::array<std::pair<rules::ArmorCategory, const char*>, 3> kinds{
      {{rules::ArmorCategory::light, "AC + Dexterity"},
       {rules::ArmorCategory::medium, "AC + Dexterity, at most 2"},
       {rules::ArmorCategory::heavy, "Dexterity doesn't count"}}};
  for (const auto& [kind, subtitle] : kinds) {
    const rules::ArmorCategory chosen = kind;
    auto* card = new PickCard({.title = itemText(rules::label(kind)),
                               .subtitle = QString::fromUtf8(subtitle),
                               .selected = kind == current,
                               .onTap =
                                   [this, chosen, armorObject] {
                                     armorObject()["category"] = std::string(rules::jsonText(chosen));
                                     changed();
                                   },
                               .width = 180},
                              cards);
    card->setObjectName(QStringLiteral("armor-") + itemText(rules::jsonText(kind)));
    cards->layout()->addWidget(card);
  }
  addStartFrom(column, draft().category(), QStringLiteral("armor-start-from"),
               QStringLiteral("Start from SRD armor (optional)"));
  column->addWidget(new characters::SectionHeading(QStringLiteral("Armor Class"), nullptr, this));
  baseField(QStringLiteral("Base AC"), 30);
  sentence();
  // Only medium and heavy armor offer Strength and Stealth; light armor shows neither.
  if (current == rules::ArmorCategory::medium || current == rules::ArmorCategory::heavy) {
    auto* strength = new characters::NumberField(
        {.value = rules::editedWholeNumber(*armor, "strength"),
         .max = 30,
         .onChanged =
             [this, armorObject](std::optional<int> value) {
               // 0 asks for no Strength at all.
               typed([&] { writeNumber(armorObject(), "strength", value == 0 ? std::nullopt : value); });
             },
         .decoration = {.label = QStringLiteral("Strength needed (optional)")}},
        this);
    strength->setObjectName(QStringLiteral("armor-strength"));
    column->addWidget(strength);
    column->addWidget(spellNote(QStringLiteral("With less, the wearer's speed drops by 10 feet."), this));
    // As with the weapon's flags, a missing or non-boolean entry shows as off.
    const auto found = armor->find("stealthDisadvantage");
    const bool stealth = found != armor->end() && found->is_boolean() && found->get<bool>();
    auto* row = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Disadvantage on Stealth"), stealth,
                                     [this, armorObject](bool on) {
                                       armorObject()["stealthDisadvantage"] = on;
                                       changed();
                                     },
                                     this);
    row->setObjectName(QStringLiteral("armor-stealth"));
    column->addWidget(row);
  }
  column->addStretch();
}

}  // namespace app::content_editors
