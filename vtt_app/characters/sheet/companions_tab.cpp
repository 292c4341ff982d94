/*
 * Joins a character's companions and known forms with their monster entries and draws both as
 * lists with portraits, hit points and menus. The row builders copy what they find into plain row
 * values, which the caller hands to the page through setInputs. The page keeps the latest inputs
 * and sums up what they show in a signature, and it rebuilds its widgets only when that text
 * changes. Since widgets can therefore outlive the inputs they were built from, their actions hold
 * an id and look up the row and the callback at the moment of use.
 */
#include "vtt_app/characters/sheet/companions_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/sheet/sheet_flash.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_label_line.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/portrait.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/creature_size.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

QString companionsText(const std::string& text) { return QString::fromStdString(text); }

// Marks a missing stat block, hit points at zero or below, and more known forms than the rules
// allow.
const QColor kCompanionWarning = argb(0xFFF6C9C4);

// The name carries the alpha first, so opaque F6C9C4 gives "color: #fff6c9c4;", a form that Qt
// style sheets read.
QString colourCss(const QColor& colour) { return QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)); }

// A row of the tab: the kit's hover and focus wash, a thin rule under it; a press opens it when it can be.
class CompanionRowPress final : public BrindlePress {
 public:
  explicit CompanionRowPress(int height, QWidget* parent = nullptr) : BrindlePress(parent) { setFixedHeight(height); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor wash = state.wash();
    if (wash.alpha() > 0) {
      QPainterPath path;
      // The wash ends one pixel short of the bottom, which leaves that line to the rule drawn
      // below.
      path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), 6, 6);
      painter.fillPath(path, wash);
    }
    painter.setPen(QPen(palette::outlineVariant, 1));
    // With antialiasing on, a one-pixel pen has to run through the middle of a pixel row to stay
    // sharp: in a row 48 high it is centred on 47.5 and fills the last pixel line exactly.
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }
};

// Plain text is forced because names can be typed by users, and a QLabel left to itself would
// render markup in them. The ignored width policy lets the layout make the label narrower than its
// text, so a long name is cut off and does not push the figures and the menu out of the row.
QLabel* companionLabel(const QString& text, const QString& key, const TextStyle& style, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(key);
  label->setTextFormat(Qt::PlainText);
  label->setFont(style.font());
  label->setStyleSheet(colourCss(colour));
  label->setText(text);
  label->setMinimumWidth(0);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setToolTip(text);
  return label;
}

// The name over the subline, each one line.
QWidget* companionTexts(const QString& name, const QString& subline, bool missing, const QString& key, QWidget* parent) {
  auto* box = new QWidget(parent);
  // Presses and hovering pass through the texts to the row beneath, which owns the tap and the
  // wash.
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const TextTheme& text = appTheme().text;
  column->addWidget(companionLabel(name, key + QStringLiteral("-name"), text.bodyMedium,
                                   missing ? palette::secondary : palette::onSurface, box));
  column->addWidget(companionLabel(subline, key + QStringLiteral("-subline"), text.bodySmall,
                                   missing ? kCompanionWarning : palette::secondary, box));
  return box;
}

// The given library wins; the viewer's own homebrew, which may be null, is asked only when the id
// is not found there. The result points into one of the two libraries, or is null, so the row
// builders copy the entry.
const rules::ContentEntry* companionMonster(const rules::ContentLibrary& library, const rules::ContentLibrary* ownHomebrew,
                                           const std::string& id) {
  if (const rules::ContentEntry* entry = library.ofKindById(rules::ContentKind::monster, id)) return entry;
  return ownHomebrew ? ownHomebrew->ofKindById(rules::ContentKind::monster, id) : nullptr;
}

// What a row shows of its monster's picture, for the page's signature.
QString pictureOf(const std::optional<rules::ContentEntry>& monster) {
  // Empty when there is no monster, no monster data or no image. The suffix makes an owned entry
  // differ from an unowned one with the same image id, so a switch between them changes the
  // signature.
  const auto* data = monster ? monster->parsedAs<rules::MonsterData>() : nullptr;
  if (!data || !data->imageId()) return {};
  return companionsText(*data->imageId()) + (monster->ownerId() ? QStringLiteral("@homebrew") : QString());
}

}  // namespace

