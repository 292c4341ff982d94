#include "base/json_parse.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.h"

namespace base {

namespace {

// Builds the value from the parser's events and stops the parse as soon as a container opens below the cap,
// or at the first syntax error, keeping the reason. The members of open containers wait on stacks (values,
// and the keys' texts side by side in one string) and each container is made once it closes, at its exact
// size: an object never grows (growing copies every member, as its keys are const) and its index is sized
// once.
class CappedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit CappedBuilder(std::size_t maxDepth) : _maxDepth(maxDepth) {}

  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(number_integer_t v) { return value(v); }
  bool number_unsigned(number_unsigned_t v) { return value(v); }
  bool number_float(number_float_t v, const string_t&) { return value(v); }
  bool string(string_t& v) { return value(v); }
  bool binary(binary_t& v) { return value(Json::binary(v)); }
  bool key(string_t& v) {
    _keys.push_back({_keyText.size(), v.size()});
    _keyText.append(v.data(), v.size());
    return true;
  }
  bool start_object(std::size_t) { return enter(true); }
  bool end_object() {
    const Open open = leave();
    const std::size_t count = _values.size() - open.firstValue;
    Json object(Json::value_t::object);
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(count);
    if (count < Json::object_t::indexFrom) {
      for (std::size_t i = 0; i < count; ++i) add(members, keyAt(open.firstKey + i), _values[open.firstValue + i]);
    } else {
      // The hashes run a few keys ahead, each loading its index slot before that key is added.
      constexpr std::size_t ahead = 16;
      std::array<std::uint32_t, ahead> hashes{};
      for (std::size_t i = 0; i < count + ahead; ++i) {
        if (i >= ahead) {
          const std::size_t j = i - ahead;
          add(members, keyAt(open.firstKey + j), _values[open.firstValue + j], hashes[j % ahead]);
        }
        if (i < count) {
          hashes[i % ahead] = Json::object_t::keyHash(keyAt(open.firstKey + i));
          members.prefetch(hashes[i % ahead]);
        }
      }
    }
    if (open.firstKey < _keys.size()) _keyText.resize(_keys[open.firstKey].offset);
    _keys.resize(open.firstKey);
    return close(open, std::move(object));
  }
  bool start_array(std::size_t) { return enter(false); }
  bool end_array() {
    const Open open = leave();
    Json array(Json::value_t::array);
    auto& elements = array.get_ref<Json::array_t&>();
    elements.reserve(_values.size() - open.firstValue);
    for (std::size_t i = open.firstValue; i < _values.size(); ++i) elements.push_back(std::move(_values[i]));
    return close(open, std::move(array));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    _syntaxError = error.what();
    return false;
  }

  bool tooDeep() const { return _tooDeep; }
  const std::optional<std::string>& syntaxError() const { return _syntaxError; }
  // The whole value, once the parse has completed.
  Json take() { return std::move(_values.front()); }

 private:
  struct Open {
    std::size_t firstValue;
    std::size_t firstKey;
  };
  // Where a waiting key's text lies in `_keyText`.
  struct KeySpan {
    std::size_t offset;
    std::size_t length;
  };

  std::string_view keyAt(std::size_t k) const {
    return std::string_view(_keyText.data() + _keys[k].offset, _keys[k].length);
  }

  // A repeated key keeps its first place and takes the last value.
  static void add(Json::object_t& members, std::string_view key, Json& value) {
    const auto [it, added] = members.emplace(key, std::move(value));
    if (!added) it->second = std::move(value);
  }
  static void add(Json::object_t& members, std::string_view key, Json& value, std::uint32_t hash) {
    const auto [it, added] = members.emplaceHashed(hash, key, std::move(value));
    if (!added) it->second = std::move(value);
  }

  template <class V>
  bool value(V&& v) {
    _values.emplace_back(std::forward<V>(v));
    return true;
  }

  bool enter(bool object) {
    if (_open.size() >= _maxDepth) {
      _tooDeep = true;
      return false;
    }
    _open.push_back({_values.size(), object ? _keys.size() : 0});
    return true;
  }

  Open leave() {
    const Open open = _open.back();
    _open.pop_back();
    return open;
  }

  bool close(const Open& open, Json container) {
    _values.resize(open.firstValue);
    return value(std::move(container));
  }

  // The stacks of a huge document grow to many MiB: large blocks, as the members they become.
  template <class V>
  using Stack = std::vector<V, json_object_detail::LargeBlockAllocator<V>>;

  std::size_t _maxDepth;
  std::vector<Open> _open;
  Stack<Json> _values;
  Stack<KeySpan> _keys;
  // The keys of every open object, one after the other.
  std::basic_string<char, std::char_traits<char>, json_object_detail::LargeBlockAllocator<char>> _keyText;
  bool _tooDeep = false;
  std::optional<std::string> _syntaxError;
};

}  // namespace

Json parseJson(std::string_view text, std::size_t maxDepth, std::string_view what) {
  CappedBuilder builder(maxDepth);
  const bool complete = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true, false);
  if (builder.tooDeep()) {
    throw FormatError(std::string(what) + " is nested more than " + std::to_string(maxDepth) + " levels deep");
  }
  if (!complete || builder.syntaxError()) {
    throw FormatError(std::string(what) + " is not valid JSON: " + builder.syntaxError().value_or("incomplete text"));
  }
  return builder.take();
}

}  // namespace base
