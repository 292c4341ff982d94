#pragma once
// The cards of an editor that shows one card per object of a JSON list, each following its object by mark
// (`vtt_rules/json_mark.h`): the card of a mark is kept while its object stays, whatever comes and goes
// around it; an object new to the list gets a new card, one that is gone loses its card, and the column
// holds the cards in list order.
//
//   _cards.follow(list, _column, [this](rules::MarkedObject marked) { return new EffectCard(this, marked.mark); });
//   if (EffectCard* shown = _cards.card(mark)) shown->setOpen(true);
#include <QBoxLayout>
#include <map>
#include <vector>

#include "base/json.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

template <class Card>
class MarkedCards {
 public:
  // Marks the list's objects and shows a card per object in list order, making the missing ones with
  // `make`; every card then gets `refresh(object)`. A null list shows none.
  template <class Make>
  void follow(base::Json* list, QBoxLayout* column, Make make) {
    const std::vector<rules::MarkedObject> marked =
        list ? rules::markListObjects(*list) : std::vector<rules::MarkedObject>{};
    std::vector<rules::JsonIdentity> order;
    std::map<rules::JsonIdentity, Card*> kept;
    for (const rules::MarkedObject& object : marked) {
      Card* shown = card(object.mark);
      if (!shown) shown = make(object);
      kept[object.mark] = shown;
      order.push_back(object.mark);
      shown->refresh(*object.object);
    }
    for (const auto& [mark, old] : _cards) {
      if (!kept.contains(mark)) {
        old->hide();
        old->deleteLater();
      }
    }
    _cards = std::move(kept);
    if (order == _order) return;
    for (std::size_t i = 0; i < order.size(); ++i) {
      Card* shown = _cards[order[i]];
      column->removeWidget(shown);
      column->insertWidget(static_cast<int>(i), shown);
      shown->show();
    }
    _order = std::move(order);
  }

  Card* card(rules::JsonIdentity mark) const {
    const auto found = _cards.find(mark);
    return found == _cards.end() ? nullptr : found->second;
  }
  // In list order.
  std::vector<Card*> inOrder() const {
    std::vector<Card*> cards;
    for (rules::JsonIdentity mark : _order) cards.push_back(card(mark));
    return cards;
  }

 private:
  std::map<rules::JsonIdentity, Card*> _cards;
  std::vector<rules::JsonIdentity> _order;
};

}  // namespace app::content_editors
