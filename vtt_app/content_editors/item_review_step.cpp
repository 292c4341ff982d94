// The item wizard's magic and review pages and its rail summary.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content/content_card.h"
#include "vtt_app/content/effect_sentences.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/content_editors/content_light_fields.h"
#include "vtt_app/content_editors/item_steps.h"
#include "vtt_app/content_editors/modifiers/modifier_list.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/item_texts.h"
#include "vtt_rules/rarity.h"
#include "vtt_rules/weapon.h"

namespace app::content_editors {

using base::Json;
using rules::ItemCategory;

namespace {

// A string_view need not end in a null character, so the length is passed along instead of letting
// Qt look for the end.
QString reviewText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Wraps, so the label's height depends on the width it is given. The parent may be null, as for
// the text beside the modifiers heading.
QLabel* smallLine(const QString& text, QWidget* parent) {
  QLabel* line = styledLabel(text, spellNoteStyle(), parent);
  line->setWordWrap(true);
  return line;
}

}  // namespace

// -- magic -----------------------------------------------------------------------------------------------

void ItemMagicStep::build(QVBoxLayout* column) {
  // The page is laid out from the draft's state at this moment, so a control that depends on a
  // choice exists only if that choice is already made. Cards, chips, toggles and bonus controls
  // therefore end in changed(), while text fields, number fields and the nested editors report
  // through typed().
  const bool magic = draft().magic();
  auto* cards = new QWidget(this);
  auto* cardRow = new WrapLayout(8, 8, cards);
  // Makes one of the two choices. A card is selected when the draft's state equals its own: with
  // magic false, the card for false is selected and the one for true isn't, so exactly one is
  // marked.
  const auto card = [this, cardRow, cards, magic](bool on, const char* title, const char* subtitle, const char* key) {
    auto* pick = new PickCard({.title = QString::fromUtf8(title),
                               .subtitle = QString::fromUtf8(subtitle),
                               .selected = magic == on,
                               .onTap =
                                   [this, on] {
                                     draft().setMagic(on);
                                     changed();
                                   },
                               .width = 300},
                              cards);
    pick->setObjectName(QString::fromUtf8(key));
    cardRow->addWidget(pick);
  };
  card(false, "Mundane", "An ordinary item", "magic-no");
  card(true, "Magic item", "With a rarity, and maybe attunement and charges", "magic-yes");
  column->addWidget(cards);

  // A mundane item gets none of the controls in this block; only the light fields further down are
  // independent of it.
  if (magic) {
    // For reading while the page is built. The handlers below don't capture it but ask for data()
    // again when they run, so they work on what the draft holds then.
    Json& map = data();
    column->addWidget(new characters::SectionHeading(QStringLiteral("Rarity"), nullptr, this));
    auto* rarities = new QWidget(this);
    auto* rarityRow = new WrapLayout(8, 8, rarities);
    const std::string rarity = rules::editedText(map, "rarity");
    for (const auto& word : rules::kRarityWords) {
      // An owned copy that the handler can keep and store after this loop has ended.
      const std::string name(word.json);
      auto* chip = new BrindleChip(reviewText(word.label), rarities);
      chip->setObjectName(QStringLiteral("rarity-") + reviewText(word.json));
      // At most one chip is lit, and none if the stored text matches none of the known words.
      chip->setSelected(rarity == name);
      // A chosen rarity can be changed here, never cleared.
      chip->setOnSelected([this, name](bool) {
        // The chip's on/off argument is ignored, so tapping the lit chip stores the same word
        // again.
        data()["rarity"] = name;
        changed();
      });
      rarityRow->addWidget(chip);
    }
    column->addWidget(rarities);

    const ItemCategory category = draft().category();
    // Not each category can have a bonus: a weapon gets this section, a ring doesn't.
    if (rules::hasMagicBonus(category)) {
      column->addWidget(new characters::SectionHeading(QStringLiteral("Bonus"), nullptr, this));
      // A missing bonus reads as 0 and so selects the +0 segment.
      const int bonus = rules::editedWholeNumber(map, "bonus").value_or(0);
      // Shared by the segments and the menu. Zero removes the key, so an item without a bonus has
      // one form in the data, not two. The handlers copy this lambda because the local one ends
      // with build().
      const auto setBonus = [this](int value) {
        if (value == 0) {
          data().erase("bonus");
        } else {
          data()["bonus"] = value;
        }
        changed();
      };
      auto* bonusRow = new QHBoxLayout;
      bonusRow->setContentsMargins(0, 0, 0, 0);
      bonusRow->setSpacing(8);
      std::vector<BrindleSegment> segments;
      // Makes +0 to +3. The keys, bonus-0 to bonus-3, are the names by which each segment can be
      // found and pressed.
      for (int n = 0; n <= 3; ++n) {
        segments.push_back({.value = n, .label = QStringLiteral("+%1").arg(n), .key = QStringLiteral("bonus-%1").arg(n)});
      }
      auto* segmented = new BrindleSegmented(std::move(segments), this);
      segmented->setObjectName(QStringLiteral("magic-bonus"));
      // None selected above +3.
      segmented->setSelected(bonus >= 0 && bonus <= 3 ? QVariant(bonus) : QVariant());
      segmented->setOnChanged([setBonus](std::optional<QVariant> value) {
        // An empty value is dropped, so taking away the selection can't erase the bonus; that is
        // done by choosing +0.
        if (value) setBonus(value->toInt());
      });
      bonusRow->addWidget(segmented);
      std::vector<BrindleMenuEntry> greater;
      // Continues where the segments stop, from +4 to +10, so no value is offered twice.
      for (int n = 4; n <= 10; ++n) greater.push_back(BrindleMenuItem{.value = n, .label = QStringLiteral("+%1").arg(n)});
      auto* more = new BrindleMenuButton(icons::more, std::move(greater), this);
      more->setObjectName(QStringLiteral("bonus-greater"));
      more->setTooltip(QStringLiteral("A greater bonus"));
      more->setOnSelected([setBonus](const QVariant& value) { setBonus(value.toInt()); });
      bonusRow->addWidget(more);
      bonusRow->addStretch();
      column->addLayout(bonusRow);
      // Reads the stored number, not the selected segment, so it is right for values from the menu
      // too: 5 on a weapon gives "+5 to attack and damage rolls".
      QLabel* sentence = spellNote(bonus == 0 ? QStringLiteral("No bonus")
                                              : QString::fromStdString(rules::bonusSentence(bonus, category)),
                                   this);
      sentence->setObjectName(QStringLiteral("bonus-sentence"));
      column->addWidget(sentence);
    }

    const bool attunes = draft().attunes();
    auto* attunement = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Requires attunement"), attunes,
                                            [this](bool on) {
                                              // Goes through changed() because the choice adds or
                                              // removes the field for whom and switches the
                                              // modifiers' "While attuned" text.
                                              draft().setAttunes(on);
                                              changed();
                                            },
                                            this);
    attunement->setObjectName(QStringLiteral("magic-attunement"));
    attunement->setSubtitle(QStringLiteral("Its modifiers work only while attuned; a character attunes to at most three"));
    column->addWidget(attunement);
    if (attunes) {
      // Checked for null although the item attunes; without an object the field simply starts
      // empty.
      const Json* object = rules::editedObject(map, "attunement");
      auto* by = new SpellField({.value = object ? QString::fromStdString(rules::editedText(*object, "requirement")) : QString(),
                                 .onChanged =
                                     [this](const QString& text) {
                                       typed([this, text] {
                                         // Looked up again at each edit, since the pointer found
                                         // while building may no longer be valid. If the object is
                                         // gone by then, the text is dropped and the object is not
                                         // created anew. An emptied field stores an empty string.
                                         if (Json* found = rules::editedObject(data(), "attunement")) {
                                           (*found)["requirement"] = text.toStdString();
                                         }
                                       });
                                     },
                                 .label = QStringLiteral("By whom (optional)"),
                                 .hint = QStringLiteral("by a Wizard")},
                                this);
      by->setObjectName(QStringLiteral("attunement-by"));
      column->addWidget(by);
    }

    // The charges object is itself the switch: present means on, even if it holds no number yet.
    // The two fields below exist only while it does.
    const Json* charges = rules::editedObject(map, "charges");
    auto* hasCharges = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Has charges"), charges != nullptr,
                                            [this](bool on) {
                                              draft().setCharges(on);
                                              changed();
                                            },
                                            this);
    hasCharges->setObjectName(QStringLiteral("magic-charges"));
    hasCharges->setSubtitle(QStringLiteral("Counted down and up by hand on the sheet"));
    column->addWidget(hasCharges);
    if (charges) {
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(12);
      // Takes at most 100. An emptied field arrives as no value and removes the key, so a missing
      // count is never written as 0.
      auto* max = new characters::NumberField({.value = rules::editedWholeNumber(*charges, "max"),
                                               .max = 100,
                                               .onChanged =
                                                   [this](std::optional<int> value) {
                                                     typed([this, value] {
                                                       Json* found = rules::editedObject(data(), "charges");
                                                       // Charges were switched off in the meantime, so
                                                       // there is nothing to write into.
                                                       if (!found) return;
                                                       if (value) {
                                                         (*found)["max"] = *value;
                                                       } else {
                                                         found->erase("max");
                                                       }
                                                     });
                                                   },
                                               .decoration = {.label = QStringLiteral("How many")}},
                                              this);
      max->setObjectName(QStringLiteral("charges-max"));
      row->addWidget(max);
      auto* recharge = new SpellField({.value = QString::fromStdString(rules::editedText(*charges, "recharge")),
                                       .onChanged =
                                           [this](const QString& text) {
                                             typed([this, text] {
                                               // Same rule as for the attunement text: find the
                                               // object afresh, write only if it is there, and keep
                                               // an emptied field as an empty string.
                                               if (Json* found = rules::editedObject(data(), "charges")) {
                                                 (*found)["recharge"] = text.toStdString();
                                               }
                                             });
                                           },
                                       .label = QStringLiteral("How they come back (optional)"),
                                       .hint = QStringLiteral("1d6 + 1 daily at dawn")},
                                      this);
      recharge->setObjectName(QStringLiteral("charges-recharge"));
      row->addWidget(recharge, 1);
      column->addLayout(row);
    }

