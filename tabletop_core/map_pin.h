#pragma once
// A pin of the adventure book on a scene's map: the book area it stands for, the title shown with it, and
// whether the players can see that area (pins given to players are always revealed).
#include <string>

#include "tabletop_core/world_point.h"

namespace tabletop {

class MapPin {
 public:
  MapPin(std::string id, WorldPoint position, std::string areaKey, std::string title, bool revealed)
      : _id(std::move(id)),
        _position(position),
        _areaKey(std::move(areaKey)),
        _title(std::move(title)),
        _revealed(revealed) {}

  const std::string& id() const { return _id; }
  WorldPoint position() const { return _position; }
  const std::string& areaKey() const { return _areaKey; }
  const std::string& title() const { return _title; }
  bool revealed() const { return _revealed; }

  friend bool operator==(const MapPin&, const MapPin&) = default;

 private:
  std::string _id;
  WorldPoint _position;
  std::string _areaKey;
  std::string _title;
  bool _revealed;
};

}  // namespace tabletop
