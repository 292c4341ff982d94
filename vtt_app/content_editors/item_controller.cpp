/*
 * Runs the item editor's steps over a single draft. `page` builds the widget for a step and hands
 * it a pointer to the draft; the page edits that in place and reports back, and the `changed`
 * signal then refreshes the open page and the summary. Step labels, titles, gaps and the offer of
 * the gear step are worked out from the draft at each call, so nothing has to be kept in step with
 * the category. Pages and summaries point back into the controller, which must outlive them.
 */
#include "vtt_app/content_editors/item_controller.h"

#include <algorithm>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/item_steps.h"

namespace app::content_editors {

using rules::ItemCategory;
using rules::ItemStep;

namespace {

// These are the categories for which `page` has a gear form: the weapon form, or the armor form
// that a shield shares.
bool hasGear(ItemCategory category) {
  return category == ItemCategory::weapon || category == ItemCategory::armor || category == ItemCategory::shield;
}

}  // namespace

QString gearNote(ItemCategory category) {
  const std::string_view label = rules::label(category);
  // The length is passed along because a string view need not end in a null character.
  const QString named = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())).toLower();
  const bool bare = category == ItemCategory::ammunition || category == ItemCategory::gear;
  return QStringLiteral("Not for ") + (bare ? QString() : QStringLiteral("a ")) + named;
}

// The base class takes only the name, so the parent is set separately.
ItemRulesController::ItemRulesController(const base::Json& data, QString name, QObject* parent)
    : RulesController(std::move(name)), _draft(data) {
  setParent(parent);
}

