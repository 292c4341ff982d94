#include "tabletop_core/token_model.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <unordered_set>

#include "base/errors.h"
#include "base/number_checks.h"
#include "base/number_text.h"

namespace tabletop {

namespace {

std::vector<std::string> distinct(std::vector<std::string> ids) {
  // Tokens have an owner or two: a look back is cheaper than a set.
  constexpr std::size_t fewIds = 8;
  if (ids.size() <= fewIds) {
    // The ids kept so far are the front `kept`; those behind them may have been moved from.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const auto keptEnd = ids.begin() + static_cast<std::ptrdiff_t>(kept);
      if (std::find(ids.begin(), keptEnd, ids[i]) != keptEnd) continue;
      if (kept != i) ids[kept] = std::move(ids[i]);
      ++kept;
    }
    ids.resize(kept);
    return ids;
  }
  std::unordered_set<std::string> seen;
  std::vector<std::string> kept;
  kept.reserve(ids.size());
  for (std::string& id : ids) {
    if (seen.insert(id).second) kept.push_back(std::move(id));
  }
  return kept;
}

// Floored remainder; a tiny negative rotation that rounds up to 360 is 0, and -0 is 0.
double normalizedRotation(double rotation) {
  if (!std::isfinite(rotation)) return rotation;
  double r = std::fmod(rotation, 360.0);
  if (r < 0) r += 360.0;
  if (r >= 360.0 || r == 0) r = 0;
  return r;
}

bool sameSet(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  return std::ranges::all_of(a, [&](const std::string& id) { return std::ranges::find(b, id) != b.end(); });
}

}  // namespace

TokenModel::TokenModel(std::string id, std::string name, WorldPoint position, TokenFields f)
    : _text(Text{.id = std::move(id),
                 .name = std::move(name),
                 .imageAssetId = std::move(f.imageAssetId),
                 .characterId = std::move(f.characterId),
                 .monsterId = std::move(f.monsterId),
                 .formMonsterId = std::move(f.formMonsterId),
                 .companion = std::move(f.companion),
                 .ownerIds = distinct(std::move(f.ownerIds)),
                 .conditions = std::move(f.conditions),
                 .light = std::move(f.light)}),
      _position(position),
      _width(f.width),
      _height(f.height),
      _rotation(f.rotation),
      _layer(f.layer),
      _z(f.z),
      _currentHp(f.currentHp),
      _maxHp(f.maxHp),
      _ac(f.ac),
      _visibility(f.visibility),
      _hpVisibility(f.hpVisibility),
      _hpStatus(f.hpStatus),
      _vision(std::move(f.vision)),
      _dead(f.dead) {
  normalizeAndCheck();
}

TokenModel TokenModel::withTextOf(const TokenModel& textOf, WorldPoint position, const TokenFields& f) {
  TokenModel token = textOf;
  token._position = position;
  token._width = f.width;
  token._height = f.height;
  token._rotation = f.rotation;
  token._layer = f.layer;
  token._z = f.z;
  token._currentHp = f.currentHp;
  token._maxHp = f.maxHp;
  token._ac = f.ac;
  token._visibility = f.visibility;
  token._hpVisibility = f.hpVisibility;
  token._hpStatus = f.hpStatus;
  token._vision = f.vision;
  token._dead = f.dead;
  token.normalizeAndCheck();
  return token;
}

void TokenModel::normalizeAndCheck() {
  _rotation = normalizedRotation(_rotation);
  if (!std::isfinite(_position.x()) || !std::isfinite(_position.y())) {
    throw base::ArgumentError("position", "must be finite", _position.toString());
  }
  // Checked before the checks are called: their names would be made as texts for every token read.
  if (!std::isfinite(_rotation)) base::requireFinite("rotation", _rotation);
  if (!(std::isfinite(_width) && _width > 0)) base::requirePositive("width", _width);
  if (!(std::isfinite(_height) && _height > 0)) base::requirePositive("height", _height);
  if (!canHoldTokens(_layer)) throw base::ArgumentError("layer", "cannot hold tokens", tabletop::toString(_layer));
}

