#pragma once
// What a token dragged in from another panel carries, until the token panels' own drop payload lands: an
// optional allowed-at test shown by the spawn layer while the drag hovers the map, and the place action run
// with the world point of the drop.
//
//   auto* mime = new TokenDropMime({.allowedAt = allowed, .place = [&](tabletop::WorldPoint p) { add(p); }});
//   drag->setMimeData(mime);
#include <QMimeData>
#include <functional>

#include "tabletop_core/world_point.h"

namespace app {

struct TokenDrop {
  // None: no test, the hint stays unset.
  std::function<bool(tabletop::WorldPoint)> allowedAt;
  std::function<void(tabletop::WorldPoint)> place;
};

// What the table takes of a drag's mime data, whatever else the data is to other drop targets.
class TokenDropSource {
 public:
  virtual ~TokenDropSource() = default;
  // None: the payload is not for the table.
  virtual const TokenDrop* tokenDrop() const = 0;

  static const TokenDrop* of(const QMimeData* mime) {
    const auto* source = dynamic_cast<const TokenDropSource*>(mime);
    return source ? source->tokenDrop() : nullptr;
  }
};

class TokenDropMime final : public QMimeData, public TokenDropSource {
  Q_OBJECT

 public:
  explicit TokenDropMime(TokenDrop drop) : _drop(std::move(drop)) {}
  const TokenDrop& drop() const { return _drop; }
  const TokenDrop* tokenDrop() const override { return &_drop; }

 private:
  TokenDrop _drop;
};

}  // namespace app
