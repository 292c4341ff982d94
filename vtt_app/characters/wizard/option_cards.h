#pragma once
// The options of one open decision as cards of one width in a wrap: a selection mark, the name in bold and
// the description cut to ten lines. Pressing a card unpicks it when picked, replaces the pick of a
// one-pick decision, and otherwise adds it, letting the oldest picks fall away once the count is reached.
//
//   auto* cards = new OptionCards({.decision = decision, .onChanged = choose, .cardWidth = 240});
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "vtt_rules/sheet/decision.h"

namespace app::characters {

// The picks after pressing the card of `option`.
std::vector<std::string> cardPicks(const rules::Decision& decision, const std::string& option);

struct OptionCardsOptions {
  rules::Decision decision;
  std::function<void(std::vector<std::string>)> onChanged = nullptr;
  int cardWidth = 240;
};

class OptionCards : public QWidget {
  Q_OBJECT

 public:
  explicit OptionCards(OptionCardsOptions options, QWidget* parent = nullptr);

 private:
  OptionCardsOptions _options;
};

}  // namespace app::characters
