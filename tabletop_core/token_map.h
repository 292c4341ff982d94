#pragma once
// A scene's tokens: a map from token id to token that keeps insertion order. Two maps are equal when
// they hold equal tokens under the same ids, whatever their order. The key is always the token's own id.
//
//   TokenMap tokens({goblin, wolf});          // throws on a repeated id
//   if (const TokenModel* t = tokens.find("t1")) ...
//   for (const TokenModel& token : tokens) ...  // insertion order
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tabletop_core/token_model.h"

namespace tabletop {

class TokenMap {
 public:
  using const_iterator = std::vector<TokenModel>::const_iterator;

  TokenMap() = default;
  // Throws base::ArgumentError "Duplicate token id: <id>" at the first repeated id.
  explicit TokenMap(std::vector<TokenModel> tokens);

  const TokenModel* find(std::string_view id) const;
  bool contains(std::string_view id) const { return find(id) != nullptr; }
  std::size_t size() const { return _tokens.size(); }
  bool empty() const { return _tokens.empty(); }
  const_iterator begin() const { return _tokens.begin(); }
  const_iterator end() const { return _tokens.end(); }
  // The tokens in insertion order.
  const std::vector<TokenModel>& values() const { return _tokens; }

  // A copy with the token stored under its id: in place of a token with that id, else at the end.
  TokenMap with(const TokenModel& token) const;
  // A copy with each token stored in turn as `with` stores one (a later one of an id replaces an earlier).
  TokenMap withAll(const std::vector<TokenModel>& tokens) const;
  // A copy without the id (callers check `contains` first to keep the map when it is absent).
  TokenMap without(std::string_view id) const;
  // A copy without any of the ids, the rest in their order.
  TokenMap withoutAll(const std::vector<std::string>& ids) const;

  friend bool operator==(const TokenMap& a, const TokenMap& b);

 private:
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  void indexAll();
  void put(const TokenModel& token);

  std::vector<TokenModel> _tokens;
  std::unordered_map<std::string, std::size_t, IdHash, std::equal_to<>> _positions;
};

}  // namespace tabletop
