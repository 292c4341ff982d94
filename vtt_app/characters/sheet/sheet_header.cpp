/*
 * Shows the band at the top of a character sheet and builds the subtitle, menu entries and
 * clear-rolls question that go with it. The header creates its widgets once; each update then
 * replaces the stored input as a whole and derives texts, fonts, visibility and actions from it.
 * Most buttons are handed their action anew on each update, while the menu and the warning's fix
 * look it up in the stored input when they run. The name label measures and paints through one
 * line-breaking routine, so its height and its drawing agree.
 */
#include "vtt_app/characters/sheet/sheet_header.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include "vtt_app/characters/sheet/sheet_changes_line.h"
#include "vtt_app/characters/sheet/sheet_marks.h"
#include "vtt_app/tabletop/tokens/dead_banner.h"
#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

QString headerText(const std::string& text) { return QString::fromStdString(text); }

// Plain text is set explicitly because QLabel otherwise guesses the format, and a species, class
// or player name with angle brackets in it could be taken for markup.
QLabel* headerLabel(const TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(style.font());
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, style.color);
  label->setPalette(colours);
  return label;
}

// The key becomes the object name. "place-token" and "level-up" are each given to an icon button
// and to a text button, so a lookup by name has two matches and must check which one is visible.
BrindleIconButton* headerIconButton(char32_t icon, const QString& key, const QString& tooltip, QWidget* parent) {
  auto* button = new BrindleIconButton(icon, parent);
  button->setObjectName(key);
  button->setTooltip(tooltip);
  button->setIconSize(20);
  return button;
}

BrindleButton* headerTextButton(const QString& label, std::optional<char32_t> icon, const QString& key,
                                BrindleButtonKind kind, QWidget* parent) {
  auto* button = new BrindleButton(label, kind, parent);
  button->setObjectName(key);
  if (icon) button->setIcon(*icon);
  return button;
}

// Shows `widget` with `action` as its press, or hides it without one.
template <class Button>
void offer(Button* button, const std::function<void()>& action, bool shown = true) {
  // `shown` lets two buttons share one action: folded, the icon form gets it and the text form is
  // hidden, and the other way round. The hidden one also has its press cleared, so it keeps no
  // action from an earlier update.
  const bool visible = shown && static_cast<bool>(action);
  button->setOnPressed(visible ? action : std::function<void()>());
  button->setVisible(visible);
}

}  // namespace

// Absent parts are left out rather than joined as blanks, while the class part is present in
// either case, so the separators stay right. An elf without a class, with the background Sage and
// seen by someone other than the player Mira, gives "Elf · No class yet · Sage · Played by Mira".
QString sheetSubtitle(const rules::CharacterSheet& sheet, const std::optional<QString>& playerName, bool viewerOwns) {
  QStringList parts;
  const rules::CharacterSheet::Fields& fields = sheet.fields();
  if (fields.species) parts << headerText(fields.species->name());
  parts << (fields.classes.empty() ? QStringLiteral("No class yet") : headerText(sheet.classSummary()));
  if (fields.background) parts << headerText(fields.background->name());
  if (playerName && !viewerOwns) parts << QStringLiteral("Played by ") + *playerName;
  return parts.join(QStringLiteral(" · "));
}

// Each condition is tested on its own, so someone who is both owner and GM can get both optional
// entries, in this order. A handler for the choice has to know the values "roster", "clear-rolls"
// and "delete".
std::vector<BrindleMenuEntry> sheetMoreEntries(const SheetMoreFacts& facts) {
  std::vector<BrindleMenuEntry> entries;
  if (facts.campaign && facts.viewerOwns && facts.canMove) {
    entries.push_back(BrindleMenuItem{.value = QStringLiteral("roster"), .label = QStringLiteral("Back to roster"),
                                      .key = QStringLiteral("sheet.backToRoster")});
  }
  if (facts.campaign && facts.viewerIsGm && facts.rolledHere && facts.canClearRolls) {
    entries.push_back(BrindleMenuItem{.value = QStringLiteral("clear-rolls"), .label = QStringLiteral("Clear rolls…"),
                                      .key = QStringLiteral("clear-rolls")});
  }
  // Added without a condition, so the result is never empty and a header given it shows its "More"
  // button.
  entries.push_back(BrindleMenuItem{.value = QStringLiteral("delete"), .label = QStringLiteral("Delete character"),
                                    .key = QStringLiteral("sheet-delete")});
  return entries;
}

// "Vex" without a player gives "Clear Vex's rolled scores?" and "Its player rolls again. Vex's
// scores stay until then." Both values of the text go into a single arg() call, which fills the
// places in one pass; with chained calls a "%2" inside a player's name would be replaced as well.
ClearRollsTexts clearRollsTexts(const QString& name, const std::optional<QString>& playerName) {
  const QString whose = name.isEmpty() ? QStringLiteral("this character's") : name + QStringLiteral("'s");
  const QString subject = name.isEmpty() ? QStringLiteral("Its") : name + QStringLiteral("'s");
  return {.title = QStringLiteral("Clear %1 rolled scores?").arg(whose),
          .text = QStringLiteral("%1 rolls again. %2 scores stay until then.")
                      .arg(playerName.value_or(QStringLiteral("Its player")), subject)};
}

