/*
 * Edits the further effects of one roll as a list of cards that fold, with an optional die that
 * picks among them. No widget holds on to the JSON: an edit asks the `roll` or `effect` callback
 * for it, writes the change and reports through `onChanged`, and `refresh` brings the widgets back
 * in line with the data. `OtherEffects` ties each card to its effect by an identity mark instead
 * of a position, so a card stays with its effect when others are added, moved or removed. A drag
 * moves only widgets until the release, when `dragEnd` writes the new order.
 */
#include "vtt_app/content_editors/spell_other_effects.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/spell_edit.h"
#include "vtt_rules/spell_effect_edit.h"

namespace app::content_editors {

using base::Json;
using rules::SpellEffectKind;

namespace {

// The note at the end of `OtherEffects::refresh` spells this limit out as 12, so the two must
// change together.
constexpr std::size_t kMostOtherEffects = 12;
constexpr int kHandleWidth = 20;
// Shared by the header's layout, which leaves a gap this wide, and by its painting, which draws
// the chevron this large. The two must agree or the chevron would run into the summary.
constexpr int kFoldMark = 18;

QString effectWord(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// What the "Rolls" select calls each kind.
QString rollsLabel(SpellEffectKind kind) {
  switch (kind) {
    case SpellEffectKind::save:
      return QStringLiteral("A saving throw");
    case SpellEffectKind::damage:
      return QStringLiteral("Damage");
    case SpellEffectKind::healing:
      return QStringLiteral("Healing");
    case SpellEffectKind::tempHp:
      return QStringLiteral("Temporary hit points");
    case SpellEffectKind::text:
      return QStringLiteral("Text only");
  }
  return {};
}

// Calls a copy, because the handler may rebuild or drop the widget that owns the original while it
// is still running. An unset handler is allowed and does nothing.
void runChanged(const std::function<void()>& onChanged) {
  const auto call = onChanged;
  if (call) call();
}

// A card's drag handle: a grab cursor, its tooltip, and the drag reported in global coordinates.
class EffectDragHandle final : public QWidget {
 public:
  EffectDragHandle(const EffectCardOptions& options, QWidget* parent)
      : QWidget(parent), _start(options.dragStart), _moved(options.dragMove), _ended(options.dragEnd) {
    setFixedWidth(kHandleWidth);
    setMinimumHeight(24);
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Drag to reorder"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double size = 18;
    paintIcon(painter, icons::dragHandle, QRectF((width() - size) / 2, (height() - size) / 2, size, size),
              palette::secondary);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // An accepted press isn't passed on to the parent, so grabbing the handle doesn't reach the
    // header, where a tap folds the card.
    event->accept();
    _dragging = true;
    setCursor(Qt::ClosedHandCursor);
    // Global, because the handle moves along with its card during the drag and a local position
    // would shift under a still pointer. `OtherEffects::dragMove` maps the value back into the box
    // of cards.
    if (_start) _start(static_cast<int>(event->globalPosition().y()));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!_dragging) return;
    event->accept();
    if (_moved) _moved(static_cast<int>(event->globalPosition().y()));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!_dragging || event->button() != Qt::LeftButton) return;
    event->accept();
    _dragging = false;
    setCursor(Qt::OpenHandCursor);
    // Last: the drop may rebuild the list.
    const auto ended = _ended;
    if (ended) ended();
  }

 private:
  std::function<void(int)> _start, _moved;
  std::function<void()> _ended;
  bool _dragging = false;
};

// A label that cuts its text to its width with an ellipsis.
class EffectSummaryLine final : public QLabel {
 public:
  explicit EffectSummaryLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // `Ignored` makes the layout disregard the text's own width, so a long summary can't widen the
    // card. It also means that setting the cut text during a resize doesn't ask for another width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(40);
  }
  void setFull(const QString& text) {
    if (text == _full) return;
    _full = text;
    setToolTip(text);
    cut();
  }
  const QString& full() const { return _full; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    cut();
  }

 private:
  // Cuts from `_full`, never from the text on show, so that words lost in a narrow card come back
  // when it widens.
  void cut() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, width()))); }

  QString _full;
};

}  // namespace

