/*
 * Edits one feature, trait or benefit of a JSON document, along with the options it may offer. The
 * widgets keep no copy of the document: they ask the host's getter for the feature on each use and
 * find an option again by its identity mark, so a list that moves in memory does no harm. An edit
 * writes to the JSON and then reports through the host's callback, while a refresh goes the other
 * way and fills the fields from the JSON. Level controls are built anew after a change of levels;
 * option cards are kept by mark, so the card being typed in survives a refresh.
 */
#include "vtt_app/content_editors/features/feature_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/modifiers/modifier_fields.h"
#include "vtt_app/content_editors/modifiers/modifier_list.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/edited_json.h"

namespace app::content_editors {

using base::Json;

namespace {

// The highest level on offer in the level menus; at this level there is nothing later to repeat
// at.
constexpr int kPaneLastLevel = 20;

QString levelText(int level) { return QStringLiteral("Level %1").arg(level); }

QString storedText(const Json* map, const char* key) {
  // A null map gives an empty text, so a field whose item is gone is shown blank.
  return map ? QString::fromStdString(rules::editedText(*map, key)) : QString();
}

// The list under `key`, stored first as an empty list when it is missing or not a list.
Json& listAt(Json& map, const char* key) {
  // A value of another type under the key is replaced and lost. The write is not reported through
  // a change callback, so a pane that merely opens can alter the document silently.
  if (!rules::editedList(map, key)) map[key] = Json::array();
  return map[key];
}

// Looks an item up by its mark and not by index or address, as both can change when the list is
// edited. The pointer is good until the list changes again; null means the item is gone.
Json* byMark(Json* list, rules::JsonIdentity mark) {
  if (!list || !list->is_array()) return nullptr;
  for (Json& item : *list) {
    if (rules::jsonIdentity(item) == mark) return &item;
  }
  return nullptr;
}

QString subtitleFor(rules::FeatureKind kind) {
  switch (kind) {
    case rules::FeatureKind::feature:
      return QStringLiteral("The player picks options, such as a Fighting Style");
    case rules::FeatureKind::trait:
      return QStringLiteral("The player picks options, such as a skill or a damage type");
    case rules::FeatureKind::benefit:
      // Benefits share the general wording at the end of the function, which also covers a value
      // outside the enum.
      break;
  }
  return QStringLiteral("The player picks options, such as a damage type");
}

}  // namespace

// New options start with the same key and an empty name, so neither can tell two of them apart.
// The pane goes by marks for that reason.
Json newOption() {
  return Json{{"key", "option"}, {"name", ""}, {"description", ""}, {"effects", Json::array()}};
}

// ----- OptionCard -----

OptionCard::OptionCard(OptionCardOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  // Builds the widgets once with no stored values in them; the refresh() at the end fills them
  // from the option.
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(8);
  // The field hands over the typed text and write() finds the option again, so the card never
  // holds a pointer into the document.
  _name = new SpellField({.onChanged = [this](const QString& typed) { write("name", Json(typed.toStdString())); },
                          .label = _options.nameLabel},
                         this);
  _name->setObjectName(QStringLiteral("option-name"));
  top->addWidget(_name, 1);
  _remove = new BrindleIconButton(icons::trash, this);
  _remove->setObjectName(QStringLiteral("remove-option"));
  _remove->setTooltip(_options.removeLabel);
  top->addWidget(_remove, 0, Qt::AlignBottom);
  column->addLayout(top);

  _description = new SpellTextBox(
      {.onChanged = [this](const QString& typed) { write("description", Json(typed.toStdString())); },
       .label = QStringLiteral("Description"),
       .lines = 2},
      this);
  _description->setObjectName(QStringLiteral("option-description"));
  column->addWidget(_description);

  // Cards that do not offer this leave the toggle out, and refresh() checks for it before setting
  // a value.
  if (_options.showRepeatable) {
    _repeatable = new BrindleToggleRow(
        BrindleToggleLook::switchTrack, QStringLiteral("Can be taken more than once"), false,
        [this](bool on) {
          // The option is looked up when the switch is pressed, since it may have moved or gone
          // since the card was built.
          Json* option = _options.option();
          if (!option || !option->is_object()) return;
          // Off is the key's absence, never false.
          if (on) {
            (*option)["repeatable"] = true;
          } else {
            option->erase("repeatable");
          }
          // Sets the switch from what was stored before the host hears of the change, so the two
          // agree.
          refresh();
          if (_options.onChanged) _options.onChanged();
        },
        this);
    _repeatable->setObjectName(QStringLiteral("option-repeatable"));
    _repeatable->setSubtitle(QStringLiteral("Each take uses a pick, such as Agonizing Blast for a second cantrip"));
    column->addWidget(_repeatable);
  }

  column->addWidget(brindleDivider(this));
  column->addWidget(styledLabel(QStringLiteral("What it gives"), text.bodySmall, this));
  column->addWidget(spellNote(QStringLiteral("The modifiers a player gets when they pick this."), this));
  // Makes sure the effects list exists before the modifier list is built on it.
  if (Json* option = _options.option(); option && option->is_object()) listAt(*option, "effects");
  _modifiers = new ModifierList({.effects =
                                     [this]() -> Json& {
                                       // The getter has to return a reference even when the option
                                       // is gone. This stand-by value is reset to null on each
                                       // such call, so nothing written to it earlier is seen
                                       // again.
                                       static Json none;
                                       Json* option = _options.option();
                                       if (!option || !option->is_object()) return none = Json();
                                       return listAt(*option, "effects");
                                     },
                                 .onChanged = _options.onChanged,
                                 .context = _options.context},
                                this);
  column->addWidget(_modifiers);
  setOnRemove(_options.onRemove);
  refresh();
}

void OptionCard::setOnRemove(std::function<void()> onRemove) {
  // Stored as well as passed on, so the options stay in step with the button. The pane hands over
  // an empty function while a single option is left, which leaves that card without a removal to
  // run.
  _options.onRemove = std::move(onRemove);
  _remove->setOnPressed(_options.onRemove);
}

void OptionCard::refresh() {
  // A getter that finds nothing gives null here; the fields then go blank and the switch goes off.
  const Json* option = _options.option();
  _name->setValue(storedText(option, "name"));
  _description->setValue(storedText(option, "description"));
  if (_repeatable) {
    // Only a stored true turns the switch on. A missing key reads as null and a number or text is
    // not a boolean, so both count as off, and get() is not reached with a type it would throw on.
    _repeatable->setValue(option && option->is_object() && option->value("repeatable", Json()).is_boolean() &&
                          option->value("repeatable", Json()).get<bool>());
  }
  _modifiers->refresh();
}

void OptionCard::write(const char* key, Json value) {
  // An edit that arrives after the option was removed is dropped, with neither a write nor a
  // report.
  Json* option = _options.option();
  if (!option || !option->is_object()) return;
  (*option)[key] = std::move(value);
  if (_options.onChanged) _options.onChanged();
}

void OptionCard::paintEvent(QPaintEvent*) { paintEditorPanel(*this); }

// ----- FeaturePane -----

FeaturePane::FeaturePane(FeaturePaneOptions options, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _context(std::make_shared<const ModifierContext>(_options.context)) {
  // The widgets are made once, in the order they appear. What depends on the stored feature, such
  // as the levels, the amount and the option cards, is left to refresh() at the end.
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(12);

  // Read before the field exists, as it both fills the field and decides whether the pane opens
  // with the cursor in it.
  const QString current = storedText(feature(), "name");
  _name = new SpellField({.value = current,
                          .onChanged =
                              [this](const QString& typed) {
                                // Fetched for each keystroke. When the feature is gone the text is
                                // ignored and the host is not told.
                                if (Json* f = feature(); f && f->is_object()) {
                                  (*f)["name"] = typed.toStdString();
                                  changed();
                                }
                              },
                          .label = QStringLiteral("Name")},
                         this);
  _name->setObjectName(QStringLiteral("feature-name"));
  _column->addWidget(_name);
  // A new feature is named first.
  if (current.isEmpty()) {
    QLineEdit* edit = _name->lineEdit();
    // Once the pane is in its window, after whatever the host focuses on showing it.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
  }

  // Benefits have no levels to set. Without this widget buildLevels() returns at once.
  if (_options.kind != rules::FeatureKind::benefit) {
    _levels = new QWidget(this);
    _column->addWidget(_levels);
  }

  _description = new SpellTextBox(
      {.onChanged =
           [this](const QString& typed) {
             if (Json* f = feature(); f && f->is_object()) {
               (*f)["description"] = typed.toStdString();
               changed();
             }
           },
       .label = QStringLiteral("Description"),
       .help = QStringLiteral("What players read on the sheet"),
       .lines = 3},
      this);
  _description->setObjectName(QStringLiteral("feature-description"));
  _column->addWidget(_description);

  _column->addWidget(new characters::SectionHeading(QStringLiteral("Modifiers"), nullptr, this));
  _column->addWidget(spellNote(
      QStringLiteral("What the sheet works out from this feature. Leave it empty for a feature that is only text."),
      this));
  // Stored ahead of the modifier list for the same reason as in an option card: the list below
  // edits it in place.
  if (Json* f = feature(); f && f->is_object()) listAt(*f, "effects");
  _modifiers = new ModifierList({.effects =
                                     [this]() -> Json& {
                                       // Stands in when the feature is gone, and is cleared on
                                       // each such call so that stray edits do not pile up in it.
                                       static Json none;
                                       Json* f = feature();
                                       if (!f || !f->is_object()) return none = Json();
                                       return listAt(*f, "effects");
                                     },
                                 .onChanged = [this] { changed(); },
                                 .context = _options.context},
                                this);
  _column->addWidget(_modifiers);

  // Starts as off without looking at the data; refreshChoice() sets it from the presence of a
  // stored choice.
  _choice = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Offers a choice"), false,
                                 [this](bool on) { switchChoice(on); }, this);
  _choice->setObjectName(QStringLiteral("feature-choice"));
  _choice->setSubtitle(subtitleFor(_options.kind));
  _column->addWidget(_choice);

  _choiceBody = new QWidget(this);
  // Holds the amount field, the cards and the add button, from top to bottom. The amount field is
  // made later and inserted at the top, so the other two can be placed now.
  _choiceColumn = new QVBoxLayout(_choiceBody);
  _choiceColumn->setContentsMargins(0, 0, 0, 0);
  _choiceColumn->setSpacing(12);
  auto* cards = new QWidget(_choiceBody);
  _cardColumn = new QVBoxLayout(cards);
  _cardColumn->setContentsMargins(0, 0, 0, 0);
  _cardColumn->setSpacing(12);
  _choiceColumn->addWidget(cards);
  _addOption = new BrindleButton(QStringLiteral("Add option"), BrindleButtonKind::text, _choiceBody);
  _addOption->setObjectName(QStringLiteral("add-option"));
  _addOption->setIcon(icons::add);
  _addOption->setOnPressed([this] { addOption(); });
  _choiceColumn->addWidget(_addOption, 0, Qt::AlignLeft);
  _column->addWidget(_choiceBody);

  _removeFeature = new BrindleButton(
      QStringLiteral("Remove %1").arg(QString::fromUtf8(rules::featureKindName(_options.kind))),
      BrindleButtonKind::text, this);
  _removeFeature->setObjectName(QStringLiteral("remove-feature"));
  _removeFeature->setIcon(icons::trash);
  _removeFeature->setColor(palette::secondary);
  _removeFeature->setOnPressed([this] {
    // The callback is read at the press. The host does the removing; the pane leaves the document
    // alone.
    if (_options.onRemove) _options.onRemove();
  });
  _column->addWidget(_removeFeature, 0, Qt::AlignLeft);
  _column->addStretch();
  // Comes last because it touches the fields, the modifier list and the choice body made above.
  refresh();
}

// Asks the host again on each call. The pointer must not be kept past an edit, and it is null when
// the host gives no getter.
Json* FeaturePane::feature() const { return _options.feature ? _options.feature() : nullptr; }

Json* FeaturePane::options() const {
  // Null stands for a feature that is gone, one without a choice and a choice without a proper
  // list. Callers treat the three alike, as nothing to edit.
  Json* f = feature();
  if (!f || !f->is_object()) return nullptr;
  Json* choice = rules::editedObject(*f, "choice");
  return choice ? rules::editedList(*choice, "options") : nullptr;
}

void FeaturePane::changed() {
  if (_options.onChanged) _options.onChanged();
}

void FeaturePane::refresh() {
  const Json* f = feature();
  // Also meant for the host to call after it changed the document by other means, since the pane
  // does not notice that by itself.
  _name->setValue(storedText(f, "name"));
  _description->setValue(storedText(f, "description"));
  _modifiers->refresh();
  buildLevels();
  refreshChoice();
}

void FeaturePane::storeLevels(std::vector<int> levels) {
  Json* f = feature();
  // Without a feature to write to, the pick is dropped and the controls stay as they are.
  if (!f || !f->is_object()) return;
  // Callers may pass levels in any order and with repeats: 6, 2, 6 is stored as 2, 6. Sorting has
  // to come first, as unique() drops only neighbours that are equal.
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  (*f)["levels"] = levels;
  // The controls are built from the stored levels before the host is told, so the pane already
  // shows the new state if the host looks at it.
  buildLevels();
  changed();
}

void FeaturePane::buildLevels() {
  // A benefit has no level row.
  if (!_levels) return;
  // The controls are made afresh; the one whose pick led here may still be on the stack.
  for (QObject* child : _levels->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) {
      widget->hide();
      widget->deleteLater();
    }
  }
  // A widget takes no second layout while it has one, so the old layout goes at once. Deleting it
  // leaves the widgets it arranged alone.
  delete _levels->layout();
  // Cleared so that no member still points to a control that is waiting to be deleted, also when
  // the function returns early below.
  _levelSelect = nullptr;
  _again = nullptr;
  _chips.clear();
  const Json* f = feature();
  if (!f) return;
  const std::vector<int> levels = rules::featureLevels(*f);
  // front() needs at least one entry, so featureLevels() has to give one even for a feature stored
  // with an empty list.
  const int first = levels.front();

