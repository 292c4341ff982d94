#pragma once
// The compact card of one content entry: its name, summary, a line of facts, for a spell with a roll the
// roll line (with a "Roll" button when the card is given a roll action), and a body folded to four lines
// that a click anywhere on the card opens and folds again (only when there is a body). Keyed
// "content-card-<entry id>", so a card shown for another entry starts folded.
//
//   auto* card = new ContentCard(entry, [=] { openSpellRoll(); }, parent);   // no action: no button
#include <QStringList>
#include <QWidget>
#include <functional>

#include "vtt_rules/content_entry.h"

namespace app {

class FoldedText;

class ContentCard : public QWidget {
  Q_OBJECT

 public:
  explicit ContentCard(rules::ContentEntry entry, std::function<void()> onRoll = {}, QWidget* parent = nullptr);

  // The facts line's parts: a spell's casting time, range, components and duration ("Concentration, " and
  // the duration with its first letter lowered); an item's properties, attunement, charges, cost, weight.
  static QStringList facts(const rules::ContentEntry& entry);
  // The body's paragraphs (a spell's texts; an item's description and its effects' sentences).
  static QStringList body(const rules::ContentEntry& entry);

  const rules::ContentEntry& entry() const { return _entry; }
  bool isOpen() const { return _open; }
  // Opens or folds the body; nothing without one.
  void toggle();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  rules::ContentEntry _entry;
  FoldedText* _body = nullptr;
  QWidget* _foldIcon = nullptr;
  bool _open = false;
  bool _pressed = false;
};

}  // namespace app