// The card's header row: tapping it opens or folds the card; a chevron before `trailing` shows which.
class EffectCardHeader final : public BrindlePress {
 public:
  explicit EffectCardHeader(QWidget* parent) : BrindlePress(parent) {}
  void setTrailing(QWidget* trailing) { _trailing = trailing; }
  void setOpen(bool open) {
    if (open == _open) return;
    _open = open;
    update();
  }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, state.wash());
    // The chevron ends 8 pixels before the trailing widget: if that starts at x = 400, the right
    // edge is 392 and the mark spans 374 to 392. Without a trailing widget it is set 8 pixels in
    // from the header's own edge.
    const double right = _trailing ? _trailing->geometry().left() - 8 : width() - 8;
    paintIcon(painter, _open ? icons::chevronUp : icons::chevronDown,
              QRectF(right - kFoldMark, (height() - kFoldMark) / 2.0, kFoldMark, kFoldMark), palette::secondary);
  }

 private:
  QWidget* _trailing = nullptr;
  bool _open = false;
};

// ---- one effect's card ----

EffectCard::EffectCard(EffectCardOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _open(_options.startsOpen) {
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  _header = new EffectCardHeader(this);
  _header->setOnTap([this] { toggle(); });
  auto* row = new QHBoxLayout(_header);
  row->setContentsMargins(4, 6, 6, 6);
  row->setSpacing(8);
  row->addWidget(new EffectDragHandle(_options, _header));
  _number = styledLabel({}, text.titleSmall, _header);
  _number->setAlignment(Qt::AlignCenter);
  _number->setMinimumWidth(20);
  row->addWidget(_number);
  _kindLabel = styledLabel({}, text.labelMedium, _header);
  row->addWidget(_kindLabel);
  auto* summary = new EffectSummaryLine(_header);
  applyTextStyle(*summary, spellNoteStyle());
  _summary = summary;
  row->addWidget(_summary, 1);
  row->addSpacing(kFoldMark);  // the header paints the chevron here
  auto* remove = new BrindleIconButton(icons::trash, _header);
  remove->setTooltip(QStringLiteral("Remove effect"));
  remove->setOnPressed([this] {
    const auto onRemove = _options.onRemove;
    if (onRemove) onRemove();
  });
  _remove = remove;
  row->addWidget(_remove);
  _header->setTrailing(_remove);
  column->addWidget(_header);

  _divider = new QWidget(this);
  _divider->setFixedHeight(1);
  _divider->setAutoFillBackground(true);
  QPalette line = _divider->palette();
  line.setColor(QPalette::Window, palette::outlineVariant);
  _divider->setPalette(line);
  column->addWidget(_divider);

  _fields = new QWidget(this);
  auto* fields = new QVBoxLayout(_fields);
  fields->setContentsMargins(12, 12, 12, 12);
  fields->setSpacing(12);
  auto* common = new QWidget(_fields);
  auto* wrap = new WrapLayout(12, 8, common);
  _name = new SpellField({.onChanged =
                              [this](const QString& typed) {
                                // Looked up anew for every edit, since a pointer kept from earlier
                                // could be stale once the list has changed. It is null when the
                                // effect is gone, and the edit is then dropped.
                                Json* effect = _options.effect();
                                if (!effect) return;
                                (*effect)["name"] = typed.toStdString();
                                runChanged(_options.onChanged);
                              },
                          .label = QStringLiteral("Name"),
                          .hint = QStringLiteral("Healing Light"),
                          .width = 220},
                         common);
  wrap->addWidget(_name);
  std::vector<BrindleMenuItem> kinds;
  for (const auto& word : rules::kSpellEffectKindWords) kinds.push_back({.value = effectWord(word.json), .label = rollsLabel(word.value)});
  _kind = new BrindleSelect(std::move(kinds), common);
  _kind->setLook(BrindleSelectLook::filled);
  _kind->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Rolls")});
  _kind->setFixedWidth(220);
  _kind->setOnChanged([this](const QVariant& value) {
    Json* effect = _options.effect();
    const auto kind = rules::tryParseSpellEffectKind(value.toString().toStdString());
    // Choosing the kind already on show neither touches the data nor reports a change.
    if (!effect || !kind || *kind == shownKind()) return;
    rules::setEffectKind(*effect, *kind, _options.rollSave ? _options.rollSave() : std::nullopt);
    // The fields for the new kind appear at the next `refresh`, which compares the data's kind
    // with the one it last built for.
    runChanged(_options.onChanged);
  });
  wrap->addWidget(_kind);
  fields->addWidget(common);
  // Holds just the fields that depend on the kind, so `buildKindFields` can replace them while the
  // name and the kind select stay in place.
  _kindColumn = new QVBoxLayout;
  _kindColumn->setContentsMargins(0, 0, 0, 0);
  _kindColumn->setSpacing(12);
  fields->addLayout(_kindColumn);
  column->addWidget(_fields);
  // Has to come last: the first `refresh` builds the kind's fields, and that ends in `rekey`,
  // which names the header, number, summary, remove button, name and kind widgets made above.
  refresh();
}

// Built from the zero-based place in the list, not from the die face on the card: the card at
// index 2 names its fields "effect-2-name", "effect-2-kind" and so on.
QString EffectCard::prefix() const { return QStringLiteral("effect-%1-").arg(_index); }

// Falls back to text when the effect is gone or its "kind" can't be parsed, so callers always have
// a kind to draw.
SpellEffectKind EffectCard::shownKind() const {
  const Json* effect = _options.effect();
  return effect ? rules::tryParseSpellEffectKind(rules::editedText(*effect, "kind")).value_or(SpellEffectKind::text)
                : SpellEffectKind::text;
}

// When the roll has a save of its own, the first item stands for it and carries an empty value,
// which the select's handler in `buildKindFields` takes as "store no save here". A roll save that
// isn't a known ability is shown as it was written. Without a roll save only the abilities are
// offered.
std::vector<BrindleMenuItem> EffectCard::saveItems() const {
  std::vector<BrindleMenuItem> items;
  const std::optional<std::string> rollSave = _options.rollSave ? _options.rollSave() : std::nullopt;
  if (rollSave) {
    const auto ability = rules::tryParseAbility(*rollSave);
    // Indexing by the enum's value needs the table's rows to stand in the enum's order, as do the
    // lookups in `kSpellEffectKindWords` further down.
    const QString name = ability ? effectWord(rules::kAbilityWords[static_cast<std::size_t>(*ability)].label)
                                 : QString::fromStdString(*rollSave);
    items.push_back({.value = QString(), .label = QStringLiteral("The spell’s (%1)").arg(name)});
  }
  for (BrindleMenuItem& item : abilityItems()) items.push_back(std::move(item));
  return items;
}

// Throws out the previous kind's fields and makes those for `kind`. Text gets a single text field
// and no parts; a save gets the save select, the on-save fields and the parts; the other kinds get
// the parts alone, set up to suit them. The new widgets are given their values by `refresh`, which
// calls this before it fills anything in.
void EffectCard::buildKindFields(SpellEffectKind kind) {
  for (QWidget* old : {static_cast<QWidget*>(_text), static_cast<QWidget*>(_save), static_cast<QWidget*>(_onSave),
                       static_cast<QWidget*>(_parts)}) {
    if (!old) continue;
    // The select that chose the new kind may still be running.
    old->hide();
    old->deleteLater();
  }
  // Cleared at once, because the old widgets live on until the event loop deletes them, and
  // `rekey` and `refresh` tell by these pointers which fields exist.
  _text = nullptr;
  _save = nullptr;
  _onSave = nullptr;
  _parts = nullptr;
  // Lets `refresh` skip the rebuild while the kind stays the same, so a refresh set off by typing
  // doesn't replace the field being typed in.
  _builtKind = kind;
  const auto changed = [this] { runChanged(_options.onChanged); };
  const QString p = prefix();
  if (kind == SpellEffectKind::text) {
    _text = new SpellField({.onChanged =
                                [this](const QString& typed) {
                                  Json* effect = _options.effect();
                                  if (!effect) return;
                                  (*effect)["text"] = typed.toStdString();
                                  runChanged(_options.onChanged);
                                },
                            .label = QStringLiteral("What it does"),
                            .hint = QStringLiteral("Difficult terrain; ranged attacks are impossible"),
                            .maxLength = 200},
                           _fields);
    _kindColumn->addWidget(_text);
    rekey();
    return;
  }
  if (kind == SpellEffectKind::save) {
    _save = new BrindleSelect(saveItems(), _fields);
    _save->setLook(BrindleSelectLook::filled);
    _save->setDecoration(BrindleFieldDecoration{.label = QStringLiteral("Save")});
    // Wider than the other selects: "The spell’s (Constitution)" must not be cut.
    _save->setFixedWidth(280);
    _save->setOnChanged([this](const QVariant& value) {
      Json* effect = _options.effect();
      if (!effect) return;
      const std::string code = value.toString().toStdString();
      // The empty value is the item for the roll's own save, so the key is erased instead of being
      // stored empty. The values of the other items are stored as they are.
      if (code.empty()) {
        effect->erase("save");
      } else {
        (*effect)["save"] = code;
      }
      runChanged(_options.onChanged);
    });
    _kindColumn->addWidget(_save, 0, Qt::AlignLeft);
    _onSave = new OnSave({.holder = _options.effect,
                          .prefix = p + QStringLiteral("on-save"),
                          .hint = QStringLiteral("the target isn’t blinded"),
                          .onChanged = changed},
                         _fields);
    _kindColumn->addWidget(_onSave);
  }
  DamagePartsOptions parts{.holder = _options.effect, .prefix = p, .onChanged = changed};
  if (kind == SpellEffectKind::damage) {
    parts.needsOne = true;
    parts.modifier = PartsModifier::chip;
  } else if (kind == SpellEffectKind::healing || kind == SpellEffectKind::tempHp) {
    // Healing and temporary hit points share one setup, a single part without a type, where damage
    // instead needs at least one part.
    parts.typed = false;
    parts.single = true;
    parts.modifier = PartsModifier::chip;
  }
  _parts = new DamageParts(std::move(parts), _fields);
  _kindColumn->addWidget(_parts);
  rekey();
}

// Object names contain the card's index, so they have to be set again whenever the card changes
// place, and also after `buildKindFields` has made new widgets. The fields of other kinds are null
// and skipped.
void EffectCard::rekey() {
  const QString p = prefix();
  _header->setObjectName(p + QStringLiteral("fold"));
  _number->setObjectName(p + QStringLiteral("number"));
  _summary->setObjectName(p + QStringLiteral("summary"));
  _remove->setObjectName(p + QStringLiteral("remove"));
  _name->setObjectName(p + QStringLiteral("name"));
  _kind->setObjectName(p + QStringLiteral("kind"));
  if (_text) _text->setObjectName(p + QStringLiteral("text"));
  if (_save) _save->setObjectName(p + QStringLiteral("save"));
  if (_onSave) _onSave->setPrefix(p + QStringLiteral("on-save"));
  if (_parts) _parts->setPrefix(p);
}

// `face` is the number on the picker die, or nothing when no die picks, which hides the number.
void EffectCard::setPlace(std::size_t index, std::optional<std::size_t> face) {
  _face = face;
  _number->setVisible(face.has_value());
  _number->setText(face ? QString::number(*face) : QString());
  // The number is already updated by this point, since switching the picker on or off changes the
  // face while the index stays the same. Only a new index calls for new names.
  if (index == _index && !_header->objectName().isEmpty()) return;
  _index = index;
  rekey();
}

// Whether a card is open is a matter of view only: it isn't written to the JSON, and no change is
// reported.
void EffectCard::toggle() {
  _open = !_open;
  refresh();
}

// Redraws the card from the data without writing to it. The kind's fields are rebuilt first if the
// kind has changed, so that the values below go into the right widgets. With the effect gone, the
// header and fold are still updated but the fields are left alone.
void EffectCard::refresh() {
  const Json* effect = _options.effect();
  const SpellEffectKind kind = shownKind();
  _kindLabel->setText(kind == SpellEffectKind::text
                          ? QStringLiteral("Text only")
                          : effectWord(rules::kSpellEffectKindWords[static_cast<std::size_t>(kind)].label));
  static_cast<EffectSummaryLine*>(_summary)->setFull(
      effect ? QString::fromStdString(rules::effectSummary(*effect)) : QString());
  _header->setOpen(_open);
  _divider->setVisible(_open);
  _fields->setVisible(_open);
  if (!_builtKind || *_builtKind != kind) buildKindFields(kind);
  if (!effect) return;
  _name->setValue(QString::fromStdString(rules::editedValueText(*effect, "name")));
  _kind->setValue(effectWord(rules::kSpellEffectKindWords[static_cast<std::size_t>(kind)].json));
  // Stored text may be longer than the field's `maxLength` of 200, so it is cut to that length
  // before it is shown.
  if (_text) _text->setValue(QString::fromStdString(rules::editedValueText(*effect, "text")).left(200));
  if (_save) {
    // The items are made again each time because the first one names the roll's save, which can
    // change without this effect changing.
    _save->setItems(saveItems());
    const std::string own = rules::editedText(*effect, "save");
    const bool rollHasSave = _options.rollSave && _options.rollSave();
    // An effect's own save selects its ability. With none, the empty string selects the item for
    // the roll's save if there is one; otherwise an invalid value is passed, as no item would
    // match.
    _save->setValue(!own.empty() || rollHasSave ? QVariant(QString::fromStdString(own)) : QVariant());
  }
  if (_onSave) _onSave->refresh();
  if (_parts) _parts->refresh();
}

void EffectCard::paintEvent(QPaintEvent*) { paintEditorPanel(*this, 6); }

// ---- the list ----

OtherEffects::OtherEffects(OtherEffectsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  const TextStyle& body = appTheme().text.bodyMedium;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(spellHeading(QStringLiteral("Other effects"), QStringLiteral("Optional"), this));
  auto* explain = spellNote(QStringLiteral("Each rolls from its own button on the roll card, after the roll above."), this);
  explain->setContentsMargins(0, 0, 0, 0);
  column->addWidget(explain);

  _effectsBox = new QWidget(this);
  auto* effects = new QVBoxLayout(_effectsBox);
  effects->setContentsMargins(0, 0, 0, 0);
  effects->setSpacing(8);
  _firstName = new SpellField({.onChanged =
                                   [this](const QString& typed) {
                                     Json* roll = _options.roll();
                                     if (!roll) return;
                                     (*roll)["name"] = typed.toStdString();
                                     changed();
                                   },
                               .label = QStringLiteral("Name of the roll above"),
                               .hint = QStringLiteral("Red ray"),
                               .width = 220},
                              _effectsBox);
  _firstName->setObjectName(QStringLiteral("effect-first-name"));
  effects->addWidget(_firstName);
  _picker = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Effect picker"), false,
                                 [this](bool on) {
                                   Json* roll = _options.roll();
                                   if (!roll) return;
                                   rules::setEffectPicker(*roll, on);
                                   changed();
                                 },
                                 _effectsBox);
  _picker->setObjectName(QStringLiteral("effect-picker"));
  _picker->setSubtitle(
      QStringLiteral("A die picks which effect, as Prismatic Spray’s rays: 1 is the roll above, then these in order"));
  effects->addWidget(_picker);
  _dieRow = new QWidget(_effectsBox);
  auto* die = new QHBoxLayout(_dieRow);
  die->setContentsMargins(0, 0, 0, 0);
  die->setSpacing(8);
  die->addWidget(styledLabel(QStringLiteral("Roll"), body, _dieRow));
  _die = new SpellField({.onChanged =
                             [this](const QString& typed) {
                               Json* roll = _options.roll();
                               if (!roll) return;
                               (*roll)["effectDie"] = rules::compactDice(typed.toStdString());
                               changed();
                             },
                         .width = 72,
                         .dense = true},
                        _dieRow);
  _die->setObjectName(QStringLiteral("effect-die"));
  die->addWidget(_die);
  die->addWidget(styledLabel(QStringLiteral("to pick an effect"), body, _dieRow));
  die->addStretch();
  effects->addWidget(_dieRow);
  _cardsBox = new QWidget(_effectsBox);
  _cardsColumn = new QVBoxLayout(_cardsBox);
  _cardsColumn->setContentsMargins(0, 0, 0, 0);
  _cardsColumn->setSpacing(8);
  effects->addWidget(_cardsBox);
  column->addWidget(_effectsBox);

  _add = new BrindleButton(QStringLiteral("Add an effect"), BrindleButtonKind::text, this);
  _add->setObjectName(QStringLiteral("add-effect"));
  _add->setIcon(icons::add);
  column->addWidget(_add, 0, Qt::AlignLeft);
  _note = spellNote({}, this);
  _note->setObjectName(QStringLiteral("effects-note"));
  column->addWidget(_note);
  // Builds the first cards and sets the button's handler and the note's text, which are left empty
  // above, so it needs all the widgets in place.
  refresh();
}