  // A trait has a single starting level, so it gets one menu and neither chips nor a way to
  // repeat.
  if (_options.kind == rules::FeatureKind::trait) {
    auto* row = new QHBoxLayout(_levels);
    row->setContentsMargins(0, 0, 0, 0);
    std::vector<BrindleMenuItem> items{{.value = 1, .label = QStringLiteral("Always")}};
    for (int n = 2; n <= kPaneLastLevel; ++n) items.push_back({.value = n, .label = levelText(n)});
    _levelSelect = new BrindleSelect(std::move(items), _levels);
    _levelSelect->setObjectName(QStringLiteral("trait-level"));
    _levelSelect->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("From character level")});
    _levelSelect->setValue(first);
    // Captures the level shown when the menu was built. That stays right because each stored
    // change builds a new menu.
    _levelSelect->setOnChanged([this, first](const QVariant& value) {
      const int picked = value.toInt();
      // Picking the level already shown neither rewrites the list nor reports a change.
      if (picked == first) return;
      // "Always" is stored as an empty list and not as level 1; picking level 5 stores a list with
      // just 5.
      storeLevels(picked == 1 ? std::vector<int>{} : std::vector<int>{picked});
    });
    row->addWidget(_levelSelect);
    row->addStretch();
    return;
  }

  auto* wrap = new WrapLayout(8, 8, _levels);
  wrap->setContentsMargins(0, 0, 0, 0);
  std::vector<BrindleMenuItem> items;
  for (int i = 1; i <= kPaneLastLevel; ++i) {
    // The current level stays on offer even below the minimum, so the menu can show it. With a
    // minimum of 3 and a feature at 1, the choices are 1 and then 3 to 20.
    if (i >= _options.minLevel || i == first) items.push_back({.value = i, .label = levelText(i)});
  }
  _levelSelect = new BrindleSelect(std::move(items), _levels);
  _levelSelect->setObjectName(QStringLiteral("comes-at"));
  _levelSelect->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Comes at")});
  _levelSelect->setValue(first);
  // The old first level is replaced, not kept as a repeat. With 2, 6 and 10 stored, picking 7
  // gives 7 and 10; picking 4 gives 4, 6 and 10.
  _levelSelect->setOnChanged([this, levels](const QVariant& value) {
    const int picked = value.toInt();
    // Repeats at or below the new first level go.
    std::vector<int> next{picked};
    for (std::size_t i = 1; i < levels.size(); ++i) {
      if (levels[i] > picked) next.push_back(levels[i]);
    }
    storeLevels(std::move(next));
  });
  wrap->addWidget(_levelSelect);

  // Starts at the second entry, because the first is what the menu above shows. The first level
  // therefore has no chip and cannot be removed here.
  for (std::size_t i = 1; i < levels.size(); ++i) {
    const int again = levels[i];
    auto* chip = new BrindleChip(QStringLiteral("Again at %1").arg(again), _levels);
    chip->setObjectName(QStringLiteral("again-%1").arg(again));
    chip->setDeleteTooltip(QStringLiteral("Remove level %1").arg(again));
    // Works on the copy of the levels the row was built from: removing 6 from 2, 6 and 10 stores 2
    // and 10.
    chip->setOnDeleted([this, levels, again] {
      std::vector<int> next;
      for (int level : levels) {
        if (level != again) next.push_back(level);
      }
      storeLevels(std::move(next));
    });
    _chips.push_back(chip);
    wrap->addWidget(chip);
  }

  // A feature that first comes at 20 has no later level, so the button is left out.
  if (first < kPaneLastLevel) {
    std::vector<BrindleMenuEntry> entries;
    for (int i = first + 1; i <= kPaneLastLevel; ++i) {
      // Levels already taken are left off the menu. For 2 and 6 it offers 3 to 5 and 7 to 20.
      if (std::find(levels.begin(), levels.end(), i) == levels.end()) {
        entries.emplace_back(BrindleMenuItem{.value = i, .label = levelText(i)});
      }
    }
    _again = new BrindleMenuButton(QStringLiteral("Again at…"), std::move(entries), _levels);
    _again->setObjectName(QStringLiteral("again-at"));
    _again->setTooltip(QStringLiteral("It comes again at a later level"));
    _again->setOnSelected([this, levels](const QVariant& value) {
      std::vector<int> next = levels;
      // The pick goes at the end whatever its size, and storeLevels() puts it in place: 4 added to
      // 2 and 6 is stored as 2, 4, 6.
      next.push_back(value.toInt());
      storeLevels(std::move(next));
    });
    wrap->addWidget(_again);
  }
}

