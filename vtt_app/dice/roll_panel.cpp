/*
 * Builds the widgets that show one dice roll. The RollTile constructor does this once, from the
 * roll it stores: static text functions turn labels and terms into plain or rich text, and the
 * split made by partTerms feeds both the breakdown and the line of damage types. Later, a resize
 * re-cuts the heading and roller labels and lets the heading line switch the visibility tag
 * between its full and compact forms. A press on a damage button starts the damage action as a
 * detached coroutine.
 */
#include "vtt_app/dice/roll_panel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "platform/state/detached_task.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_protocol/dice_notation.h"

namespace app {

namespace {

QString tileText(const std::string& text) { return QString::fromStdString(text); }

constexpr QColor criticalGreen = argb(0xFF5BB974);
constexpr QColor fumbleRed = argb(0xFFE5635A);
constexpr int tagIconSize = 14;

char32_t visibilityIcon(protocol::RollVisibility visibility) {
  switch (visibility) {
    case protocol::RollVisibility::public_: return icons::players;
    case protocol::RollVisibility::gm: return icons::shield;
    case protocol::RollVisibility::self: return icons::lock;
  }
  return icons::players;
}

QString cssColor(const QColor& color) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(QString::number(color.alphaF(), 'f', 2));
}

// A label of plain text cut to `lines` lines, the last ending in an ellipsis; the whole text stays its
// accessible name.
class RollLinesLabel final : public QLabel {
 public:
  RollLinesLabel(QString text, const TextStyle& style, int lines, QWidget* parent)
      : QLabel(parent), _text(std::move(text)), _lines(lines) {
    setTextFormat(Qt::PlainText);
    applyTextStyle(*this, style);
    setAccessibleName(_text);
    // Together with the zero minimum width below, the ignored policy lets the row squeeze a long
    // name instead of the name widening the tile.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(_text);
    setWordWrap(true);
  }

  // sizeHint and heightForWidth measure _text, the whole string, not the cut text on display.
  // Measuring the display text would make a label that was once narrowed report the size of its
  // shortened text.
  QSize sizeHint() const override {
    const QFontMetricsF metrics(font());
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + 2;
    return {width, static_cast<int>(std::ceil(metrics.lineSpacing() * shownLines(width)))};
  }
  QSize minimumSizeHint() const override { return {0, static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing()))}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * shownLines(width)));
  }
  const QString& fullText() const { return _text; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Rebuilt from _text at each new width, so widening brings back words that were cut earlier.
    // The joined line breaks hold the lines where layOut put them.
    setText(layOut(width()).join(QLatin1Char('\n')));
  }

 private:
  int shownLines(int width) const { return std::max<int>(1, static_cast<int>(layOut(width).size())); }

  // Breaks _text into at most _lines lines for the given width. Each earlier line takes the range
  // the text layout chose, while the last one allowed takes all the remaining text, so its
  // ellipsis stands for everything left out. With _lines at 2, that is the line reached when shown
  // already holds one entry.
  QStringList layOut(int width) const {
    QStringList shown;
    if (width <= 0) return {_text};
    const QFontMetricsF metrics(font());
    QTextLayout layout(_text, font());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      if (shown.size() == _lines - 1) {
        // simplified() folds line breaks and runs of spaces, which would otherwise put extra lines
        // into this one. elidedText returns text that fits unchanged, so a heading that ends here
        // gets no ellipsis.
        shown << metrics.elidedText(_text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        break;
      }
      // A word longer than the line would run past its end, cut off mid-letter.
      const QString text = _text.mid(line.textStart(), line.textLength()).trimmed();
      shown << (metrics.horizontalAdvance(text) > width ? metrics.elidedText(text, Qt::ElideRight, width) : text);
    }
    layout.endLayout();
    return shown;
  }

  QString _text;
  int _lines;
};

