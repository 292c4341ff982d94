/*
 * Shows a character's vital numbers in one or two rows, with the hit-point panel and the
 * short-rest dialog that go with them. SheetVitals makes its boxes once; update() then stores the
 * new input, fills the boxes, lets updateHitPoints() rebuild or refill the hit-point area, and
 * ends with arrange(), which needs that area to exist. Button handlers read the stored input when
 * pressed, so a later update changes what they call. HpPanel and the dialog change no character
 * data themselves: they pass an amount to a callback or return the chosen dice.
 */
#include "vtt_app/characters/sheet/sheet_vitals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/sheet/sheet_marks.h"
#include "vtt_app/characters/sheet/sheet_value_menu.h"
#include "vtt_app/tabletop/tokens/token_health.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_field_error.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/roll_chip.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/sheet/sheet_text.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

QString vitalsText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* vitalsLabel(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = titleText(text, style, parent, false);
  label->setWordWrap(false);
  return label;
}

QWidget* glyphLabel(char32_t glyph, int size, const QColor& color, QWidget* parent) {
  return new BrindleIconMark(glyph, color, size, parent);
}

void setText(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

// Also names the rest buttons: "Temp HP" gives "hp-temp-hp" and "Long rest" gives "hp-long-rest".
QString buttonKey(const QString& label) { return QStringLiteral("hp-") + label.toLower().replace(QLatin1Char(' '), QLatin1Char('-')); }

// The 4-high bar on its near-black track.
class HpBar : public QWidget {
 public:
  explicit HpBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hp-bar"));
    setFixedHeight(4);
  }
  // Repaints only when the fraction or the color really changed. The caller keeps the fraction
  // within 0 to 1; painting does not clamp it.
  void set(double fraction, QColor color) {
    if (fraction == _fraction && color == _color) return;
    _fraction = fraction;
    _color = color;
    update();
  }
  double fraction() const { return _fraction; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x14, 0x12, 0x11));
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
    if (_fraction <= 0) return;
    painter.setBrush(_color);
    painter.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 2, 2);
  }

 private:
  double _fraction = 0;
  QColor _color;
};

// The hit-point area's press: a plain click toggles the popover.
class HpEditArea : public QWidget {
 public:
  explicit HpEditArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hp-edit"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Damage, heal or give temporary hit points"));
  }
  std::function<void()> onPressed;

 protected:
  // Acts on release, and only inside the area, so a press can be called off by dragging away
  // before letting go.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPressed) onPressed();
  }
};

QWidget* verticalRule(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 30);"));
  line->setFixedWidth(1);
  return line;
}

}  // namespace

// The text is also turned into the button's object name by buttonKey, so rewording a label renames
// its button.
QString hpChangeLabel(HpChange change) {
  switch (change) {
    case HpChange::damage:
      return QStringLiteral("Damage");
    case HpChange::heal:
      return QStringLiteral("Heal");
    case HpChange::temp:
      return QStringLiteral("Temp HP");
  }
  return {};
}

// Gives no value for empty text or anything but ASCII digits; other scripts' digits are refused
// too. Surrounding spaces are dropped first.
std::optional<int> hpPanelAmount(const QString& text) {
  const QString digits = text.trimmed();
  if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
    return std::nullopt;
  // Any run of digits is a number, however long: past three significant digits it is at least 1000, so 999.
  qsizetype first = 0;
  while (first < digits.size() && digits[first] == u'0') ++first;
  // "007" has one significant digit and gives 7, "000" has none and gives 0, and "1000" has four
  // and gives 999. At most three digits reach toInt(), so it cannot overflow.
  const qsizetype significant = digits.size() - first;
  if (significant > 3) return 999;
  return significant == 0 ? 0 : digits.mid(first).toInt();
}

