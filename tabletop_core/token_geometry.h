#pragma once
// A token is a box of width × height cells centred on its position and turned clockwise about that centre.
// TokenGeometry gives the box its world geometry; TokenHandles the two on-screen handles a selected token
// is resized and turned with.
//
//   TokenGeometry g(token, grid.cellSize());
//   WorldOffset local = g.toLocal(pointer);          // in the token's own frame, from its centre
//   TokenHandles handles(g, camera.zoom());
//   if (auto handle = handles.handleAt(pointer)) ...  // rotate is tried before resize
#include <array>
#include <iosfwd>
#include <optional>
#include <string>

#include "tabletop_core/token_model.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

// The offset of a world point from a centre, in the frame of a box turned by `rotation` degrees clockwise.
// The hit test uses it without building a geometry per token.
WorldOffset turnedOffset(WorldPoint center, double rotation, WorldPoint point);

class TokenGeometry {
 public:
  // `cellSize` is in world units per cell.
  TokenGeometry(TokenModel token, double cellSize);

  const TokenModel& token() const { return _token; }
  double cellSize() const { return _cellSize; }
  // Half the width and height in world units.
  double halfWidth() const { return _halfWidth; }
  double halfHeight() const { return _halfHeight; }

  // The world point of an offset in the token's own frame from its centre.
  WorldPoint toWorld(WorldOffset offset) const;
  // The inverse of toWorld.
  WorldOffset toLocal(WorldPoint point) const;
  // Top-left, top-right, bottom-right and bottom-left of the token's own frame, in world points.
  std::array<WorldPoint, 4> corners() const;
  // The smallest upright rectangle holding the corners.
  WorldRect bounds() const;
  // Turned by a quarter (90° or 270°, within 1e-6): the box then lies across the grid.
  bool isQuarterTurned() const;
  // The extent along world x and y in cells as the token lies on the grid; any rotation other than a
  // quarter turn counts as unturned.
  double gridWidth() const;
  double gridHeight() const;

 private:
  TokenModel _token;
  double _cellSize;
  double _halfWidth;
  double _halfHeight;
  double _cos;
  double _sin;
};

enum class TokenHandle { resize, rotate };

std::string name(TokenHandle handle);      // "resize"
std::string toString(TokenHandle handle);  // "TokenHandle.resize"
std::ostream& operator<<(std::ostream& out, TokenHandle handle);

class TokenHandles {
 public:
  // The pick radius of a handle and the rotate handle's distance beyond the top edge, in screen pixels.
  static constexpr double pickRadius = 9;
  static constexpr double rotateReach = 24;
  // Handles of a token whose smaller side is below this many screen pixels are neither drawn nor picked.
  static constexpr double minimumSide = 20;

  // `zoom` is in screen pixels per world unit.
  TokenHandles(TokenGeometry geometry, double zoom) : _geometry(std::move(geometry)), _zoom(zoom) {}

  const TokenGeometry& geometry() const { return _geometry; }
  double zoom() const { return _zoom; }

  // The bottom-right corner.
  WorldPoint resize() const;
  // The middle of the top edge, where the rotate handle's stem starts.
  WorldPoint rotateStem() const;
  // 24 screen pixels beyond the middle of the top edge, along the token's up direction.
  WorldPoint rotate() const;
  bool usable() const;
  // The handle within 9 screen pixels of a world point, rotate first; none when the handles are not usable.
  std::optional<TokenHandle> handleAt(WorldPoint point) const;

 private:
  TokenGeometry _geometry;
  double _zoom;
};

}  // namespace tabletop
