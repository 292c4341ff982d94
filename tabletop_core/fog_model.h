#pragma once
// The fog of war of a scene: a flag and an ordered list of regions, each revealing or hiding a shape.
// Later regions win over earlier ones, so "reveal the whole map, then hide one room" and "reveal a
// corridor on a fogged map" are both plain lists. With the flag off every point is revealed; with it on a
// point no region covers is hidden.
//
//   FogModel fog(true, {FogRegion("fog-0", FogOperation::reveal, FogRect(room))});
//   bool seen = fog.isRevealed(door.midpoint());
//   for (const FogRegion& region : fog.regionsIn(viewRect)) ...
#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/shared.h"
#include "tabletop_core/fog_shape.h"
#include "tabletop_core/world_point.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

enum class FogOperation { reveal, hide };

std::string name(FogOperation operation);      // "reveal"
std::string toString(FogOperation operation);  // "FogOperation.reveal"

class FogRegion {
 public:
  FogRegion(std::string id, FogOperation operation, FogShape shape)
      : _id(std::move(id)), _operation(operation), _shape(std::move(shape)) {}

  const std::string& id() const { return _id; }
  FogOperation operation() const { return _operation; }
  const FogShape& shape() const { return _shape; }

  // "FogRegion(fog-0, reveal, FogCircle(WorldPoint(5.0, 5.0), 3.0))"
  std::string toString() const;

  friend bool operator==(const FogRegion&, const FogRegion&) = default;

 private:
  std::string _id;
  FogOperation _operation;
  FogShape _shape;
};

using FogRegionList = std::vector<FogRegion>;

// The regions of a model whose shape bounds overlap a rectangle (edges touching count), in list order,
// filtered as they are iterated. It keeps the model's regions alive.
class FogRegionsInRect {
 public:
  class Iterator {
   public:
    using value_type = FogRegion;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    Iterator() = default;
    const FogRegion& operator*() const { return *_at; }
    const FogRegion* operator->() const { return _at; }
    Iterator& operator++() {
      ++_at;
      skip();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a._at == b._at; }

   private:
    friend class FogRegionsInRect;
    Iterator(const FogRegion* at, const FogRegion* end, const WorldRect* rect) : _at(at), _end(end), _rect(rect) {
      skip();
    }
    void skip();
    const FogRegion* _at = nullptr;
    const FogRegion* _end = nullptr;
    const WorldRect* _rect = nullptr;
  };

  FogRegionsInRect(base::Shared<FogRegionList> regions, const WorldRect& rect)
      : _regions(std::move(regions)), _rect(rect) {}

  Iterator begin() const { return {_regions->data(), _regions->data() + _regions->size(), &_rect}; }
  Iterator end() const {
    const FogRegion* last = _regions->data() + _regions->size();
    return {last, last, &_rect};
  }

 private:
  base::Shared<FogRegionList> _regions;
  WorldRect _rect;
};

class FogAdd;
class FogRemove;

class FogModel {
 public:
  // The model with fog off and no regions, shared by every scene without fog.
  static const FogModel& none();

  FogModel() : FogModel(none()) {}
  // Throws base::ArgumentError "Duplicate fog region ids: [...]" when two regions share an id.
  explicit FogModel(bool enabled, FogRegionList regions = {});

  bool enabled() const { return _enabled; }
  const FogRegionList& regions() const { return *_regions; }

  // The same flag and no regions.
  FogModel cleared() const;
  // The flag replaced; the regions are shared.
  FogModel withEnabled(bool enabled) const;

  // Off: true everywhere. On: the last region containing the point decides; none containing it: false.
  bool isRevealed(WorldPoint point) const;
  FogRegionsInRect regionsIn(const WorldRect& rect) const { return {_regions, rect}; }
  // The next free region id, "fog-<n>".
  std::string nextId() const;

  // Both share their region storage.
  bool isSameAs(const FogModel& other) const { return _enabled == other._enabled && _regions.isSameAs(other._regions); }

  // "FogModel(on, 2 regions)"
  std::string toString() const;

  friend bool operator==(const FogModel&, const FogModel&) = default;

 private:
  friend class FogAdd;
  friend class FogRemove;
  struct Trusted {};
  FogModel(bool enabled, base::Shared<FogRegionList> regions, Trusted)
      : _enabled(enabled), _regions(std::move(regions)) {}

  bool _enabled;
  base::Shared<FogRegionList> _regions;
};

std::ostream& operator<<(std::ostream& out, const FogRegion& region);
std::ostream& operator<<(std::ostream& out, const FogModel& model);

}  // namespace tabletop

template <>
struct std::hash<tabletop::FogRegion> {
  std::size_t operator()(const tabletop::FogRegion& r) const noexcept {
    return base::hashValues(r.id(), r.operation(), r.shape());
  }
};

template <>
struct std::hash<tabletop::FogModel> {
  std::size_t operator()(const tabletop::FogModel& m) const noexcept {
    return base::hashRange(base::hashValues(m.enabled()), m.regions());
  }
};
