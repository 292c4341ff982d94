#pragma once
// For players: the mark of the token under the pointer, named in a tip beside the pointer ("Bloodied"),
// since a mark's glyph alone is easy to misread. A token with a bar or no mark shows no tip. It lies over
// the whole table and takes no pointer input.
//
//   auto* hint = new HpMarkHint(game, [&link](auto changed) { return link.listen(std::move(changed)); }, map);
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/state/subscription.h"
#include "tabletop_core/token_types.h"

namespace app {

class TabletopGame;

class HpMarkHint final : public QWidget {
 public:
  static constexpr int pointerGap = 14;
  // Starts listening to the campaign's token link, whose changes may change a mark; none: no link.
  using LinkChanges = std::function<platform::Subscription(std::function<void()>)>;

  explicit HpMarkHint(TabletopGame& game, LinkChanges linkChanges = {}, QWidget* parent = nullptr);

  // The mark the tip names; none while no tip shows.
  std::optional<tabletop::HpMark> shownMark() const { return _mark; }
  // The tip (view key "hp-mark-word"), hidden while there is nothing to name.
  QWidget* tip() const { return _tip; }

 private:
  void rebuild();

  TabletopGame& _game;
  QWidget* _tip = nullptr;
  std::optional<tabletop::HpMark> _mark;
  platform::Subscription _hoverListening;
  platform::Subscription _pointerListening;
  platform::Subscription _sceneListening;
  platform::Subscription _linkListening;
};

}  // namespace app
