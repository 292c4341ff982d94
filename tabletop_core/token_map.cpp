#include "tabletop_core/token_map.h"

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

TokenMap TokenMap::with(const TokenModel& token) const {
  TokenMap copy = *this;
  const auto found = copy._positions.find(token.id());
  if (found != copy._positions.end()) {
    copy._tokens[found->second] = token;
  } else {
    copy._positions.try_emplace(token.id(), copy._tokens.size());
    copy._tokens.push_back(token);
  }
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

bool operator==(const TokenMap& a, const TokenMap& b) {
  if (a.size() != b.size()) return false;
  for (const TokenModel& token : a._tokens) {
    const TokenModel* other = b.find(token.id());
    if (!other || !(*other == token)) return false;
  }
  return true;
}

}  // namespace tabletop
