#pragma once
// The error types every library shares. Reader errors come in two siblings: a FormatError says a value
// has the wrong content, a TypeError that a key is missing or holds another JSON type; a handler that
// catches one lets the other pass. Code that folds outside input catches both.
#include <optional>
#include <stdexcept>
#include <string>

namespace base {

// A bad argument to a constructor or an operation. `name` is the parameter (empty when the message
// speaks for itself), `message` the short reason ("must be finite"), `value` the offending value as text.
class ArgumentError : public std::invalid_argument {
 public:
  explicit ArgumentError(std::string message);
  ArgumentError(std::string name, std::string message, std::optional<std::string> value = std::nullopt);

  const std::string& name() const { return _name; }
  const std::string& message() const { return _message; }
  const std::optional<std::string>& value() const { return _value; }

 private:
  std::string _name;
  std::string _message;
  std::optional<std::string> _value;
};

// An operation called when the object's state does not allow it.
class StateError : public std::logic_error {
 public:
  explicit StateError(const std::string& message) : std::logic_error(message) {}
  std::string message() const { return what(); }
};

// A value read from outside input has the wrong content.
class FormatError : public std::runtime_error {
 public:
  explicit FormatError(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

// A key read from outside input is missing or holds another JSON type.
class TypeError : public std::runtime_error {
 public:
  explicit TypeError(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

}  // namespace base
