/*
 * Decides whether a dragged library entry may land on a character sheet, and gives it on drop.
 * Drag events reach the target widget, which takes the payload from the mime data and asks the
 * decision object. The decision calls the refusal callback, records the verdict on the payload and
 * remembers the payload it accepted; the wash follows that accepted payload. A hover has to come
 * before a drop, since a payload that was not accepted is not given. The free functions at the end
 * word the refusals and the notice after giving.
 */
#include "vtt_app/characters/sheet/sheet_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/character.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/feat_data.h"
#include "vtt_rules/sheet/character_sheet.h"

namespace app::characters {

namespace {

// The wash over a sheet that would take the hovering entry; it takes no pointer events.
class SheetDropWash : public QWidget {
 public:
  SheetDropWash(const QString& line, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheet-drop-wash"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _line = styledLabel(line, appTheme().text.labelLarge.withSize(16).withColor(palette::onSurface), this);
    _line->setObjectName(QStringLiteral("sheet-drop-line"));
    _line->setAlignment(Qt::AlignCenter);
  }

  void place() {
    // Covers the parent, then centres the line with at least 14 px free on each side: in a parent
    // 400 px wide the line gets at most 372 px. The max keeps the bound from going negative in a
    // very narrow parent.
    setGeometry(parentWidget()->rect());
    const QSize line = _line->sizeHint().boundedTo(QSize(std::max(0, width() - 28), height()));
    _line->setGeometry(QRect(QPoint((width() - line.width()) / 2, (height() - line.height()) / 2), line));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath whole;
    // Half a pixel inwards puts the 1 px pen on whole pixels, so the edge of the widget doesn't
    // clip the outline.
    whole.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QColor wash = argb(0xFF3D3222);
    wash.setAlphaF(0.6);
    painter.fillPath(whole, wash);
    painter.setPen(QPen(argb(0xFFC9AA71), 1));
    painter.drawPath(whole);
    QPainterPath box;
    // Reaches 14 px past the line sideways, the margin that place() holds back, so the box stays
    // within the wash's width.
    box.addRoundedRect(QRectF(_line->geometry()).adjusted(-14, -8, 14, 8), 6, 6);
    painter.fillPath(box, argb(0xFF2E2724));
  }

