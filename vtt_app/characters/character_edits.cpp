// The small writes of `CharactersController`: each one request below a character, shown at once where the
// list can show it, and put into the list when the service answers.
#include <algorithm>
#include <utility>

#include "base/errors.h"
#include "vtt_app/characters/characters_controller.h"
// The rules name a member `slots`, which Qt defines as a macro.
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/item_category.h"
#include "vtt_rules/sheet/entry_id.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

using Build = rules::CharacterBuild;

// A set text that is blank after trimming is shown as none; the body still carries it as given.
base::NullableChange<std::string> shownText(const std::optional<QString>& text) {
  // Three outcomes: no text in the patch leaves the shown value as it is, text such as "   "
  // clears it, and other text is shown untrimmed, so " Brand " keeps its spaces.
  if (!text) return {};
  if (text->trimmed().isEmpty()) return std::nullopt;
  return text->toStdString();
}

// A row "abc" keeps its picks under "granted/abc". There is no closing slash, so that key itself
// and longer ones such as "granted/abc/x" both lie under the prefix.
std::string grantedPrefix(const QString& rowId) { return "granted/" + rowId.toStdString(); }

// Tells `optimistic` where the character is when the answer is the character and nothing else;
// `characterOf` does the same for answers that carry more.
Character itself(const Character& character) { return character; }

// Works for any answer type with a `character` member, so the row and adjustment answers share one
// reader.
template <class Record>
Character characterOf(const Record& record) {
  return record.character;
}

// Narrows a content kind to the rows that can be given. The default branch makes kinds added later
// refused by `give` until they are listed here and handled in `withGift`.
std::optional<SheetRowKind> givenKindOf(rules::ContentKind kind) {
  switch (kind) {
    case rules::ContentKind::item:
      return SheetRowKind::item;
    case rules::ContentKind::spell:
      return SheetRowKind::spell;
    case rules::ContentKind::feat:
      return SheetRowKind::feat;
    default:
      return std::nullopt;
  }
}

// Builds what the list shows until the service answers. Its row id is made here and is not sent,
// so a caller must take the lasting id from `GivenRow` and not from the build shown meanwhile.
std::optional<Build> withGift(const Build& build, const rules::ContentEntry& entry, SheetRowKind kind) {
  const std::string entryId = rules::newEntryId();
  if (kind == SheetRowKind::item) {
    const base::Json& data = entry.data();
    // The data is free-form JSON, so the checks run in this order: the category is read only from
    // an object that has it, and only when it is text.
    const std::string category =
        data.is_object() && data.contains("category") && data["category"].is_string() ? data["category"].get<std::string>() : "";
    // The category decides whether the gift may join a stack already carried, in which case a row
    // grows by one instead of a new one appearing.
    std::optional<Build::GivenItem> given =
        build.withGivenItem(entry.id(), entryId, rules::itemStacks(rules::itemCategoryFromJson(category)));
    // No build means nothing is shown early: a stack that can't take one more waits for the
    // service to say which row the gift went to.
    if (!given) return std::nullopt;
    return given->build;
  }
  // A given spell starts out prepared, so it is shown that way from the first moment.
  if (kind == SheetRowKind::spell) {
    std::vector<rules::KnownSpell> spells = build.spells();
    spells.emplace_back(rules::KnownSpell::Fields{.spellId = entry.id(), .prepared = true, .entryId = entryId});
    return build.copyWith({.spells = std::move(spells)});
  }
  // Only feats are left here, because `givenKindOf` lets through no kind but the three.
  std::vector<rules::GrantedFeat> feats = build.grantedFeats();
  feats.emplace_back(rules::GrantedFeat::Fields{.entryId = entryId, .featId = entry.id()});
  return build.copyWith({.grantedFeats = std::move(feats)});
}

// Fails when awaited, as every other operation does.
QCoro::Task<GivenRow> refusedGift() {
  throw base::ArgumentError("Only items, spells and feats are given");
  // This unreached line makes the function a coroutine. Without it the throw would leave `give` at
  // the call, instead of waiting in the task for whoever awaits it.
  co_return GivenRow{};
}

// With three entries, no index gives 3 (append), 10 gives 3 and -1 gives 0. The count is turned
// into a signed number first, since -1 compared as unsigned would be huge and land at the end.
std::size_t clampedIndex(std::optional<int> index, std::size_t count) {
  if (!index) return count;
  return static_cast<std::size_t>(std::clamp<long long>(*index, 0, static_cast<long long>(count)));
}

}  // namespace