// Lists the steps in the order of the word table. An unsuitable gear step stays in the list,
// marked as not offered and with a note saying why, so the number of steps is the same for each
// category. Ask again after the category changes, since labels and offer depend on it.
std::vector<RulesStep<ItemStep>> ItemRulesController::steps() const {
  const ItemCategory category = _draft.category();
  std::vector<RulesStep<ItemStep>> steps;
  for (const auto& word : rules::kItemStepWords) {
    const std::string_view label = rules::labelFor(word.value, category);
    RulesStep<ItemStep> step{.step = word.value,
                             .label = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()))};
    if (word.value == ItemStep::gear && !hasGear(category)) {
      step.offered = false;
      step.note = gearNote(category);
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

// Builds a new page on each call, filled with the present state and then refreshed on every
// change. The connections name the page's own widget as receiver, so Qt drops them when it is
// deleted.
QWidget* ItemRulesController::page(ItemStep step, const rules::ContentLibrary& library, GoToStep goTo) {
  if (step == ItemStep::review) {
    auto* review = new ItemReviewStep(std::move(goTo));
    const auto show = [this, review] { review->show(preview(), _draft.category(), itemGapList()); };
    show();
    connect(this, &RulesControllerBase::changed, review, show);
    return new characters::StepPage({review});
  }
  // The draft is passed by address. `take` assigns into the same object, so that pointer still
  // holds after the data is replaced. The name is the one at the time the page is built; later
  // typing comes back through `onName`.
  ItemStepOptions options{.draft = &_draft,
                          .onChanged = [this] { touched(); },
                          .onRestart = [this] { restarted(); },
                          .name = name(),
                          .onName = [this](const QString& typed) { setName(typed); },
                          .library = library,
                          .kept = &keptLight()};
  ItemStepBody* body = nullptr;
  switch (step) {
    case ItemStep::kind:
      body = new ItemKindStep(std::move(options));
      break;
    case ItemStep::basics:
      body = new ItemBasicsStep(std::move(options));
      break;
    case ItemStep::gear:
      // The form is chosen once, when the page is built. A later change of category refreshes the
      // page but doesn't swap the form; that takes another call to `page`.
      if (_draft.weapon()) {
        body = new ItemWeaponStep(std::move(options));
      } else {
        body = new ItemArmorStep(std::move(options));
      }
      break;
    case ItemStep::magic:
      // Filled in for this step alone, as it means collecting and sorting all the library's
      // spells.
      options.context = modifierContext(library);
      body = new ItemMagicStep(std::move(options));
      break;
    // Already handled at the top; listed so that the switch names each step. `body` stays null
    // here, which leads to the empty page below.
    case ItemStep::review:
      break;
  }
  if (!body) return new characters::StepPage({});
  body->refresh();
  connect(this, &RulesControllerBase::changed, body, [body] { body->refresh(); });
  return new characters::StepPage({body});
}

// In the gear step, any category besides weapon and shield gets the armor wording, even one for
// which the step isn't offered. `explainer` falls back in the same way.
QString ItemRulesController::title(ItemStep step, ItemCategory category) {
  switch (step) {
    case ItemStep::kind:
      return QStringLiteral("What kind of item?");
    case ItemStep::basics:
      return QStringLiteral("Name your item");
    case ItemStep::gear:
      if (category == ItemCategory::weapon) return QStringLiteral("How does it fight?");
      if (category == ItemCategory::shield) return QStringLiteral("How much does it add?");
      return QStringLiteral("How does it protect?");
    case ItemStep::magic:
      return QStringLiteral("Is it magic?");
    case ItemStep::review:
      return QStringLiteral("Look it over");
  }
  return {};
}

QString ItemRulesController::explainer(ItemStep step, ItemCategory category) {
  switch (step) {
    case ItemStep::kind:
      return QStringLiteral(
          "The kind says where it sits in the Library and on a character's sheet, and what the next steps ask. A "
          "magic item is any of these; the Magic step comes later.");
    case ItemStep::basics:
      return QStringLiteral(
          "What players read on its page and in their inventory. Cost and weight are as written, such as 15 GP or 3 "
          "lb.");
    case ItemStep::gear:
      if (category == ItemCategory::weapon) {
        return QStringLiteral(
            "What the sheet's attack table rolls with it. A magic weapon starts from the weapon it is, such as a "
            "Longsword.");
      }
      if (category == ItemCategory::shield) {
        return QStringLiteral("What it adds to the Armor Class while it's held. Most shields add 2.");
      }
      return QStringLiteral(
          "What the sheet's Armor Class counts while it's worn. Magic armor starts from the armor it is, such as a "
          "Breastplate.");
    case ItemStep::magic:
      return QStringLiteral(
          "A magic item has a rarity, and may need attuning, hold charges, add to its attacks or AC, and change the "
          "sheet while it is attuned or equipped.");
    case ItemStep::review:
      return QStringLiteral(
          "This is the item as players will see it: its page, its card in the chat and its line in the inventory. Go "
          "back to any step to change it.");
  }
  return {};
}

// The lambda reads the name and the draft again on each change, so the summary follows both.
QWidget* ItemRulesController::summary(const rules::ContentLibrary& /*library*/) {
  auto* view = new ItemSummary;
  view->refresh(name(), _draft);
  connect(this, &RulesControllerBase::changed, view, [this, view] { view->refresh(name(), _draft); });
  return view;
}

// A gap that doesn't block still gets an entry, with no text. Three gaps of which the second
// blocks give three entries, the first and third empty, so positions match those in `itemGapList`.
std::vector<RulesGap> ItemRulesController::gaps() const {
  std::vector<RulesGap> gaps;
  for (const rules::ItemGap& gap : itemGapList()) {
    std::optional<QString> text;
    if (gap.blocking) text = QString::fromStdString(*gap.blocking);
    gaps.push_back({.blocking = std::move(text)});
  }
  return gaps;
}

std::vector<rules::ItemGap> ItemRulesController::itemGapList() const {
  return rules::itemGaps(name().toStdString(), _draft);
}

ModifierContext ItemRulesController::modifierContext(const rules::ContentLibrary& library) {
  ModifierContext context{.levelLabel = QStringLiteral("Your character level"),
                          .fromLevelLabel = QStringLiteral("From character level"),
                          .forItem = true};
  for (const rules::ContentEntry* spell : library.ofKind(rules::ContentKind::spell)) {
    context.spells.push_back({.key = spell->key(), .name = spell->name()});
  }
  // Plain character-code order.
  std::stable_sort(context.spells.begin(), context.spells.end(),
                   [](const rules::KeyedName& a, const rules::KeyedName& b) { return a.name < b.name; });
  return context;
}

}  // namespace app::content_editors