// Does nothing unless the roll is a JSON object. The limit is checked here as well as in
// `refresh`, against the list as it is at the moment of the press.
void OtherEffects::addEffect() {
  Json* roll = _options.roll();
  if (!roll || !roll->is_object()) return;
  Json* list = rules::rollEffects(*roll);
  if (!list) {
    // What Edit as JSON left there is no list of effects; adding starts one.
    (*roll)["effects"] = Json::array();
    list = rules::rollEffects(*roll);
  }
  if (list->size() >= kMostOtherEffects) return;
  list->push_back(rules::newEffect());
  // Set before `refresh`, which opens a new card only if its mark equals `_added`. So the effect
  // just added starts open, while cards built for existing effects start folded.
  _added = rules::markJson(list->back());
  refresh();
  changed();
}

// Finds the effect by its mark, wherever it now stands in the list, and returns null once it has
// been removed. The pointer is meant for immediate use, as later edits to the list can move its
// elements.
Json* OtherEffects::effectOf(rules::JsonIdentity mark) const {
  Json* roll = _options.roll();
  Json* list = roll ? rules::editedList(*roll, "effects") : nullptr;
  if (!list) return nullptr;
  for (Json& effect : *list) {
    if (rules::jsonIdentity(effect) == mark) return &effect;
  }
  return nullptr;
}