void FeaturePane::refreshChoice() {
  // Brings the whole choice section in line with the document. It can run after each edit, since
  // it keeps the amount field and the cards whose marks are still there.
  const Json* f = feature();
  const Json* choice = f && f->is_object() ? rules::editedObject(*f, "choice") : nullptr;
  _choice->setValue(choice != nullptr);
  _choiceBody->setVisible(choice != nullptr);

  // The amount field follows the choice map: a choice made afresh starts it afresh.
  const rules::JsonIdentity countMark = choice ? rules::jsonIdentity(*choice) : 0;
  // Compares marks, so an edit inside the same choice keeps the field and its cursor. With no
  // choice the mark is 0, which differs from that of the field's choice, and the field is retired.
  if (_count && countMark != _countMark) {
    _count->hide();
    _count->deleteLater();
    _count = nullptr;
  }
  if (choice && !_count) {
    // Marking needs a writable map, so the choice is found again through the feature. It must be
    // there, as the check above has just found it.
    Json* editable = rules::editedObject(*feature(), "choice");
    _countMark = rules::markJson(*editable);
    // Read after the marking and through the writable pointer, because the marking may have moved
    // the members. A count that is not an object is passed on as no amount.
    const Json* stored = rules::editedObject(*editable, "count");
    _count = new PlainAmountField(
        {.label = QStringLiteral("How many to choose"),
         .amount = stored ? std::optional<Json>(*stored) : std::nullopt,
         .optional = false,
         .context = _context,
         .onChanged =
             [this](std::optional<Json> amount) {
               Json* f2 = feature();
               Json* c = f2 && f2->is_object() ? rules::editedObject(*f2, "choice") : nullptr;
               // A cleared amount is not stored, so the last full one stays in the document.
               if (!c || !amount) return;
               (*c)["count"] = std::move(*amount);
               changed();
             }},
        _choiceBody);
    _count->setObjectName(QStringLiteral("choice-count"));
    // The top place is above the cards, wherever the field was made in the life of the pane.
    _choiceColumn->insertWidget(0, _count);
  }

  // Marking the choice may have moved its members: the options are found afresh.
  Json* list = options();
  // The marks of the options in stored order. Entries that are not objects get no card but stay in
  // the list.
  std::vector<rules::JsonIdentity> order;
  if (list) {
    for (Json& option : *list) {
      if (option.is_object()) order.push_back(rules::markJson(option));
    }
  }
  // Retires the cards whose option is gone. They are hidden first because the deletion waits for
  // the event loop, and the press on such a card may be what led here.
  for (auto it = _cards.begin(); it != _cards.end();) {
    if (std::find(order.begin(), order.end(), it->first) == order.end()) {
      it->second->hide();
      it->second->deleteLater();
      it = _cards.erase(it);
    } else {
      ++it;
    }
  }
  // A choice keeps at least one option, so removal is offered from two options up.
  const bool several = order.size() > 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const rules::JsonIdentity mark = order[i];
    // The lookup adds a null entry for a new mark, and the reference lets the new card fill that
    // entry directly.
    OptionCard*& card = _cards[mark];
    if (!card) {
      // The card gets the mark and not a pointer, so it still finds its option after others were
      // added or removed before it.
      card = new OptionCard({.option = [this, mark] { return byMark(options(), mark); },
                             .context = _options.context,
                             .onChanged = [this] { changed(); },
                             .nameLabel = QStringLiteral("Option name"),
                             .removeLabel = QStringLiteral("Remove option"),
                             .showRepeatable = _options.kind == rules::FeatureKind::feature},
                            _cardColumn->parentWidget());
    } else {
      // A new card has filled itself in its constructor; a kept one has to read its option again.
      card->refresh();
    }
    // Set on old cards as well, since going from one option to two, or back, changes whether the
    // others can be removed.
    card->setOnRemove(several ? std::function<void()>([this, mark] { removeOption(mark); })
                              : std::function<void()>());
    // Inserting a card that is already in the column moves it, so the cards stand in the order of
    // the stored options.
    _cardColumn->insertWidget(static_cast<int>(i), card);
  }
  _order = std::move(order);
}

