#include "tabletop_core/token_commit.h"

#include <algorithm>
#include <ostream>
#include <unordered_set>

#include "base/errors.h"
#include "base/list_text.h"

namespace tabletop {

namespace {

constexpr std::array<std::string_view, 19> kFieldNames = {
    "name",         "position",  "size",   "rotation", "layer",      "z",      "image",
    "character",    "currentHp", "maxHp",  "ac",       "visibility", "owners", "conditions",
    "hpVisibility", "monster",   "vision", "light",    "dead",
};

constexpr std::array<std::string_view, 7> kKindNames = {"create", "move", "resize",   "rotate",
                                                        "delete", "edit", "duplicate"};

bool sameOwners(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  return std::ranges::all_of(a, [&](const std::string& id) { return std::ranges::find(b, id) != b.end(); });
}

std::string sideText(const std::optional<TokenModel>& token) { return token ? token->toString() : "null"; }

bool fits(TokenCommitKind kind, const TokenChange& change) {
  switch (kind) {
    case TokenCommitKind::create:
    case TokenCommitKind::duplicate:
      return !change.before();
    case TokenCommitKind::delete_:
      return !change.after();
    case TokenCommitKind::move:
    case TokenCommitKind::resize:
    case TokenCommitKind::rotate:
    case TokenCommitKind::edit:
      return change.before() && change.after();
  }
  return false;
}

}  // namespace

std::string name(TokenCommitKind kind) { return std::string(kKindNames.at(static_cast<std::size_t>(kind))); }
std::string toString(TokenCommitKind kind) { return "TokenCommitKind." + name(kind); }
std::ostream& operator<<(std::ostream& out, TokenCommitKind kind) { return out << toString(kind); }

std::string name(TokenField field) { return std::string(kFieldNames.at(static_cast<std::size_t>(field))); }
std::string toString(TokenField field) { return "TokenField." + name(field); }
std::ostream& operator<<(std::ostream& out, TokenField field) { return out << toString(field); }

std::optional<TokenField> tokenFieldNamed(std::string_view text) {
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (kFieldNames[i] == text) return static_cast<TokenField>(i);
  }
  return std::nullopt;
}

bool sameTokenField(TokenField field, const TokenModel& a, const TokenModel& b) {
  switch (field) {
    case TokenField::name:
      return a.name() == b.name();
    case TokenField::position:
      return a.position() == b.position();
    case TokenField::size:
      return a.width() == b.width() && a.height() == b.height();
    case TokenField::rotation:
      return a.rotation() == b.rotation();
    case TokenField::layer:
      return a.layer() == b.layer();
    case TokenField::z:
      return a.z() == b.z();
    case TokenField::image:
      return a.imageAssetId() == b.imageAssetId();
    case TokenField::character:
      return a.characterId() == b.characterId();
    case TokenField::currentHp:
      return a.currentHp() == b.currentHp();
    case TokenField::maxHp:
      return a.maxHp() == b.maxHp();
    case TokenField::ac:
      return a.ac() == b.ac();
    case TokenField::visibility:
      return a.visibility() == b.visibility();
    case TokenField::owners:
      return sameOwners(a.ownerIds(), b.ownerIds());
    case TokenField::conditions:
      return TokenCondition::sameList(a.conditions(), b.conditions());
    case TokenField::hpVisibility:
      return a.hpVisibility() == b.hpVisibility();
    case TokenField::monster:
      return a.monsterId() == b.monsterId();
    case TokenField::vision:
      return a.vision() == b.vision();
    case TokenField::light:
      return a.light() == b.light();
    case TokenField::dead:
      return a.dead() == b.dead();
  }
  return false;
}

std::vector<TokenField> changedTokenFields(const TokenModel& before, const TokenModel& after) {
  std::vector<TokenField> changed;
  for (TokenField field : allTokenFields) {
    if (!sameTokenField(field, before, after)) changed.push_back(field);
  }
  return changed;
}

TokenModel copyTokenFields(const std::vector<TokenField>& fields, const TokenModel& source, const TokenModel& target) {
  if (fields.empty()) return target;
  // One copy with every listed field: each comes from a valid token, so the combination passes the checks
  // that a copy per field would.
  TokenChanges c;
  for (TokenField field : fields) {
    switch (field) {
      case TokenField::name:
        c.name = source.name();
        break;
      case TokenField::position:
        c.position = source.position();
        break;
      case TokenField::size:
        c.width = source.width();
        c.height = source.height();
        break;
      case TokenField::rotation:
        c.rotation = source.rotation();
        break;
      case TokenField::layer:
        c.layer = source.layer();
        break;
      case TokenField::z:
        c.z = source.z();
        break;
      case TokenField::image:
        c.imageAssetId = source.imageAssetId();
        break;
      case TokenField::character:
        c.characterId = source.characterId();
        break;
      case TokenField::currentHp:
        c.currentHp = source.currentHp();
        break;
      case TokenField::maxHp:
        c.maxHp = source.maxHp();
        break;
      case TokenField::ac:
        c.ac = source.ac();
        break;
      case TokenField::visibility:
        c.visibility = source.visibility();
        break;
      case TokenField::owners:
        c.ownerIds = source.ownerIds();
        break;
      case TokenField::conditions:
        c.conditions = source.conditions();
        break;
      case TokenField::hpVisibility:
        c.hpVisibility = source.hpVisibility();
        break;
      case TokenField::monster:
        c.monsterId = source.monsterId();
        break;
      case TokenField::vision:
        c.vision = source.vision();
        break;
      case TokenField::light:
        c.light = source.light();
        break;
      case TokenField::dead:
        c.dead = source.dead();
        break;
    }
  }
  return target.copyWith(c);
}