// The heading line tells the tile its width, which decides whether the visibility tag is compact.
class RollHeadingLine final : public QWidget {
 public:
  RollHeadingLine(std::function<void(int)> onWidth, QWidget* parent) : QWidget(parent), _onWidth(std::move(onWidth)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    _onWidth(width());
  }

 private:
  std::function<void(int)> _onWidth;
};

class RollGlyph final : public QWidget {
 public:
  RollGlyph(char32_t icon, QWidget* parent) : QWidget(parent), _icon(icon) { setFixedSize(24, 24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIcon(painter, _icon, QRectF(2, 2, 20, 20), palette::secondary);
  }

 private:
  char32_t _icon;
};

// The action is held until its roll ends: a coroutine lambda's captures live in the function object, and the
// press runs a copy of its callback that is gone as soon as the roll first waits.
QCoro::Task<> rollWith(std::shared_ptr<const RollDamageAction> action, protocol::DamageOption option) {
  // The parameters are taken by value, so the coroutine frame owns the option and a share of the
  // action. The awaited result, a roll or none, is dropped.
  co_await (*action)(std::move(option));
}

}  // namespace

// ---- RollVisibilityTag ----

RollVisibilityTag::RollVisibilityTag(protocol::RollVisibility visibility, bool compact, QWidget* parent)
    : QWidget(parent), _visibility(visibility), _compact(!compact) {
  setObjectName(QStringLiteral("roll-visibility-tag"));
  setToolTip(tooltip(visibility));
  setAccessibleName(tooltip(visibility));
  // Any visibility other than public is drawn as a chip. setCompact and paintEvent make the same
  // test for padding and border, so the three have to change together.
  const bool chip = visibility != protocol::RollVisibility::public_;
  const QColor colour = chip ? palette::tertiary : palette::secondary;
  _word = styledLabel(word(visibility), appTheme().text.labelSmall.withColor(colour), this);
  _word->setObjectName(QStringLiteral("roll-visibility-word"));
  auto* row = new QHBoxLayout(this);
  row->setSpacing(0);
  row->addWidget(_word);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The icon is painted, not laid out: without the word the tag would shrink to its margins, a sliver of a chip.
  setMinimumHeight(tagIconSize + 4);
  // _compact starts as the opposite of the request, so this call gets past the early return in
  // setCompact and sets the margins and the word's visibility. It comes last because setCompact
  // uses both the word label and the layout.
  setCompact(compact);
}

QString RollVisibilityTag::word(protocol::RollVisibility visibility) {
  switch (visibility) {
    case protocol::RollVisibility::public_: return QStringLiteral("Everyone");
    case protocol::RollVisibility::gm: return QStringLiteral("GMs");
    case protocol::RollVisibility::self: return QStringLiteral("Only you");
  }
  return {};
}

QString RollVisibilityTag::tooltip(protocol::RollVisibility visibility) {
  switch (visibility) {
    case protocol::RollVisibility::public_: return QStringLiteral("Seen by everyone");
    case protocol::RollVisibility::gm: return QStringLiteral("Seen only by the GMs and whoever rolled it");
    case protocol::RollVisibility::self: return QStringLiteral("Seen only by you");
  }
  return {};
}

void RollVisibilityTag::setCompact(bool compact) {
  if (compact == _compact) return;
  _compact = compact;
  _word->setVisible(!compact);
  const int side = _visibility == protocol::RollVisibility::public_ ? 0 : 6;
  // The left margin keeps room for the painted icon. A full chip has 6 + 14 + 4 = 24 on the left
  // and 6 on the right; a compact one has 20 and 6, so it is 26 wide with its word hidden. A
  // public tag has no side padding: 18 on the left when full, 14 when compact.
  layout()->setContentsMargins(side + tagIconSize + (compact ? 0 : 4), 2, side, 2);
  updateGeometry();
  update();
}

