#include "tabletop_core/spawn_area.h"

namespace tabletop {

SpawnArea SpawnArea::copyWith(const SpawnAreaChanges& changes) const {
  return SpawnArea(_id, changes.rect.value_or(_rect), changes.name.applyTo(_name));
}

std::string SpawnArea::label(std::size_t position) const {
  return _name ? *_name : "Area " + std::to_string(position + 1);
}

}  // namespace tabletop