 private:
  QLabel* _line;
};

QString sheetNameOr(const QString& name, const QString& fallback) { return name.trimmed().isEmpty() ? fallback : name; }

}  // namespace

void SheetDrop::setVerdict(std::optional<SheetDropVerdict> verdict) {
  // An equal verdict ends here, so hovering again with the same answer doesn't emit the signal.
  if (verdict == _verdict) return;
  _verdict = std::move(verdict);
  emit verdictChanged();
}

SheetDrop* SheetDrop::of(const QMimeData* mime) {
  // A cast between unrelated bases needs the runtime type; it gives null for null and for mime
  // data that is no SheetDropSource, such as plain text.
  const auto* source = dynamic_cast<const SheetDropSource*>(mime);
  return source ? source->sheetDrop() : nullptr;
}

// The payload travels as the guarded pointer, not in the bytes, so sheetDrop() gives null once the
// payload is destroyed.
SheetDropMime::SheetDropMime(SheetDrop* drop) : _drop(drop) { setData(format(), QByteArray()); }

bool SheetDropDecision::hover(SheetDrop& drop) {
  const std::optional<QString> refusal = _refusal(drop.entry());
  drop.setVerdict(SheetDropVerdict{refusal});
  // Remembered even when refused, so that leave() can clear the verdict.
  _hovering = &drop;
  _accepted = refusal ? nullptr : &drop;
  return !refusal;
}

void SheetDropDecision::leave() {
  // Null when the payload was destroyed during the hover.
  if (_hovering) _hovering->setVerdict(std::nullopt);
  _hovering = nullptr;
  _accepted = nullptr;
}

bool SheetDropDecision::drop(SheetDrop& drop) {
  // The refusal is asked again because the sheet may have changed since the hover; a payload that
  // wasn't accepted fails without asking.
  const bool taken = _accepted == &drop && !_refusal(drop.entry());
  drop.setVerdict(std::nullopt);
  _hovering = nullptr;
  _accepted = nullptr;
  // Runs last, so the action finds no payload hovering or accepted any more.
  if (taken) _drop(drop.entry());
  return taken;
}

SheetDropTarget::SheetDropTarget(const QString& name, SheetDropRefusal refusal, SheetDropAction drop, QWidget* child,
                                 QWidget* parent)
    : QWidget(parent), _name(name), _decision(std::move(refusal), std::move(drop)) {
  setObjectName(QStringLiteral("sheet-drop-target"));
  setName(name);
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

void SheetDropTarget::setName(const QString& name) {
  _name = name;
  setAccessibleName(QStringLiteral("Drop here to give it to ") + sheetNameOr(name, QStringLiteral("this character")));
}

QString SheetDropTarget::giveLine(const QString& entry, const QString& name) {
  return QStringLiteral("Give ") + entry + QStringLiteral(" to ") + sheetNameOr(name, QStringLiteral("this character"));
}

void SheetDropTarget::showWash(SheetDrop* drop) {
  // The old wash goes first, so at most one exists; a null drop just removes it.
  delete _wash;
  _wash = nullptr;
  if (!drop) return;
  auto* wash = new SheetDropWash(giveLine(QString::fromStdString(drop->entry().name()), _name), this);
  _wash = wash;
  wash->place();
  wash->raise();
  wash->show();
}

void SheetDropTarget::dragEnterEvent(QDragEnterEvent* event) {
  SheetDrop* drop = SheetDrop::of(event->mimeData());
  if (!drop) {
    event->ignore();
    return;
  }
  if (_decision.hover(*drop)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
  // After a refusal accepted() is null, so the payload has its verdict but no wash is shown.
  showWash(_decision.accepted());
}

void SheetDropTarget::dragMoveEvent(QDragMoveEvent* event) {
  SheetDrop* drop = SheetDrop::of(event->mimeData());
  if (drop && _decision.accepted() == drop) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void SheetDropTarget::dragLeaveEvent(QDragLeaveEvent* event) {
  _decision.leave();
  showWash(nullptr);
  event->accept();
}

void SheetDropTarget::dropEvent(QDropEvent* event) {
  showWash(nullptr);
  SheetDrop* drop = SheetDrop::of(event->mimeData());
  if (drop && _decision.drop(*drop)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void SheetDropTarget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // showWash() is the one place that sets _wash, and to this type, so the static cast holds.
  if (auto* wash = static_cast<SheetDropWash*>(_wash)) wash->place();
}

std::optional<QString> sheetDropRefusal(bool mayEdit, const Character& character, const rules::ContentEntry& entry,
                                        const rules::CharacterSheet& sheet) {
  const QString name = sheetNameOr(character.name(), QStringLiteral("This character"));
  const QString entryName = QString::fromStdString(entry.name());
  // Comes before the kinds, so even a repeatable feat or an item is refused on a sheet the user
  // may not edit.
  if (!mayEdit) return name + QStringLiteral(": not yours");
  const QString already = name + QStringLiteral(" already has ") + entryName;
  const std::string original = entry.originalKey();
  switch (entry.kind()) {
    case rules::ContentKind::spell: {
      const auto& spells = sheet.fields().spells;
      const bool has = std::any_of(spells.begin(), spells.end(), [&](const rules::SheetSpell& spell) {
        // A spell is owned when it is known under this entry's id, or when the row is a copy with
        // the same original key, whose id differs. copied() must imply an entry, as it is
        // dereferenced here.
        return (spell.known && spell.known->spellId() == entry.id()) ||
               (spell.copied() && spell.entry->originalKey() == original);
      });
      return has ? std::optional(already) : std::nullopt;
    }
    case rules::ContentKind::feat: {
      const auto* feat = entry.parsedAs<rules::FeatData>();
      // A repeatable feat skips the duplicate check; one whose data doesn't parse goes through it.
      if (feat && feat->repeatable()) return std::nullopt;
      const auto& feats = sheet.fields().feats;
      const bool has = std::any_of(feats.begin(), feats.end(), [&](const rules::SheetFeat& taken) {
        return taken.entry.id() == entry.id() || (taken.copied() && taken.entry.originalKey() == original);
      });
      return has ? std::optional(already) : std::nullopt;
    }
    case rules::ContentKind::item:
      // No duplicate check: a second rope is taken.
      return std::nullopt;
    default:
      return entryName + QStringLiteral(" can't go on a sheet");
  }
}

QString givenNotice(const GivenRow& given, const rules::ContentEntry& entry) {
  const QString name = sheetNameOr(given.character.name(), QStringLiteral("The character"));
  const QString entryName = QString::fromStdString(entry.name());
  const std::optional<rules::CarriedItem> item = given.item();
  const int quantity = item ? item->quantity() : 1;
  // A stack of 3 reads "Ada has 3 Rope now"; a stack of 1, or 3 in a row that wasn't stacked,
  // reads "Ada has Rope now".
  if (given.stacked && quantity > 1) {
    return name + QStringLiteral(" has ") + QString::number(quantity) + u' ' + entryName + QStringLiteral(" now");
  }
  return name + QStringLiteral(" has ") + entryName + QStringLiteral(" now");
}

}  // namespace app::characters
