/*
 * Builds the card of a content entry once, in the constructor, and afterwards only folds or opens
 * its body. The static facts() and body() turn a spell or an item into text, and an empty result
 * leaves its part of the card out. A card with a body also gets a fold mark; the two exist
 * together, and toggle() keeps them in step. Mouse presses and releases are paired so that a full
 * left click on the card calls toggle().
 */
#include "vtt_app/content/content_card.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/content/effect_sentences.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/content/folded_text.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// The fold mark under the body: a chevron read out as "Show more" or "Show less".
class CardFoldMark final : public QWidget {
 public:
  explicit CardFoldMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(18, 18);
    // Called for its side effect: the mark needs an accessible name before the first toggle.
    setOpen(false);
  }
  void setOpen(bool open) {
    _open = open;
    setAccessibleName(open ? QStringLiteral("Show less") : QStringLiteral("Show more"));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIcon(painter, _open ? icons::chevronUp : icons::chevronDown, QRectF(rect()), palette::secondary);
  }

 private:
  bool _open = false;
};

// Gives four parts in a fixed order. A ritual spell cast in "1 action" starts with "1 action or
// ritual", and a concentration spell lasting "Up to 1 minute" ends with "Concentration, up to 1
// minute".
QStringList spellFacts(const rules::SpellData& spell) {
  QStringList facts;
  facts << contentText(spell.castingTime()) + (spell.ritual() ? QStringLiteral(" or ritual") : QString());
  facts << contentText(spell.range());
  facts << contentText(spell.components());
  const QString duration = contentText(spell.duration());
  facts << (spell.concentration() ? QStringLiteral("Concentration, ") + lowerFirst(duration) : duration);
  return facts;
}

// Unlike a spell's, these parts are added only when there is something to say, so an item can have
// no facts line at all.
QStringList itemFacts(const rules::ItemData& item) {
  QStringList facts;
  if (item.weapon() && !item.weapon()->properties().empty()) {
    QStringList labels;
    for (rules::WeaponProperty property : item.weapon()->properties()) labels << contentText(rules::label(property));
    facts << labels.join(QStringLiteral(", "));
  }
  // Only a requirement in words makes a fact; attunement without one adds nothing to this line.
  if (item.attunement() && item.attunement()->requirement() && !item.attunement()->requirement()->empty()) {
    facts << QStringLiteral("Attunement ") + contentText(*item.attunement()->requirement());
  }
  // A maximum of 7 with the recharge text "1d6 at dawn" reads "7 charges, regains 1d6 at dawn";
  // without that text it stops at "7 charges".
  if (const std::optional<rules::Charges>& charges = item.charges()) {
    QString fact = QStringLiteral("%1 charges").arg(charges->max());
    if (charges->recharge() && !charges->recharge()->empty()) fact += QStringLiteral(", regains ") + contentText(*charges->recharge());
    facts << fact;
  }
  if (!item.cost().empty()) facts << contentText(item.cost());
  if (!item.weight().empty()) facts << contentText(item.weight());
  return facts;
}

}  // namespace

QStringList ContentCard::facts(const rules::ContentEntry& entry) {
  if (const auto* spell = entry.parsedAs<rules::SpellData>()) return spellFacts(*spell);
  if (const auto* item = entry.parsedAs<rules::ItemData>()) return itemFacts(*item);
  // Other kinds of entry have neither facts nor a body, so their card ends after the summary.
  return {};
}

QStringList ContentCard::body(const rules::ContentEntry& entry) {
  QStringList paragraphs;
  if (const auto* spell = entry.parsedAs<rules::SpellData>()) {
    paragraphs << contentText(spell->description());
    if (!spell->higherLevels().empty()) paragraphs << contentText(spell->higherLevels());
  } else if (const auto* item = entry.parsedAs<rules::ItemData>()) {
    if (!item->description().empty()) paragraphs << contentText(item->description());
    QStringList sentences;
    for (const rules::Effect& effect : item->effects()) {
      // An effect that has no sentence is left out, so it cannot leave an empty piece between two
      // semicolons.
      if (QString sentence = describeEffect(effect); !sentence.isEmpty()) sentences << sentence;
    }
    if (!sentences.isEmpty()) {
      // Two effects A and B on an item that must be attuned become one paragraph, "While attuned:
      // A; B."; otherwise it begins "While equipped: ".
      const bool attuned = item->attunement() && item->attunement()->required();
      paragraphs << (attuned ? QStringLiteral("While attuned: ") : QStringLiteral("While equipped: ")) +
                        sentences.join(QStringLiteral("; ")) + QLatin1Char('.');
    }
  }
  return paragraphs;
}

