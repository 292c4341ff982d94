#include "vtt_app/content_editors/modifiers/modifier_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <utility>

#include "platform/state/detached_task.h"
#include "vtt_app/content_editors/modifiers/modifier_catalogue.h"
#include "vtt_app/content_editors/modifiers/modifier_fields.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/effect_schema.h"

namespace app::content_editors {

using base::Json;
using rules::JsonIdentity;

namespace {

constexpr int kPickerSide = 520;
constexpr int kPlainTextDepth = 32;
constexpr int kCardMarkSize = 18;

// A value as plain text: members as "key: value" in braces, lists in brackets, texts bare.
QString plainModifierText(const Json& value, int depth = 0) {
  if (depth > kPlainTextDepth) return QStringLiteral("\u2026");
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
  _header = new BrindlePress(this);
  _header->setObjectName(QStringLiteral("modifier-header"));
  auto* headerLine = new QHBoxLayout(_header);
  headerLine->setContentsMargins(14, 10, 8, 10);
  headerLine->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  _title = styledLabel(QString(), appTheme().text.titleSmall, _header);
  _title->setObjectName(QStringLiteral("modifier-title"));
  _title->setWordWrap(true);
  _sentence = styledLabel(QString(), appTheme().text.bodySmall.withColor(palette::secondary), _header);
  _sentence->setObjectName(QStringLiteral("modifier-sentence"));
  _sentence->setWordWrap(true);
  texts->addWidget(_title);
  texts->addWidget(_sentence);
  headerLine->addLayout(texts, 1);
  _closedMark = new BrindleIconMark(icons::chevronDown, palette::secondary, kCardMarkSize, _header);
  _openMark = new BrindleIconMark(icons::chevronUp, palette::secondary, kCardMarkSize, _header);
  headerLine->addWidget(_closedMark, 0, Qt::AlignVCenter);
  headerLine->addWidget(_openMark, 0, Qt::AlignVCenter);
  auto* remove = new BrindleIconButton(icons::trash, _header);
  remove->setObjectName(QStringLiteral("remove-modifier"));
  remove->setTooltip(QStringLiteral("Remove modifier"));
  remove->setAccessibleName(QStringLiteral("Remove modifier"));
  remove->setOnPressed([list = QPointer<ModifierList>(list), mark] {
    if (list) list->remove(mark);
  });
  headerLine->addWidget(remove, 0, Qt::AlignVCenter);
  _header->setOnTap([this] { setOpen(!_open); });
  _header->setBuilder([](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(state.wash());
    painter.drawRoundedRect(box, 8, 8);
  });
  column->addWidget(_header);
  _body = new QWidget(this);
  _body->setObjectName(QStringLiteral("modifier-body"));
  auto* bodyColumn = new QVBoxLayout(_body);
  bodyColumn->setContentsMargins(14, 4, 14, 14);
  bodyColumn->setSpacing(0);
  column->addWidget(_body);
  _closedMark->setVisible(!_open);
  _openMark->setVisible(_open);
  _body->setVisible(_open);
  if (_open) buildBody();
}

void ModifierCard::setOpen(bool open) {
  if (open == _open) return;
  _open = open;
  _closedMark->setVisible(!_open);
  _openMark->setVisible(_open);
  _header->setSemantics(BrindleSemantics{.label = _title->text(), .expanded = _open});
  if (_open) {
    buildBody();
  } else {
    for (QWidget* old : _body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      old->hide();
      old->deleteLater();
    }
    _fields = nullptr;
  }
  _body->setVisible(_open);
}

void ModifierCard::refresh(Json& effect) {
  const QString title = modifierTitle(effect);
  if (_title->text() != title) {
    _title->setText(title);
    _header->setSemantics(BrindleSemantics{.label = title, .expanded = _open});
  }
  const QString sentence = describeModifier(effect, _list->spellNames());
  if (_sentence->text() != sentence) _sentence->setText(sentence);
  if (_fields) _fields->rebind(&effect);
}

void ModifierCard::relayout() {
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
  if (!effect) return;
  if (rules::effectSchema(modifierType(*effect))) {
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
  _add->setOnPressed([this] { platform::detach(add(), "Adding a modifier", AppLog::shared().failureSink("content")); });
  _column->addWidget(_add, 0, Qt::AlignLeft);
  setContext(std::move(_options.context));
}

void ModifierList::setContext(ModifierContext context) {
  _spellNames.clear();
  for (const rules::KeyedName& spell : context.spells) _spellNames[spell.key] = spell.name;
  _context = std::make_shared<const ModifierContext>(std::move(context));
  for (const auto& [mark, card] : _cards) card->relayout();
  refresh();
}

Json* ModifierList::list() {
  if (!_options.effects) return nullptr;
  Json& effects = _options.effects();
  return effects.is_array() ? &effects : nullptr;
}

Json* ModifierList::effectByMark(JsonIdentity mark) {
  Json* effects = list();
  if (!effects || mark == 0) return nullptr;
  for (Json& effect : *effects) {
    if (rules::jsonIdentity(effect) == mark) return &effect;
  }
  return nullptr;
}

ModifierCard* ModifierList::card(JsonIdentity mark) const {
  const auto found = _cards.find(mark);
  return found == _cards.end() ? nullptr : found->second;
}

std::vector<ModifierCard*> ModifierList::cards() const {
  std::vector<ModifierCard*> inOrder;
  for (JsonIdentity mark : _order) inOrder.push_back(card(mark));
  return inOrder;
}

void ModifierList::refresh() {
  std::vector<JsonIdentity> order;
  std::vector<Json*> effects;
  if (Json* all = list()) {
    std::set<JsonIdentity> seen;
    for (Json& effect : *all) {
      if (!effect.is_object()) continue;
      // A copy of another effect carries its mark: it becomes an effect of its own.
      if (seen.contains(rules::jsonIdentity(effect))) effect.erase(std::string(rules::kDraftMarkKey));
      const JsonIdentity mark = rules::markJson(effect);
      seen.insert(mark);
      order.push_back(mark);
      effects.push_back(&effect);
    }
  }
  std::map<JsonIdentity, ModifierCard*> kept;
  for (std::size_t i = 0; i < order.size(); ++i) {
    ModifierCard* existing = card(order[i]);
    if (!existing) existing = new ModifierCard(this, order[i], _added.contains(*effects[i]), this);
    kept[order[i]] = existing;
    existing->refresh(*effects[i]);
  }
  for (const auto& [mark, old] : _cards) {
    if (!kept.contains(mark)) {
      old->hide();
      old->deleteLater();
    }
  }
  _cards = std::move(kept);
  if (order != _order) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      ModifierCard* shown = _cards[order[i]];
      _column->removeWidget(shown);
      _column->insertWidget(static_cast<int>(i), shown);
      shown->show();
    }
    _order = std::move(order);
  }
}

void ModifierList::changed() {
  refresh();
  if (_options.onChanged) _options.onChanged();
}

void ModifierList::relayoutCard(JsonIdentity mark) {
  if (ModifierCard* shown = card(mark)) shown->relayout();
}

void ModifierList::remove(JsonIdentity mark) {
  Json* effects = list();
  if (!effects) return;
  for (auto it = effects->begin(); it != effects->end();) {
    it = rules::jsonIdentity(*it) == mark ? effects->erase(it) : std::next(it);
  }
  changed();
}

QCoro::Task<> ModifierList::add() {
  QPointer<ModifierList> self = this;
  const bool forItem = _context->forItem;
  const std::optional<QString> type = co_await pickModifier(this, forItem);
  if (!type || !self) co_return;
  Json* effects = self->list();
  if (!effects) {
    // A missing list is started; anything else the host holds there is kept as it is.
    if (!self->_options.effects) co_return;
    Json& made = self->_options.effects();
    if (!made.is_null()) co_return;
    made = Json::array();
    effects = &made;
  }
  Json effect = newModifier(type->toStdString(), forItem);
  self->_added.add(effect);
  effects->push_back(std::move(effect));
  self->changed();
}

// ----- the type picker -----

QCoro::Task<std::optional<QString>> pickModifier(QWidget* context, bool forItem) {
  auto* scroll = new QScrollArea;
  makeScrollClear(*scroll);
  scroll->setObjectName(QStringLiteral("modifier-types"));
  scroll->setFixedSize(kPickerSide, kPickerSide);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(0);
  const std::vector<ModifierType> shown = pickableModifiers(forItem);
  std::vector<QString> groups;
  for (const ModifierType& entry : shown) {
    const QString group = QString::fromUtf8(entry.group);
    if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
  }
  for (const QString& group : groups) {
    QLabel* heading = styledLabel(group, appTheme().text.labelMedium.withColor(palette::secondary), content);
    heading->setObjectName(QStringLiteral("modifier-group"));
    heading->setContentsMargins(16, column->count() == 0 ? 0 : 12, 16, 4);
    column->addWidget(heading);
    for (const ModifierType& entry : shown) {
      if (QString::fromUtf8(entry.group) != group) continue;
      auto* row = new BrindleListRow(QString::fromUtf8(entry.title), content);
      row->setSubtitle(QString::fromUtf8(entry.blurb));
      row->setDense(true);
      const QString type = QString::fromUtf8(entry.type);
      row->setObjectName(QStringLiteral("modifier-") + type);
      row->setOnTap([row, type] { closeBrindleDialog(row, type); });
      column->addWidget(row);
    }
  }
  column->addStretch();
  setClearScrollWidget(*scroll, content);
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("modifier-cancel"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel); });
  auto dialog =
      std::make_unique<BrindleDialog>(QStringLiteral("What does it do?"), scroll, std::vector<QWidget*>{cancel});
  dialog->setObjectName(QStringLiteral("modifier-picker"));
  co_return co_await showBrindleDialog<QString>(context, std::move(dialog));
}

}  // namespace app::content_editors