    // Tells when the modifiers count, which depends on the attunement switch above.
    QLabel* whileText = smallLine(attunes ? QStringLiteral("While attuned") : QStringLiteral("While equipped"), nullptr);
    whileText->setObjectName(QStringLiteral("modifiers-while"));
    column->addWidget(new characters::SectionHeading(QStringLiteral("Modifiers"), whileText, this));
    draft().effects();
    // The list gets a function, not a reference, so it can reach the draft's current effects each
    // time it needs them. It edits them in place, which leaves typed() with nothing to write and
    // hence an empty edit.
    auto* modifiers = new ModifierList({.effects = [this]() -> Json& { return draft().effects(); },
                                        .onChanged = [this] { typed([] {}); },
                                        .context = options().context},
                                       this);
    modifiers->setObjectName(QStringLiteral("item-modifiers"));
    follow([modifiers] { modifiers->refresh(); });
    column->addWidget(modifiers);
    column->addWidget(spellNote(QStringLiteral("What it changes on the sheet. Anything else stays in its description."), this));
  }

  // Outside the magic block, so a mundane item can shine as well. The fields get a pointer to the
  // draft's own JSON and write there directly, which is why their edit is empty too.
  if (options().kept) {
    auto* light = new ContentLightFields({.data = &data(),
                                          .kept = options().kept,
                                          .onChanged = [this] { typed([] {}); },
                                          .caption = QStringLiteral("On the token of whoever carries it, lit from the token")},
                                         this);
    follow([light] { light->refresh(); });
    column->addWidget(light);
  }
  // Takes up the spare height, so the sections stay together at the top.
  column->addStretch();
}