// No maximum means no status, so that case comes first. Down and unhurt are then taken out, which
// leaves the last comparison only values strictly between 0 and the maximum.
std::optional<tabletop::HpStatus> hpBarStatus(const rules::HitPoints& hitPoints) {
  if (hitPoints.max() <= 0) return std::nullopt;
  const int current = hitPoints.current();
  if (current <= 0) return tabletop::HpStatus::down;
  if (current >= hitPoints.max()) return tabletop::HpStatus::unhurt;
  // Compares what is left with what is lost, which needs no halving of odd maximums: of 15, 8 is
  // wounded (8 > 7) and 7 is bloodied (7 < 8). Exactly half, 10 of 20, is bloodied.
  if (current > hitPoints.max() - current) return tabletop::HpStatus::wounded;
  return tabletop::HpStatus::bloodied;
}

// Three dice of size 8 and two of size 10 read "3d8 + 2d10", in the order the counts are iterated;
// no dice give an empty text.
QString hitDiceText(const rules::HitDiceCounts& dice) {
  QStringList parts;
  for (const auto& [size, count] : dice) parts << QStringLiteral("%1d%2").arg(count).arg(size);
  return parts.join(QStringLiteral(" + "));
}

HpPanel::HpPanel(std::function<void(HpChange, int)> onChange, bool allowTemp, QWidget* parent)
    : QWidget(parent), _onChange(std::move(onChange)), _field(new QLineEdit(this)) {
  setObjectName(QStringLiteral("hp-panel"));
  setFixedWidth(260);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  column->addWidget(vitalsLabel(QStringLiteral("Hit points"), appTheme().text.labelMedium.withColor(palette::secondary), this));
  _field->setObjectName(QStringLiteral("hp-amount"));
  _field->setAccessibleName(QStringLiteral("Hit points"));
  _field->setInputMethodHints(Qt::ImhDigitsOnly);
  // The pattern lets any length through, so an overlong number reaches edited() and gets a message
  // instead of a dead key.
  _field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _field));
  // Enter does the same as the Damage button.
  connect(_field, &QLineEdit::returnPressed, this, [this] { apply(HpChange::damage); });
  // textEdited fires for the user's edits only. The panel's own setText() and clear() do not come
  // back through edited(), which would wipe the message it is about to show or has just shown.
  connect(_field, &QLineEdit::textEdited, this, &HpPanel::edited);
  column->addWidget(_field);
  _error = new BrindleFieldError(this);
  _error->setObjectName(QStringLiteral("hp-amount-error"));
  column->addWidget(_error);
  setFocusProxy(_field);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  std::vector<std::pair<HpChange, QColor>> changes{{HpChange::damage, QColor::fromRgba(0xFFE5635A)},
                                                   {HpChange::heal, QColor::fromRgba(0xFF5BB974)}};
  if (allowTemp) changes.emplace_back(HpChange::temp, palette::onSurface);
  for (const auto& [change, color] : changes) {
    auto* button = new BrindleButton(hpChangeLabel(change), BrindleButtonKind::outlined, this);
    button->setObjectName(buttonKey(hpChangeLabel(change)));
    button->setColor(color);
    button->setFixedHeight(30);
    button->setOnPressed([this, change] { apply(change); });
    buttons->addWidget(button, 1);
  }
  column->addLayout(buttons);
}

// An empty field does nothing, while a typed 0 is passed on. Field and message are cleared before
// the callback, which comes last because it can set off work outside this panel.
void HpPanel::apply(HpChange change) {
  const std::optional<int> amount = hpPanelAmount(_field->text());
  if (!amount) return;
  _field->clear();
  _error->say({});
  if (_onChange) _onChange(change, *amount);
}

// isHidden() asks about the label itself, so the answer is the same while the panel around it is
// not on screen.
QString HpPanel::refusal() const { return _error->isHidden() ? QString() : _error->text(); }