void FeaturePane::switchChoice(bool on) {
  Json* f = feature();
  if (!f || !f->is_object()) return;
  // A new choice starts complete, with a fixed count of 1 and one blank option, so the body has a
  // card to show at once.
  if (on) {
    Json option = newOption();
    Json choice{{"count", Json{{"type", "fixed"}, {"value", 1}}}, {"options", Json::array({std::move(option)})}};
    (*f)["choice"] = std::move(choice);
    // The option is registered where it now lives in the feature, after the move, and not as the
    // local value it was made from.
    if (_options.added) _options.added->add((*f)["choice"]["options"][0]);
  } else {
    // Drops the count and all options. Switching on again starts from a blank choice and does not
    // bring them back.
    f->erase("choice");
  }
  // The section is redrawn first, so the host finds the cards matching the document when it is
  // told.
  refreshChoice();
  changed();
}

void FeaturePane::addOption() {
  Json* list = options();
  // There is no list to add to when the choice is gone or its options are not a list.
  if (!list) return;
  // A new list, so nothing holds on to the old one's places.
  Json next = *list;
  next.push_back(newOption());
  *list = std::move(next);
  // The assignment above keeps the list at its address, so the pointer still holds, and back() is
  // the new option in its stored place.
  if (_options.added) _options.added->add(list->back());
  refreshChoice();
  changed();
}

void FeaturePane::removeOption(rules::JsonIdentity mark) {
  Json* list = options();
  // Repeats the rule the cards follow, so a late press cannot take the last option away.
  if (!list || list->size() <= 1) return;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (rules::jsonIdentity((*list)[i]) == mark) {
      list->erase(i);
      // The erase shifts the entries behind it, and a mark belongs to one option, so the search
      // ends here.
      break;
    }
  }
  refreshChoice();
  changed();
}

std::vector<OptionCard*> FeaturePane::optionCards() const {
  std::vector<OptionCard*> cards;
  // refreshChoice() makes a card for each mark before it stores the order, so at() finds them. The
  // cards come in the order shown and stay owned by the pane.
  for (rules::JsonIdentity mark : _order) cards.push_back(_cards.at(mark));
  return cards;
}

}  // namespace app::content_editors