void RollVisibilityTag::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool chip = _visibility != protocol::RollVisibility::public_;
  if (chip) {
    // Moving in by half a pixel puts the 1-pixel pen on pixel centres, so the straight edges stay
    // sharp and none of the border falls outside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette::tertiary, 1));
    painter.setBrush(palette::tertiaryContainer);
    painter.drawRoundedRect(box, 4, 4);
  }
  // Has to match the side padding in setCompact, which reserves the icon's place.
  const qreal left = chip ? 6 : 0;
  paintIcon(painter, visibilityIcon(_visibility), QRectF(left, (height() - tagIconSize) / 2.0, tagIconSize, tagIconSize),
            chip ? palette::tertiary : palette::secondary);
}

// ---- RollTile's text functions ----

QString RollTile::describe(const protocol::RollLabel& label) {
  const QString title = tileText(label.title());
  switch (label.kind()) {
    case protocol::RollKind::check: return title + QStringLiteral(" check");
    case protocol::RollKind::save: return title + QStringLiteral(" save");
    case protocol::RollKind::attack: return title + QStringLiteral(" attack");
    case protocol::RollKind::damage:
      return title + QStringLiteral(" damage") + (label.critical() ? QStringLiteral(" (critical)") : QString());
    case protocol::RollKind::skill:
    case protocol::RollKind::initiative:
    case protocol::RollKind::healing:
    case protocol::RollKind::scores: return title;
  }
  return title;
}

QString RollTile::purpose(const protocol::DiceRoll& roll) {
  // The table is tested first, so a table roll that also has a label is still headed by the
  // table's name.
  if (roll.tableRoll()) {
    const QString name = tileText(roll.tableRoll()->tableName());
    return name.isEmpty() ? QStringLiteral("Untitled table") : name;
  }
  if (roll.label()) return describe(*roll.label());
  return tileText(roll.expression());
}

QString RollTile::breakdown(const protocol::RollResult& result, const TextStyle& base) {
  return breakdownOf(result.terms(), base);
}

// Writes each term as a sign followed by dice with their values or by a constant. The sign comes
// from negative(), and a constant's value is printed without one: a negative 2, a 1d6 that rolled
// 3 and a negative 1 become "−2 + 1d6 [3] − 1".
QString RollTile::breakdownOf(const std::vector<protocol::RollTerm>& terms, const TextStyle& base) {
  QColor dimmed = base.color;
  dimmed.setAlphaF(base.color.alphaF() / 2);
  QString html;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    const protocol::RollTerm& term = terms[i];
    if (term.negative()) {
      html += i == 0 ? QStringLiteral("\u2212") : QStringLiteral(" \u2212 ");
    } else if (i > 0) {
      html += QStringLiteral(" + ");
    }
    if (const protocol::DiceTerm* dice = term.dice()) {
      html += QString::number(dice->count()) + QLatin1Char('d') + QString::number(dice->sides());
      // The keep text arrives with the roll and is put into rich text, so it is escaped to keep it
      // from acting as markup.
      if (dice->keep()) html += tileText(*dice->keep()).toHtmlEscaped();
      QStringList values;
      for (const protocol::Die& die : dice->dice()) {
        const QString value = QString::number(die.value());
        values << (die.dropped() ? QStringLiteral("<s style=\"color: %1\">%2</s>").arg(cssColor(dimmed), value) : value);
      }
      html += QStringLiteral(" [") + values.join(QStringLiteral(", ")) + QLatin1Char(']');
    } else {
      html += QString::number(term.value());
    }
  }
  // The terms go in with the last arg call, which fills both of its markers in one pass. A percent
  // sign followed by a digit inside them is therefore not taken for a marker.
  return QStringLiteral("<span style=\"font-family: '%1'; font-size: %2px; font-weight: %3; color: %4\">%5</span>")
      .arg(base.family.toHtmlEscaped())
      .arg(base.size)
      .arg(base.weight)
      .arg(cssColor(base.color), html);
}