SheetElidedLabel::SheetElidedLabel(QWidget* parent) : QWidget(parent) {
  // Ignoring the width hint keeps a long name from widening the band: the label takes the width it
  // is given and cuts the text to it.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  markAsHeading(this);
}

void SheetElidedLabel::setText(const QString& text) {
  if (text == _text) return;
  _text = text;
  // The text is painted by hand, so assistive tools get it from here, and in full even when the
  // drawn line is cut.
  setAccessibleName(text);
  updateGeometry();
  update();
}

void SheetElidedLabel::setLines(int lines) {
  if (lines == _lines) return;
  // At least one line is kept, since shownLines() treats line `_lines - 1` as the one to cut.
  _lines = std::max(1, lines);
  updateGeometry();
  update();
}

// Breaks the text at word boundaries until the last permitted line, which takes all the remaining
// text and cuts it with an ellipsis. With two lines, "Brannoc Vell the Grey" breaking before
// "Grey" gives "Brannoc Vell the", then `at` = 17 and the rest "Grey". A text that fits on the
// first line yields one line even when two are permitted.
std::vector<QString> SheetElidedLabel::shownLines(int width) const {
  const QFontMetrics metrics = fontMetrics();
  // Before the label has a width there is nothing to break against, so the text counts as one
  // line.
  if (width <= 0) return {_text};
  std::vector<QString> lines;
  QTextLayout layout(_text, font());
  layout.beginLayout();
  int at = 0;
  while (static_cast<int>(lines.size()) < _lines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (static_cast<int>(lines.size()) == _lines - 1) {
      lines.push_back(metrics.elidedText(_text.mid(at), Qt::ElideRight, width));
      break;
    }
    // Trimming drops the space at the break, but `at` advances by the untrimmed length, so the
    // next line starts at the following word.
    lines.push_back(_text.mid(line.textStart(), line.textLength()).trimmed());
    at = line.textStart() + line.textLength();
  }
  layout.endLayout();
  // Guarantees one line, so the label's height never falls to zero.
  if (lines.empty()) lines.push_back({});
  return lines;
}

// Before the first layout the width is 0, and 400 stands in for it to estimate the height.
QSize SheetElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(_text), heightForWidth(width() > 0 ? width() : 400)};
}

QSize SheetElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

int SheetElidedLabel::heightForWidth(int width) const {
  return static_cast<int>(shownLines(width).size()) * fontMetrics().lineSpacing();
}

// Uses the same line spacing as heightForWidth(); changing one without the other would clip the
// last line or leave a gap.
void SheetElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  const int spacing = fontMetrics().lineSpacing();
  int y = 0;
  for (const QString& line : shownLines(width())) {
    painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += spacing;
  }
}

SheetHeader::SheetHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sheet-header"));
  const TextTheme& text = appTheme().text;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(24, 14, 12, 12);
  row->setSpacing(4);
  _column = new QVBoxLayout;
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  _name = new SheetElidedLabel(this);
  _name->setObjectName(QStringLiteral("sheet-name"));
  QPalette colours = _name->palette();
  colours.setColor(QPalette::WindowText, palette::onSurface);
  _name->setPalette(colours);
  _column->addWidget(_name);
  _rule = new BrindleNameRule(this);
  // This space belongs to the layout and not to the rule, so it stays when the rule is hidden.
  // Between name and subtitle there are then 8 + 4 = 12 on an ordinary sheet, and 8 + rule + 8 on
  // a title page.
  _column->addSpacing(8);
  _column->addWidget(_rule);
  _gap = new QWidget(this);
  _gap->setFixedHeight(8);
  _column->addWidget(_gap);
  _subtitle = headerLabel(text.bodyMedium.withColor(palette::secondary), this);
  _subtitle->setObjectName(QStringLiteral("sheet-summary"));
  _subtitle->setWordWrap(true);
  _column->addWidget(_subtitle);
  _aiMark = new BrindleAiMark(this);
  _aiMark->setObjectName(QStringLiteral("ai-mark"));
  _column->addWidget(_aiMark, 0, Qt::AlignLeft);
  _roster = headerLabel(text.bodySmall.withColor(palette::secondary), this);
  _roster->setObjectName(QStringLiteral("sheet-roster-notice"));
  _roster->setText(QStringLiteral("In your roster · rolls are just for you"));
  _column->addWidget(_roster);
  _dead = new DeadBanner(this);
  _column->addWidget(_dead, 0, Qt::AlignLeft);
  // The slot carries the 4 of space above the warnings, so hiding the slot removes that space too,
  // and the line inside can be replaced without disturbing the column's order.
  _warningSlot = new QWidget(this);
  auto* warnings = new QVBoxLayout(_warningSlot);
  warnings->setContentsMargins(0, 4, 0, 0);
  _column->addWidget(_warningSlot);
  _changes = new SheetChangesLine(this);
  _column->addWidget(_changes);
  row->addLayout(_column, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  _bring = headerTextButton(QStringLiteral("Bring to a campaign…"), std::nullopt, QStringLiteral("sheet.bring"),
                            BrindleButtonKind::tonal, this);
  _placeTokenIcon = headerIconButton(icons::token, QStringLiteral("place-token"), QStringLiteral("Place token"), this);
  _placeToken = headerTextButton(QStringLiteral("Place token"), icons::token, QStringLiteral("place-token"),
                                 BrindleButtonKind::text, this);
  _levelUpIcon = headerIconButton(icons::arrowUp, QStringLiteral("level-up"), QStringLiteral("Level up"), this);
  _levelUp = headerTextButton(QStringLiteral("Level up"), icons::arrowUp, QStringLiteral("level-up"),
                              BrindleButtonKind::text, this);
  _edit = headerIconButton(icons::edit, QStringLiteral("sheet-edit-character"), QStringLiteral("Edit character"), this);
  _more = new BrindleMenuButton(icons::more, {}, this);
  _more->setObjectName(QStringLiteral("sheet-more"));
  _more->setTooltip(QStringLiteral("More"));
  _more->setIconSize(20);
  // Connected once; looking up chooseMore at the time of the choice makes it run the handler of
  // the latest update.
  _more->setOnSelected([this](const QVariant& value) {
    if (_input.actions.chooseMore) _input.actions.chooseMore(value.toString());
  });
  _popOut = headerIconButton(icons::externalLink, QStringLiteral("sheet-pop-out"),
                             QStringLiteral("Pop out (float over the map)"), this);
  _close = headerIconButton(icons::close, QStringLiteral("sheet-close"), QStringLiteral("Close (Esc)"), this);
  // The order here is the order on screen. Buttons start hidden, so none appears before an update
  // has given it an action, and the top alignment keeps them level with the name when the column
  // grows.
  for (QWidget* button : std::initializer_list<QWidget*>{_bring, _placeTokenIcon, _placeToken, _levelUpIcon, _levelUp, _edit,
                                                         _more, _popOut, _close}) {
    buttons->addWidget(button, 0, Qt::AlignTop);
    button->hide();
  }
  row->addLayout(buttons);
}

