#pragma once
// A scene's tokens: a map from token id to token that keeps insertion order. Two maps are equal when
// they hold equal tokens under the same ids, whatever their order. The key is always the token's own id.
//
//   TokenMap tokens({goblin, wolf});          // throws on a repeated id
//   if (const TokenModel* t = tokens.find("t1")) ...
//   for (const TokenModel& token : tokens) ...  // insertion order
//
// The map is persistent: a copy shares all storage, and `with` and `without` copy only the short path of
// small nodes that leads to the changed token, so a move on a crowded scene costs about what it costs on
// an empty one. Tokens sit in insertion-numbered slots of a 32-way trie; a hash trie maps ids to slots.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tabletop_core/token_model.h"

namespace tabletop {

// The storage behind a TokenMap, defined beside it.
struct TokenMapRoot;
struct TokenMapLeaf;

class TokenMap {
 public:
  // Walks the tokens in insertion order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TokenModel;
    using difference_type = std::ptrdiff_t;
    using pointer = const TokenModel*;
    using reference = const TokenModel&;

    const_iterator() = default;

    reference operator*() const { return *_token; }
    pointer operator->() const { return _token; }
    const_iterator& operator++() {
      advance(_slot + 1);
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a._slot == b._slot; }

   private:
    friend class TokenMap;
    const_iterator(const TokenMapRoot* root, std::uint32_t slot) : _root(root) { advance(slot); }
    // Moves to the first live slot at or after `slot`, or to the end.
    void advance(std::uint32_t slot);

    const TokenMapRoot* _root = nullptr;
    const TokenMapLeaf* _leaf = nullptr;  // the leaf of the current slot
    std::uint32_t _slot = 0;
    const TokenModel* _token = nullptr;
  };

  TokenMap() = default;
  // Throws base::ArgumentError "Duplicate token id: <id>" at the first repeated id.
  explicit TokenMap(std::vector<TokenModel> tokens);

  const TokenModel* find(std::string_view id) const;
  bool contains(std::string_view id) const { return find(id) != nullptr; }
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return const_iterator(_root.get(), 0); }
  const_iterator end() const;
  // The tokens in insertion order, gathered once per map value on first use.
  const std::vector<TokenModel>& values() const;

  // A copy with the token stored under its id: in place of a token with that id, else at the end.
  TokenMap with(const TokenModel& token) const;
  // A copy with each token stored in turn as `with` stores one (a later one of an id replaces an earlier).
  TokenMap withAll(const std::vector<TokenModel>& tokens) const;
  // A copy without the id (callers check `contains` first to keep the map when it is absent).
  TokenMap without(std::string_view id) const;
  // A copy without any of the ids, the rest in their order.
  TokenMap withoutAll(const std::vector<std::string>& ids) const;

  // Unchanged parts are compared by identity, so two versions of one map compare in the size of their
  // difference.
  friend bool operator==(const TokenMap& a, const TokenMap& b);

 private:
  explicit TokenMap(std::shared_ptr<const TokenMapRoot> root) : _root(std::move(root)) {}

  // Null for the empty map.
  std::shared_ptr<const TokenMapRoot> _root;
};

}  // namespace tabletop