// Gives each part, in order, as many consecutive terms as its expression has. For parts "1d8+3"
// and "1d6" over three rolled terms the ranges are [0, 2) and [2, 3), and `at` ends on 3, the
// number of terms. With fewer than two parts, an expression that does not parse, too few terms or
// a term left over there is no split, and the tile shows the roll undivided.
std::optional<std::vector<std::vector<protocol::RollTerm>>> RollTile::partTerms(const protocol::DiceRoll& roll) {
  if (!roll.label() || roll.label()->parts().size() < 2) return std::nullopt;
  const std::vector<protocol::RollTerm>& terms = roll.result().terms();
  std::vector<std::vector<protocol::RollTerm>> split;
  std::size_t at = 0;
  for (const protocol::RollPart& part : roll.label()->parts()) {
    int count = 0;
    try {
      count = protocol::DiceNotation::termCount(part.expression());
    } catch (const protocol::DiceNotationException&) {
      return std::nullopt;
    }
    // The sign is tested before the cast, because a negative int would become a huge size_t. The
    // range is tested before the iterators are formed, since moving one past end() is undefined
    // behaviour.
    if (count < 0 || at + static_cast<std::size_t>(count) > terms.size()) return std::nullopt;
    split.emplace_back(terms.begin() + static_cast<std::ptrdiff_t>(at),
                       terms.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(count)));
    at += static_cast<std::size_t>(count);
  }
  if (at != terms.size()) return std::nullopt;
  return split;
}

std::optional<QColor> RollTile::totalColor(const protocol::RollResult& result) {
  const bool critical = result.critical();
  const bool fumble = result.fumble();
  if (critical && !fumble) return criticalGreen;
  if (fumble && !critical) return fumbleRed;
  return std::nullopt;
}

QString RollTile::damageTypeWord(const std::string& damageType) {
  return tileText(damageType).toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
}

// ---- RollTile ----

