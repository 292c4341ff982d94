#pragma once
// Changes to a scene's spawn areas as small immutable edit objects. Each applies itself to a list and
// returns the new list, or the very same list (`isSameAs`) when an update or a remove matches nothing.
//
//   SpawnAreaList after = SpawnAreaAdd({gate}).applyTo(before);   // an existing id moves to the end
#include <memory>
#include <string>
#include <vector>

#include "tabletop_core/spawn_area.h"

namespace tabletop {

class SpawnAreaEdit {
 public:
  virtual ~SpawnAreaEdit() = default;
  virtual SpawnAreaList applyTo(const SpawnAreaList& areas) const = 0;

 protected:
  SpawnAreaEdit() = default;
  SpawnAreaEdit(const SpawnAreaEdit&) = default;
  SpawnAreaEdit& operator=(const SpawnAreaEdit&) = default;
};

// The areas whose ids are not added, in their order, then the added ones: an added area with an existing
// id replaces it and moves to the end. Always a new list.
class SpawnAreaAdd final : public SpawnAreaEdit {
 public:
  explicit SpawnAreaAdd(std::vector<SpawnArea> areas) : _areas(std::move(areas)) {}
  const std::vector<SpawnArea>& areas() const { return _areas; }
  SpawnAreaList applyTo(const SpawnAreaList& areas) const override;

 private:
  std::vector<SpawnArea> _areas;
};

// Replaces areas by id in place (the last one given for an id); unknown ids are ignored, never appended.
class SpawnAreaUpdate final : public SpawnAreaEdit {
 public:
  explicit SpawnAreaUpdate(std::vector<SpawnArea> areas) : _areas(std::move(areas)) {}
  const std::vector<SpawnArea>& areas() const { return _areas; }
  SpawnAreaList applyTo(const SpawnAreaList& areas) const override;

 private:
  std::vector<SpawnArea> _areas;
};

// Drops the areas with these ids.
class SpawnAreaRemove final : public SpawnAreaEdit {
 public:
  explicit SpawnAreaRemove(std::vector<std::string> ids) : _ids(std::move(ids)) {}
  const std::vector<std::string>& ids() const { return _ids; }
  SpawnAreaList applyTo(const SpawnAreaList& areas) const override;

 private:
  std::vector<std::string> _ids;
};

}  // namespace tabletop