TokenChange::TokenChange(std::optional<TokenModel> before, std::optional<TokenModel> after)
    : _before(std::move(before)), _after(std::move(after)) {
  if (!_before && !_after) throw base::ArgumentError("A TokenChange needs a before or an after");
  if (_before && _after && _before->id() != _after->id()) {
    throw base::ArgumentError("TokenChange ids differ: " + _before->id() + " → " + _after->id());
  }
}

std::vector<TokenField> TokenChange::changedFields() const {
  if (!_before || !_after) return {};
  return changedTokenFields(*_before, *_after);
}

std::string TokenChange::toString() const {
  return "TokenChange(" + sideText(_before) + " → " + sideText(_after) + ")";
}

TokenCommit::TokenCommit(TokenCommitKind kind, std::vector<TokenChange> changes, TokenCommitDetails details)
    : _kind(kind),
      _changes(std::move(changes)),
      _sources(std::move(details.sources)),
      _paths(std::move(details.paths)),
      _step(details.step) {
  if (_changes->empty()) throw base::ArgumentError("A commit needs changes");
  std::unordered_set<std::string_view> ids;
  ids.reserve(_changes->size());
  for (const TokenChange& change : *_changes) {
    if (!ids.insert(change.id()).second) {
      throw base::ArgumentError("A commit names a token twice: " + base::listText(*_changes));
    }
  }
  for (const TokenChange& change : *_changes) {
    if (!fits(_kind, change)) throw base::ArgumentError(change.toString() + " does not fit a " + name(_kind));
  }
  if (_kind == TokenCommitKind::duplicate) {
    for (const TokenChange& change : *_changes) {
      if (!_sources->contains(change.id())) throw base::ArgumentError("A duplicate names the source of every copy");
    }
  }
}

TokenCommit TokenCommit::create(const TokenModel& token) {
  return TokenCommit(TokenCommitKind::create, {TokenChange(std::nullopt, token)});
}

TokenCommit TokenCommit::delete_(const std::vector<TokenModel>& tokens) {
  std::vector<TokenChange> changes;
  changes.reserve(tokens.size());
  for (const TokenModel& token : tokens) changes.emplace_back(token, std::nullopt);
  return TokenCommit(TokenCommitKind::delete_, std::move(changes));
}

TokenCommit TokenCommit::duplicate(const std::vector<std::pair<TokenModel, TokenModel>>& copies) {
  std::vector<TokenChange> changes;
  changes.reserve(copies.size());
  TokenCommitDetails details;
  for (const auto& [source, copy] : copies) {
    changes.emplace_back(std::nullopt, copy);
    details.sources.insert_or_assign(copy.id(), source.id());
  }
  return TokenCommit(TokenCommitKind::duplicate, std::move(changes), std::move(details));
}

std::vector<TokenModel> TokenCommit::after() const {
  std::vector<TokenModel> tokens;
  tokens.reserve(_changes->size());
  for (const TokenChange& change : *_changes) {
    if (change.after()) tokens.push_back(*change.after());
  }
  return tokens;
}

SceneModel TokenCommit::applyTo(const SceneModel& scene) const {
  SceneModel next = scene;
  for (const TokenChange& change : *_changes) {
    next = change.after() ? next.withToken(*change.after()) : next.withoutToken(change.before()->id());
  }
  return next;
}

TokenMap TokenCommit::mergeInto(const TokenMap& tokens) const {
  TokenMap next = tokens;
  for (const TokenChange& change : *_changes) {
    if (!change.after()) {
      if (next.contains(change.before()->id())) next = next.without(change.before()->id());
    } else if (!change.before()) {
      next = next.with(*change.after());
    } else if (const TokenModel* current = next.find(change.id())) {
      const std::vector<TokenField> fields = change.changedFields();
      if (!fields.empty()) next = next.with(copyTokenFields(fields, *change.after(), *current));
    }
  }
  return next;
}

std::string TokenCommit::toString() const {
  return "TokenCommit(" + name(_kind) + ", " + base::listText(*_changes) + ")";
}

std::ostream& operator<<(std::ostream& out, const TokenChange& change) { return out << change.toString(); }
std::ostream& operator<<(std::ostream& out, const TokenCommit& commit) { return out << commit.toString(); }

}  // namespace tabletop
