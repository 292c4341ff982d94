#pragma once
// Universal VTT map files (.dd2vtt, .df2vtt, .uvtt): one map picture with its grid resolution, walls as
// polylines, doors ("portals") and lights, measured in grid squares. `parse` reads the file, refusing only
// what an import cannot do without and skipping whatever else is malformed; `toScene` turns it into walls,
// doors, lights and a light level in map pixels; `scaledTo` follows the picture when it is stored at another
// width.
//
//   UniversalVtt file = UniversalVtt::parse(text);          // on a worker; throws UniversalVttException
//   UvttScene imported = file.toScene(false, grid.distancePerCell(), base::newUuid).scaledTo(storedWidth);
//
// Both steps take an optional stop token and, once it is asked to stop, end with UvttImportCancelled at the
// next step: between the stages of reading, between polylines and between doors.
//
// The file is outside input: parse survives any JSON shape and any number, caps the picture it decodes, and
// builds no path or command from the file; toScene stays near n log n in the segments and doors however they
// are laid out.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/shared.h"
#include "tabletop_core/vision/placed_light.h"
#include "tabletop_core/vision/scene_vision.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// Why a file can't be imported, in words for the user.
class UniversalVttException : public base::FormatError {
 public:
  explicit UniversalVttException(const std::string& message) : base::FormatError(message) {}
};

// The import was asked to stop.
class UvttImportCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "The import was cancelled."; }
};

// A door of the file, its ends in squares.
struct UvttPortal {
  WorldPoint a;
  WorldPoint b;
  bool closed = true;
  bool freestanding = false;
  friend bool operator==(const UvttPortal&, const UvttPortal&) = default;
};

// A light of the file, in squares; the colour is 24-bit RGB.
struct UvttLight {
  WorldPoint at;
  std::uint32_t color = 0xFFFFFF;
  double range = 0;
  friend bool operator==(const UvttLight&, const UvttLight&) = default;
};

using UvttPolyline = std::vector<WorldPoint>;

class UvttScene;

class UniversalVtt {
 public:
  // The largest picture `parse` decodes by default, in bytes, and the largest side of the map in pixels.
  static constexpr std::size_t maxImageBytes = std::size_t{256} * 1024 * 1024;
  static constexpr std::int64_t maxPixels = 2147483647;
  // The most wall segments and doors a file may hold: twenty times what a scene takes, room for the many
  // short segments that simplifying joins. More are refused while the text is read, before the full parse.
  static constexpr std::size_t maxFileWalls = 100000;

  // The messages of parse, in the order it checks.
  static constexpr std::string_view notJson = "This file isn't valid JSON.";
  static constexpr std::string_view notAMap = "This isn't a Universal VTT map.";
  static constexpr std::string_view noResolution = "This map has no grid resolution, so it isn't a Universal VTT map.";
  static constexpr std::string_view noPixelsPerGrid = "This map has no pixels per grid square.";
  static constexpr std::string_view noSize = "This map has no size.";
  static constexpr std::string_view tooLarge = "This map is too large to import.";
  static constexpr std::string_view noImage = "This map has no image in it.";
  static constexpr std::string_view unreadableImage = "This map's image can't be read.";
  static constexpr std::string_view tooManyWalls = "This map has more than 100,000 walls, too many to import.";

  // "This map's image is over 256 MB, too large to import." for a cap of 256 MiB.
  static std::string imageTooLarge(std::size_t maxBytes);

  // Throws UniversalVttException with one of the messages above. A file of more than `maxFileWalls`
  // segments and doors is refused first, as soon as the reading counts one more; a picture that would decode
  // to more than `maxImageBytes` bytes is refused before it is decoded.
  static UniversalVtt parse(std::string_view text, std::size_t maxImageBytes = UniversalVtt::maxImageBytes,
                            std::stop_token stop = {});