// None without a stat block, which also keeps the hit-point figure off the row.
std::optional<int> CompanionRow::maxHp() const {
  if (const rules::MonsterData* monster = data()) return monster->hitPoints();
  return std::nullopt;
}

// A companion with no recorded uses counts as being at full hit points.
std::optional<int> CompanionRow::hp() const {
  if (uses) return uses->hp;
  return maxHp();
}

// Temporary hit points count too, since summoning again is offered for any state other than fresh:
// 10 of 10 is not hurt, but 10 of 10 with 3 temporary is, and so is 7 of 10. With uses but no
// known maximum the comparison is unequal, so the row counts as hurt.
bool CompanionRow::hurt() const { return uses && (uses->tempHp >= 1 || std::optional<int>(uses->hp) != maxHp()); }

// For a renamed Wolf of challenge rating 1/4 on the table this reads "Wolf · CR 1/4 · Medium beast
// · On the table". The lower-casing applies to the type alone, not to the size before it.
QString CompanionRow::subline() const {
  const rules::MonsterData* monster = data();
  if (!monster) return QStringLiteral("Stat block missing");
  QStringList parts;
  if (baseName) parts << *baseName;
  parts << QStringLiteral("CR ") + companionsText(monster->challengeRating());
  parts << companionsText(std::string(rules::label(monster->size()))) + QLatin1Char(' ') + companionsText(monster->type()).toLower();
  if (onTable) parts << QStringLiteral("On the table");
  return parts.join(QStringLiteral(" · "));
}

// The fallback stands in when the monster was not found; the portraits pass "?" for it.
QString CompanionRow::name(const QString& fallback) const { return monster ? companionsText(monster->name()) : fallback; }

QString KnownFormRow::subline() const {
  if (const rules::MonsterData* monster = data()) return companionsText(rules::formSubline(*monster));
  return QStringLiteral("Stat block missing");
}

QString KnownFormRow::name(const QString& fallback) const { return monster ? companionsText(monster->name()) : fallback; }

// Gives one row per companion, in the order of the character's build, and keeps those whose
// monster is not found so that they can still be seen and removed. The rows own copies of the
// entries and do not depend on the libraries afterwards.
std::vector<CompanionRow> companionRows(const Character& character, const rules::ContentLibrary& library,
                                        const std::set<QString>& placed, bool hpWithheld,
                                        const rules::ContentLibrary* ownHomebrew) {
  std::vector<CompanionRow> rows;
  for (const rules::Companion& companion : character.build().companions()) {
    CompanionRow row{.companion = companion};
    if (const rules::ContentEntry* entry = companionMonster(library, ownHomebrew, companion.monsterId())) {
      row.monster = *entry;
      if (entry->source() == rules::ContentSource::custom) {
        const rules::ContentEntry* preferred = library.byKey(rules::ContentKind::monster, entry->key());
        // A custom monster may share its key with another entry. If the library answers that key
        // with a different entry under a different name, that name is shown as the base: a custom
        // "Fang" under the key of "Wolf" gets "Wolf" in its subline. With equal names the line
        // would only repeat the title.
        if (preferred && preferred->id() != entry->id() && preferred->name() != entry->name())
          row.baseName = companionsText(preferred->name());
      }
    }
    // Without a record the uses stay empty, and the row falls back to the maximum.
    if (const rules::CompanionUses* uses = character.uses().companions().find(companion.id())) row.uses = *uses;
    row.onTable = placed.contains(companionsText(companion.id()));
    // Takes both the caller's flag and a withheld record on the character. A status set here makes
    // the row show a word in place of its numbers.
    if (hpWithheld && character.hpWithheld())
      row.withheld = tabletop::tryParseHpStatus(character.hpWithheld()->companion(companion.id()));
    rows.push_back(std::move(row));
  }
  return rows;
}

