/*
 * Shows a list of effects as a column of folding cards above the host's own JSON and lets the
 * author add, edit and remove them. A card keeps the mark of its effect, not a pointer, and looks
 * the effect up when it needs it, since the array may move its elements. An edit goes from the
 * fields to `changed`, which first refreshes the cards and binds them to the effects' present
 * places and then tells the host. Adding waits for the type picker, so the list and its data are
 * looked up again once the answer is in.
 */
#include "vtt_app/content_editors/modifiers/modifier_list.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/content_editors/grouped_picker.h"
#include "vtt_app/content_editors/modifiers/modifier_catalogue.h"
#include "vtt_app/content_editors/modifiers/modifier_fields.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/effect_schema.h"

namespace app::content_editors {

using base::Json;
using rules::JsonIdentity;

namespace {

constexpr int kPlainTextDepth = 32;
constexpr int kCardMarkSize = 18;

// A value as plain text: members as "key: value" in braces, lists in brackets, texts bare.
QString plainModifierText(const Json& value, int depth = 0) {
  // The outermost value has depth 0, so depths 0 to 32 are written out and anything deeper becomes
  // one ellipsis. This bounds the recursion.
  if (depth > kPlainTextDepth) return QStringLiteral("\u2026");
  // Texts are taken before the fallback below, which would put them in quotes. An object with type
  // "x" and values 1 and 2 reads {type: x, values: [1, 2]}.
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  QStringList parts;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      parts << QString::fromStdString(key) + QStringLiteral(": ") + plainModifierText(member, depth + 1);
    }
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
  }
  if (value.is_array()) {
    for (const Json& item : value) parts << plainModifierText(item, depth + 1);
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
  }
  // Numbers, booleans and null are left here, and their JSON form is already plain.
  return QString::fromStdString(value.dump());
}

}  // namespace

// ----- ModifierCard -----

ModifierCard::ModifierCard(ModifierList* list, JsonIdentity mark, bool added, QWidget* parent)
    : QWidget(parent), _list(list), _mark(mark), _added(added), _open(added) {
  setObjectName(QStringLiteral("modifier-card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  _header = new CardHeader({.top = appTheme().text.titleSmall,
                            .bottom = appTheme().text.bodySmall.withColor(palette::secondary),
                            .markSize = kCardMarkSize,
                            .removeKey = QStringLiteral("remove-modifier"),
                            .removeTooltip = QStringLiteral("Remove modifier"),
                            .onRemove =
                                [list = QPointer<ModifierList>(list), mark] {
                                  // The handler holds the list and the mark by value and uses
                                  // nothing of the card, which may go away as a result of the
                                  // removal.
                                  if (list) list->remove(mark);
                                },
                            .onTap = [this] { setOpen(!_open); }},
                           _open, this);
  _header->setObjectName(QStringLiteral("modifier-header"));
  // The card keeps no copy of the effect; `refresh` puts the title and sentence into these labels.
  _title = _header->topLabel();
  _title->setObjectName(QStringLiteral("modifier-title"));
  _sentence = _header->bottomLabel();
  _sentence->setObjectName(QStringLiteral("modifier-sentence"));
  column->addWidget(_header);
  _body = new QWidget(this);
  _body->setObjectName(QStringLiteral("modifier-body"));
  auto* bodyColumn = new QVBoxLayout(_body);
  bodyColumn->setContentsMargins(14, 4, 14, 14);
  bodyColumn->setSpacing(0);
  column->addWidget(_body);
  _body->setVisible(_open);
  // Editors exist just while the card is open. A folded card has an empty body and a null
  // `_fields`.
  if (_open) buildBody();
}

void ModifierCard::setOpen(bool open) {
  // Opening an open card again would build a second set of editors into the same body.
  if (open == _open) return;
  _open = open;
  _header->setOpen(_open);
  if (_open) {
    buildBody();
  } else {
    // The old editors are hidden at once and deleted later, because the call may come from a
    // handler of one of them that is still running.
    for (QWidget* old : _body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      old->hide();
      old->deleteLater();
    }
    // Cleared right away so that a `refresh` before the deletion does not rebind editors that are
    // on their way out.
    _fields = nullptr;
  }
  _body->setVisible(_open);
}

// Called after the list may have moved its elements. The address is passed on to open editors; a
// folded card or an unknown type has none.
void ModifierCard::refresh(Json& effect) {
  _header->setTexts(modifierTitle(effect), describeModifier(effect, _list->spellNames()));
  if (_fields) _fields->rebind(&effect);
}