ContentCard::ContentCard(rules::ContentEntry entry, std::function<void()> onRoll, QWidget* parent)
    : QWidget(parent), _entry(std::move(entry)) {
  // Reads _entry here and below, because the parameter has been moved from.
  setObjectName(QStringLiteral("content-card-") + contentText(_entry.id()));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The texts wrap, so a narrower card is taller. The parent's layout asks heightForWidth() only
  // when the policy says so.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  const TextTheme& theme = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(0);
  auto* name = styledLabel(contentText(_entry.name()), theme.titleSmall, this);
  name->setWordWrap(true);
  column->addWidget(name);
  auto* summary = styledLabel(entrySummary(_entry), theme.bodySmall.withColor(palette::secondary), this);
  summary->setWordWrap(true);
  column->addWidget(summary);
  if (const QStringList facts = ContentCard::facts(_entry); !facts.isEmpty()) {
    column->addSpacing(4);
    auto* line = styledLabel(facts.join(QStringLiteral(" · ")), theme.bodySmall.withColor(palette::onSurface), this);
    line->setWordWrap(true);
    line->setObjectName(QStringLiteral("content-card-facts"));
    column->addWidget(line);
  }
  const auto* spell = _entry.parsedAs<rules::SpellData>();
  if (spell && spell->roll()) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 0);
    auto* roll = styledLabel(contentText(spell->roll()->summary()), theme.bodySmall.withColor(palette::onPrimaryContainer), this);
    roll->setObjectName(QStringLiteral("content-card-roll"));
    roll->setWordWrap(true);
    row->addWidget(roll, 1);
    // Without an action the roll is still shown as text. The test comes before the action is moved
    // into the button.
    if (onRoll) {
      auto* button = new BrindleButton(QStringLiteral("Roll"), BrindleButtonKind::outlined, this);
      button->setObjectName(QStringLiteral("content-card-roll-button"));
      button->setIcon(icons::dice);
      button->setMinimumButtonHeight(28);
      button->setFixedHeight(28);
      // Keeps the button from taking the keyboard focus when clicked or tabbed to.
      button->setFocusPolicy(Qt::NoFocus);
      button->setOnPressed(std::move(onRoll));
      row->addWidget(button, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);
  }
  if (const QStringList paragraphs = body(_entry); !paragraphs.isEmpty()) {
    column->addSpacing(6);
    _body = new FoldedText(paragraphs.join(QStringLiteral("\n\n")), theme.bodySmall.withColor(palette::onSurface), 4,
                           FoldedText::Cut::fade, this);
    _body->setObjectName(QStringLiteral("content-card-body"));
    column->addWidget(_body);
    auto* mark = new CardFoldMark(this);
    // Held as a plain QWidget because CardFoldMark is known only in this source; toggle() casts it
    // back.
    _foldIcon = mark;
    column->addWidget(mark, 0, Qt::AlignRight);
    // The hand appears only on a card that a click can open.
    setCursor(Qt::PointingHandCursor);
  }
}

void ContentCard::toggle() {
  // Also guards _foldIcon, which is set exactly when _body is.
  if (!_body) return;
  _open = !_open;
  _body->setFolded(!_open);
  static_cast<CardFoldMark*>(_foldIcon)->setOpen(_open);
  // The preferred height has changed, and the parent's layout has to be told to ask for it again.
  updateGeometry();
}

int ContentCard::heightForWidth(int width) const { return layout() ? layout()->heightForWidth(width) : 0; }

void ContentCard::paintEvent(QPaintEvent*) {
  // Full width where it stands: the card's box without its margin.
  QPainter painter(this);
  paintCard(painter, QRectF(rect()), appTheme().card);
}

void ContentCard::mousePressEvent(QMouseEvent* event) {
  // A press on a card without a body, or with another button, is ignored and so goes on to the
  // parent widget.
  _pressed = _body && event->button() == Qt::LeftButton;
  event->setAccepted(_pressed);
}

void ContentCard::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release here even when the pointer has left the card, so letting go outside
  // cancels the click.
  if (_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
  _pressed = false;
}

}  // namespace app