// As with companions, a form whose monster is not found keeps its row, with the id as its only
// content.
std::vector<KnownFormRow> knownFormRows(const Character& character, const rules::ContentLibrary& library,
                                        const rules::ContentLibrary* ownHomebrew) {
  std::vector<KnownFormRow> rows;
  for (const std::string& id : character.build().knownForms()) {
    KnownFormRow row{.monsterId = id};
    if (const rules::ContentEntry* entry = companionMonster(library, ownHomebrew, id)) row.monster = *entry;
    rows.push_back(std::move(row));
  }
  return rows;
}

// None means that adding is allowed. At the limit or above it the text names the limit, not the
// actual count.
std::optional<QString> companionAddRefusal(const QString& characterName, std::size_t count) {
  if (count < kMaxCompanions) return std::nullopt;
  const QString name = characterName.isEmpty() ? QStringLiteral("This character") : characterName;
  return QStringLiteral("%1 has %2 companions, the most a character can have.").arg(name).arg(kMaxCompanions);
}

// The game master is never refused. For others, with 4 forms known by the rules, 3 learned forms
// give none and 4 give the refusal "knows 4 of 4 forms".
std::optional<QString> formAddRefusal(const QString& characterName, int count, int known, bool viewerIsGm) {
  if (viewerIsGm || count < known) return std::nullopt;
  const QString name = characterName.isEmpty() ? QStringLiteral("This character") : characterName;
  return QStringLiteral("%1 knows %2 of %3 forms. Remove one to learn another.").arg(name).arg(count).arg(known);
}

// Forms already learned keep the section visible even when the character has no rules for changing
// shape, so they do not vanish from the sheet.
bool showsKnownForms(const std::optional<rules::FormRules>& rules, std::size_t known) {
  return (rules && rules->canShape()) || known > 0;
}

SheetCompanionsPage::SheetCompanionsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sheet-companions"));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
}

// May be called as often as the sheet refreshes: the stored inputs are replaced each time, the
// widgets only when something visible differs. Anything new that a row shows must also go into the
// signature, or the page will keep the old picture of it.
void SheetCompanionsPage::setInputs(SheetCompanions companions, std::optional<SheetKnownForms> forms) {
  // Everything the rows show and which actions they offer; the actions themselves are read when used.
  QStringList parts{companions.characterName, companions.campaignId.value_or(QString()),
                    QString::number(companions.onAdd ? 1 : 0) + QString::number(companions.onAction ? 1 : 0) +
                        QString::number(companions.onHitPoints ? 1 : 0) + QString::number(companions.viewerOwns ? 1 : 0) +
                        QString::number(companions.onOpen ? 1 : 0),
                    companions.addRefusal.value_or(QString())};
  for (const CompanionRow& row : companions.rows) {
    // An absent value is written as -1, so going from no recorded uses to a record with 0
    // temporary hit points still changes the text.
    parts << companionsText(row.companion.id()) + QLatin1Char('/') + row.name() + QLatin1Char('/') + row.subline() +
                 QLatin1Char('/') + QString::number(row.hp().value_or(-1)) + QLatin1Char('/') +
                 QString::number(row.uses ? row.uses->tempHp : -1) + QLatin1Char('/') +
                 QString::number(row.withheld ? static_cast<int>(*row.withheld) : -1) + QLatin1Char('/') +
                 QString::number(row.hurt() ? 1 : 0) + QLatin1Char('/') + pictureOf(row.monster);
  }
  if (forms) {
    // The marker word separates a page with an empty forms section from one that has no such
    // section.
    parts << QStringLiteral("forms") << QString::number(forms->viewerIsGm ? 1 : 0) +
                                            QString::number(forms->onAdd ? 1 : 0) + QString::number(forms->onRemove ? 1 : 0)
          << QString::number(forms->rules ? forms->rules->known() : -1);
    for (const KnownFormRow& row : forms->rows)
      parts << companionsText(row.monsterId) + QLatin1Char('/') + row.name() + row.subline() + QLatin1Char('/') +
                   pictureOf(row.monster);
  }
  // Stored before the signature is compared, so that after an early return the existing widgets
  // still act on the newest rows and callbacks.
  _companions = std::move(companions);
  _forms = std::move(forms);
  // A control character that is not expected in names keeps neighbouring fields apart; without it
  // "ab" then "c" would equal "a" then "bc".
  QString signature = parts.join(QChar(0x1F));
  // The check on the content makes the first call build the page whatever the signature is.
  if (signature == _signature && _content) return;
  _signature = std::move(signature);
  rebuild();
}