// This overload hides QWidget::update(), so asking for a plain repaint of a SheetHeader needs the
// QWidget:: qualifier. The input is stored before anything else because the callbacks read it from
// `_input`.
void SheetHeader::update(SheetHeaderInput input) {
  _input = std::move(input);
  const SheetHeaderInput& in = _input;
  const bool compact = in.compact;
  _name->setFont(AppFonts::title(compact ? 20 : 26).font());
  // Folded, a name may wrap to a second line; compact wins over folded and holds it to one.
  _name->setLines(in.folded && !compact ? 2 : 1);
  _name->setText(in.name);
  _rule->setVisible(in.titlePage);
  _gap->setFixedHeight(in.titlePage ? 8 : 4);
  _gap->setVisible(in.titlePage || !compact);
  if (_subtitle->text() != in.subtitle) _subtitle->setText(in.subtitle);
  _subtitle->setVisible(!compact);
  _aiMark->setVisible(in.aiGenerated && !compact);
  _roster->setVisible(in.roster && !compact);
  _dead->setVisible(in.dead);
  updateWarnings(in);

  const SheetHeaderActions& actions = in.actions;
  offer(_bring, actions.bring);
  // Exactly one form of each pair shows when its action is given, and neither when it is not.
  offer(_placeTokenIcon, actions.placeToken, in.folded);
  offer(_placeToken, actions.placeToken, !in.folded);
  offer(_levelUpIcon, actions.levelUp, in.folded);
  offer(_levelUp, actions.levelUp, !in.folded);
  offer(_edit, actions.editCharacter);
  _more->menu().setEntries(actions.more);
  _more->setVisible(!actions.more.empty());
  offer(_popOut, actions.popOut);
  offer(_close, actions.close);
}

void SheetHeader::updateWarnings(const SheetHeaderInput& input) {
  const bool shown = !input.warnings.empty() && !input.compact;
  const bool fix = static_cast<bool>(input.actions.fix);
  // Rebuilds the line only when it is about to be seen and its warnings, or whether it has a fix,
  // have changed. A new fix action alone needs no rebuild, since the callback looks it up. While
  // hidden, the old line and its record stay, so going compact and back reuses it.
  if (shown && (!_warnings || input.warnings != _shownWarnings || fix != _warningFix)) {
    // Deleting the old line also takes it out of the slot's layout; on the first pass the pointer
    // is null and this does nothing.
    delete _warnings;
    // The line's fix reads the action of the latest update.
    _warnings = new SheetWarningLine(input.warnings,
                                     fix ? std::function<void()>([this] {
                                       if (_input.actions.fix) _input.actions.fix();
                                     })
                                         : std::function<void()>(),
                                     _warningSlot);
    _warningSlot->layout()->addWidget(_warnings);
    _warnings->show();
    _shownWarnings = input.warnings;
    _warningFix = fix;
  }
  _warningSlot->setVisible(shown);
}

}  // namespace app::characters