void HpPanel::edited(const QString& text) {
  // A longer number counts as 999: the field shows that, so what is applied is what it shows.
  const std::optional<int> amount = hpPanelAmount(text);
  // An amount of 999 can be typed or capped, and only a capped one is replaced. "999" and "0999"
  // stay as typed; "1000" does not, nor does a number too long for int, for which toInt() gives 0.
  if (amount && *amount == 999 && text.trimmed() != QStringLiteral("999") && text.trimmed().toInt() != 999) {
    _field->setText(QStringLiteral("999"));
    _error->say(QStringLiteral("At most 999 at a time."));
  } else {
    // The next edit that stays within the limit takes the message away.
    _error->say({});
  }
}

HpStatusWord::HpStatusWord(std::optional<tabletop::HpStatus> status, int iconSize, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  const std::optional<tabletop::HpMark> mark = tabletop::hpMarkOf(status);
  const TextStyle style = iconSize >= 20 ? appTheme().text.titleMedium : appTheme().text.bodyMedium;
  _glyph = mark ? glyphLabel(TokenHealth::markGlyph(*mark), iconSize, QColor::fromRgba(TokenHealth::markColor(*mark)), this)
                : nullptr;
  if (_glyph) row->addWidget(_glyph);
  _word = vitalsLabel(mark ? vitalsText(tabletop::label(*mark)) : QStringLiteral("Unhurt"), style.withColor(palette::onSurface), this);
  row->addWidget(_word);
  row->addStretch(1);
}

QString HpStatusWord::word() const { return _word->text(); }

// Builds the boxes with empty texts and puts none of them into the column; arrange() does that.
// The hit-point area does not exist until the first update().
SheetVitals::SheetVitals(QWidget* parent) : QWidget(parent), _column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("sheet-vitals"));
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(10);
  const TextTheme& text = appTheme().text;
  _armorValue = vitalsLabel({}, text.titleLarge, this);
  _armorValue->setObjectName(QStringLiteral("armor-class"));
  _armorClass = stat(QStringLiteral("vital-armor-class"), QStringLiteral("AC"), _armorValue);
  _initiativeChip = new RollChip({}, this);
  _initiativeChip->setObjectName(QStringLiteral("initiative"));
  _initiativeChip->setLarge(true);
  _initiativeChip->setMinWidth(52);
  _initiative = stat(QStringLiteral("vital-initiative"), QStringLiteral("Initiative"), _initiativeChip);
  auto* speedValue = new QWidget(this);
  speedValue->setObjectName(QStringLiteral("speed"));
  auto* speedRow = new QHBoxLayout(speedValue);
  speedRow->setContentsMargins(0, 0, 0, 0);
  speedRow->setSpacing(6);
  _speedValue = vitalsLabel({}, text.titleLarge, speedValue);
  _speedValue->setObjectName(QStringLiteral("speed-value"));
  _speedBefore = vitalsLabel({}, text.bodyMedium.withColor(palette::secondary), speedValue);
  _speedBefore->setObjectName(QStringLiteral("speed-before"));
  QFont struck = _speedBefore->font();
  struck.setStrikeOut(true);
  _speedBefore->setFont(struck);
  speedRow->addWidget(_speedValue);
  speedRow->addWidget(_speedBefore);
  _speed = stat(QStringLiteral("vital-speed"), QStringLiteral("Speed"), speedValue);
  _proficiencyValue = vitalsLabel({}, text.titleLarge, this);
  _proficiencyValue->setObjectName(QStringLiteral("proficiency"));
  _proficiency = stat(QStringLiteral("vital-proficiency"), QStringLiteral("Proficiency"), _proficiencyValue);
  _perceptionValue = vitalsLabel({}, text.titleLarge, this);
  _perceptionValue->setObjectName(QStringLiteral("passive-perception"));
  _perception = stat(QStringLiteral("vital-passive-perception"), QStringLiteral("Passive Perception"), _perceptionValue);

  _rests = new QWidget(this);
  _rests->setObjectName(QStringLiteral("sheet-rests"));
  auto* rests = new QVBoxLayout(_rests);
  rests->setContentsMargins(0, 0, 0, 0);
  rests->setSpacing(6);
  for (const QString& label : {QStringLiteral("Short rest"), QStringLiteral("Long rest")}) {
    auto* button = new BrindleButton(label, BrindleButtonKind::outlined, _rests);
    button->setObjectName(buttonKey(label));
    button->setFixedHeight(30);
    const bool shortRest = label.startsWith(QLatin1String("Short"));
    // Takes the callback from _input at the moment of the press, so the button need not be
    // connected again after an update.
    button->setOnPressed([this, shortRest] {
      const std::function<void()>& rest = shortRest ? _input.onShortRest : _input.onLongRest;
      if (rest) rest();
    });
    rests->addWidget(button);
  }
}