// Replaces the whole content widget instead of patching rows. Everything built here hangs below
// it, so one deletion clears the old page.
void SheetCompanionsPage::rebuild() {
  ++_builds;
  // Later, not now: a row's menu or hit-point panel may be what rebuilds the page.
  if (_content) {
    // Hidden and detached at once, so the old rows leave the layout before the new ones enter it;
    // just the deletion waits for the event loop.
    _content->hide();
    _content->setParent(nullptr);
    _content->deleteLater();
  }
  _content = new QWidget(this);
  auto* column = new QVBoxLayout(_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _column->addWidget(_content);

  // Companions.
  SheetHeadingSpec heading{.title = QStringLiteral("Companions"), .first = true};
  if (_companions.onAdd) {
    // The guarded pointer turns null if the page is destroyed before the button's handler runs.
    const QPointer<SheetCompanionsPage> self = this;
    heading.add = SheetAddButtonSpec{.label = QStringLiteral("Add companion"),
                                     .onPressed =
                                         [self] {
                                           if (self && self->_companions.onAdd) {
                                             // The callback is copied before it is called because
                                             // it may lead back to setInputs, which replaces the
                                             // stored function while it would still be running.
                                             // The other actions of this page copy for the same
                                             // reason.
                                             const auto add = self->_companions.onAdd;
                                             add();
                                           }
                                         },
                                     .disabledReason = _companions.addRefusal,
                                     .key = QStringLiteral("add-companion")};
  }
  auto* companionsHeading = new SheetHeading(std::move(heading), _content);
  companionsHeading->setObjectName(QStringLiteral("heading-companions"));
  column->addWidget(companionsHeading);
  if (_companions.rows.empty()) {
    column->addWidget(sheetMutedLine(QStringLiteral("No companions yet. Add a familiar, a summon or a mount."),
                                     QStringLiteral("companions-empty"), _content));
  }
  for (std::size_t i = 0; i < _companions.rows.size(); ++i)
    column->addWidget(new SheetRowFlash(companionsText(_companions.rows[i].companion.id()), companionRow(i), _content));

  // Known forms.
  if (_forms) {
    const int count = static_cast<int>(_forms->rows.size());
    // Without rules the allowance counts as 0, so two learned forms read "2 of 0" in the warning
    // colour, and adding is refused to all but the game master.
    const int known = _forms->rules ? _forms->rules->known() : 0;
    SheetHeadingSpec formsHeading{.title = QStringLiteral("Known forms"),
                                  .note = QStringLiteral("%1 of %2").arg(count).arg(known)};
    if (_forms->onAdd) {
      const QPointer<SheetCompanionsPage> self = this;
      formsHeading.add = SheetAddButtonSpec{.label = QStringLiteral("Add form"),
                                            .onPressed =
                                                [self] {
                                                  if (self && self->_forms && self->_forms->onAdd) {
                                                    const auto add = self->_forms->onAdd;
                                                    add();
                                                  }
                                                },
                                            .disabledReason = formAddRefusal(_forms->characterName, count, known, _forms->viewerIsGm),
                                            .key = QStringLiteral("add-form")};
    }
    auto* formsTitle = new SheetHeading(std::move(formsHeading), _content);
    formsTitle->setObjectName(QStringLiteral("known-forms"));
    if (QLabel* note = formsTitle->noteLabel()) {
      note->setObjectName(QStringLiteral("known-forms-note"));
      // Having exactly as many as allowed is fine; the warning starts one above, as with "5 of 4".
      if (count > known) note->setStyleSheet(colourCss(kCompanionWarning));
    }
    column->addWidget(formsTitle);
    if (_forms->rows.empty()) {
      const QString name = _forms->characterName.isEmpty() ? QStringLiteral("this character") : _forms->characterName;
      column->addWidget(sheetMutedLine(QStringLiteral("No forms yet. Learn the Beasts %1 can turn into.").arg(name),
                                       QStringLiteral("known-forms-empty"), _content));
    }
    // The prefix keeps a form's flash key from matching a companion's, since both kinds of row
    // carry ids on the same page.
    for (std::size_t i = 0; i < _forms->rows.size(); ++i)
      column->addWidget(new SheetRowFlash(QStringLiteral("form:") + companionsText(_forms->rows[i].monsterId), formRow(i), _content));
  }
  // Takes up the spare height, so the rows stay packed at the top.
  column->addStretch(1);
}

// Builds the row at this index from the inputs of now. The index and the reference serve only
// during the build; the handlers keep the companion's id, because a later setInputs may reorder or
// drop rows.
QWidget* SheetCompanionsPage::companionRow(std::size_t index) {
  const CompanionRow& row = _companions.rows[index];
  const QString id = companionsText(row.companion.id());
  const QPointer<SheetCompanionsPage> self = this;
  auto* press = new CompanionRowPress(48);
  press->setObjectName(QStringLiteral("companion-row-") + id);
  const QString characterName = _companions.characterName.isEmpty() ? QStringLiteral("the character") : _companions.characterName;
  // Read out as, for example, "Rex, Mira's companion, on the table".
  press->setSemantics(BrindleSemantics{.label = QStringLiteral("%1, %2's companion, %3")
                                                    .arg(row.name(), characterName,
                                                         row.onTable ? QStringLiteral("on the table") : QStringLiteral("not placed"))});
  // Each action finds its row again by the companion's id, in the inputs of the moment.
  const auto rowNow = [self, id]() -> const CompanionRow* {
    // The pointer found here leads into the stored rows and is valid only until the inputs are
    // next replaced, so callers copy the row before they call out.
    if (!self) return nullptr;
    for (const CompanionRow& each : self->_companions.rows) {
      if (companionsText(each.companion.id()) == id) return &each;
    }
    return nullptr;
  };
  // A row without a stat block has nothing to open and gets no tap handler.
  if (row.monster && _companions.onOpen) press->setOnTap([self, rowNow] {
    if (const CompanionRow* now = rowNow(); now && self->_companions.onOpen) {
      const auto open = self->_companions.onOpen;
      const CompanionRow copy = *now;
      open(copy);
    }
  });
  auto* line = new QHBoxLayout(press);
  line->setContentsMargins(8, 0, 0, 0);
  line->setSpacing(10);
  auto* portrait = new Portrait(std::nullopt, row.name(QStringLiteral("?")), 32, press);
  portrait->setObjectName(QStringLiteral("companion-portrait-") + id);
  portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Asked while the row is built. A different image reaches the row through the picture part of
  // the signature, which causes a rebuild.
  if (row.monster && _companions.picture) _companions.picture(*portrait, *row.monster);
  line->addWidget(portrait);
  line->addWidget(companionTexts(row.name(), row.subline(), !row.monster, QStringLiteral("companion-") + id, press), 1);
  // There is no figure when the maximum is unknown; the menu then follows the texts directly.
  if (QWidget* figure = hitPoints(index, press)) line->addWidget(figure);
  std::vector<BrindleMenuEntry> entries;
  if (row.monster) entries.emplace_back(BrindleMenuItem{.value = static_cast<int>(CompanionAction::open),
                                                        .label = QStringLiteral("Open stat block"),
                                                        .key = QStringLiteral("companion-open-") + id});
  if (_companions.onAction) {
    if (row.monster && _companions.viewerOwns)
      entries.emplace_back(BrindleMenuItem{.value = static_cast<int>(CompanionAction::edit),
                                           .label = QStringLiteral("Edit…"),
                                           .key = QStringLiteral("companion-edit-") + id});
    // Decided at build time, which is why being hurt is part of the signature: the item has to
    // come and go with the hit points.
    if (row.monster && row.hurt())
      entries.emplace_back(BrindleMenuItem{.value = static_cast<int>(CompanionAction::summon),
                                           .label = QStringLiteral("Summon again"),
                                           .key = QStringLiteral("companion-summon-") + id});
    // Offered without a stat block as well, so a companion whose monster is gone can still be
    // taken off the sheet.
    entries.emplace_back(BrindleMenuItem{.value = static_cast<int>(CompanionAction::remove),
                                         .label = QStringLiteral("Remove"),
                                         .icon = icons::trash,
                                         .key = QStringLiteral("companion-remove-") + id});
  }
  if (entries.empty()) {
    // Keeps some room at the end of the row where the menu would stand.
    line->addSpacing(32);
  } else {
    auto* menu = new BrindleMenuButton(icons::more, std::move(entries), press);
    menu->setObjectName(QStringLiteral("companion-menu-") + id);
    menu->setTooltip(QStringLiteral("More"));
    menu->setOnSelected([self, rowNow](const QVariant& value) {
      const CompanionRow* now = rowNow();
      // The companion may have been removed while the menu was open. A row that was found also
      // proves that the page still exists, so the lines below use it without another check.
      if (!now) return;
      const CompanionRow copy = *now;
      const auto action = static_cast<CompanionAction>(value.toInt());
      if (action == CompanionAction::open) {
        if (self->_companions.onOpen) {
          const auto open = self->_companions.onOpen;
          open(copy);
        }
      } else if (self->_companions.onAction) {
        const auto act = self->_companions.onAction;
        act(copy, action);
      }
    });
    line->addWidget(menu);
  }
  return press;
}

// Gives one of four results: a status word when the numbers are withheld, null when they are
// unknown, a plain label when they cannot be changed, or a press that opens the hit-point panel.
QWidget* SheetCompanionsPage::hitPoints(std::size_t index, QWidget* parent) {
  const CompanionRow& row = _companions.rows[index];
  const QString id = companionsText(row.companion.id());
  // Comes before any number is read, so a withheld row never shows its figures, even if uses are
  // recorded.
  if (row.withheld) {
    auto* word = new HpStatusWord(row.withheld, 16, parent);
    word->setObjectName(QStringLiteral("companion-hp-") + id);
    return word;
  }
  const std::optional<int> hp = row.hp();
  const std::optional<int> max = row.maxHp();
  // Recorded hit points alone are not enough: without a stat block there is no maximum to set them
  // against.
  if (!hp || !max) return nullptr;
  const int temp = row.uses ? row.uses->tempHp : 0;
  // Rich text, because the parts are styled apart: 7 of 11 with 3 temporary reads "7 / 11 +3",
  // with the last part bolder. Only numbers and a colour go into the markup, no text from users.
  QString figure = QStringLiteral("<span style=\"color:%1\">%2 / %3</span>")
                       .arg((*hp > 0 ? palette::onSurface : kCompanionWarning).name())
                       .arg(*hp)
                       .arg(*max);
  if (temp > 0) figure += QStringLiteral("<span style=\"font-weight:600\"> +%1</span>").arg(temp);
  auto* label = new QLabel(figure);
  label->setObjectName(QStringLiteral("companion-hp-") + id);
  label->setTextFormat(Qt::RichText);
  QFont font = appTheme().text.bodyMedium.font();
  label->setFont(font);
  // Lets the mouse reach whatever lies under the label, the edit press or the row itself.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (!_companions.onHitPoints) {
    label->setParent(parent);
    return label;
  }
  auto* press = new BrindlePress(parent);
  press->setObjectName(QStringLiteral("companion-hp-edit-") + id);
  press->setToolTip(QStringLiteral("Damage, heal or give temporary hit points"));
  press->setToolTipDuration(-1);
  auto* box = new QHBoxLayout(press);
  box->setContentsMargins(6, 4, 6, 4);
  label->setParent(press);
  box->addWidget(label);
  const QPointer<SheetCompanionsPage> self = this;
  QPointer<BrindlePress> anchor = press;
  // Shared by the tap handler and the panel's callback, so both see the popover of the moment. The
  // inner pointer does not own the popover and turns null when it is deleted.
  auto popover = std::make_shared<QPointer<BrindlePopover>>();
  press->setOnTap([self, anchor, popover, id] {
    // A rebuild may have deleted the press, and then there is nothing to anchor a popover to.
    if (!self || !anchor) return;
    // A second tap on the figure closes the open panel instead of stacking another one.
    if (*popover && (*popover)->isOpen()) {
      (*popover)->close();
      return;
    }
    auto* panel = new HpPanel(
        [self, popover, id](HpChange change, int amount) {
          // Closed before the change is passed on, because that change may rebuild the page and
          // take away the row the popover is anchored to.
          if (*popover) (*popover)->close();
          if (!self || !self->_companions.onHitPoints) return;
          for (const CompanionRow& each : self->_companions.rows) {
            if (companionsText(each.companion.id()) != id) continue;
            const auto act = self->_companions.onHitPoints;
            const CompanionRow copy = each;
            act(copy, change, amount);
            // Leaves the loop at once: the callback may have replaced the rows, and the iteration
            // would go on over freed ones.
            return;
          }
        },
        true);
    panel->setObjectName(QStringLiteral("companion-hp-panel-") + id);
    // A closed popover from an earlier tap may still exist; it is disposed of before the pointer
    // to it is overwritten.
    if (*popover) (*popover)->deleteLater();
    *popover = new BrindlePopover(anchor, panel);
    (*popover)->setObjectName(QStringLiteral("companion-hp-popover-") + id);
    (*popover)->open();
  });
  return press;
}

