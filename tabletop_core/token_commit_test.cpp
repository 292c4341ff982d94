#include "tabletop_core/token_commit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

TokenModel token(std::string id, TokenFields fields = {}) {
  return TokenModel(std::move(id), "Goblin", {350, 210}, std::move(fields));
}

SceneModel commitScene(std::vector<TokenModel> tokens) {
  return SceneModel("s1", "Crypt", WorldRect::fromLTRB(0, 0, 1000, 1000), GridConfiguration(),
                    {.tokens = std::move(tokens)});
}

TEST(TokenChange, NeedsASideAndOneId) {
  EXPECT_THAT([] { TokenChange(std::nullopt, std::nullopt); },
              throwsArgumentError("A TokenChange needs a before or an after"));
  EXPECT_THAT([] { TokenChange(token("a"), token("b")); }, throwsArgumentError("TokenChange ids differ: a → b"));
  EXPECT_EQ(TokenChange(token("a"), std::nullopt).id(), "a");
  EXPECT_EQ(TokenChange(std::nullopt, token("b")).toString(),
            "TokenChange(null → TokenModel(b, \"Goblin\", WorldPoint(350.0, 210.0), 1.0x1.0, 0.0°, token, z: 0))");
}

TEST(TokenCommit, ChecksInOrder) {
  const TokenModel a = token("a");
  const TokenModel b = token("b");
  // An empty list fails before the kind's shape is looked at.
  EXPECT_THAT([] { TokenCommit(TokenCommitKind::duplicate, {}); }, throwsArgumentError("A commit needs changes"));

  const std::vector<TokenChange> twice{TokenChange(std::nullopt, a), TokenChange(a, std::nullopt)};
  EXPECT_THAT(
      [&] { TokenCommit(TokenCommitKind::create, twice); },
      throwsArgumentError("A commit names a token twice: [" + twice[0].toString() + ", " + twice[1].toString() + "]"));

  const TokenChange created(std::nullopt, a);
  const TokenChange kept(a, a);
  const TokenChange deleted(a, std::nullopt);
  const std::vector<std::pair<TokenCommitKind, TokenChange>> misfits{
      {TokenCommitKind::move, created}, {TokenCommitKind::resize, deleted}, {TokenCommitKind::rotate, created},
      {TokenCommitKind::edit, deleted}, {TokenCommitKind::create, kept},    {TokenCommitKind::duplicate, deleted},
      {TokenCommitKind::delete_, kept},
  };
  auto fitting = [&](TokenCommitKind kind) {
    if (kind == TokenCommitKind::create || kind == TokenCommitKind::duplicate) return TokenChange(std::nullopt, b);
    if (kind == TokenCommitKind::delete_) return TokenChange(b, std::nullopt);
    return TokenChange(b, b);
  };
  for (const auto& misfit : misfits) {
    const TokenCommitKind kind = misfit.first;
    const TokenChange& change = misfit.second;
    // The first change fits; the second is named.
    EXPECT_THAT(
        [&] {
          TokenCommit(kind, {fitting(kind), change}, {.sources = {{"a", "x"}, {"b", "x"}}});
        },
        throwsArgumentError(change.toString() + " does not fit a " + name(kind)))
        << kind;
  }
  EXPECT_THAT([&] { TokenCommit(TokenCommitKind::delete_, {deleted}); },
              ::testing::Not(::testing::Throws<std::exception>()));

  EXPECT_THAT(
      [&] {
        TokenCommit(TokenCommitKind::duplicate, {created}, {.sources = {{"x", "a"}}});
      },
      throwsArgumentError("A duplicate names the source of every copy"));
}