RollTile::RollTile(protocol::DiceRoll roll, RollDamageAction damageAction, QWidget* parent)
    : QWidget(parent), _roll(std::move(roll)), _damageAction(std::move(damageAction)) {
  setObjectName(QStringLiteral("roll-tile"));
  const TextTheme& text = appTheme().text;
  // Refers into _roll, because the roll parameter has already been moved from.
  const std::optional<protocol::RollLabel>& label = _roll.label();
  const bool damageRoll = label && label->kind() == protocol::RollKind::damage;
  const bool attackRoll = label && label->kind() == protocol::RollKind::attack;
  // critical and fumble exclude each other here, by the same tests as in totalColor. Whenever one
  // of them is true, colour holds a value, which is why the outcome label below can dereference
  // it.
  const bool critical = _roll.result().critical() && !_roll.result().fumble();
  const bool fumble = _roll.result().fumble() && !_roll.result().critical();
  const std::optional<QColor> colour = totalColor(_roll.result());

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(8, 8, 8, 8);
  outer->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  outer->addLayout(row);

  auto* glyph = new RollGlyph(damageRoll ? icons::weapon : icons::dice, this);
  glyph->setObjectName(QStringLiteral("roll-glyph"));
  row->addWidget(glyph, 0, Qt::AlignTop);

  auto* middle = new QVBoxLayout;
  middle->setSpacing(2);
  row->addLayout(middle, 1);

  _headingLine = new RollHeadingLine(
      [this](int width) {
        // The callback is handed over before the tag is made, hence the null check. A heading line
        // of 179 pixels gives the compact tag, one of 180 the full tag.
        if (_tag) _tag->setCompact(width < compactTagWidth);
      },
      this);
  auto* headingRow = new QHBoxLayout(_headingLine);
  headingRow->setContentsMargins(0, 0, 0, 0);
  headingRow->setSpacing(6);
  auto* heading = new RollLinesLabel(purpose(_roll), text.titleSmall.withWeight(700).withColor(palette::onSurface), 2,
                                     _headingLine);
  heading->setObjectName(QStringLiteral("roll-heading"));
  headingRow->addWidget(heading, 1);
  _tag = new RollVisibilityTag(_roll.visibility(), false, _headingLine);
  headingRow->addWidget(_tag, 0, Qt::AlignTop);
  middle->addWidget(_headingLine);

  // A character name that is present but empty counts as missing, and the author is shown instead.
  // When the character is shown, the author moves to the tooltip, as in "Rolled by Ada · 1d20+5".
  const bool byCharacter = label && label->characterName() && !label->characterName()->empty();
  auto* roller = new RollLinesLabel(tileText(byCharacter ? *label->characterName() : _roll.authorName()),
                                    text.bodySmall.withColor(palette::secondary), 2, this);
  roller->setObjectName(QStringLiteral("roll-roller"));
  if (byCharacter) {
    roller->setToolTip(QStringLiteral("Rolled by ") + tileText(_roll.authorName()) + QStringLiteral(" · ") +
                       tileText(_roll.expression()));
  }
  middle->addWidget(roller);

  const TextStyle base = text.bodyMedium.withColor(palette::onSurface);
  std::optional<std::vector<std::vector<protocol::RollTerm>>> split;
  // A table roll shows its row instead of its terms, so it is not split. damageTypeLine then falls
  // back to the label's own type, if it has one.
  if (!_roll.tableRoll()) split = partTerms(_roll);
  middle->addWidget(buildBreakdown(base, split));

  if (attackRoll && (critical || fumble)) {
    auto* outcome = styledLabel(critical ? QStringLiteral("Critical hit!") : QStringLiteral("Natural 1: a miss"),
                                text.bodyMedium.withWeight(700).withColor(*colour), this);
    outcome->setObjectName(QStringLiteral("attack-outcome"));
    middle->addWidget(outcome);
  }

  auto* right = new QVBoxLayout;
  right->setSpacing(0);
  auto* total = styledLabel(QString::number(_roll.result().total()),
                            text.headlineSmall.withWeight(700).withColor(colour.value_or(palette::onSurface)), this);
  total->setObjectName(QStringLiteral("total"));
  total->setAlignment(Qt::AlignCenter);
  total->setMinimumWidth(totalMinWidth);
  right->addWidget(total, 0, Qt::AlignHCenter);
  const QString types = damageTypeLine(split);
  if (!types.isEmpty()) {
    auto* typeLine = styledLabel(types, text.labelSmall.withColor(palette::secondary), this);
    typeLine->setObjectName(QStringLiteral("damage-type"));
    typeLine->setAlignment(Qt::AlignCenter);
    right->addWidget(typeLine, 0, Qt::AlignHCenter);
  }
  right->addStretch(1);
  row->addLayout(right);

  // attackRoll is true only when there is a label, so label can be dereferenced without a test of
  // its own.
  if (_damageAction && attackRoll && !label->damage().empty()) {
    auto* buttons = new WrapLayout(6, 6);
    for (const protocol::DamageOption& option : label->damage()) {
      QStringList pieces;
      // This changes the caption only: the action receives the option just as the label holds it.
      // A roll that is both critical and fumbled does not get the word.
      if (critical) pieces << QStringLiteral("Critical");
      pieces << (option.name() ? tileText(*option.name()) : QStringLiteral("Damage")) << tileText(option.expression());
      auto* button = new BrindleButton(pieces.join(QStringLiteral(" · ")), BrindleButtonKind::outlined, this);
      button->setObjectName(QStringLiteral("damage-") + (option.name() ? tileText(*option.name()) : QStringLiteral("roll")));
      button->setIcon(icons::weapon);
      // The option is captured by value because the loop variable refers into the label. Each
      // press hands a share of the action to a new coroutine, and rollWith uses neither the tile
      // nor the button, so it does not depend on them staying alive.
      button->setOnPressed([action = std::make_shared<const RollDamageAction>(_damageAction), option] {
        platform::detach(rollWith(action, option), "Rolling an attack's damage", {});
      });
      button->setFocusPolicy(Qt::NoFocus);  // after the press is set, which gives it tab focus
      buttons->addWidget(button);
    }
    outer->addLayout(buttons);
  }
}