TokenModel TokenModel::copyWith(const TokenChanges& c) const {
  TokenModel next = *this;
  if (c.position) next._position = *c.position;
  if (c.width) next._width = *c.width;
  if (c.height) next._height = *c.height;
  if (c.rotation) next._rotation = *c.rotation;
  if (c.layer) next._layer = *c.layer;
  if (c.z) next._z = *c.z;
  // Only the fields given are written: the copy above already holds the others.
  if (c.currentHp.given()) next._currentHp = c.currentHp.applyTo(_currentHp);
  if (c.maxHp.given()) next._maxHp = c.maxHp.applyTo(_maxHp);
  if (c.ac.given()) next._ac = c.ac.applyTo(_ac);
  if (c.visibility) next._visibility = *c.visibility;
  if (c.hpVisibility) next._hpVisibility = *c.hpVisibility;
  if (c.vision) next._vision = *c.vision;
  if (c.dead) next._dead = *c.dead;
  // The shared text is copied only when one of its fields changes.
  std::optional<Text> text;
  const auto edit = [&]() -> Text& {
    if (!text) text = *_text;
    return *text;
  };
  if (c.name) edit().name = *c.name;
  if (c.imageAssetId.given()) edit().imageAssetId = c.imageAssetId.applyTo(_text->imageAssetId);
  if (c.characterId.given()) edit().characterId = c.characterId.applyTo(_text->characterId);
  if (c.ownerIds) edit().ownerIds = distinct(*c.ownerIds);
  if (c.conditions) edit().conditions = *c.conditions;
  if (c.monsterId.given()) edit().monsterId = c.monsterId.applyTo(_text->monsterId);
  if (c.light) edit().light = *c.light;
  if (text) next._text = base::Shared(std::move(*text));
  next.normalizeAndCheck();
  return next;
}

bool TokenModel::has(std::string_view key) const {
  return std::ranges::any_of(_text->conditions, [&](const TokenCondition& c) { return c.key() == key; });
}

bool TokenModel::isGivenTo(std::optional<std::string_view> userId) const {
  return userId && _text->monsterId && !_text->characterId && !_text->companion &&
         std::ranges::find(_text->ownerIds, *userId) != _text->ownerIds.end();
}

std::string TokenModel::toString() const {
  return "TokenModel(" + _text->id + ", \"" + _text->name + "\", " + _position.toString() + ", " + base::formatNumber(_width) +
         "x" + base::formatNumber(_height) + ", " + base::formatNumber(_rotation) + "°, " + tabletop::name(_layer) +
         ", z: " + std::to_string(_z) + ")";
}

bool TokenModel::sameText(const Text& a, const Text& b) {
  return a.id == b.id && a.name == b.name && a.imageAssetId == b.imageAssetId && a.characterId == b.characterId &&
         sameSet(a.ownerIds, b.ownerIds) && a.conditions == b.conditions && a.monsterId == b.monsterId &&
         a.light == b.light && a.companion == b.companion && a.formMonsterId == b.formMonsterId;
}

bool operator==(const TokenModel& a, const TokenModel& b) {
  return a._position == b._position && a._width == b._width && a._height == b._height && a._rotation == b._rotation &&
         a._layer == b._layer && a._z == b._z && a._currentHp == b._currentHp && a._maxHp == b._maxHp &&
         a._ac == b._ac && a._visibility == b._visibility && a._hpVisibility == b._hpVisibility &&
         a._hpStatus == b._hpStatus && a._vision == b._vision && a._dead == b._dead &&
         (a._text.isSameAs(b._text) || TokenModel::sameText(*a._text, *b._text));
}

std::ostream& operator<<(std::ostream& out, const TokenModel& token) { return out << token.toString(); }

}  // namespace tabletop

std::size_t std::hash<tabletop::TokenModel>::operator()(const tabletop::TokenModel& t) const noexcept {
  // Owner ids are a set: their hashes are summed so that the order does not count.
  std::size_t owners = 0;
  for (const std::string& id : t.ownerIds()) owners += std::hash<std::string>{}(id);
  std::size_t seed =
      base::hashValues(t.id(), t.name(), t.position(), t.width(), t.height(), t.rotation(), t.layer(), t.z(),
                       t.imageAssetId(), t.characterId(), t.currentHp(), t.maxHp(), t.ac(), t.visibility(), owners);
  seed = base::hashRange(seed, t.conditions());
  return base::hashCombine(seed, base::hashValues(t.hpVisibility(), t.hpStatus(), t.monsterId(), t.vision(), t.light(),
                                                  t.dead(), t.companion(), t.formMonsterId()));
}
