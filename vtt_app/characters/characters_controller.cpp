/*
 * Loads one home's character list and carries each write's answer into it. A write takes a mark
 * from `begin()` before its request and passes it along with the change, which ties the answer to
 * the list the write started on. Loads work the other way round: they compare `changes()` before
 * and after the request and ask again if something changed in between. `saveState` also shows its
 * edit before sending it, and so has to undo it on failure.
 */
#include "vtt_app/characters/characters_controller.h"

#include <algorithm>
#include <utility>

namespace app::characters {

bool CharactersController::byName(const Character& a, const Character& b) {
  // QString's operators compare UTF-16 code units, with no locale.
  if (a.name() != b.name()) return a.name() < b.name();
  // The id breaks ties, so characters of one name keep their order whatever order the service
  // lists them in.
  return a.id() < b.id();
}

QCoro::Task<CharactersController::List> CharactersController::build(platform::Ref& ref) {
  built();
  // Watched before the first co_await, so a new REST client loads the list again.
  std::shared_ptr<CharacterRepository> characters = ref.watch(characterRepositoryProvider);
  for (;;) {
    const auto seen = changes();
    List listed = co_await characters->list(_campaignId);
    // A listing read before a concurrent create would lack the new character, so an answer is
    // taken only when nothing changed while it was under way.
    if (unchanged(seen)) co_return listed;
  }
}

std::optional<Character> CharactersController::listed(const QString& id) const {
  const List* list = held();
  if (!list) return std::nullopt;
  const auto found = std::find_if(list->begin(), list->end(), [&](const Character& c) { return c.id() == id; });
  if (found == list->end()) return std::nullopt;
  return *found;
}

void CharactersController::putFrom(std::uint64_t started, const Character& character) {
  patch(started, [&](const List& list) {
    List next = list;
    for (Character& entry : next) {
      if (entry.id() == character.id()) entry = character;
    }
    // The replaced entry may have a new name and so belong elsewhere.
    std::stable_sort(next.begin(), next.end(), byName);
    return next;
  });
}

void CharactersController::put(const Character& character) { putFrom(begin(), character); }

void CharactersController::replace(const std::function<List(const List&)>& change) { patch(begin(), change); }

QCoro::Task<AddedRow> CharactersController::added(QCoro::Task<AddedRow> pending) {
  auto alive = keepAlive();
  // Taken before the wait; taken after it, the mark would fit a list rebuilt meanwhile.
  const auto started = begin();
  AddedRow row = co_await std::move(pending);
  putFrom(started, row.character);
  co_return row;
}

QCoro::Task<> CharactersController::refresh() {
  auto alive = keepAlive();
  const auto started = begin();
  try {
    std::shared_ptr<CharacterRepository> characters = repository();
    for (;;) {
      const auto seen = changes();
      List listed = co_await characters->list(_campaignId);
      if (!unchanged(seen)) continue;
      if (stillCurrent(started)) setData(std::move(listed));
      co_return;
    }
  } catch (...) {
    // A reload in the background: what is shown stays.
  }
}

QCoro::Task<Character> CharactersController::create(QString name, rules::CharacterBuild build,
                                                    std::optional<QString> ownerId, bool draft) {
  auto alive = keepAlive();
  const auto started = begin();
  Character created = co_await repository()->create(_campaignId, std::move(name), std::move(build), draft,
                                                    std::move(ownerId));
  // `putFrom` only replaces entries, so a new character has to be appended here.
  patch(started, [&](const List& list) {
    List next = list;
    next.push_back(created);
    std::stable_sort(next.begin(), next.end(), byName);
    return next;
  });
  co_return created;
}

QCoro::Task<Character> CharactersController::save(Character character) {
  auto alive = keepAlive();
  const auto started = begin();
  Character saved = co_await repository()->update(std::move(character));
  putFrom(started, saved);
  co_return saved;
}

QCoro::Task<> CharactersController::saveState(Character character, bool endForm) {
  auto alive = keepAlive();
  const auto started = begin();
  // Read before the edit is shown, since this is what a failure puts back.
  const std::optional<Character> before = listed(character.id());
  Character shown = character;
  if (!endForm && before) {
    // The state PUT carries no form, so the one on screen stays until the service says otherwise.
    const std::optional<std::string> form = before->uses().form();
    shown = character.copyWith({.uses = character.uses().copyWith({.form = [form] { return form; }})});
  }
  // A QCoro task runs at once up to its first suspension, so the edit is in the list before the
  // caller gets the task back.
  putFrom(started, shown);
  try {
    const Character answer = co_await repository()->saveState(std::move(character), endForm);
    putFrom(started, answer);
  } catch (...) {
    // Restored only while this save is still what the list shows: a later save (quick hit-point clicks)
    // must not be wiped by an earlier one failing; then the list is reloaded instead.
    if (before && stillCurrent(started)) {
      const std::optional<Character> now = listed(before->id());
      // Identity, not equality: if temporary hit points 7 and then 8 are saved and the 7 fails,
      // the list holds the object of the 8, and putting `before` back would lose it.
      if (now && now->isSameAs(shown)) {
        putFrom(started, *before);
      } else {
        platform::detach(refresh(), "reloading characters", [](std::string_view, std::exception_ptr) {});
      }
    }
    throw;
  }
}

QCoro::Task<> CharactersController::remove(Character character) {
  auto alive = keepAlive();
  const auto started = begin();
  // Copied out first, because the character is moved away on the next line.
  const QString id = character.id();
  co_await repository()->remove(std::move(character));
  patch(started, [&](const List& list) {
    List next = list;
    std::erase_if(next, [&](const Character& c) { return c.id() == id; });
    return next;
  });
}

}  // namespace app::characters
