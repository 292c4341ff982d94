#include "tabletop_core/token_map.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <limits>
#include <mutex>
#include <span>
#include <unordered_set>
#include <utility>

#include "base/errors.h"

namespace tabletop {

namespace {

constexpr unsigned tokenTrieBits = 5;
constexpr std::uint32_t tokenTrieWidth = 1u << tokenTrieBits;
constexpr std::uint32_t tokenTrieMask = tokenTrieWidth - 1;
constexpr unsigned tokenHashDigits = std::numeric_limits<std::size_t>::digits;

using TokenPtr = std::shared_ptr<const TokenModel>;
// A trie node: a leaf at shift 0, an inner node above.
using TokenTrieNode = std::shared_ptr<const void>;

struct TokenTrieInner {
  std::array<TokenTrieNode, tokenTrieWidth> children;
};

std::size_t tokenIdHash(std::string_view id) { return std::hash<std::string_view>{}(id); }

// The first slot whose id an earlier slot holds, if any.
struct TokenIdRepeat {
  std::uint32_t slot = std::numeric_limits<std::uint32_t>::max();
  std::string id;
};

// One id of the index and the slot its token sits in.
struct TokenIndexEntry {
  std::string id;
  std::size_t hash;
  std::uint32_t slot;
};

// A hash trie node: the entries and the children are kept in the order of their 5-bit hash digit, each
// bit map telling which digits are present. Below the last digit a node holds its colliding entries in
// `entries` alone.
struct TokenIndexNode {
  std::uint32_t entryBits = 0;
  std::uint32_t childBits = 0;
  std::vector<TokenIndexEntry> entries;
  std::vector<std::shared_ptr<const TokenIndexNode>> children;
};
using TokenIndex = std::shared_ptr<const TokenIndexNode>;

std::uint32_t hashDigit(std::size_t hash, unsigned shift) {
  return static_cast<std::uint32_t>(hash >> shift) & tokenTrieMask;
}

// The position of `bit` among the bits set in `bits`.
std::size_t rankOf(std::uint32_t bits, std::uint32_t bit) {
  return static_cast<std::size_t>(std::popcount(bits & (bit - 1)));
}

const TokenIndexEntry* findEntry(const TokenIndexNode* node, std::string_view id, std::size_t hash) {
  for (unsigned shift = 0; node; shift += tokenTrieBits) {
    if (shift >= tokenHashDigits) {
      for (const TokenIndexEntry& entry : node->entries) {
        if (entry.id == id) return &entry;
      }
      return nullptr;
    }
    const std::uint32_t bit = 1u << hashDigit(hash, shift);
    if (node->entryBits & bit) {
      const TokenIndexEntry& entry = node->entries[rankOf(node->entryBits, bit)];
      return entry.hash == hash && entry.id == id ? &entry : nullptr;
    }
    if (!(node->childBits & bit)) return nullptr;
    node = node->children[rankOf(node->childBits, bit)].get();
  }
  return nullptr;
}

// A node holding two entries whose hashes agree up to `shift`.
TokenIndex indexPair(TokenIndexEntry a, TokenIndexEntry b, unsigned shift) {
  auto node = std::make_shared<TokenIndexNode>();
  if (shift >= tokenHashDigits) {
    node->entries = {std::move(a), std::move(b)};
    return node;
  }
  const std::uint32_t digitA = hashDigit(a.hash, shift);
  const std::uint32_t digitB = hashDigit(b.hash, shift);
  if (digitA == digitB) {
    node->childBits = 1u << digitA;
    node->children.push_back(indexPair(std::move(a), std::move(b), shift + tokenTrieBits));
    return node;
  }
  node->entryBits = (1u << digitA) | (1u << digitB);
  if (digitA > digitB) std::swap(a, b);
  node->entries = {std::move(a), std::move(b)};
  return node;
}

// A copy of the path to where the entry's id belongs, with the entry added; the id is absent.
TokenIndex indexInsert(const TokenIndexNode* node, TokenIndexEntry entry, unsigned shift) {
  auto next = node ? std::make_shared<TokenIndexNode>(*node) : std::make_shared<TokenIndexNode>();
  if (shift >= tokenHashDigits) {
    next->entries.push_back(std::move(entry));
    return next;
  }
  const std::uint32_t bit = 1u << hashDigit(entry.hash, shift);
  if (next->entryBits & bit) {
    const std::size_t at = rankOf(next->entryBits, bit);
    TokenIndexEntry resident = std::move(next->entries[at]);
    next->entries.erase(next->entries.begin() + static_cast<std::ptrdiff_t>(at));
    next->entryBits &= ~bit;
    next->childBits |= bit;
    next->children.insert(next->children.begin() + static_cast<std::ptrdiff_t>(rankOf(next->childBits, bit)),
                          indexPair(std::move(resident), std::move(entry), shift + tokenTrieBits));
  } else if (next->childBits & bit) {
    TokenIndex& child = next->children[rankOf(next->childBits, bit)];
    child = indexInsert(child.get(), std::move(entry), shift + tokenTrieBits);
  } else {
    next->entryBits |= bit;
    next->entries.insert(next->entries.begin() + static_cast<std::ptrdiff_t>(rankOf(next->entryBits, bit)),
                         std::move(entry));
  }
  return next;
}

bool isLoneEntry(const TokenIndexNode& node) { return node.children.empty() && node.entries.size() == 1; }

// A copy of the path to the id with its entry taken out (null when nothing is left); the id is present.
// A child left with one entry is folded into its parent, so lookups stay short after removals.
TokenIndex indexRemove(const TokenIndexNode& node, std::string_view id, std::size_t hash, unsigned shift) {
  auto next = std::make_shared<TokenIndexNode>(node);
  if (shift >= tokenHashDigits) {
    std::erase_if(next->entries, [id](const TokenIndexEntry& entry) { return entry.id == id; });
  } else {
    const std::uint32_t bit = 1u << hashDigit(hash, shift);
    if (next->entryBits & bit) {
      next->entries.erase(next->entries.begin() + static_cast<std::ptrdiff_t>(rankOf(next->entryBits, bit)));
      next->entryBits &= ~bit;
    } else {
      const std::size_t at = rankOf(next->childBits, bit);
      TokenIndex child = indexRemove(*next->children[at], id, hash, shift + tokenTrieBits);
      if (child && !isLoneEntry(*child)) {
        next->children[at] = std::move(child);
      } else {
        next->children.erase(next->children.begin() + static_cast<std::ptrdiff_t>(at));
        next->childBits &= ~bit;
        if (child) {
          next->entryBits |= bit;
          next->entries.insert(next->entries.begin() + static_cast<std::ptrdiff_t>(rankOf(next->entryBits, bit)),
                               child->entries.front());
        }
      }
    }
  }
  if (next->entries.empty() && next->children.empty()) return nullptr;
  return next;
}

// The index of `entries[order[...]]`, built level by level: each level sorts its entries by their digit.
// Records in `repeat` the lowest slot whose id an earlier slot already holds.
TokenIndex indexBuild(std::vector<TokenIndexEntry>& entries, std::span<std::uint32_t> order, unsigned shift,
                      TokenIdRepeat& repeat) {
  auto node = std::make_shared<TokenIndexNode>();
  if (shift >= tokenHashDigits) {
    for (const std::uint32_t at : order) {
      TokenIndexEntry& entry = entries[at];
      for (const TokenIndexEntry& earlier : node->entries) {
        if (earlier.id == entry.id && entry.slot < repeat.slot) repeat = {entry.slot, entry.id};
      }
      node->entries.push_back(std::move(entry));
    }
    return node;
  }
  std::stable_sort(order.begin(), order.end(), [&entries, shift](std::uint32_t a, std::uint32_t b) {
    return hashDigit(entries[a].hash, shift) < hashDigit(entries[b].hash, shift);
  });
  for (std::size_t begin = 0; begin < order.size();) {
    const std::uint32_t digit = hashDigit(entries[order[begin]].hash, shift);
    std::size_t end = begin + 1;
    while (end < order.size() && hashDigit(entries[order[end]].hash, shift) == digit) ++end;
    if (end - begin == 1) {
      node->entryBits |= 1u << digit;
      node->entries.push_back(std::move(entries[order[begin]]));
    } else {
      node->childBits |= 1u << digit;
      node->children.push_back(indexBuild(entries, order.subspan(begin, end - begin), shift + tokenTrieBits, repeat));
    }
    begin = end;
  }
  return node;
}

}  // namespace

struct TokenMapLeaf {
  std::array<TokenPtr, tokenTrieWidth> tokens;
};

// The parts of one map value; the cache of `values()` rides along with it.
struct TokenMapRoot {
  TokenTrieNode trie;  // slots [0, 32 << shift)
  unsigned shift = 0;
  std::uint32_t slots = 0;  // slots handed out, live or emptied
  std::size_t size = 0;
  TokenIndex index;
  mutable std::once_flag valuesOnce;
  mutable std::vector<TokenModel> values;
};

namespace {

// The mutable working copy of a map's parts while one operation runs.
struct TokenMapParts {
  TokenTrieNode trie;
  unsigned shift = 0;
  std::uint32_t slots = 0;
  std::size_t size = 0;
  TokenIndex index;
};

const TokenMapLeaf* trieLeaf(const TokenTrieNode& trie, unsigned shift, std::uint32_t slot) {
  const void* node = trie.get();
  for (; shift > 0; shift -= tokenTrieBits) {
    node = static_cast<const TokenTrieInner*>(node)->children[(slot >> shift) & tokenTrieMask].get();
  }
  return static_cast<const TokenMapLeaf*>(node);
}

// A copy of the path to the slot with the token stored there (null empties it); missing nodes are made.
TokenTrieNode trieSet(const TokenTrieNode& node, unsigned shift, std::uint32_t slot, TokenPtr token) {
  if (shift == 0) {
    auto leaf = node ? std::make_shared<TokenMapLeaf>(*static_cast<const TokenMapLeaf*>(node.get()))
                     : std::make_shared<TokenMapLeaf>();
    leaf->tokens[slot & tokenTrieMask] = std::move(token);
    return leaf;
  }
  auto inner = node ? std::make_shared<TokenTrieInner>(*static_cast<const TokenTrieInner*>(node.get()))
                    : std::make_shared<TokenTrieInner>();
  TokenTrieNode& child = inner->children[(slot >> shift) & tokenTrieMask];
  child = trieSet(child, shift - tokenTrieBits, slot, std::move(token));
  return inner;
}

// The trie of the tokens in slots 0.., built bottom up.
void trieBuild(TokenMapParts& parts, std::vector<TokenPtr> tokens) {
  parts.slots = static_cast<std::uint32_t>(tokens.size());
  parts.size = tokens.size();
  parts.shift = 0;
  std::vector<TokenTrieNode> level;
  for (std::size_t begin = 0; begin < tokens.size(); begin += tokenTrieWidth) {
    auto leaf = std::make_shared<TokenMapLeaf>();
    const std::size_t end = std::min<std::size_t>(begin + tokenTrieWidth, tokens.size());
    std::move(tokens.begin() + static_cast<std::ptrdiff_t>(begin), tokens.begin() + static_cast<std::ptrdiff_t>(end),
              leaf->tokens.begin());
    level.push_back(std::move(leaf));
  }
  while (level.size() > 1) {
    std::vector<TokenTrieNode> above;
    for (std::size_t begin = 0; begin < level.size(); begin += tokenTrieWidth) {
      auto inner = std::make_shared<TokenTrieInner>();
      const std::size_t end = std::min<std::size_t>(begin + tokenTrieWidth, level.size());
      std::move(level.begin() + static_cast<std::ptrdiff_t>(begin), level.begin() + static_cast<std::ptrdiff_t>(end),
                inner->children.begin());
      above.push_back(std::move(inner));
    }
    level = std::move(above);
    parts.shift += tokenTrieBits;
  }
  parts.trie = level.empty() ? nullptr : std::move(level.front());
}

// Builds trie and index of the tokens, reporting through `repeat` the first slot whose id repeats.
void partsBuild(TokenMapParts& parts, std::vector<TokenPtr> tokens, TokenIdRepeat& repeat) {
  std::vector<TokenIndexEntry> entries;
  entries.reserve(tokens.size());
  std::vector<std::uint32_t> order(tokens.size());
  for (std::uint32_t slot = 0; slot < tokens.size(); ++slot) {
    entries.push_back({tokens[slot]->id(), tokenIdHash(tokens[slot]->id()), slot});
    order[slot] = slot;
  }
  parts.index = tokens.empty() ? nullptr : indexBuild(entries, order, 0, repeat);
  trieBuild(parts, std::move(tokens));
}

void partsPut(TokenMapParts& parts, TokenPtr token) {
  const std::size_t hash = tokenIdHash(token->id());
  if (const TokenIndexEntry* entry = findEntry(parts.index.get(), token->id(), hash)) {
    parts.trie = trieSet(parts.trie, parts.shift, entry->slot, std::move(token));
    return;
  }
  const std::uint32_t slot = parts.slots;
  if (parts.trie && static_cast<std::uint64_t>(slot) == (std::uint64_t{tokenTrieWidth} << parts.shift)) {
    auto root = std::make_shared<TokenTrieInner>();
    root->children[0] = std::move(parts.trie);
    parts.trie = std::move(root);
    parts.shift += tokenTrieBits;
  }
  parts.index = indexInsert(parts.index.get(), {token->id(), hash, slot}, 0);
  parts.trie = trieSet(parts.trie, parts.shift, slot, std::move(token));
  ++parts.slots;
  ++parts.size;
}

// Empties the id's slot; false when the id is absent.
bool partsRemove(TokenMapParts& parts, std::string_view id) {
  const std::size_t hash = tokenIdHash(id);
  const TokenIndexEntry* entry = findEntry(parts.index.get(), id, hash);
  if (!entry) return false;
  parts.trie = trieSet(parts.trie, parts.shift, entry->slot, nullptr);
  parts.index = indexRemove(*parts.index, id, hash, 0);
  --parts.size;
  return true;
}

}  // namespace

void TokenMap::const_iterator::advance(std::uint32_t slot) {
  const std::uint32_t end = _root ? _root->slots : 0;
  for (; slot < end; ++slot) {
    if (!_leaf || (slot & tokenTrieMask) == 0) _leaf = trieLeaf(_root->trie, _root->shift, slot);
    if (const TokenPtr& token = _leaf->tokens[slot & tokenTrieMask]) {
      _slot = slot;
      _token = token.get();
      return;
    }
  }
  _slot = end;
  _token = nullptr;
  _leaf = nullptr;
}

namespace {

std::shared_ptr<const TokenMapRoot> rootOf(TokenMapParts parts) {
  if (parts.size == 0) return nullptr;
  auto root = std::make_shared<TokenMapRoot>();
  root->trie = std::move(parts.trie);
  root->shift = parts.shift;
  root->slots = parts.slots;
  root->size = parts.size;
  root->index = std::move(parts.index);
  return root;
}

TokenMapParts partsOf(const std::shared_ptr<const TokenMapRoot>& root) {
  if (!root) return {};
  return {root->trie, root->shift, root->slots, root->size, root->index};
}

// After removals: when emptied slots outnumber the tokens, the tokens move up into fresh slots, so
// walking the map stays proportional to its size.
void partsCompact(TokenMapParts& parts) {
  const std::uint32_t emptied = parts.slots - static_cast<std::uint32_t>(parts.size);
  if (emptied < tokenTrieWidth || emptied <= parts.size) return;
  std::vector<TokenPtr> tokens;
  tokens.reserve(parts.size);
  for (std::uint32_t slot = 0; slot < parts.slots; ++slot) {
    if (const TokenPtr& token = trieLeaf(parts.trie, parts.shift, slot)->tokens[slot & tokenTrieMask]) {
      tokens.push_back(token);
    }
  }
  TokenIdRepeat none;
  partsBuild(parts, std::move(tokens), none);
}

}  // namespace

TokenMap::TokenMap(std::vector<TokenModel> tokens) {
  std::vector<TokenPtr> shared;
  shared.reserve(tokens.size());
  for (TokenModel& token : tokens) shared.push_back(std::make_shared<const TokenModel>(std::move(token)));
  TokenMapParts parts;
  TokenIdRepeat repeat;
  partsBuild(parts, std::move(shared), repeat);
  if (repeat.slot != std::numeric_limits<std::uint32_t>::max()) {
    throw base::ArgumentError("Duplicate token id: " + repeat.id);
  }
  _root = rootOf(std::move(parts));
}

std::size_t TokenMap::size() const { return _root ? _root->size : 0; }

TokenMap::const_iterator TokenMap::end() const { return const_iterator(_root.get(), _root ? _root->slots : 0); }

const TokenModel* TokenMap::find(std::string_view id) const {
  if (!_root) return nullptr;
  const TokenIndexEntry* entry = findEntry(_root->index.get(), id, tokenIdHash(id));
  return entry ? trieLeaf(_root->trie, _root->shift, entry->slot)->tokens[entry->slot & tokenTrieMask].get() : nullptr;
}

const std::vector<TokenModel>& TokenMap::values() const {
  static const std::vector<TokenModel> none;
  if (!_root) return none;
  std::call_once(_root->valuesOnce, [this] {
    _root->values.reserve(_root->size);
    for (const TokenModel& token : *this) _root->values.push_back(token);
  });
  return _root->values;
}

TokenMap TokenMap::with(const TokenModel& token) const {
  TokenMapParts parts = partsOf(_root);
  partsPut(parts, std::make_shared<const TokenModel>(token));
  return TokenMap(rootOf(std::move(parts)));
}

TokenMap TokenMap::withAll(const std::vector<TokenModel>& tokens) const {
  if (tokens.empty()) return *this;
  TokenMapParts parts = partsOf(_root);
  for (const TokenModel& token : tokens) partsPut(parts, std::make_shared<const TokenModel>(token));
  return TokenMap(rootOf(std::move(parts)));
}

TokenMap TokenMap::without(std::string_view id) const {
  TokenMapParts parts = partsOf(_root);
  if (!partsRemove(parts, id)) return *this;
  partsCompact(parts);
  return TokenMap(rootOf(std::move(parts)));
}

TokenMap TokenMap::withoutAll(const std::vector<std::string>& ids) const {
  TokenMapParts parts = partsOf(_root);
  bool removed = false;
  for (const std::string& id : ids) removed = partsRemove(parts, id) || removed;
  if (!removed) return *this;
  partsCompact(parts);
  return TokenMap(rootOf(std::move(parts)));
}

namespace {

// Two tries over one index hold their tokens in the same slots, so they compare slot by slot and skip
// every node they share.
bool sameSlots(const TokenTrieNode& a, const TokenTrieNode& b, unsigned shift) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (shift == 0) {
    const auto& left = static_cast<const TokenMapLeaf*>(a.get())->tokens;
    const auto& right = static_cast<const TokenMapLeaf*>(b.get())->tokens;
    for (std::uint32_t i = 0; i < tokenTrieWidth; ++i) {
      if (left[i] == right[i]) continue;
      if (!left[i] || !right[i] || !(*left[i] == *right[i])) return false;
    }
    return true;
  }
  const auto& left = static_cast<const TokenTrieInner*>(a.get())->children;
  const auto& right = static_cast<const TokenTrieInner*>(b.get())->children;
  for (std::uint32_t i = 0; i < tokenTrieWidth; ++i) {
    if (!sameSlots(left[i], right[i], shift - tokenTrieBits)) return false;
  }
  return true;
}

}  // namespace

bool operator==(const TokenMap& a, const TokenMap& b) {
  if (a._root == b._root) return true;
  if (a.size() != b.size()) return false;
  if (!a._root || !b._root) return false;
  if (a._root->trie == b._root->trie) return true;
  if (a._root->index == b._root->index && a._root->shift == b._root->shift) {
    return sameSlots(a._root->trie, b._root->trie, a._root->shift);
  }
  for (const TokenModel& token : a) {
    const TokenModel* other = b.find(token.id());
    if (!other || (other != &token && !(*other == token))) return false;
  }
  return true;
}

}  // namespace tabletop