TEST(TokenCommit, NamedConstructors) {
  const TokenModel a = token("a");
  const TokenModel b = token("b");
  const TokenCommit created = TokenCommit::create(a);
  EXPECT_EQ(created.kind(), TokenCommitKind::create);
  EXPECT_EQ(created.changes(), std::vector{TokenChange(std::nullopt, a)});

  const TokenCommit deleted = TokenCommit::delete_({b, a});
  EXPECT_EQ(deleted.toString(), "TokenCommit(delete, [" + TokenChange(b, std::nullopt).toString() + ", " +
                                    TokenChange(a, std::nullopt).toString() + "])");
  EXPECT_TRUE(deleted.after().empty());

  const TokenModel copy = token("a2", {.z = 4});
  const TokenCommit duplicated = TokenCommit::duplicate({{a, copy}});
  EXPECT_EQ(duplicated.kind(), TokenCommitKind::duplicate);
  EXPECT_EQ(duplicated.after(), std::vector{copy});
  EXPECT_EQ(duplicated.sources().at("a2"), "a");
}

TEST(TokenCommit, EqualityIgnoresPathsSourcesAndStep) {
  const TokenModel a = token("a");
  const TokenModel moved = a.copyWith({.position = WorldPoint(420, 210)});
  const std::vector<TokenChange> changes{TokenChange(a, moved)};
  const TokenCommit plain(TokenCommitKind::move, changes);
  const TokenCommit stepped(TokenCommitKind::move, changes,
                            {.paths = {{"a", {a.position(), moved.position()}}}, .step = true});
  EXPECT_EQ(plain, stepped);
  EXPECT_TRUE(stepped.step());
  EXPECT_EQ(stepped.paths().at("a").size(), 2u);
  EXPECT_NE(plain, TokenCommit(TokenCommitKind::edit, changes));
}

TEST(TokenCommit, ApplyToWritesWholeTokens) {
  const TokenModel a = token("a");
  const TokenModel b = token("b");
  const SceneModel before = commitScene({a, b});

  const SceneModel same = TokenCommit::delete_({token("ghost")}).applyTo(before);
  EXPECT_TRUE(same.isSameAs(before));

  // A create of an existing id replaces it in its place.
  const TokenModel renamed = TokenModel("a", "Hobgoblin", {0, 0});
  const SceneModel replaced = TokenCommit::create(renamed).applyTo(before);
  ASSERT_EQ(replaced.tokens().size(), 2u);
  EXPECT_EQ(replaced.tokens().values()[0], renamed);

  const SceneModel mixed =
      TokenCommit(TokenCommitKind::edit, {TokenChange(b, b.copyWith({.dead = true})), TokenChange(a, renamed)})
          .applyTo(TokenCommit::delete_({a}).applyTo(before));
  // An edit of a token no longer there adds it back whole: applyTo does no merging.
  ASSERT_EQ(mixed.tokens().size(), 2u);
  EXPECT_TRUE(mixed.tokens().values()[0].dead());
  EXPECT_EQ(mixed.tokens().values()[1], renamed);
}

TEST(TokenField, NamesAndSameness) {
  EXPECT_EQ(allTokenFields.size(), 19u);
  std::vector<std::string> names;
  for (TokenField field : allTokenFields) {
    names.push_back(name(field));
    EXPECT_EQ(tokenFieldNamed(name(field)), field);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"name", "position", "size", "rotation", "layer", "z", "image", "character",
                                             "currentHp", "maxHp", "ac", "visibility", "owners", "conditions",
                                             "hpVisibility", "monster", "vision", "light", "dead"}));
  EXPECT_EQ(tokenFieldNamed("Name"), std::nullopt);

  const TokenModel a = token("a", {.ownerIds = {"u1", "u2"}, .conditions = {TokenCondition("prone")}});
  EXPECT_TRUE(changedTokenFields(a, a.copyWith({.ownerIds = std::vector<std::string>{"u2", "u1"}})).empty());
  EXPECT_EQ(changedTokenFields(a, a.copyWith({.width = 2, .rotation = 90, .currentHp = 3})),
            (std::vector{TokenField::size, TokenField::rotation, TokenField::currentHp}));
  EXPECT_EQ(changedTokenFields(a, a.copyWith({.conditions = std::vector<TokenCondition>{}, .dead = true})),
            (std::vector{TokenField::conditions, TokenField::dead}));
  // Fields no TokenField covers never count.
  const TokenModel other("a", "Goblin", {350, 210},
                         {.ownerIds = {"u1", "u2"},
                          .conditions = {TokenCondition("prone")},
                          .hpStatus = HpStatus::down,
                          .companion = TokenCompanion("c1", "wolf"),
                          .formMonsterId = "bear"});
  EXPECT_TRUE(changedTokenFields(a, other).empty());
}