// The path for writes that show nothing early: it waits for the service and puts the answered
// character into the list. If the request fails, the exception leaves at the await and `putFrom`
// is not reached.
QCoro::Task<Character> CharactersController::answered(QCoro::Task<Character> pending) {
  auto alive = keepAlive();
  // Taken before the wait, so that `putFrom` is told when this write began and not when its answer
  // arrived.
  const auto started = begin();
  Character character = co_await std::move(pending);
  putFrom(started, character);
  co_return character;
}

// Not a coroutine itself: it picks a task and hands it back, so the refusal for other kinds comes
// before any request is made.
QCoro::Task<GivenRow> CharactersController::give(QString id, rules::ContentEntry entry) {
  const std::optional<SheetRowKind> kind = givenKindOf(entry.kind());
  if (!kind) return refusedGift();
  const CampaignKey home = _campaignId;
  const QString entryId = QString::fromStdString(entry.id());
  // The id is copied, not moved, into the request: it is also an argument of the same call, and
  // C++ leaves open which argument is evaluated first. The other `optimistic` calls here do the
  // same.
  return optimistic<GivenRow>(
      id, [entry, kind = *kind](const Build& build) { return withGift(build, entry, kind); },
      [repository = repository(), home, id, kind = *kind, entryId] { return repository->give(home, id, kind, entryId); },
      characterOf<GivenRow>);
}

QCoro::Task<Character> CharactersController::patchItem(QString id, QString rowId, ItemPatch patch) {
  const std::string row = rowId.toStdString();
  // Works on a copy of the build and captures everything by value, since it can outlive this call.
  // When no row has the id, the build comes back unchanged and the request still goes out, so the
  // service has the last word.
  auto shown = [row, patch](const Build& build) -> std::optional<Build> {
    std::vector<rules::CarriedItem> items = build.items();
    for (rules::CarriedItem& item : items) {
      // Rows are found by entry id and not by item id, because two rows may hold the same item. A
      // row without an entry id doesn't equal any text and is passed over.
      if (item.entryId() != row) continue;
      // Only the shown row gets the blank rule for name and notes; the request below sends the
      // patch as it came.
      item = item.copyWith({.bonus = patch.bonus,
                            .equipped = patch.equipped,
                            .attuned = patch.attuned,
                            .quantity = patch.quantity,
                            .name = shownText(patch.name),
                            .notes = shownText(patch.notes)});
    }
    return build.copyWith({.items = std::move(items)});
  };
  return optimistic<Character>(
      id, shown, [repository = repository(), home = _campaignId, id, rowId, patch] {
        return repository->patchItem(home, id, rowId, patch);
      },
      itself);
}

QCoro::Task<Character> CharactersController::patchSpell(QString id, QString rowId, SpellPatch patch) {
  const std::string row = rowId.toStdString();
  // Touches the prepared mark and the notes of the matching row only; the other spells keep their
  // places and values.
  auto shown = [row, patch](const Build& build) -> std::optional<Build> {
    std::vector<rules::KnownSpell> spells = build.spells();
    for (rules::KnownSpell& spell : spells) {
      if (spell.entryId() == row) spell = spell.copyWith({.prepared = patch.prepared, .notes = shownText(patch.notes)});
    }
    return build.copyWith({.spells = std::move(spells)});
  };
  return optimistic<Character>(
      id, shown, [repository = repository(), home = _campaignId, id, rowId, patch] {
        return repository->patchSpell(home, id, rowId, patch);
      },
      itself);
}

QCoro::Task<Character> CharactersController::patchFeat(QString id, QString rowId, FeatPatch patch) {
  const std::string row = rowId.toStdString();
  // Notes and choices are changed independently, each only when the patch has it, so sending picks
  // alone keeps the notes.
  auto shown = [row, rowId, patch](const Build& build) -> std::optional<Build> {
    Build next = build;
    if (patch.notes) {
      std::vector<rules::GrantedFeat> feats = build.grantedFeats();
      for (rules::GrantedFeat& feat : feats) {
        if (feat.entryId() != row) continue;
        // The feat is built anew below and needs a plain value, not a change. Starting from none,
        // blank text stays none and other text becomes the note.
        const std::optional<std::string> notes = shownText(patch.notes).applyTo(std::nullopt);
        feat = rules::GrantedFeat({.entryId = feat.entryId(), .featId = feat.featId(), .notes = notes});
      }
      next = next.copyWith({.grantedFeats = std::move(feats)});
    }
    if (patch.choices) {
      rules::BuildChoices choices;
      // The patch holds full keys, prefix included, so they are taken over as they are.
      for (const auto& [key, picks] : *patch.choices) choices.set(key, picks);
      // Replaces the picks of this feat as a set: an old key under the prefix that the patch
      // leaves out is gone, while picks of other feats stay.
      next = next.withChoicesUnder(grantedPrefix(rowId), choices);
    }
    return next;
  };
  return optimistic<Character>(
      id, shown, [repository = repository(), home = _campaignId, id, rowId, patch] {
        return repository->patchFeat(home, id, rowId, patch);
      },
      itself);
}

