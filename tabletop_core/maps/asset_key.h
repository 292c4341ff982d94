#pragma once
// The name of one stored file of an asset: the asset's id (also its folder's name in a directory asset
// source) and the file's path inside that folder, segments joined with "/". The text form "<source>/<path>"
// is what texture cache keys are built from. A key is only a name: the store that opens it checks every
// segment.
#include <cstddef>
#include <iosfwd>
#include <string>

#include "base/hash.h"

namespace tabletop {

class AssetKey {
 public:
  AssetKey(std::string source, std::string path) : _source(std::move(source)), _path(std::move(path)) {}

  const std::string& source() const { return _source; }
  const std::string& path() const { return _path; }

  // "map-1/tiles/0/0_0.jpg"
  std::string toString() const { return _source + "/" + _path; }

  friend bool operator==(const AssetKey&, const AssetKey&) = default;

 private:
  std::string _source;
  std::string _path;
};

std::ostream& operator<<(std::ostream& out, const AssetKey& key);

}  // namespace tabletop

template <>
struct std::hash<tabletop::AssetKey> {
  std::size_t operator()(const tabletop::AssetKey& k) const noexcept { return base::hashValues(k.source(), k.path()); }
};
