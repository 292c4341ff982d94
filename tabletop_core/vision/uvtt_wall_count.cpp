#include "tabletop_core/vision/uvtt_wall_count.h"

#include <string>
#include <vector>

#include "base/json.h"

namespace tabletop {

namespace {

using base::Json;

// What an open array or object is to the count.
enum class Role { other, file, lines, line, portals };

class WallCounter : public nlohmann::json_sax<Json> {
 public:
  explicit WallCounter(std::size_t stopAbove) : _stopAbove(stopAbove) {}

  std::size_t count() const { return _count; }

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(_open.empty() ? Role::file : Role::other); }
  bool key(string_t& key) override {
    if (_open.size() == 1 && _open.back().role == Role::file) _key = key;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    Role role = Role::other;
    if (!_open.empty() && _open.back().role == Role::lines) role = Role::line;
    if (_open.size() == 1 && _open.back().role == Role::file) {
      if (_key == "line_of_sight" || _key == "objects_line_of_sight") role = Role::lines;
      if (_key == "portals") role = Role::portals;
    }
    return open(role);
  }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Open {
    Role role;
    std::size_t entries = 0;
  };

  // A new entry of the innermost open list: a line's second point and each after it is a segment, each
  // portal a door. False stops the reading once past the limit.
  bool value() {
    if (_open.empty()) return true;
    Open& list = _open.back();
    ++list.entries;
    if ((list.role == Role::line && list.entries >= 2) || list.role == Role::portals) ++_count;
    return _count <= _stopAbove;
  }
  bool open(Role role) {
    if (!value()) return false;
    _open.push_back({role});
    return true;
  }
  bool close() {
    _open.pop_back();
    return true;
  }

  std::size_t _stopAbove;
  std::size_t _count = 0;
  std::vector<Open> _open;
  std::string _key;
};

}  // namespace

std::size_t countUvttWalls(std::string_view text, std::size_t stopAbove) {
  WallCounter counter(stopAbove);
  (void)Json::sax_parse(text.begin(), text.end(), &counter);
  return counter.count();
}

}  // namespace tabletop