void ModifierCard::relayout() {
  // A folded card needs nothing: its editors are built from the current effect and context when it
  // opens.
  if (!_open) return;
  for (QWidget* old : _body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  _fields = nullptr;
  buildBody();
}

void ModifierCard::buildBody() {
  Json* effect = _list->effectByMark(_mark);
  // The effect may already be gone from the data, in which case the body stays empty.
  if (!effect) return;
  if (rules::effectSchema(modifierType(*effect))) {
    // The callbacks capture these copies and not the card, since an answer may arrive after the
    // card was replaced or the list closed. `locate` then gives null, and the other two do
    // nothing.
    const QPointer<ModifierList> list = _list;
    const JsonIdentity mark = _mark;
    _fields = new ModifierFields({.locate = [list, mark]() { return list ? list->effectByMark(mark) : nullptr; },
                                  .context = _list->context(),
                                  .added = _added,
                                  .onChanged =
                                      [list] {
                                        if (list) list->changed();
                                      },
                                  .onRelayout =
                                      [list, mark] {
                                        if (list) list->relayoutCard(mark);
                                      }},
                                 _body);
    _body->layout()->addWidget(_fields);
    return;
  }
  // Not a type the editors know: shown as it is, and left as it is.
  QLabel* raw = styledLabel(plainModifierText(rules::withoutJsonMarks(*effect)), appTheme().text.bodySmall, _body);
  raw->setObjectName(QStringLiteral("modifier-raw"));
  raw->setWordWrap(true);
  // Stored text that looks like markup is shown literally.
  raw->setTextFormat(Qt::PlainText);
  raw->setTextInteractionFlags(Qt::TextSelectableByMouse);
  _body->layout()->addWidget(raw);
}

void ModifierCard::paintEvent(QPaintEvent*) { paintEditorPanel(*this); }

// ----- ModifierList -----

ModifierList::ModifierList(ModifierListOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(8);
  _add = new BrindleButton(QStringLiteral("Add modifier"), BrindleButtonKind::text, this);
  _add->setObjectName(QStringLiteral("add-modifier"));
  _add->setIcon(icons::add);
  // `add` is a coroutine that outlives this press, so it runs detached, with its failures sent to
  // the app log.
  _add->setOnPressed([this] { platform::detach(add(), "Adding a modifier", AppLog::shared().failureSink("content")); });
  _column->addWidget(_add, 0, Qt::AlignLeft);
  // Comes last because it refreshes the cards and needs the column. The options' context is moved
  // out here; read `_context` from now on.
  setContext(std::move(_options.context));
}

void ModifierList::setContext(ModifierContext context) {
  _spellNames.clear();
  // Must run before the context is moved away below. The names serve the sentences that `refresh`
  // writes.
  for (const rules::KeyedName& spell : context.spells) _spellNames[spell.key] = spell.name;
  _context = std::make_shared<const ModifierContext>(std::move(context));
  // Open editors still share the context they were built with, so they are built anew. `refresh`
  // follows, to write the sentences with the new spell names.
  for (ModifierCard* card : _cards.inOrder()) card->relayout();
  refresh();
}

// Asks the host each time instead of keeping the address. Null means there is no source or the
// value is not an array; callers then leave the data alone, except `add`, which may start a list.
Json* ModifierList::list() {
  if (!_options.effects) return nullptr;
  Json& effects = _options.effects();
  return effects.is_array() ? &effects : nullptr;
}

// The pointer holds until the array next grows or shrinks; keep the mark across such a step.
Json* ModifierList::effectByMark(JsonIdentity mark) {
  Json* effects = list();
  return effects ? rules::findMarked(*effects, mark) : nullptr;
}

ModifierCard* ModifierList::card(JsonIdentity mark) const { return _cards.card(mark); }

std::vector<ModifierCard*> ModifierList::cards() const { return _cards.inOrder(); }

void ModifierList::refresh() {
  _cards.follow(list(), _column, [this](const rules::MarkedObject& effect) {
    // An effect recorded by `add` gets a card that starts open and lets a key follow its name. One
    // that came with the data starts folded.
    return new ModifierCard(this, effect.mark, _added.contains(*effect.object), this);
  });
}

void ModifierList::changed() {
  // Runs before the host is told, so the cards already point at the effects' present places if the
  // host calls back into the list.
  refresh();
  if (_options.onChanged) _options.onChanged();
}

void ModifierList::relayoutCard(JsonIdentity mark) {
  if (ModifierCard* shown = card(mark)) shown->relayout();
}

void ModifierList::remove(JsonIdentity mark) {
  Json* effects = list();
  if (!effects) return;
  // Erasing shifts the effects behind it, which makes the open cards' pointers stale until
  // `changed` rebinds them.
  rules::eraseMarked(*effects, mark);
  changed();
}

QCoro::Task<> ModifierList::add() {
  // The list may be destroyed while the picker is open, so after the wait its members are reached
  // through `self` and not through `this`.
  QPointer<ModifierList> self = this;
  // Copied before the wait so that the types offered and the effect made from the pick agree, even
  // if `setContext` runs in between.
  const bool forItem = _context->forItem;
  const std::optional<QString> type = co_await pickModifier(this, forItem);
  if (!type || !self) co_return;
  // Looked up after the wait, as the host's data may have changed meanwhile.
  Json* effects = self->list();
  if (!effects) {
    // A missing list is started; anything else the host holds there is kept as it is.
    if (!self->_options.effects) co_return;
    Json& made = self->_options.effects();
    // Null counts as a list not yet started and becomes an empty array. An object or a text found
    // there is not overwritten.
    if (!made.is_null()) co_return;
    made = Json::array();
    effects = &made;
  }
  Json effect = newModifier(type->toStdString(), forItem);
  // Recorded before the effect is moved into the array and before `changed` runs, because the
  // refresh creates the card and asks `_added` at that moment.
  self->_added.add(effect);
  effects->push_back(std::move(effect));
  self->changed();
}

// ----- the type picker -----

QCoro::Task<std::optional<QString>> pickModifier(QWidget* context, bool forItem) {
  GroupedPickerOptions options{.title = QStringLiteral("What does it do?"),
                               .prefix = QStringLiteral("modifier"),
                               .listName = QStringLiteral("modifier-types"),
                               .groupStyle = appTheme().text.labelMedium.withColor(palette::secondary)};
  // Choices keep the catalogue's order and grouping. The value handed back is the type itself,
  // ready for `newModifier`; an empty answer means that nothing was picked.
  for (const ModifierType& entry : pickableModifiers(forItem)) {
    options.choices.push_back({.group = QString::fromUtf8(entry.group),
                               .title = QString::fromUtf8(entry.title),
                               .blurb = QString::fromUtf8(entry.blurb),
                               .value = QString::fromUtf8(entry.type)});
  }
  co_return co_await pickGroupedChoice(context, std::move(options));
}

}  // namespace app::content_editors