// The smaller counterpart of a companion's row: no hit points, and just two actions, which share
// one handler.
QWidget* SheetCompanionsPage::formRow(std::size_t index) {
  const KnownFormRow& row = _forms->rows[index];
  const QString id = companionsText(row.monsterId);
  const QPointer<SheetCompanionsPage> self = this;
  auto* press = new CompanionRowPress(40);
  press->setObjectName(QStringLiteral("known-form-row-") + id);
  press->setSemantics(BrindleSemantics{.label = row.name() + QStringLiteral(", a known form")});
  // True opens the stat block, false removes the form. The form is found again by its monster id
  // in the current inputs; if the section or the form has gone, nothing happens.
  const auto act = [self, id](bool open) {
    if (!self || !self->_forms) return;
    for (const KnownFormRow& each : self->_forms->rows) {
      if (companionsText(each.monsterId) != id) continue;
      const KnownFormRow copy = each;
      // The row and the function are both copied, since removing a form is likely to replace the
      // inputs. The return after the call keeps the loop off rows that may no longer exist.
      const auto action = open ? self->_forms->onOpen : self->_forms->onRemove;
      if (action) action(copy);
      return;
    }
  };
  if (row.monster && _forms->onOpen) press->setOnTap([act] { act(true); });
  auto* line = new QHBoxLayout(press);
  line->setContentsMargins(8, 0, 0, 0);
  line->setSpacing(10);
  auto* portrait = new Portrait(std::nullopt, row.name(QStringLiteral("?")), 24, press);
  portrait->setObjectName(QStringLiteral("known-form-portrait-") + id);
  portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (row.monster && _forms->picture) _forms->picture(*portrait, *row.monster);
  line->addWidget(portrait);
  line->addWidget(companionTexts(row.name(), row.subline(), !row.monster, QStringLiteral("known-form-") + id, press), 1);
  std::vector<BrindleMenuEntry> entries;
  // The values 0 and 1 are private to this menu; the selection handler below depends on 0 meaning
  // open.
  if (row.monster) entries.emplace_back(BrindleMenuItem{.value = 0, .label = QStringLiteral("Open stat block"),
                                                        .key = QStringLiteral("known-form-open-") + id});
  // Does not ask for a stat block, so a form whose monster is gone can still be removed.
  if (_forms->onRemove)
    entries.emplace_back(BrindleMenuItem{.value = 1, .label = QStringLiteral("Remove"), .icon = icons::trash,
                                         .key = QStringLiteral("known-form-remove-") + id});
  if (entries.empty()) {
    line->addSpacing(32);
  } else {
    auto* menu = new BrindleMenuButton(icons::more, std::move(entries), press);
    menu->setObjectName(QStringLiteral("known-form-menu-") + id);
    menu->setTooltip(QStringLiteral("More"));
    // The value 0 becomes open and any other becomes remove, so a third item would need its own
    // case here.
    menu->setOnSelected([act](const QVariant& value) { act(value.toInt() == 0); });
    line->addWidget(menu);
  }
  return press;
}

}  // namespace app::characters