SheetVitals::~SheetVitals() = default;

// Frames a value with its label. The empty slot next to the label is where updateStat() later puts
// the marks, and the value becomes a child of the box, so it is shown, moved and deleted with it.
SheetVitals::Stat SheetVitals::stat(const QString& key, const QString& label, QWidget* value) {
  auto* box = new QWidget(this);
  box->setObjectName(key);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 0, 12, 0);
  column->setSpacing(4);
  auto* labelRow = new QHBoxLayout;
  labelRow->setSpacing(4);
  QLabel* text = vitalsLabel(label, appTheme().text.bodySmall.withColor(palette::secondary), box);
  auto* slot = new QWidget(box);
  auto* slotRow = new QHBoxLayout(slot);
  slotRow->setContentsMargins(0, 0, 0, 0);
  labelRow->addWidget(text);
  labelRow->addWidget(slot);
  labelRow->addStretch(1);
  column->addLayout(labelRow);
  value->setParent(box);
  column->addWidget(value, 0, Qt::AlignLeft);
  return {box, text, slot};
}

// Reads _input, so it may only run once update() has stored it. formMarked is passed as true for
// armor class and speed, the two boxes that can carry the form's mark.
void SheetVitals::updateStat(Stat& stat, rules::Vital vital, bool formMarked) {
  const rules::CharacterSheet& sheet = *_input.sheet;
  std::vector<rules::AdjustmentTarget> targets{rules::AdjustmentTarget::ofVital(vital)};
  SheetValueMenu::attach(*stat.box, sheet, {{.target = targets.front()}});
  const QString said = SheetAdjustedMark::tooltipFor(sheet, targets);
  // The tooltip text serves as the test for change: the mark is built again only when that text
  // differs, and kept otherwise. Deleting the old one also takes it out of the slot's layout.
  if (!stat.mark || stat.mark->toolTip() != said) {
    delete stat.mark;
    stat.mark = new SheetAdjustedMark(sheet, std::move(targets), stat.markSlot);
    stat.mark->setToolTip(said);
    stat.markSlot->layout()->addWidget(stat.mark);
  }
  const auto& form = sheet.fields().form;
  if (formMarked && form) {
    if (!stat.formMark) {
      stat.formMark = glyphLabel(icons::features, 12, palette::secondary, stat.markSlot);
      // Anything but armor class is named as speed, so marking a third vital needs its own name
      // here.
      stat.formMark->setObjectName(QStringLiteral("form-mark-") +
                                   (vital == rules::Vital::armorClass ? QStringLiteral("armorClass") : QStringLiteral("speed")));
      stat.markSlot->layout()->addWidget(stat.formMark);
    }
    // Set each time, because an existing mark can outlast a change from one form to another.
    stat.formMark->setToolTip(QStringLiteral("From the %1's stat block").arg(vitalsText(form->entry.name())));
  } else if (stat.formMark) {
    delete stat.formMark;
    stat.formMark = nullptr;
  }
}

