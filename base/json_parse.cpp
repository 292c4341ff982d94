#include "base/json_parse.h"

#include <array>
#include <charconv>
#include <cmath>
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

// Strict JSON read straight from the text into the builder, with the events the library's parser gives
// for the same text: strings copied a run at a time rather than character by character, which is where
// that parser spends a large frame's time. It takes only text it is sure of and gives up at anything else
// (a syntax error, a number the library would read another way, a byte-order mark, the builder's cap), and
// the text is then parsed by the library, whose verdict and messages are the ones that hold.
class QuickReader {
 public:
  QuickReader(std::string_view text, CappedBuilder& builder)
      : _at(text.data()), _end(text.data() + text.size()), _builder(builder) {}

  // Whether the whole text was one value, now in the builder.
  bool read() {
    std::vector<bool> open;  // true for an object
    constexpr auto unknownSize = static_cast<std::size_t>(-1);
    for (;;) {
      skipSpace();
      if (_at == _end) return false;
      bool done = false;  // a value was completed
      if (*_at == '{' || *_at == '[') {
        const bool object = *_at++ == '{';
        if (!(object ? _builder.start_object(unknownSize) : _builder.start_array(unknownSize))) return false;
        skipSpace();
        if (_at != _end && *_at == (object ? '}' : ']')) {
          ++_at;
          if (!(object ? _builder.end_object() : _builder.end_array())) return false;
          done = true;
        } else {
          open.push_back(object);
          if (object && !key()) return false;
        }
      } else {
        if (!scalar()) return false;
        done = true;
      }
      // After a value: close what ends here, then go on after a comma.
      while (done) {
        skipSpace();
        if (open.empty()) return _at == _end;
        if (_at == _end) return false;
        const char c = *_at++;
        if (c == ',') {
          if (open.back() && !key()) return false;
          done = false;
        } else if (c == (open.back() ? '}' : ']')) {
          if (!(open.back() ? _builder.end_object() : _builder.end_array())) return false;
          open.pop_back();
        } else {
          return false;
        }
      }
    }
  }

 private:
  void skipSpace() {
    while (_at != _end && (*_at == ' ' || *_at == '\n' || *_at == '\r' || *_at == '\t')) ++_at;
  }