// Takes one of three forms: expression and row for a table roll, one label per part for a split
// roll, or a single wrapping label. All three are named "breakdown", but the name is on a
// container in the first two and on the label itself in the last, so a lookup has to ask for the
// right type.
QWidget* RollTile::buildBreakdown(const TextStyle& base, const std::optional<std::vector<std::vector<protocol::RollTerm>>>& split) {
  if (const std::optional<protocol::TableRoll>& table = _roll.tableRoll()) {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("breakdown"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QString expression = tileText(_roll.expression());
    // Drops the count of a single die, so "1d12" with a total of 9 reads "d12 → 9". Testing for
    // the "d" as well leaves "12d6" whole.
    if (expression.startsWith(QStringLiteral("1d"))) expression.remove(0, 1);
    column->addWidget(styledLabel(expression + QStringLiteral(" → ") + QString::number(_roll.result().total()), base, box));
    auto* rowText = styledLabel(tileText(table->rowText()), base, box);
    rowText->setObjectName(QStringLiteral("table-roll-row-") + tileText(_roll.id()));
    rowText->setWordWrap(true);
    column->addWidget(rowText);
    return box;
  }
  if (split) {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("breakdown"));
    auto* pieces = new WrapLayout(0, 2, box);
    pieces->setContentsMargins(0, 0, 0, 0);
    const std::vector<protocol::RollPart>& parts = _roll.label()->parts();
    const QColor dimmed = palette::secondary;
    // partTerms made one group of terms per part in the same order, so i indexes both. Each part
    // is a label of its own, which lets the layout wrap between parts.
    for (std::size_t i = 0; i < parts.size(); ++i) {
      QString html = breakdownOf((*split)[i], base);
      if (parts[i].damageType()) {
        html += QStringLiteral(" <span style=\"color: %1\">%2</span>")
                    .arg(cssColor(dimmed), damageTypeWord(*parts[i].damageType()).toHtmlEscaped());
      }
      if (parts[i].source()) html += QStringLiteral(" (") + tileText(*parts[i].source()).toHtmlEscaped() + QLatin1Char(')');
      // The separator belongs to the part before it, so a wrapped row starts with dice and not
      // with a dot.
      if (i + 1 < parts.size()) html += QStringLiteral(" · ");
      auto* piece = new QLabel(html, box);
      piece->setTextFormat(Qt::RichText);
      applyTextStyle(*piece, base);
      piece->setObjectName(QStringLiteral("damage-part-") + QString::number(i));
      pieces->addWidget(piece);
    }
    return box;
  }
  auto* plain = new QLabel(breakdown(_roll.result(), base), this);
  plain->setObjectName(QStringLiteral("breakdown"));
  plain->setTextFormat(Qt::RichText);
  plain->setWordWrap(true);
  applyTextStyle(*plain, base);
  return plain;
}

// Once there is a split, the parts decide and the label's own type is not used: SLASHING, FIRE,
// SLASHING gives "slashing, fire". One part without a type empties the whole line, since listing
// only the others would look complete.
QString RollTile::damageTypeLine(const std::optional<std::vector<std::vector<protocol::RollTerm>>>& split) const {
  const std::optional<protocol::RollLabel>& label = _roll.label();
  if (!label) return {};
  if (!split) return label->damageType() ? damageTypeWord(*label->damageType()) : QString();
  QStringList words;
  for (const protocol::RollPart& part : label->parts()) {
    if (!part.damageType()) return {};
    const QString word = damageTypeWord(*part.damageType());
    if (!words.contains(word)) words << word;
  }
  return words.join(QStringLiteral(", "));
}

}  // namespace app