// The position is worked out when it is needed, because a card made for index 3 may stand at index
// 1 after others have been removed or moved.
std::optional<std::size_t> OtherEffects::indexOf(rules::JsonIdentity mark) const {
  Json* roll = _options.roll();
  const Json* list = roll ? rules::editedList(*roll, "effects") : nullptr;
  if (!list) return std::nullopt;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (rules::jsonIdentity((*list)[i]) == mark) return i;
  }
  return std::nullopt;
}

void OtherEffects::changed() { runChanged(_options.onChanged); }

// Brings the cards in line with the data in two stages: first it adds, drops and reorders cards if
// the marks differ from `_order`, then it refreshes the values and places of all that remain. It
// can be called at any time, even in the middle of a drag.
void OtherEffects::refresh() {
  Json* roll = _options.roll();
  Json* list = roll ? rules::editedList(*roll, "effects") : nullptr;
  const std::size_t count = list ? list->size() : 0;
  std::vector<rules::JsonIdentity> marks;
  if (list) {
    for (const rules::JsonIdentity mark : markEach(*list)) {
      // An entry whose mark is 0 gets no card, though it still counts towards the limit through
      // `count`.
      if (mark != 0) marks.push_back(mark);
    }
  }
  // Held off during a drag, when the cards on screen are meant to differ from the data. This also
  // keeps the dragged card in `_cards`, where `dragMove` looks it up.
  if (marks != _order && !_dragged) {
    // Cards whose effect is still there are reused, which keeps their fold state and fields. Going
    // from A, B, C to C, A, D moves C and A into `kept`, builds D, and leaves B behind in `_cards`
    // to be deleted.
    std::map<rules::JsonIdentity, EffectCard*> kept;
    for (const rules::JsonIdentity mark : marks) {
      const auto found = _cards.find(mark);
      if (found != _cards.end()) {
        kept.emplace(mark, found->second);
        _cards.erase(found);
        continue;
      }
      auto* card = new EffectCard(
          {.effect = [this, mark] { return effectOf(mark); },
           .rollSave = [this]() -> std::optional<std::string> {
             const Json* at = _options.roll();
             const std::string save = at ? rules::editedText(*at, "save") : std::string();
             // An empty save counts as none, so the cards don't offer an item for a save the roll
             // doesn't have.
             if (save.empty()) return std::nullopt;
             return save;
           },
           .onChanged = [this] { changed(); },
           .onRemove =
               [this, mark] {
                 Json* at = _options.roll();
                 const auto index = indexOf(mark);
                 if (!at || !index) return;
                 rules::removeEffect(*at, *index);
                 // Only the data changes here. The card itself leaves at the next `refresh`, when
                 // its mark is no longer found.
                 changed();
               },
           .startsOpen = mark == _added,
           .dragStart = [this, mark](int) { dragStart(mark); },
           .dragMove = [this](int y) { dragMove(y); },
           .dragEnd = [this] { dragEnd(); }},
          _cardsBox);
      kept.emplace(mark, card);
    }
    // A card's own remove button may be what is running: its card goes once the press has returned.
    for (auto& [mark, card] : _cards) {
      card->hide();
      card->deleteLater();
    }
    _cards = std::move(kept);
    // Taking all the cards out before adding them back puts kept and new ones in the order of
    // `marks`. For a new card the removal has no effect, as it isn't in the layout yet.
    for (const rules::JsonIdentity mark : marks) _cardsColumn->removeWidget(_cards.at(mark));
    for (const rules::JsonIdentity mark : marks) _cardsColumn->addWidget(_cards.at(mark));
    _order = marks;
  }
  // The picker is on when the key exists, whatever it holds, so emptying the die field while
  // typing doesn't hide its row.
  const bool picking = roll && roll->is_object() && roll->contains("effectDie");
  _effectsBox->setVisible(!marks.empty());
  if (roll) {
    _firstName->setValue(QString::fromStdString(rules::editedValueText(*roll, "name")));
    _die->setValue(QString::fromStdString(rules::editedValueText(*roll, "effectDie")));
  }
  _picker->setValue(picking);
  _dieRow->setVisible(picking);
  for (std::size_t i = 0; i < _order.size(); ++i) {
    EffectCard* card = _cards.at(_order[i]);
    // Face 1 belongs to the roll above, so the first card gets 2 and the card at index 3 gets 5.
    card->setPlace(i, picking ? std::optional<std::size_t>(i + 2) : std::nullopt);
    card->refresh();
  }
  if (count < kMostOtherEffects) {
    _add->setOnPressed([this] { addEffect(); });
  } else {
    _add->setOnPressed(nullptr);
  }
  _note->setText(count < kMostOtherEffects
                     ? QStringLiteral("A ray, a turn of a storm, a second form: each with its own name, and a save, "
                                      "damage, healing, temporary hit points or text only (a line with no button). "
                                      "Drag to reorder.")
                     : QStringLiteral("At most 12 other effects."));
}

