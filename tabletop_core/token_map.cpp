#include "tabletop_core/token_map.h"

#include <string_view>
#include <unordered_set>

#include "base/errors.h"

namespace tabletop {

TokenMap::TokenMap(std::vector<TokenModel> tokens) : _tokens(std::move(tokens)) {
  _positions.reserve(_tokens.size());
  for (std::size_t i = 0; i < _tokens.size(); ++i) {
    if (!_positions.try_emplace(_tokens[i].id(), i).second) {
      throw base::ArgumentError("Duplicate token id: " + _tokens[i].id());
    }
  }
}

void TokenMap::indexAll() {
  _positions.clear();
  _positions.reserve(_tokens.size());
  for (std::size_t i = 0; i < _tokens.size(); ++i) _positions.try_emplace(_tokens[i].id(), i);
}

const TokenModel* TokenMap::find(std::string_view id) const {
  const auto found = _positions.find(id);
  return found == _positions.end() ? nullptr : &_tokens[found->second];
}

void TokenMap::put(const TokenModel& token) {
  const auto found = _positions.find(token.id());
  if (found != _positions.end()) {
    _tokens[found->second] = token;
  } else {
    _positions.try_emplace(token.id(), _tokens.size());
    _tokens.push_back(token);
  }
}

TokenMap TokenMap::with(const TokenModel& token) const {
  TokenMap copy = *this;
  copy.put(token);
  return copy;
}

TokenMap TokenMap::withAll(const std::vector<TokenModel>& tokens) const {
  TokenMap copy = *this;
  for (const TokenModel& token : tokens) copy.put(token);
  return copy;
}

TokenMap TokenMap::without(std::string_view id) const {
  TokenMap copy;
  copy._tokens.reserve(_tokens.size());
  for (const TokenModel& token : _tokens) {
    if (token.id() != id) copy._tokens.push_back(token);
  }
  copy.indexAll();
  return copy;
}

TokenMap TokenMap::withoutAll(const std::vector<std::string>& ids) const {
  const std::unordered_set<std::string_view> removed(ids.begin(), ids.end());
  TokenMap copy;
  copy._tokens.reserve(_tokens.size());
  for (const TokenModel& token : _tokens) {
    if (!removed.contains(token.id())) copy._tokens.push_back(token);
  }
  copy.indexAll();
  return copy;
}

bool operator==(const TokenMap& a, const TokenMap& b) {
  if (a.size() != b.size()) return false;
  for (const TokenModel& token : a._tokens) {
    const TokenModel* other = b.find(token.id());
    if (!other || !(*other == token)) return false;
  }
  return true;
}

}  // namespace tabletop
