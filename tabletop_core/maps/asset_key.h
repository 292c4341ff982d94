#pragma once
// The name of one stored file of an asset: the asset's id (also its folder's name in a directory asset
// source) and the file's path inside that folder, segments joined with "/". The text form "<source>/<path>"
// is what texture cache keys are built from. A key is only a name: the store that opens it checks every
// segment (`isAssetPathSegment`) and its length first, since ids and paths come from the wire and from
// other users.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/hash.h"

namespace tabletop {

class AssetKey {
 public:
  // The longest source and path together, in bytes, that a store opens: well within every file system's
  // limit for a path under the store's root.
  static constexpr std::size_t maxLength = 1024;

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

// The segment rule of the asset store, for asset ids and each segment of a path: 1 to 255 ASCII letters,
// digits, ".", "_" and "-", not beginning with a dot, and no Windows device name (CON, nul.txt, com1, ...).
// So no segment can climb out of its folder, name a drive or a device, or hide an escape of any kind.
bool isAssetPathSegment(std::string_view segment);

}  // namespace tabletop

template <>
struct std::hash<tabletop::AssetKey> {
  std::size_t operator()(const tabletop::AssetKey& k) const noexcept { return base::hashValues(k.source(), k.path()); }
};