  // The picture's bytes, decoded from base64; their format is the caller's concern.
  const std::vector<std::uint8_t>& image() const { return *_image; }
  // Pixels per grid square, above 0.
  double pixelsPerGrid() const { return _pixelsPerGrid; }
  // The point of the grid, in squares, that becomes world (0, 0).
  WorldPoint origin() const { return _origin; }
  // The map's size in squares, both above 0.
  double mapWidth() const { return _mapWidth; }
  double mapHeight() const { return _mapHeight; }
  const std::vector<UvttPolyline>& lineOfSight() const { return *_lineOfSight; }
  const std::vector<UvttPolyline>& objectsLineOfSight() const { return *_objectsLineOfSight; }
  const std::vector<UvttPortal>& portals() const { return *_portals; }
  const std::vector<UvttLight>& lights() const { return *_lights; }
  // The picture already shows its lights.
  bool bakedLighting() const { return _bakedLighting; }
  // 24-bit RGB, or none.
  const std::optional<std::uint32_t>& ambientLight() const { return _ambientLight; }

  // The picture's size in pixels: the map size times pixels per grid, rounded.
  std::int64_t width() const { return _width; }
  std::int64_t height() const { return _height; }
  // The line segments of both polyline lists.
  std::size_t segmentCount() const;

  // The import: objects' lines become terrain walls when `objectsAsTerrain` is set; `distancePerCell` is the
  // feet one square stands for. Every wall and light gets an id from `newId`. Throws base::ArgumentError
  // "distancePerCell" "must be finite and >= 0"; never fails otherwise (but for UvttImportCancelled).
  UvttScene toScene(bool objectsAsTerrain, double distancePerCell, const std::function<std::string()>& newId,
                    std::stop_token stop = {}) const;

 private:
  UniversalVtt() = default;

  base::Shared<std::vector<std::uint8_t>> _image;
  double _pixelsPerGrid = 1;
  WorldPoint _origin = WorldPoint::origin;
  double _mapWidth = 1;
  double _mapHeight = 1;
  base::Shared<std::vector<UvttPolyline>> _lineOfSight;
  base::Shared<std::vector<UvttPolyline>> _objectsLineOfSight;
  base::Shared<std::vector<UvttPortal>> _portals;
  base::Shared<std::vector<UvttLight>> _lights;
  bool _bakedLighting = false;
  std::optional<std::uint32_t> _ambientLight;
  std::int64_t _width = 0;
  std::int64_t _height = 0;
};

// An imported map in pixels of its picture.
class UvttScene {
 public:
  UvttScene(std::int64_t width, std::int64_t height, double cellSize, std::vector<Wall> walls, std::size_t doorCount,
            std::size_t segmentCount, std::vector<PlacedLight> lights, std::optional<SceneLight> light);

  std::int64_t width() const { return _width; }
  std::int64_t height() const { return _height; }
  // Pixels per cell.
  double cellSize() const { return _cellSize; }
  // The plain and terrain walls, then the doors.
  const std::vector<Wall>& walls() const { return *_walls; }
  std::size_t doorCount() const { return _doorCount; }
  // The file's segment count, before simplifying.
  std::size_t segmentCount() const { return _segmentCount; }
  const std::vector<PlacedLight>& lights() const { return *_lights; }
  const std::optional<SceneLight>& light() const { return _light; }

  // Rescaled to a picture `newWidth` pixels wide: sizes, wall ends and light positions follow, light radii
  // in feet stay. The very same scene when the width is unchanged or 0. Throws base::ArgumentError
  // "newWidth" "must be > 0 and at most 2147483647".
  UvttScene scaledTo(std::int64_t newWidth) const;

  // Equal, and sharing the walls and lights.
  bool isSameAs(const UvttScene& other) const;

  friend bool operator==(const UvttScene&, const UvttScene&) = default;

 private:
  std::int64_t _width;
  std::int64_t _height;
  double _cellSize;
  base::Shared<std::vector<Wall>> _walls;
  std::size_t _doorCount;
  std::size_t _segmentCount;
  base::Shared<std::vector<PlacedLight>> _lights;
  std::optional<SceneLight> _light;
};

}  // namespace tabletop