QCoro::Task<RemovedRow> CharactersController::removeRow(QString id, SheetRowKind kind, QString rowId) {
  const std::string row = rowId.toStdString();
  // The row id alone finds the row to hide; the kind is needed only by the service. For a feat
  // this also takes away the picks under its prefix.
  return optimistic<RemovedRow>(
      id, [row](const Build& build) -> std::optional<Build> { return build.withoutRow(row); },
      [repository = repository(), home = _campaignId, id, kind, rowId] {
        return repository->removeRow(home, id, kind, rowId);
      },
      characterOf<RemovedRow>);
}

QCoro::Task<GivenRow> CharactersController::restoreRow(QString id, RemovedRow removed) {
  // No builder is given, so the list stays as it is until the service answers. `removed` is what
  // `removeRow` answered and goes back whole.
  return optimistic<GivenRow>(
      id, nullptr, [repository = repository(), home = _campaignId, id, removed] {
        return repository->restoreRow(home, id, removed);
      },
      characterOf<GivenRow>);
}

// Passes the answer on without putting it in the list. A caller that wants the character to change
// on screen must use the one inside `RulesSaved`.
QCoro::Task<RulesSaved> CharactersController::saveRules(QString id, SheetRowKind kind, QString rowId, base::Json data,
                                                        QString name) {
  return repository()->saveRules(_campaignId, std::move(id), kind, std::move(rowId), std::move(data), std::move(name));
}

// Nothing is shown before the answer, because the new row's id comes from the service in
// `AddedRow`. The other added custom rows go the same way.
QCoro::Task<AddedRow> CharactersController::addAttack(QString id, rules::CustomAttack attack) {
  return added(repository()->addAttack(_campaignId, std::move(id), std::move(attack)));
}

QCoro::Task<AddedRow> CharactersController::addFeature(QString id, rules::CustomFeature feature) {
  return added(repository()->addFeature(_campaignId, std::move(id), std::move(feature)));
}

QCoro::Task<AddedRow> CharactersController::addResource(QString id, int max, QString name,
                                                        std::optional<rules::Rest> recharge) {
  return added(repository()->addResource(_campaignId, std::move(id), max, std::move(name), recharge));
}

// The fields are loose JSON, so there is no early display: the list changes only when the answered
// character arrives.
QCoro::Task<Character> CharactersController::patchCustom(QString id, SheetEditKind kind, QString key,
                                                         base::Json fields) {
  return answered(repository()->patchCustom(_campaignId, std::move(id), kind, std::move(key), std::move(fields)));
}

QCoro::Task<RemovedCustomRow> CharactersController::removeCustom(QString id, SheetEditKind kind, QString key) {
  const std::string row = key.toStdString();
  // Resources are matched by their key, features and attacks by their id, though all three arrive
  // in the same `key` argument. The service needs the kind as well, to know which list is meant.
  auto shown = [row, kind](const Build& build) -> std::optional<Build> {
    switch (kind) {
      case SheetEditKind::resource: {
        std::vector<rules::CustomResource> resources = build.customResources();
        std::erase_if(resources, [&](const rules::CustomResource& resource) { return resource.key() == row; });
        return build.copyWith({.customResources = std::move(resources)});
      }
      case SheetEditKind::feature: {
        std::vector<rules::CustomFeature> features = build.customFeatures();
        std::erase_if(features, [&](const rules::CustomFeature& feature) { return feature.id() == row; });
        return build.copyWith({.customFeatures = std::move(features)});
      }
      // Leaves the switch for the attack code after it, which also gives the lambda a return on
      // every path.
      case SheetEditKind::attack:
        break;
    }
    std::vector<rules::CustomAttack> attacks = build.customAttacks();
    std::erase_if(attacks, [&](const rules::CustomAttack& attack) { return attack.id() == row; });
    return build.copyWith({.customAttacks = std::move(attacks)});
  };
  return optimistic<RemovedCustomRow>(
      id, shown, [repository = repository(), home = _campaignId, id, kind, key] {
        return repository->removeCustom(home, id, kind, key);
      },
      characterOf<RemovedCustomRow>);
}