// The sheet in the input must be set, since it is dereferenced at once. The input is stored first
// because updateStat(), updateHitPoints() and arrange() read it from the member instead of taking
// it as an argument.
void SheetVitals::update(SheetVitalsInput input) {
  _input = std::move(input);
  const rules::CharacterSheet& sheet = *_input.sheet;
  setText(_armorValue, QString::number(sheet.fields().armorClass));
  updateStat(_armorClass, rules::Vital::armorClass, true);

  const QString initiative = vitalsText(rules::signedText(sheet.fields().initiative));
  if (_initiativeChip->label() != initiative) _initiativeChip->setLabel(initiative);
  const QString tooltip = _input.initiativeAwaited ? QStringLiteral("Roll initiative for the encounter") : QStringLiteral("Roll initiative");
  if (_initiativeChip->tooltip() != tooltip) _initiativeChip->setTooltip(tooltip);
  _initiativeChip->setHighlighted(_input.initiativeAwaited && _input.onInitiative);
  _initiativeChip->setOnPressed(_input.onInitiative ? std::function<void()>([this] {
    if (_input.onInitiative) _input.onInitiative();
  })
                                                    : std::function<void()>());
  updateStat(_initiative, rules::Vital::initiative, false);

  const auto walking = sheet.fields().speeds.find(rules::Movement::walk);
  const int walk = walking == sheet.fields().speeds.end() ? 0 : walking->second;
  // Sources mean that something has changed the speed. With a walk of 30 and a changed speed of 15
  // the box reads "15 ft" beside a struck-out 30; without sources only the walking speed shows.
  setText(_speedValue, QStringLiteral("%1 ft").arg(_input.speed.sources.empty() ? walk : _input.speed.speed));
  _speedBefore->setVisible(!_input.speed.sources.empty());
  setText(_speedBefore, QString::number(walk));
  QStringList reasons;
  for (const std::string& reason : _input.speed.sources) reasons << vitalsText(reason);
  _speed.box->setToolTip(reasons.isEmpty() ? QString() : QStringLiteral("Speed: ") + reasons.join(QStringLiteral(", ")));
  updateStat(_speed, rules::Vital::speed, true);

  setText(_proficiencyValue, vitalsText(rules::signedText(sheet.fields().proficiencyBonus)));
  updateStat(_proficiency, rules::Vital::proficiency, false);
  setText(_perceptionValue, QString::number(sheet.passivePerception()));
  updateStat(_perception, rules::Vital::passivePerception, false);

  updateHitPoints();
  arrange();
}

