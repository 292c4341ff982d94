#pragma once
// Live activity shown to the other users of a scene but never stored: token drags ("TOKEN_DRAGGING"),
// measuring rulers ("RULER") and pings ("PING"), carried by transient envelopes, never acknowledged or
// numbered. Coordinates are world units; a point travels as {"x", "y"}.
//
// Every payload read may carry "userId", which the service stamps with the sender before passing a transient
// on (the receiver drops a payload without one). The app never sends it: the writers leave it out.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "tabletop_core/world_point.h"

namespace protocol {

// A point read from a non-null object with "x" and "y" numbers, else a TypeError naming `what`.
tabletop::WorldPoint pointFromJson(const base::Json& json, std::string_view what);
// {"x", "y"}, written as floating-point numbers; a coordinate that is not finite is an ArgumentError.
base::Json pointToJson(tabletop::WorldPoint point);

// The pose of one dragged token, in the units of the token model.
class TokenPose {
 public:
  TokenPose(std::string id, double x, double y, double width, double height, double rotation);

  static TokenPose fromJson(const base::Json& json);
  base::Json toJson() const;  // {"id", "x", "y", "width", "height", "rotation"}

  const std::string& id() const { return _id; }
  // The token's centre.
  double x() const { return _x; }
  double y() const { return _y; }
  // Its size in grid cells.
  double width() const { return _width; }
  double height() const { return _height; }
  // Its angle in degrees.
  double rotation() const { return _rotation; }

 private:
  std::string _id;
  double _x;
  double _y;
  double _width;
  double _height;
  double _rotation;
};

// The move ruler that follows a dragged token.
class DragRuler {
 public:
  DragRuler(std::string tokenId, std::vector<tabletop::WorldPoint> turns,
            std::optional<tabletop::WorldPoint> end = std::nullopt, bool snapped = false);

  static DragRuler fromJson(const base::Json& json);
  base::Json toJson() const;  // {"tokenId", "turns", "end" when set, "snapped" only when true}

  const std::string& tokenId() const { return _tokenId; }
  // The ruler's waypoints after its start, in order.
  const std::vector<tabletop::WorldPoint>& turns() const { return _turns; }
  const std::optional<tabletop::WorldPoint>& end() const { return _end; }
  // Whether the ruler measures cell to cell.
  bool snapped() const { return _snapped; }

 private:
  std::string _tokenId;
  std::vector<tabletop::WorldPoint> _turns;
  std::optional<tabletop::WorldPoint> _end;
  bool _snapped;
};

// The sender is dragging these tokens; an empty token list says the drag is over.
class TokenDragging {
 public:
  explicit TokenDragging(std::vector<TokenPose> tokens, std::optional<DragRuler> ruler = std::nullopt,
                         std::optional<std::string> userId = std::nullopt);

  static TokenDragging fromJson(const base::Json& json);
  base::Json toJson() const;  // {"tokens", "ruler" when set}

  const std::vector<TokenPose>& tokens() const { return _tokens; }
  const std::optional<DragRuler>& ruler() const { return _ruler; }
  // The sender, as the service stamped it on a received message.
  const std::optional<std::string>& userId() const { return _userId; }

 private:
  std::vector<TokenPose> _tokens;
  std::optional<DragRuler> _ruler;
  std::optional<std::string> _userId;
};

// The sender's measuring ruler. The default message, {"waypoints":[]}, says the sender's ruler is gone.
class RulerMessage {
 public:
  explicit RulerMessage(std::vector<tabletop::WorldPoint> waypoints = {},
                        std::optional<tabletop::WorldPoint> end = std::nullopt, bool snapped = false,
                        std::optional<std::string> userId = std::nullopt);

  static RulerMessage fromJson(const base::Json& json);
  base::Json toJson() const;  // {"waypoints", "end" when set, "snapped" only when true}

  // The first is the ruler's start.
  const std::vector<tabletop::WorldPoint>& waypoints() const { return _waypoints; }
  const std::optional<tabletop::WorldPoint>& end() const { return _end; }
  bool snapped() const { return _snapped; }
  const std::optional<std::string>& userId() const { return _userId; }
  // Only a message with a start and an end shows a ruler.
  bool shown() const { return _end && !_waypoints.empty(); }

 private:
  std::vector<tabletop::WorldPoint> _waypoints;
  std::optional<tabletop::WorldPoint> _end;
  bool _snapped;
  std::optional<std::string> _userId;
};

// The sender pinged a point of the map; `pull` asks the other users' views to move there.
class PingMessage {
 public:
  explicit PingMessage(tabletop::WorldPoint point, bool pull = false, std::optional<std::string> userId = std::nullopt);

  static PingMessage fromJson(const base::Json& json);
  base::Json toJson() const;  // {"x", "y", "pull" only when true}

  tabletop::WorldPoint point() const { return _point; }
  double x() const { return _point.x(); }
  double y() const { return _point.y(); }
  bool pull() const { return _pull; }
  const std::optional<std::string>& userId() const { return _userId; }

 private:
  tabletop::WorldPoint _point;
  bool _pull;
  std::optional<std::string> _userId;
};

}  // namespace protocol