// Takes the answer of `removeCustom` as it came; the row is shown again only once the service has
// put it back.
QCoro::Task<AddedRow> CharactersController::restoreCustom(QString id, RemovedCustomRow removed) {
  return added(repository()->restoreCustom(_campaignId, std::move(id), std::move(removed)));
}

// Like `saveRules`, this and `resetFeature` leave the list alone and give the answer to the
// caller.
QCoro::Task<RulesSaved> CharactersController::saveFeature(QString id, QString sourceId, QString featureKey,
                                                          QString description, base::Json effects, QString name) {
  return repository()->saveFeature(_campaignId, std::move(id), std::move(sourceId), std::move(featureKey),
                                   std::move(description), std::move(effects), std::move(name));
}

QCoro::Task<RulesSaved> CharactersController::resetFeature(QString id, QString sourceId, QString featureKey) {
  return repository()->resetFeature(_campaignId, std::move(id), std::move(sourceId), std::move(featureKey));
}

QCoro::Task<Character> CharactersController::putAdjustment(QString id, QString key, rules::Adjustment adjustment) {
  return answered(repository()->putAdjustment(_campaignId, std::move(id), std::move(key), std::move(adjustment)));
}

QCoro::Task<ResetAdjustment> CharactersController::resetAdjustment(QString id, QString key) {
  const std::string target = key.toStdString();
  // Builds a new map from every adjustment but the one named. A key that isn't there gives an
  // equal map, and the request still goes out for the service to judge.
  auto shown = [target](const Build& build) -> std::optional<Build> {
    rules::AdjustmentMap adjustments;
    for (const auto& [stored, adjustment] : build.adjustments()) {
      if (stored != target) adjustments.set(stored, adjustment);
    }
    return build.copyWith({.adjustments = std::move(adjustments)});
  };
  return optimistic<ResetAdjustment>(
      id, shown, [repository = repository(), home = _campaignId, id, key] {
        return repository->deleteAdjustment(home, id, key);
      },
      characterOf<ResetAdjustment>);
}

// Used for edits sent as the full character. `change` may run twice, once for the early display
// and again in `putWhole` on a newer build, so it must depend on nothing but the build it is
// given.
QCoro::Task<Character> CharactersController::wholeCharacter(QString id, BuildPatch change) {
  // Copies `change` before the next line moves it away; swapping the two lines would leave the
  // request with an emptied function.
  auto request = [this, id, change]() { return putWhole(id, change); };
  return optimistic<Character>(id, std::move(change), request, itself);
}

// Queues per character: each call leaves its own completion in `_wholePuts` and waits for the one
// it found there. Different characters don't wait for each other.
QCoro::Task<Character> CharactersController::putWhole(QString id, BuildPatch change) {
  auto alive = keepAlive();
  // Full PUTs of one character go one after another: two in flight may reach the service in either order,
  // and the one sent first would overwrite the later one that carries both changes.
  std::shared_ptr<platform::Completion<>> previous = _wholePuts[id];
  // Reading the earlier completion and storing this one happen with no wait between them, so a
  // third call finds the second and not the first.
  auto mine = std::make_shared<platform::Completion<>>();
  _wholePuts[id] = mine;
  // Does its work in a destructor so that a missing character or a failed PUT also lets the next
  // call go; otherwise every later edit of that character would wait forever.
  struct Done {
    std::map<QString, std::shared_ptr<platform::Completion<>>>& puts;
    QString id;
    std::shared_ptr<platform::Completion<>> mine;
    ~Done() {
      mine->settle();
      // Erases the entry only while it is still this call's own. If a later call has replaced it,
      // erasing would let a newer one start without waiting.
      if (auto found = puts.find(id); found != puts.end() && found->second == mine) puts.erase(found);
    }
  } done{_wholePuts, id, mine};
  if (previous) co_await previous->wait();
  // The request reads the list when it starts, after the change is shown: the PUT carries it. After an
  // earlier PUT its answer is shown instead, without this change: the change goes on top of it again.
  std::optional<Character> now = listed(id);
  if (!now) throw base::StateError("This character isn't in the list any more.");
  // With [a, b] listed, adding c and then d at the front shows [d, a, b, c]. The first answer
  // brings back [a, b, c], and running the second change again gives [d, a, b, c] for its PUT.
  if (previous && change) {
    if (std::optional<rules::CharacterBuild> built = change(now->build())) {
      now = now->copyWith({.build = *built});
      put(*now);
    }
  }
  // Awaited here and not merely passed on, so `done` lives until the answer and the next PUT
  // starts only after it.
  co_return co_await repository()->update(*now, true);
}