// Starts a drag unless one is already on or the mark has no card in the current order. The setting
// of `_dragged` is what stops `refresh` from laying out cards until `dragEnd`.
void OtherEffects::dragStart(rules::JsonIdentity mark) {
  const auto at = std::find(_order.begin(), _order.end(), mark);
  if (_dragged || at == _order.end()) return;
  _dragged = mark;
  _dragFrom = _dragTo = static_cast<std::size_t>(at - _order.begin());
  // Raised so that the dragged card is drawn over its neighbours.
  _cards.at(mark)->raise();
}

void OtherEffects::dragMove(int globalY) {
  if (!_dragged) return;
  EffectCard* dragged = _cards.at(*_dragged);
  const int y = _cardsBox->mapFromGlobal(QPoint(0, globalY)).y();
  // The card lands before the first other card whose middle lies below the pointer.
  std::size_t to = 0;
  // Counts the other cards whose middle the pointer has passed. With A, B and C at middles 20, 68
  // and 116, dragging A to y = 80 passes only B, so `to` is 1 and the cards read B, A, C. Leaving
  // the dragged card out makes this the index in a list without it, which is what `insertWidget`
  // needs after the removal below.
  for (const rules::JsonIdentity mark : _order) {
    EffectCard* card = _cards.at(mark);
    if (card != dragged && y > card->geometry().center().y()) ++to;
  }
  // Most pointer moves don't pass a middle, and stopping here spares the layout a needless change.
  if (to == _dragTo) return;
  _dragTo = to;
  _cardsColumn->removeWidget(dragged);
  _cardsColumn->insertWidget(static_cast<int>(to), dragged);
}

void OtherEffects::dragEnd() {
  if (!_dragged) return;
  // Reset before `refresh`, which leaves the layout alone as long as a drag is on.
  _dragged.reset();
  Json* roll = _options.roll();
  if (_dragFrom == _dragTo || !roll) {
    _order.clear();  // lays the cards out in the data's order again
    refresh();
    return;
  }
  // The data is touched only now, once per drag, however many places the card passed on its way.
  rules::moveEffect(*roll, _dragFrom, _dragTo);
  // An empty `_order` differs from any list that has cards, so `refresh` is sure to lay them out
  // again from the data.
  _order.clear();
  refresh();
  changed();
}

}  // namespace app::content_editors
