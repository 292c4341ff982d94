#include "base/json_parse.h"

#include <optional>
#include <string>

#include "base/errors.h"

namespace base {

namespace {

// Builds the value with the library's own DOM builder and stops the parse as soon as a container opens
// below the cap, or at the first syntax error, keeping the reason.
class CappedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  CappedBuilder(Json& result, std::size_t maxDepth) : _dom(result, false), _maxDepth(maxDepth) {}

  bool null() { return _dom.null(); }
  bool boolean(bool value) { return _dom.boolean(value); }
  bool number_integer(number_integer_t value) { return _dom.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return _dom.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) { return _dom.number_float(value, text); }
  bool string(string_t& value) { return _dom.string(value); }
  bool binary(binary_t& value) { return _dom.binary(value); }
  bool start_object(std::size_t size) { return enter() && _dom.start_object(size); }
  bool key(string_t& value) { return _dom.key(value); }
  bool end_object() {
    --_depth;
    return _dom.end_object();
  }
  bool start_array(std::size_t size) { return enter() && _dom.start_array(size); }
  bool end_array() {
    --_depth;
    return _dom.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    _syntaxError = error.what();
    return false;
  }

  bool tooDeep() const { return _tooDeep; }
  const std::optional<std::string>& syntaxError() const { return _syntaxError; }

 private:
  bool enter() {
    if (++_depth > _maxDepth) {
      _tooDeep = true;
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> _dom;
  std::size_t _maxDepth;
  std::size_t _depth = 0;
  bool _tooDeep = false;
  std::optional<std::string> _syntaxError;
};

}  // namespace

Json parseJson(std::string_view text, std::size_t maxDepth, std::string_view what) {
  Json result;
  CappedBuilder builder(result, maxDepth);
  const bool complete = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true, false);
  if (builder.tooDeep()) {
    throw FormatError(std::string(what) + " is nested more than " + std::to_string(maxDepth) + " levels deep");
  }
  if (!complete || builder.syntaxError()) {
    throw FormatError(std::string(what) + " is not valid JSON: " + builder.syntaxError().value_or("incomplete text"));
  }
  return result;
}

}  // namespace base