TEST(TokenField, CopyTakesOnlyTheListedFields) {
  const TokenModel source("a", "Hobgoblin", {10, 20}, {.width = 2, .height = 3, .rotation = 90, .currentHp = 5});
  const TokenModel target("a", "Goblin", {350, 210},
                          {.currentHp = 9,
                           .hpStatus = HpStatus::wounded,
                           .companion = TokenCompanion("c1", "wolf"),
                           .formMonsterId = "bear"});
  const TokenModel sized = copyTokenFields({TokenField::size}, source, target);
  EXPECT_EQ(changedTokenFields(target, sized), std::vector{TokenField::size});
  EXPECT_EQ(sized.width(), 2);
  EXPECT_EQ(sized.height(), 3);
  EXPECT_EQ(sized.hpStatus(), HpStatus::wounded);
  EXPECT_EQ(sized.companion(), TokenCompanion("c1", "wolf"));
  EXPECT_EQ(sized.formMonsterId(), "bear");

  // A null in the source is copied as a null.
  const TokenModel cleared =
      copyTokenFields({TokenField::image, TokenField::name}, source, target.copyWith({.imageAssetId = "img"}));
  EXPECT_EQ(cleared.imageAssetId(), std::nullopt);
  EXPECT_EQ(cleared.name(), "Hobgoblin");

  EXPECT_EQ(copyTokenFields({}, source, target), target);
  EXPECT_EQ(copyTokenFields(std::vector<TokenField>(allTokenFields.begin(), allTokenFields.end()), source, target)
                .companion(),
            target.companion());
}

TEST(TokenCommit, MergeKeepsEveryUsersFields) {
  const TokenModel a = token("a");
  const TokenModel b = token("b");
  const TokenMap current({a, b});

  // User A moves the token; user B's commit, made from the same before, only renames it.
  const TokenCommit move(TokenCommitKind::move, {TokenChange(a, a.copyWith({.position = WorldPoint(70, 70)}))});
  const TokenCommit rename(TokenCommitKind::edit, {TokenChange(a, a.copyWith({.name = "Boss"}))});
  const TokenMap merged = rename.mergeInto(move.mergeInto(current));
  EXPECT_EQ(merged.find("a")->position(), WorldPoint(70, 70));
  EXPECT_EQ(merged.find("a")->name(), "Boss");
  EXPECT_EQ(merged.values()[0].id(), "a");  // kept in its place

  // A change whose token was deleted meanwhile, or whose sides are equal, changes nothing.
  const TokenMap withoutA = TokenCommit::delete_({a}).mergeInto(current);
  EXPECT_EQ(rename.mergeInto(withoutA), withoutA);
  const TokenModel hurt = b.copyWith({.currentHp = 2});
  EXPECT_EQ(TokenCommit(TokenCommitKind::edit, {TokenChange(b, b)}).mergeInto(TokenMap({hurt})), TokenMap({hurt}));

  // A creation replaces whatever is there; a deletion of an absent token is harmless.
  const TokenMap created = TokenCommit::create(TokenModel("b", "New", {0, 0})).mergeInto(withoutA);
  EXPECT_EQ(created.find("b")->name(), "New");
  EXPECT_EQ(TokenCommit::delete_({a}).mergeInto(withoutA), withoutA);
}

}  // namespace
}  // namespace tabletop