  // A member's key and its colon.
  bool key() {
    skipSpace();
    if (_at == _end || *_at != '"' || !string()) return false;
    if (!_builder.key(_text)) return false;
    skipSpace();
    if (_at == _end || *_at != ':') return false;
    ++_at;
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(_end - _at) < word.size() || std::string_view(_at, word.size()) != word) return false;
    _at += word.size();
    return true;
  }

  bool scalar() {
    switch (*_at) {
      case '"':
        return string() && _builder.string(_text);
      case 't':
        return literal("true") && _builder.boolean(true);
      case 'f':
        return literal("false") && _builder.boolean(false);
      case 'n':
        return literal("null") && _builder.null();
      default:
        return number();
    }
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: integers without fraction or exponent as the library
  // reads them (unsigned unless negative), everything else as a finite double.
  bool number() {
    const char* const start = _at;
    if (_at != _end && *_at == '-') ++_at;
    if (_at == _end || !digit(*_at)) return false;
    if (*_at == '0') {
      ++_at;
    } else {
      while (_at != _end && digit(*_at)) ++_at;
    }
    bool integer = true;
    if (_at != _end && *_at == '.') {
      integer = false;
      ++_at;
      if (_at == _end || !digit(*_at)) return false;
      while (_at != _end && digit(*_at)) ++_at;
    }
    if (_at != _end && (*_at == 'e' || *_at == 'E')) {
      integer = false;
      ++_at;
      if (_at != _end && (*_at == '+' || *_at == '-')) ++_at;
      if (_at == _end || !digit(*_at)) return false;
      while (_at != _end && digit(*_at)) ++_at;
    }
    if (integer) {
      if (*start == '-') {
        Json::number_integer_t value = 0;
        const auto [end, error] = std::from_chars(start, _at, value);
        if (error == std::errc() && end == _at) return _builder.number_integer(value);
      } else {
        Json::number_unsigned_t value = 0;
        const auto [end, error] = std::from_chars(start, _at, value);
        if (error == std::errc() && end == _at) return _builder.number_unsigned(value);
      }
    }
    // Out of range as an integer, or a fraction: the double nearest the text. Underflow and overflow are
    // left to the library.
    double value = 0;
    const auto [end, error] = std::from_chars(start, _at, value);
    if (error != std::errc() || end != _at || !std::isfinite(value)) return false;
    static const Json::string_t noText;
    return _builder.number_float(value, noText);
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u"; -1 when they are not.
  std::int32_t hex4() {
    if (_end - _at < 4) return -1;
    std::int32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexValue(_at[i]);
      if (d < 0) return -1;
      value = value * 16 + d;
    }
    _at += 4;
    return value;
  }

  void appendUtf8(std::uint32_t code) {
    if (code < 0x80) {
      _text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      _text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      _text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      _text.push_back(static_cast<char>(0xE0 | (code >> 12)));
      _text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      _text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      _text.push_back(static_cast<char>(0xF0 | (code >> 18)));
      _text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      _text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      _text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // The length of the well-formed UTF-8 sequence at `_at` (RFC 3629), 0 when it is not one.
  std::size_t utf8Length() const {
    const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(_at[i]); };
    const std::ptrdiff_t left = _end - _at;
    const unsigned char lead = byte(0);
    auto tail = [&](std::ptrdiff_t i, unsigned char low, unsigned char high) {
      return i < left && byte(i) >= low && byte(i) <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF) return tail(1, 0x80, 0xBF) ? 2 : 0;
    if (lead == 0xE0) return tail(1, 0xA0, 0xBF) && tail(2, 0x80, 0xBF) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      return tail(1, 0x80, 0xBF) && tail(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead == 0xED) return tail(1, 0x80, 0x9F) && tail(2, 0x80, 0xBF) ? 3 : 0;
    if (lead == 0xF0) return tail(1, 0x90, 0xBF) && tail(2, 0x80, 0xBF) && tail(3, 0x80, 0xBF) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) {
      return tail(1, 0x80, 0xBF) && tail(2, 0x80, 0xBF) && tail(3, 0x80, 0xBF) ? 4 : 0;
    }
    if (lead == 0xF4) return tail(1, 0x80, 0x8F) && tail(2, 0x80, 0xBF) && tail(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
  }

  // The string at `_at` (its opening quote) into `_text`.
  bool string() {
    ++_at;
    _text.clear();
    for (;;) {
      const char* run = _at;
      while (_at != _end) {
        const auto c = static_cast<unsigned char>(*_at);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++_at;
      }
      _text.append(run, static_cast<std::size_t>(_at - run));
      if (_at == _end) return false;
      const auto c = static_cast<unsigned char>(*_at);
      if (c == '"') {
        ++_at;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t length = utf8Length();
        if (length == 0) return false;
        _text.append(_at, length);
        _at += length;
        continue;
      }
      // An escape.
      ++_at;
      if (_at == _end) return false;
      const char e = *_at++;
      // The one-letter escapes and what they stand for, side by side.
      constexpr std::string_view letters = "\"\\/bfnrt";
      constexpr std::string_view meant = "\"\\/\b\f\n\r\t";
      if (const std::size_t k = letters.find(e); k != std::string_view::npos) {
        _text.push_back(meant[k]);
        continue;
      }
      if (e != 'u') return false;
      const std::int32_t first = hex4();
      if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) return false;
      if (first >= 0xD800 && first <= 0xDBFF) {
        if (_end - _at < 2 || _at[0] != '\\' || _at[1] != 'u') return false;
        _at += 2;
        const std::int32_t second = hex4();
        if (second < 0xDC00 || second > 0xDFFF) return false;
        appendUtf8(0x10000 + ((static_cast<std::uint32_t>(first) - 0xD800) << 10) +
                   (static_cast<std::uint32_t>(second) - 0xDC00));
      } else {
        appendUtf8(static_cast<std::uint32_t>(first));
      }
    }
  }

  const char* _at;
  const char* _end;
  CappedBuilder& _builder;
  Json::string_t _text;
};

}  // namespace

Json parseJson(std::string_view text, std::size_t maxDepth, std::string_view what) {
  {
    CappedBuilder quick(maxDepth);
    if (QuickReader(text, quick).read()) return quick.take();
  }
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