QCoro::Task<Character> CharactersController::addCompanion(QString id, rules::Companion companion,
                                                          std::optional<int> index) {
  // The index is clamped against the build at hand on each run, so a place that no longer exists
  // becomes the nearest end.
  return wholeCharacter(std::move(id), [companion, index](const Build& build) -> std::optional<Build> {
    std::vector<rules::Companion> companions = build.companions();
    companions.insert(companions.begin() + static_cast<std::ptrdiff_t>(clampedIndex(index, companions.size())), companion);
    return build.copyWith({.companions = std::move(companions)});
  });
}

QCoro::Task<Character> CharactersController::removeCompanion(QString id, QString companionId) {
  const std::string gone = companionId.toStdString();
  // An unknown companion id leaves the companions as they were; the full PUT is still sent.
  return wholeCharacter(std::move(id), [gone](const Build& build) -> std::optional<Build> {
    std::vector<rules::Companion> companions = build.companions();
    std::erase_if(companions, [&](const rules::Companion& companion) { return companion.id() == gone; });
    return build.copyWith({.companions = std::move(companions)});
  });
}

QCoro::Task<Character> CharactersController::repointCompanion(QString id, QString companionId, QString monsterId) {
  const std::string which = companionId.toStdString();
  const std::string monster = monsterId.toStdString();
  return wholeCharacter(std::move(id), [which, monster](const Build& build) -> std::optional<Build> {
    std::vector<rules::Companion> companions = build.companions();
    for (rules::Companion& companion : companions) {
      // Keeps the companion's id and its place in the list, and changes only the monster it points
      // to.
      if (companion.id() == which) companion = rules::Companion(which, monster);
    }
    return build.copyWith({.companions = std::move(companions)});
  });
}

QCoro::Task<Character> CharactersController::learnForm(QString id, QString monsterId, std::optional<int> index) {
  const std::string monster = monsterId.toStdString();
  return wholeCharacter(std::move(id), [monster, index](const Build& build) -> std::optional<Build> {
    std::vector<std::string> forms = build.knownForms();
    // Known forms stay free of duplicates: learning one again neither adds nor moves it, even with
    // another index. A build is returned all the same, so the PUT still goes out.
    if (std::find(forms.begin(), forms.end(), monster) == forms.end()) {
      forms.insert(forms.begin() + static_cast<std::ptrdiff_t>(clampedIndex(index, forms.size())), monster);
    }
    return build.copyWith({.knownForms = std::move(forms)});
  });
}

QCoro::Task<Character> CharactersController::forgetForm(QString id, QString monsterId) {
  const std::string monster = monsterId.toStdString();
  return wholeCharacter(std::move(id), [monster](const Build& build) -> std::optional<Build> {
    std::vector<std::string> forms = build.knownForms();
    // One erase is enough because `learnForm` doesn't add a form twice.
    if (const auto found = std::find(forms.begin(), forms.end(), monster); found != forms.end()) forms.erase(found);
    return build.copyWith({.knownForms = std::move(forms)});
  });
}

// This and the play and roll writes below go by the character's id alone, without the campaign,
// and show their result only when the service has answered.
QCoro::Task<Character> CharactersController::summonCompanion(QString id, QString companionId) {
  return answered(repository()->summonCompanion(std::move(id), std::move(companionId)));
}

QCoro::Task<Character> CharactersController::setCompanionHitPoints(QString id, QString companionId,
                                                                   std::optional<int> hp, int tempHp) {
  return answered(repository()->setCompanionHitPoints(std::move(id), std::move(companionId), hp, tempHp));
}

QCoro::Task<Character> CharactersController::wildShape(QString id, QString monsterId) {
  return answered(repository()->wildShape(std::move(id), std::move(monsterId)));
}

QCoro::Task<Character> CharactersController::revert(QString id) { return answered(repository()->revert(std::move(id))); }

QCoro::Task<Character> CharactersController::rollAbilityScores(QString id) {
  return answered(repository()->rollAbilityScores(std::move(id)));
}

QCoro::Task<Character> CharactersController::clearAbilityRolls(QString id) {
  return answered(repository()->clearAbilityRolls(std::move(id)));
}

}  // namespace app::characters
