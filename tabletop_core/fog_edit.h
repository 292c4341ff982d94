#pragma once
// Changes to a scene's fog as small immutable commands. Each applies itself to a model and returns the
// very model it was given (sharing its storage) when it changes nothing, so holders detect a no-op with
// `isSameAs`. No edit throws: fog edits are folded from the service's events.
//
//   FogModel next = FogAdd({region}).applyTo(scene.fog());
//   if (next.isSameAs(scene.fog())) return;  // nothing changed
#include <iosfwd>
#include <string>
#include <vector>

#include "base/shared.h"
#include "tabletop_core/fog_model.h"

namespace tabletop {

class FogEdit {
 public:
  virtual ~FogEdit() = default;
  virtual FogModel applyTo(const FogModel& model) const = 0;
  virtual std::string toString() const = 0;

 protected:
  FogEdit() = default;
  FogEdit(const FogEdit&) = default;
  FogEdit& operator=(const FogEdit&) = default;
};

// Adds regions on top of the model's. Regions whose id the model already has are skipped (never
// replaced); of added regions that share an id among themselves, the first is kept.
class FogAdd final : public FogEdit {
 public:
  explicit FogAdd(FogRegionList regions);

  // The regions to add, each id once.
  const FogRegionList& regions() const { return *_regions; }
  FogModel applyTo(const FogModel& model) const override;
  // "FogAdd(2)"
  std::string toString() const override;

 private:
  base::Shared<FogRegionList> _regions;
};

// Removes the regions with the given ids; absent ids are ignored.
class FogRemove final : public FogEdit {
 public:
  // Repeated ids are kept once, in the order first given.
  explicit FogRemove(const std::vector<std::string>& ids);

  const std::vector<std::string>& ids() const { return *_ids; }
  FogModel applyTo(const FogModel& model) const override;
  // "FogRemove({fog-1, fog-3})"
  std::string toString() const override;

 private:
  base::Shared<std::vector<std::string>> _ids;
};

// Switches fog on or off; the regions stay.
class FogEnable final : public FogEdit {
 public:
  explicit FogEnable(bool enabled) : _enabled(enabled) {}

  bool enabled() const { return _enabled; }
  FogModel applyTo(const FogModel& model) const override;
  // "FogEnable(true)"
  std::string toString() const override;

 private:
  bool _enabled;
};

// Removes every region; the flag stays.
class FogClear final : public FogEdit {
 public:
  FogModel applyTo(const FogModel& model) const override;
  // "FogClear()"
  std::string toString() const override;
};

std::ostream& operator<<(std::ostream& out, const FogEdit& edit);

}  // namespace tabletop