// -- review ----------------------------------------------------------------------------------------------

ItemReviewStep::ItemReviewStep(std::function<void(rules::ItemStep)> goTo, QWidget* parent)
    : QWidget(parent), _goTo(std::move(goTo)) {
  // This layout lasts as long as the step. It holds one content widget, which show() replaces as a
  // whole.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
}

// Builds the page anew from its arguments and keeps none of them: first a row for each gap, then
// either the overview or a line saying that the item can't be shown.
void ItemReviewStep::show(const std::optional<rules::ContentEntry>& preview, ItemCategory category,
                          const std::vector<rules::ItemGap>& gaps) {
  // The old content is hidden at once, so it takes no room beside the new one, but deleted later,
  // because this call may come from a handler of one of its own rows.
  if (_content) {
    _content->hide();
    _content->deleteLater();
  }
  _content = new QWidget(this);
  auto* column = new QVBoxLayout(_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Without gaps the heading and the divider are left out too, and the page starts with the item.
  if (!gaps.empty()) {
    column->addWidget(styledLabel(QStringLiteral("Still missing"), appTheme().text.titleSmall, _content));
    for (const rules::ItemGap& gap : gaps) {
      auto* row = new BrindlePress(_content);
      const QString label = QString::fromStdString(gap.label);
      // The gap's label becomes part of the name, so a gap labelled X is found as review-gap-X.
      row->setObjectName(QStringLiteral("review-gap-") + label);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(8, 6, 8, 6);
      line->setSpacing(12);
      // The step's label depends on the category, as the gear step is called Weapon for a weapon
      // and Armor for armor.
      QLabel* step = smallLine(reviewText(rules::labelFor(gap.step, category)), row);
      // One width for all rows, so the gap labels line up in a column of their own.
      step->setFixedWidth(110);
      line->addWidget(step);
      line->addWidget(styledLabel(label, appTheme().text.bodyMedium, row), 1);
      // Copied, because gap refers into the caller's list, which may be gone when the row is
      // tapped.
      const rules::ItemStep target = gap.step;
      row->setOnTap([this, target] {
        // Called through a local copy: going to another step may destroy this page, and the member
        // function object with it, while the call is still running. An empty callback makes the
        // tap do nothing.
        const auto goTo = _goTo;
        if (goTo) goTo(target);
      });
      column->addWidget(row);
    }
    auto* divider = new QFrame(_content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
  }
  // Both must hold: there is a preview, and its data can be read as an item. A damage type stored
  // as a number, for example, fails the second test. ItemOverview relies on this check.
  if (preview && preview->parsedAs<rules::ItemData>()) {
    column->addWidget(new ItemOverview(*preview, _content));
  } else {
    column->addWidget(smallLine(QStringLiteral("It can't be shown until its data is fixed (Edit as JSON)."), _content));
  }
  column->addStretch();
  layout()->addWidget(_content);
}

// Shows the item as others will meet it: its facts, its effects in words, the chat card, the
// inventory entry and, if it has one, a sample attack. The entry must parse as an item, since the
// result is dereferenced unchecked on the next line.
ItemOverview::ItemOverview(const rules::ContentEntry& entry, QWidget* parent) : QWidget(parent) {
  const rules::ItemData& item = *entry.parsedAs<rules::ItemData>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const QString name = QString::fromStdString(entry.name());
  column->addWidget(new characters::OverviewHeading(name, QString::fromStdString(item.description()), this));
  std::vector<std::pair<QString, QString>> facts;
  // Collects label and value pairs in the order they are to appear. Values that are merely absent,
  // such as the type or the ammunition, are passed on as empty strings, while the facts behind an
  // if are left out altogether.
  const auto fact = [&facts](const char* label, const std::string& value) {
    facts.emplace_back(QString::fromUtf8(label), QString::fromStdString(value));
  };
  fact("Kind", std::string(rules::label(item.category())));
  fact("What it is", item.type().value_or(""));
  if (item.rarity()) fact("Rarity", std::string(rules::label(*item.rarity())));
  // Zero and negative bonuses give no fact, so the plus sign fits each value that gets here.
  if (item.bonus() > 0) fact("Magic bonus", "+" + std::to_string(item.bonus()));
  // An attunement may be present without being required, and then counts as none. The result also
  // decides the effects heading and the note after the inventory entry.
  const bool attuned = item.attunement() && item.attunement()->required();
  if (attuned) fact("Attunement", item.attunement()->label());
  if (item.light()) {
    // Bright before dim: 20 and 40 give "20/40 ft".
    fact("Light", std::to_string(item.light()->bright()) + "/" + std::to_string(item.light()->dim()) + " ft");
  }
  if (item.charges()) {
    // The way they come back is added only if known: 7 charges with "1d6 at dawn" read "7 (regains
    // 1d6 at dawn)".
    std::string charges = std::to_string(item.charges()->max());
    if (item.charges()->recharge()) charges += " (regains " + *item.charges()->recharge() + ")";
    fact("Charges", charges);
  }
  if (const auto& weapon = item.weapon()) {
    fact("Weapon", weapon->kind());
    // A versatile weapon's other dice follow in brackets: 1d8 with 1d10 gives 1d8, the damage type
    // and then "(1d10 two-handed)".
    std::string damage = weapon->damage() + " " + std::string(rules::label(weapon->damageType()));
    if (weapon->versatile()) damage += " (" + *weapon->versatile() + " two-handed)";
    fact("Damage", damage);
    if (weapon->range()) fact("Range", weapon->range()->label());
    std::string properties;
    for (const rules::WeaponProperty property : weapon->properties()) {
      // The comma goes in only when something stands before it, so a single property has none and
      // an empty list gives an empty string.
      if (!properties.empty()) properties += ", ";
      properties += rules::label(property);
    }
    fact("Properties", properties);
    if (weapon->mastery()) fact("Mastery", std::string(rules::label(*weapon->mastery())));
    fact("Ammunition", weapon->ammunition().value_or(""));
  }
  if (const auto& armor = item.armor()) {
    // A shield is named by itself; the other categories get the word armor after their label.
    fact("Armor", armor->category() == rules::ArmorCategory::shield
                      ? std::string("Shield")
                      : std::string(rules::label(armor->category())) + " armor");
    fact("Armor Class", armor->armorClassLabel());
    if (armor->strength()) fact("Strength", std::to_string(*armor->strength()));
    if (armor->stealthDisadvantage()) fact("Stealth", "Disadvantage");
  }
  fact("Cost", item.cost());
  fact("Weight", item.weight());
  column->addWidget(new characters::FactsRow(facts, this));

  // An item without effects gets no heading either.
  if (!item.effects().empty()) {
    column->addWidget(new characters::SectionHeading(attuned ? QStringLiteral("While attuned") : QStringLiteral("While equipped"),
                                                     nullptr, this));
    for (const rules::Effect& effect : item.effects()) column->addWidget(smallLine(describeEffect(effect), this));
  }
  column->addWidget(new characters::SectionHeading(QStringLiteral("In the chat"), nullptr, this));
  auto* card = new ContentCard(entry, {}, this);
  // Fixed, so the preview doesn't stretch with the page. Its text wraps at this width, and the
  // height has to follow from that.
  card->setFixedWidth(340);
  column->addLayout(leftAlignedRow(card));
  column->addWidget(new characters::SectionHeading(QStringLiteral("In the inventory"), nullptr, this));
  // The inventory entry in small: the name, a summary line that may wrap, and a thin rule below.
  auto* inventory = new QWidget(this);
  inventory->setObjectName(QStringLiteral("review-inventory"));
  auto* lines = new QVBoxLayout(inventory);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->addWidget(styledLabel(name, appTheme().text.bodyMedium, inventory));
  lines->addWidget(smallLine(itemSummary(item, true), inventory));
  lines->addSpacing(4);
  lines->addWidget(thinRule(inventory));
  column->addWidget(inventory);
  if (attuned) {
    column->addWidget(spellNote(
        QStringLiteral("Its modifiers work once a character attunes to it, which they do on the sheet; at most three at once."),
        this));
  }
  // Not each item yields an attack. Without one the section is left out and the page ends with the
  // inventory entry or the attunement note.
  if (const std::optional<rules::SampleAttack> attack = rules::sampleAttack(item)) {
    // The ability comes from the computed attack, so the heading names the one the numbers were
    // made with.
    const QString ability = reviewText(rules::label(attack->ability));
    column->addWidget(spellHeading(QStringLiteral("Its attack"),
                                   QStringLiteral("With 16 ") + ability + QStringLiteral(", proficient, at level 1"), this));
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("review-attack"));
    // The rule lies across the full width, with the cells in one row beneath it.
    auto* ruled = new QVBoxLayout(row);
    ruled->setContentsMargins(0, 0, 0, 0);
    ruled->setSpacing(6);
    ruled->addWidget(thinRule(row));
    // Name and damage have a stretch of 2, the range 1 and the bonus 0, so the bonus keeps about
    // its own width while the name and damage columns get twice the range's share.
    auto* cells = new QHBoxLayout;
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(16);
    ruled->addLayout(cells);
    // Each column's lines sit together at the top, however many lines the others have.
    auto* named = new QVBoxLayout;
    named->setSpacing(2);
    named->addWidget(styledLabel(name, appTheme().text.bodyMedium.withWeight(QFont::DemiBold), row));
    if (!attack->properties.empty()) named->addWidget(smallLine(QString::fromStdString(attack->properties), row));
    named->addStretch();
    cells->addLayout(named, 2);
    // A negative number brings its own minus sign, so only zero and above need a sign added: 5
    // becomes "+5", 0 becomes "+0" and -1 stays "-1".
    const QString bonus = (attack->attackBonus >= 0 ? QStringLiteral("+") : QString()) + QString::number(attack->attackBonus);
    cells->addWidget(styledLabel(bonus, appTheme().text.bodyMedium.withWeight(QFont::DemiBold), row), 0, Qt::AlignTop);
    auto* damage = new QVBoxLayout;
    damage->setSpacing(2);
    // A versatile weapon's "One-handed" and "Two-handed" in small text on the damage's baseline.
    const TextStyle& small = appTheme().text.bodySmall;
    // Filled with the size in pixels, the color and the label, in that order. The space after the
    // span separates it from the damage.
    const QString smallSpan = QStringLiteral("<span style=\"font-size:%1px; color:%2\">%3</span> ");
    for (const rules::SampleDamage& line : attack->damage) {
      QLabel* text = styledLabel(QString(), appTheme().text.bodyMedium, row);
      // Set outright instead of left to Qt's guess, because a line without the span is
      // HTML-escaped all the same.
      text->setTextFormat(Qt::RichText);
      // The size is filled in first, then color and label in one call, so a percent sign and digit
      // inside the label isn't taken for another placeholder. Label and damage text are escaped,
      // as a "<" in them would otherwise be read as markup. A line without a label gets no span.
      text->setText((line.label ? smallSpan.arg(small.font().pixelSize())
                                      .arg(small.color.name(), QString::fromStdString(*line.label).toHtmlEscaped())
                                : QString()) +
                    QString::fromStdString(line.text).toHtmlEscaped());
      damage->addWidget(text);
    }
    damage->addStretch();
    cells->addLayout(damage, 2);
    QLabel* range = styledLabel(QString::fromStdString(attack->range), appTheme().text.bodyMedium, row);
    // The label fills its cell, so the text itself is aligned: to the right edge, and to the top
    // to stay level with the first lines of the other columns.
    range->setAlignment(Qt::AlignRight | Qt::AlignTop);
    cells->addWidget(range, 1);
    column->addWidget(row);
  }
}

// -- summary ---------------------------------------------------------------------------------------------

ItemSummary::ItemSummary(QWidget* parent) : QWidget(parent) {
  // The three labels are made once and kept; refresh() only changes their texts, so the rail needs
  // no rebuilding while the user types. The title is given the words to show for a blank name.
  setObjectName(QStringLiteral("item-summary"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  _title = new SummaryTitle(appTheme().text.titleSmall, QStringLiteral("Unnamed item"), this);
  _kind = smallLine(QString(), this);
  _magic = smallLine(QString(), this);
  column->addWidget(_title);
  column->addWidget(_kind);
  column->addWidget(_magic);
}

// The name comes as an argument of its own, beside the draft. It goes to the title uncut, since
// the title does the shortening and must be able to cut it again when the rail's width changes.
void ItemSummary::refresh(const QString& name, const rules::ItemDraft& draft) {
  _title->setName(name);
  _kind->setText(QString::fromStdString(rules::itemKindLine(draft.data())));
  // A hidden label takes no room in the column, so a mundane item's summary ends with its kind and
  // no blank line follows.
  _magic->setVisible(draft.magic());
  _magic->setText(QString::fromStdString(rules::magicLine(draft.data())));
}

}  // namespace app::content_editors