// Works in two steps: make the area if its kind changed, then fill it by looking up the labels by
// object name. The names given while building must therefore match the ones looked up at the end.
void SheetVitals::updateHitPoints() {
  const rules::CharacterSheet& sheet = *_input.sheet;
  const TextTheme& text = appTheme().text;
  const bool withheld = _input.withheld.has_value();
  // A popover is made only for an editable area, so its presence is compared with this flag to
  // tell whether the kind has changed.
  const bool editable = !withheld && _input.onHitPoints;
  // The area is made again when it turns withheld or back, or gains or loses its popover; otherwise its
  // texts change in place.
  const bool remake = !_hp || withheld != _hpWithheld || editable != (_popover != nullptr) || withheld;
  // A withheld area is rebuilt on every update, as it has no step that refills it in place.
  if (remake) {
    delete _popover;
    _popover = nullptr;
    delete _hp;
    _hp = nullptr;
    _hpWithheld = withheld;
    if (withheld) {
      _hp = new QWidget(this);
      _hp->setObjectName(QStringLiteral("sheet-hp-withheld"));
      _hp->setToolTip(_input.withheld->first);
      auto* column = new QVBoxLayout(_hp);
      column->setContentsMargins(12, 0, 12, 0);
      column->setSpacing(4);
      column->addWidget(vitalsLabel(QStringLiteral("Hit points"), text.bodySmall.withColor(palette::secondary), _hp));
      auto* word = new HpStatusWord(_input.withheld->second, 20, _hp);
      word->setObjectName(QStringLiteral("hit-points"));
      column->addWidget(word);
      QLabel* dice = vitalsLabel(QStringLiteral("Hit dice —"), text.bodySmall.withColor(palette::secondary), _hp);
      dice->setObjectName(QStringLiteral("hit-dice"));
      column->addWidget(dice);
      // Leaves before any hit-point number is put into a widget: a withheld area holds just its
      // labels, the status word and a dash for the dice.
      return;
    }
    QWidget* area = editable ? new HpEditArea(this) : new QWidget(this);
    _hp = area;
    if (!editable) area->setObjectName(QStringLiteral("sheet-hp"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(4);
    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(4);
    labelRow->addWidget(vitalsLabel(QStringLiteral("Hit points"), text.bodySmall.withColor(palette::secondary), area));
    labelRow->addWidget(new SheetAdjustedMark(sheet, {rules::AdjustmentTarget::ofVital(rules::Vital::maxHp)}, area));
    labelRow->addStretch(1);
    if (editable) labelRow->addWidget(glyphLabel(icons::edit, 14, palette::secondary, area));
    column->addLayout(labelRow);
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(8);
    QLabel* current = vitalsLabel({}, text.titleLarge, area);
    current->setObjectName(QStringLiteral("hit-points"));
    QLabel* temp = vitalsLabel({}, text.bodyMedium.withWeight(600), area);
    temp->setObjectName(QStringLiteral("temp-hp"));
    numbers->addWidget(current);
    numbers->addWidget(temp, 0, Qt::AlignBottom);
    numbers->addStretch(1);
    column->addLayout(numbers);
    column->addWidget(new HpBar(area));
    QLabel* dice = vitalsLabel({}, text.bodySmall.withColor(palette::secondary), area);
    dice->setObjectName(QStringLiteral("hit-dice"));
    dice->setWordWrap(true);  // several die sizes take two lines in the 200-wide area
    column->addWidget(dice);
    if (editable) {
      auto* panel = new HpPanel(
          [this](HpChange change, int amount) {
            if (_popover) _popover->close();
            if (_input.onHitPoints) _input.onHitPoints(change, amount);
          },
          true);
      _popover = new BrindlePopover(area, panel);
      static_cast<HpEditArea*>(area)->onPressed = [this] {
        if (_popover) _popover->toggle();
      };
    }
  }
  if (withheld) return;
  // Over the whole area: a right click changes the maximum, while a press still opens the hit-point popover.
  SheetValueMenu::attach(*_hp, sheet, {{.target = rules::AdjustmentTarget::ofVital(rules::Vital::maxHp)}}, true);
  const rules::HitPoints& hp = _input.hitPoints;
  setText(_hp->findChild<QLabel*>(QStringLiteral("hit-points")), QStringLiteral("%1 / %2").arg(hp.current()).arg(hp.max()));
  QLabel* temp = _hp->findChild<QLabel*>(QStringLiteral("temp-hp"));
  temp->setVisible(hp.temp() > 0);
  setText(temp, QStringLiteral("+%1 temp").arg(hp.temp()));
  const std::optional<tabletop::HpStatus> status = hpBarStatus(hp);
  // No maximum gives 0 and avoids dividing by it. The clamp keeps 25 of 20 at a full bar and a
  // negative count at an empty one.
  const double fraction = hp.max() <= 0 ? 0.0 : std::clamp(static_cast<double>(hp.current()) / hp.max(), 0.0, 1.0);
  // HpBar has no Q_OBJECT, so it is looked up as a QWidget by name and then cast. Without a status
  // it gets the unhurt color, but the fraction is 0 then and nothing is filled.
  static_cast<HpBar*>(_hp->findChild<QWidget*>(QStringLiteral("hp-bar")))
      ->set(fraction, QColor::fromRgba(TokenHealth::barColor(status.value_or(tabletop::HpStatus::unhurt))));
  // Copied into the same type as the dice left, so both go through hitDiceText: "Hit dice 2d8 of
  // 5d8".
  rules::HitDiceCounts total;
  for (const auto& [size, count] : sheet.fields().hitDice) total[size] = count;
  setText(_hp->findChild<QLabel*>(QStringLiteral("hit-dice")),
          QStringLiteral("Hit dice %1 of %2").arg(hitDiceText(_input.hitDiceLeft), hitDiceText(total)));
}

// Runs after updateHitPoints(), since it sizes and places _hp. Only onShortRest decides whether
// the rest buttons show.
void SheetVitals::arrange() {
  const bool rests = static_cast<bool>(_input.onShortRest);
  _rests->setVisible(rests);
  if (_input.folded) {
    // The fixed 200 of the unfolded row set both limits, so both are lifted to let the area grow.
    _hp->setMinimumWidth(0);
    _hp->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    _hp->setFixedWidth(200);
  }
  const std::pair<bool, bool> wanted{_input.folded, rests};
  // The rows are laid again when their shape changes or the hit-point area was made again.
  if (_arranged == wanted && _arrangedHp == _hp) return;
  _arrangedHp = _hp;
  _arranged = wanted;
  // Taking items out of a layout hands them over, so they are deleted here. The widgets they held
  // are children of this widget and stay for the new rows.
  while (QLayoutItem* item = _column->takeAt(0)) {
    if (QLayout* row = item->layout()) {
      while (QLayoutItem* inner = row->takeAt(0)) delete inner;
    }
    delete item;
  }
  // Each layout pass makes its own rules between the boxes, so the old ones have to go or they
  // would stay behind as stray lines.
  for (QWidget* rule : findChildren<QWidget*>(QStringLiteral("vital-rule"), Qt::FindDirectChildrenOnly)) delete rule;
  const auto row = [this](std::vector<QWidget*> widgets, bool withRests, bool growHp) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    for (std::size_t i = 0; i < widgets.size(); ++i) {
      if (i > 0) {
        QWidget* rule = verticalRule(this);
        rule->setObjectName(QStringLiteral("vital-rule"));
        line->addWidget(rule);
      }
      line->addWidget(widgets[i], widgets[i] == _hp && growHp ? 1 : 0);
    }
    // When the hit-point area does not grow, this stretch takes the spare width, which keeps the
    // boxes on the left and pushes the rest buttons to the far end.
    if (!growHp) line->addStretch(1);
    if (withRests) line->addWidget(_rests);
    _column->addLayout(line);
  };
  _rests->setFixedWidth(120);
  if (_input.folded) {
    // Folded, the four small boxes move to a second row and the rest buttons stay in the first.
    row({_armorClass.box, _hp}, rests, true);
    row({_initiative.box, _speed.box, _proficiency.box, _perception.box}, false, false);
  } else {
    row({_armorClass.box, _hp, _initiative.box, _speed.box, _proficiency.box, _perception.box}, rests, false);
  }
}

// Makes one row per die size in `left`, also for a size with none left, whose "One more" is
// disabled from the start. _spent begins empty; refresh() at the end sets the first button states.
ShortRestDialog::ShortRestDialog(rules::HitDiceCounts left, QWidget* parent) : QWidget(parent), _left(std::move(left)) {
  setObjectName(QStringLiteral("short-rest"));
  setMinimumWidth(312);
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QLabel* intro = titleText(QStringLiteral("Resources that come back on a short rest, and pact slots, come back. Spend hit "
                                           "dice to heal: each rolls with your Constitution modifier."),
                            text.bodyMedium.withColor(palette::secondary), this, false);
  column->addWidget(intro);
  column->addSpacing(12);
  for (const auto& [size, count] : _left) {
    auto* line = new QWidget(this);
    line->setFixedHeight(40);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setObjectName(QStringLiteral("rest-row-d%1").arg(size));
    // The selector names this row, so the border does not spread to the labels and buttons in it.
    line->setStyleSheet(QStringLiteral("#%1 { border-top: 1px solid rgba(255, 255, 255, 30); }").arg(line->objectName()));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(vitalsLabel(QStringLiteral("d%1").arg(size), text.bodyMedium, line));
    row->addWidget(vitalsLabel(QStringLiteral("  %1 left").arg(count), text.bodySmall.withColor(palette::secondary), line));
    row->addStretch(1);
    auto* fewer = new BrindleIconButton(icons::remove, line);
    fewer->setObjectName(QStringLiteral("fewer-d%1").arg(size));
    fewer->setTooltip(QStringLiteral("One fewer"));
    fewer->setOnPressed([this, size = size] { this->fewer(size); });
    QLabel* spent = vitalsLabel(QStringLiteral("0"), text.bodyMedium.withWeight(600), line);
    spent->setObjectName(QStringLiteral("spend-d%1").arg(size));
    spent->setAlignment(Qt::AlignCenter);
    spent->setMinimumWidth(24);
    auto* more = new BrindleIconButton(icons::add, line);
    more->setObjectName(QStringLiteral("more-d%1").arg(size));
    more->setTooltip(QStringLiteral("One more"));
    more->setOnPressed([this, size = size] { this->more(size); });
    row->addWidget(fewer);
    row->addWidget(spent);
    row->addWidget(more);
    column->addWidget(line);
    _rows.push_back({size, spent, fewer, more});
  }
  refresh();
}

// more() and fewer() can leave entries of 0 behind in _spent; these are left out.
rules::HitDiceCounts ShortRestDialog::chosen() const {
  rules::HitDiceCounts chosen;
  for (const auto& [size, count] : _spent) {
    if (count > 0) chosen[size] = count;
  }
  return chosen;
}

// Stops at the dice left: with 2 left, a third call changes nothing. A size not in _left is
// refused before _spent is touched.
void ShortRestDialog::more(int size) {
  const auto left = _left.find(size);
  if (left == _left.end() || _spent[size] >= left->second) return;
  ++_spent[size];
  refresh();
}

void ShortRestDialog::fewer(int size) {
  if (_spent[size] < 1) return;
  --_spent[size];
  refresh();
}

void ShortRestDialog::refresh() {
  for (const Row& row : _rows) {
    // Looks up without inserting, so a size never touched reads 0 and adds no entry.
    const int spent = _spent.contains(row.size) ? _spent.at(row.size) : 0;
    setText(row.count, QString::number(spent));
    row.fewer->setEnabled(spent >= 1);
    row.more->setEnabled(spent < _left.at(row.size));
  }
}

// No value means the dialog was left without resting; an empty result means a rest with no dice
// spent. The caller has to keep the two apart.
QCoro::Task<std::optional<rules::HitDiceCounts>> ShortRestDialog::ask(QWidget* context, rules::HitDiceCounts left) {
  auto* content = new ShortRestDialog(std::move(left));
  // Held weakly for the Rest handler, which reads the choice only while the content still exists.
  QPointer<ShortRestDialog> picking = content;
  auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::text);
  cancel->setObjectName(QStringLiteral("rest-cancel"));
  cancel->setOnPressed([cancel] { closeBrindleDialog(cancel); });
  auto* rest = new BrindleButton(QStringLiteral("Rest"), BrindleButtonKind::primary);
  rest->setObjectName(QStringLiteral("rest"));
  rest->setOnPressed([rest, picking] {
    // The dialog's result is a QVariantMap, whose keys are strings: two d8 travel as "8" with 2
    // and are turned back into numbers below.
    QVariantMap chosen;
    if (picking) {
      for (const auto& [size, count] : picking->chosen()) chosen.insert(QString::number(size), count);
    }
    closeBrindleDialog(rest, chosen);
  });
  auto* dialog = new BrindleDialog(QStringLiteral("Short rest"), content, {cancel, rest});
  const std::optional<QVariantMap> result = co_await showBrindleDialog<QVariantMap>(context, std::unique_ptr<QWidget>(dialog));
  if (!result) co_return std::nullopt;
  rules::HitDiceCounts spend;
  for (auto it = result->begin(); it != result->end(); ++it) spend[it.key().toInt()] = it.value().toInt();
  co_return spend;
}

}  // namespace app::characters
