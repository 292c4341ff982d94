/*
 * Keeps a graph of built values up to date: elements are created on first request, rebuilt when
 * something they watched has changed, and disposed of when no longer needed. A change goes through
 * commit, which publishes the staged result, marks dependents as possibly stale and tells the
 * listeners. The flush that follows refreshes the queued elements, while the others wait until
 * they are next asked for. Refreshing compares version counters, so a rebuild that yields no
 * change goes no further. Nested containers share one Graph, so the queue, the build depth and the
 * sequence numbers span them.
 */
#include "platform/state/provider_container.h"

#include <QObject>
#include <QtGlobal>
#include <algorithm>
#include <deque>

namespace platform {

namespace detail {

// What a container shares with its nested containers: the queue of listened elements to bring up to date,
// the failure sink and the context of posted dispose checks.
struct Graph {
  // An empty sink is replaced here, so reporting needs no test for one.
  explicit Graph(FailureSink sink) : onFailure(sink ? std::move(sink) : defaultFailureSink()) {}

  FailureSink onFailure;
  QObject context;
  std::deque<std::weak_ptr<ElementBase>> pending;
  bool flushing = false;
  // Counts builds nested in one another. When A's build obtains B the depth reaches 2; B's commit
  // then runs at depth 1 and does not flush, which leaves the queue to A's commit at depth 0.
  int buildDepth = 0;
  std::uint64_t sequence = 0;
};

ElementBase::~ElementBase() = default;

// The number a dependent compares to learn whether what it watched has changed. For a notifier it
// stays 0, so a changed value marks such a dependent for checking, but 0 equals 0 and the check
// causes no rebuild.
std::uint64_t ElementBase::counter(Aspect aspect) const {
  switch (aspect) {
    case Aspect::value:
      return valueVersion;
    case Aspect::future:
      return futureVersion;
    case Aspect::notifier:
      break;
  }
  return 0;
}

Ref ElementBase::ref() const { return Ref(refState); }

// Records the watch on both sides. Watching both the value and the future of one target gives two
// dependencies with their own counters, but one entry in `target.dependents`. Repeating a watch
// keeps the counter seen first.
void addDependency(ElementBase& dependent, ElementBase& target, Aspect aspect) {
  for (const ElementBase::Dependency& dependency : dependent.dependencies) {
    if (dependency.element == &target && dependency.aspect == aspect) {
      return;
    }
  }
  dependent.dependencies.push_back({&target, aspect, target.counter(aspect)});
  if (std::find(target.dependents.begin(), target.dependents.end(), &dependent) == target.dependents.end()) {
    target.dependents.push_back(&dependent);
  }
}

// A read makes no dependent, so a change of the target does not rebuild the reader. Reading a key
// again replaces the element, which may have been made anew since.
void recordRead(ElementBase& reader, const std::shared_ptr<ElementBase>& target) {
  auto same = std::find_if(reader.reads.begin(), reader.reads.end(),
                           [&](const ElementBase::Read& read) { return read.key == target->key; });
  if (same == reader.reads.end()) {
    reader.reads.push_back({target->key, target});
  } else {
    same->element = target;
  }
  postDisposeCheck(target);
}

void commitChange(ElementBase& element) {
  if (element.disposed) {
    throw base::StateError("The provider was disposed");
  }
  ProviderContainer::commit(element);
}

// Leaves the check to the event loop, so code that has just read the element can still start to
// watch it. maybeDispose tests the conditions again when the call arrives, as they may have
// changed.
void postDisposeCheck(const std::shared_ptr<ElementBase>& element) {
  if (!element->autoDispose || element->disposed || element->disposeCheckPosted || !element->listeners.empty() ||
      !element->dependents.empty()) {
    return;
  }
  element->disposeCheckPosted = true;
  // The posted call must not keep the element alive.
  std::weak_ptr<ElementBase> weak = element;
  // With the graph's QObject as context, Qt drops calls still queued when the graph is destroyed.
  QMetaObject::invokeMethod(
      &element->owner->_graph->context,
      [weak] {
        if (std::shared_ptr<ElementBase> target = weak.lock()) {
          target->disposeCheckPosted = false;
          ProviderContainer::maybeDispose(*target);
        }
      },
      Qt::QueuedConnection);
}

const FailureSink& failureSink(const ElementBase& element) { return element.owner->_graph->onFailure; }

}  // namespace detail

// ---- Subscription ----

void detail::ListenerSlot::end() {
  // Cleared first, so a round of notifications that has already copied the listeners skips this
  // slot.
  active = false;
  if (std::shared_ptr<ElementBase> target = element.lock(); target && !target->disposed) {
    // The subscription still holds this slot, so erasing it from the element does not destroy it.
    std::erase_if(target->listeners, [this](const std::shared_ptr<ListenerSlot>& slot) { return slot.get() == this; });
    ProviderContainer::maybeDispose(*target);
  }
}

bool detail::ListenerSlot::isActive() const {
  if (!active) {
    return false;
  }
  std::shared_ptr<ElementBase> target = element.lock();
  return target && !target->disposed;
}

// ---- Ref ----

detail::ElementBase& Ref::element() const {
  // expire clears this pointer before a rebuild or disposal, so a Ref kept from an earlier build
  // throws here and cannot act on the newer one.
  if (!_state || !_state->element) {
    throw base::StateError("The provider was rebuilt or disposed; this Ref is no longer valid");
  }
  return *_state->element;
}

void Ref::invalidateSelf() const { ProviderContainer::invalidateElement(element()); }

// Clean-ups belong to one build: they run in the order added, before the next rebuild as well as
// on disposal.
void Ref::onDispose(std::function<void()> cleanUp) const { element().disposers.push_back(std::move(cleanUp)); }

bool Ref::mounted() const { return _state && _state->element; }

// ---- ProviderContainer ----

namespace {

// The compared key includes the whole-family flag, so overriding a family and also one of its
// members is allowed.
void checkOverrides(const std::vector<Override>& overrides, const auto& keyOf) {
  for (std::size_t i = 0; i < overrides.size(); ++i) {
    for (std::size_t j = i + 1; j < overrides.size(); ++j) {
      if (keyOf(overrides[i]) == keyOf(overrides[j])) {
        throw base::ArgumentError("overrides", "override one provider twice");
      }
    }
  }
}

}  // namespace

ProviderContainer::ProviderContainer(std::vector<Override> overrides, FailureSink onFailure)
    : _graph(std::make_shared<detail::Graph>(std::move(onFailure))), _overrides(std::move(overrides)) {
  checkOverrides(_overrides, [](const Override& o) { return std::pair(o._key, o._wholeFamily); });
}

ProviderContainer::ProviderContainer(ProviderContainer& parent, std::vector<Override> overrides)
    : _graph(parent._graph), _parent(&parent), _overrides(std::move(overrides)) {
  checkOverrides(_overrides, [](const Override& o) { return std::pair(o._key, o._wholeFamily); });
  // Counted after the check, because a constructor that throws runs no destructor to take the
  // count back.
  ++parent._children;
}

ProviderContainer::~ProviderContainer() {
  if (_children != 0) {
    qFatal("A provider container was destroyed before its nested containers");
  }
  // From here on obtain throws and maybeDispose does nothing, so clean-ups can neither build new
  // elements here nor dispose of others out of turn.
  _destroying = true;
  // Disposing erases from `_elements`, so the loop needs its own list.
  std::vector<std::shared_ptr<Element>> elements;
  elements.reserve(_elements.size());
  for (const auto& entry : _elements) {
    elements.push_back(entry.second);
  }
  // Later elements are usually built on earlier ones: dispose of them first.
  std::sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a->sequence > b->sequence; });
  for (const std::shared_ptr<Element>& element : elements) {
    dispose(*element);
  }
  if (_parent) {
    --_parent->_children;
  }
}

bool ProviderContainer::exists(const detail::ProviderBase& provider) const { return lookup(provider.key()) != nullptr; }

void ProviderContainer::invalidate(const detail::ProviderBase& provider) {
  if (std::shared_ptr<Element> element = lookup(provider.key())) {
    invalidateElement(*element);
  }
}

// Invalidates the members this container sees, its own and its ancestors'. They are collected
// first, because invalidating changes the maps being walked.
void ProviderContainer::invalidateFamily(const void* origin) {
  std::vector<std::shared_ptr<Element>> members;
  for (const ProviderContainer* container = this; container; container = container->_parent) {
    for (const auto& [key, element] : container->_elements) {
      // An ancestor's element counts only if a lookup from here leads to it, not to another
      // element with the same key.
      if (key.origin == origin && lookup(key) == element &&
          std::find(members.begin(), members.end(), element) == members.end()) {
        members.push_back(element);
      }
    }
  }
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a->sequence < b->sequence; });
  for (const std::shared_ptr<Element>& member : members) {
    // Invalidating an earlier member may have disposed of this one.
    if (!member->disposed) {
      invalidateElement(*member);
    }
  }
}

std::shared_ptr<ProviderContainer::Element> ProviderContainer::obtain(const detail::ProviderBase& provider) {
  if (_destroying) {
    throw base::StateError("The provider container is being destroyed");
  }
  std::shared_ptr<Element> element = lookup(provider.key());
  if (!element) {
    element = create(provider);
  }
  refresh(*element);
  return element;
}

// An override of the exact key wins over one of its whole family, whatever their order in the
// list. A family override needs a key with an argument.
const Override* ProviderContainer::findOverride(const detail::Key& key) const {
  const Override* wholeFamily = nullptr;
  for (const Override& candidate : _overrides) {
    if (!candidate._wholeFamily && candidate._key == key) {
      return &candidate;
    }
    if (candidate._wholeFamily && !wholeFamily && key.arg && candidate._key.origin == key.origin) {
      wholeFamily = &candidate;
    }
  }
  return wholeFamily;
}

std::shared_ptr<ProviderContainer::Element> ProviderContainer::create(const detail::ProviderBase& provider) {
  const detail::Key& key = provider.key();
  const Override* found = nullptr;
  // The nearest container's override wins over those of its ancestors.
  for (const ProviderContainer* container = this; container && !found; container = container->_parent) {
    found = container->findOverride(key);
  }
  std::shared_ptr<Element> element = found ? found->_make(key) : provider.createElement();
  // These must be set before the build, which reaches the graph through the owner.
  element->owner = this;
  element->key = key;
  element->autoDispose = provider.autoDispose();
  element->sequence = ++_graph->sequence;
  // Entered before the build, so a provider that asks for itself finds this element; refresh then
  // throws, instead of creating elements without end.
  _elements.emplace(key, element);
  rebuild(*element);
  hoistToSharingAncestor(element);
  return element;
}

// Brings an element up to date: a possibly stale one is rebuilt only when something it watched changed.
void ProviderContainer::refresh(Element& element) {
  using Freshness = Element::Freshness;
  if (element.building) {
    throw base::StateError("A provider depends on itself");
  }
  if (element.freshness == Freshness::clean) {
    return;
  }
  if (element.freshness == Freshness::check) {
    for (std::size_t i = 0; i < element.dependencies.size(); ++i) {
      // Copied, because the refresh below may change the list. Dependencies are checked in the
      // order they were watched, so a change in an early one spares refreshing the later ones.
      const Element::Dependency dependency = element.dependencies[i];
      refresh(*dependency.element);
      if (element.freshness != Freshness::check) {
        break;
      }
      // With 3 seen, a counter of 4 leads to a rebuild, while a counter still at 3 leaves the
      // present value standing.
      if (dependency.element->counter(dependency.aspect) != dependency.seen) {
        element.freshness = Freshness::dirty;
        break;
      }
    }
    // A nested refresh has already brought this element up to date.
    if (element.freshness == Freshness::clean) {
      return;
    }
    if (element.freshness == Freshness::check) {
      element.freshness = Freshness::clean;
      return;
    }
  }
  rebuild(element);
}

// Runs the build and commits its outcome. An exception becomes the staged error, and dependencies
// recorded before it stay, so a change in one of them leads to another try.
void ProviderContainer::rebuild(Element& element) {
  if (element.disposed) {
    return;
  }
  // Clean-ups and listeners may drop the last other reference.
  std::shared_ptr<Element> keep = element.shared_from_this();
  expire(element);
  std::vector<Element::Dependency> previous = std::exchange(element.dependencies, {});
  element.reads.clear();
  element.refState = std::make_shared<detail::RefState>(detail::RefState{&element});
  Ref ref(element.refState);
  detail::Graph& graph = *element.owner->_graph;
  element.building = true;
  // Set before the build, so a stale mark made during it is not overwritten.
  element.freshness = Element::Freshness::clean;
  ++graph.buildDepth;
  try {
    element.build(ref);
  } catch (...) {
    element.stagedError = std::current_exception();
  }
  --graph.buildDepth;
  element.building = false;

  // Old dependencies are dropped only after the build, so one that is watched again is not
  // disposed of in between. Going from A and B to A and C releases just B.
  std::erase_if(previous, [&](const Element::Dependency& old) {
    return std::any_of(element.dependencies.begin(), element.dependencies.end(),
                       [&](const Element::Dependency& now) { return now.element == old.element; });
  });
  unwatch(element, previous);
  commit(element);
}

// Publishes what is staged. Dependents are marked before listeners are told, so a listener that
// reads one of them gets it refreshed.
void ProviderContainer::commit(Element& element) {
  const std::uint64_t futureBefore = element.futureVersion;
  const bool changed = element.commitStaged();
  if (changed) {
    ++element.valueVersion;
  }
  // A new round of the future concerns dependents even when the value compares equal; listeners
  // are told of value changes alone.
  if (changed || element.futureVersion != futureBefore) {
    markStale(element);
  }
  if (changed) {
    notifyListeners(element);
  }
  element.afterCommit();
  flush(*element.owner->_graph);
}

namespace {

// Marks everything downstream as possibly stale without building it. An element is queued when it
// goes from clean to check, so a second path to it in the same change does not queue it again.
void markCheck(detail::Graph& graph, detail::ElementBase& element) {
  if (element.building || element.freshness != detail::ElementBase::Freshness::clean) {
    return;  // a stale element's dependents are already stale
  }
  element.freshness = detail::ElementBase::Freshness::check;
  if (!element.listeners.empty() || element.hasWaiters()) {
    graph.pending.push_back(element.weak_from_this());
  }
  for (detail::ElementBase* dependent : element.dependents) {
    markCheck(graph, *dependent);
  }
}

}  // namespace

void ProviderContainer::markStale(Element& element) {
  detail::Graph& graph = *element.owner->_graph;
  const std::vector<Element*> dependents = element.dependents;
  for (Element* dependent : dependents) {
    markCheck(graph, *dependent);
  }
}

// Brings every listened element that a change reached up to date, which notifies its listeners. Runs once
// the outermost change is done, never inside a build.
void ProviderContainer::flush(detail::Graph& graph) {
  // Within a running flush the outer loop picks up what was added to the queue.
  if (graph.flushing || graph.buildDepth > 0) {
    return;
  }
  graph.flushing = true;
  while (!graph.pending.empty()) {
    std::shared_ptr<Element> element = graph.pending.front().lock();
    graph.pending.pop_front();
    // It may have been refreshed on demand, or disposed of, since it was queued.
    if (!element || element->disposed || element->freshness == Element::Freshness::clean) {
      continue;
    }
    try {
      refresh(*element);
    } catch (...) {
      detail::reportFailure(graph.onFailure, "Updating a provider failed", std::current_exception());
    }
  }
  graph.flushing = false;
}

void ProviderContainer::notifyListeners(Element& element) {
  if (element.listeners.empty()) {
    return;
  }
  // A failed build has no value to hand out, so the failure goes to the sink.
  if (element.error) {
    report(element, "A provider that is listened to failed", element.error);
    return;
  }
  const std::uint64_t version = element.valueVersion;
  // A copy, because listeners may start or cancel others during the round; one started now waits
  // for the next change.
  const std::vector<std::shared_ptr<detail::ListenerSlot>> listeners = element.listeners;
  for (const std::shared_ptr<detail::ListenerSlot>& slot : listeners) {
    // A listener that changed the value again has already had every listener told of the newer one.
    if (element.valueVersion != version || element.disposed) {
      return;
    }
    // Cancelled by a listener earlier in this round.
    if (!slot->active) {
      continue;
    }
    try {
      slot->notify(element);
    } catch (...) {
      report(element, "A provider listener failed", std::current_exception());
    }
  }
}

// Ends what belongs to the current build: its Ref, its pending result, its clean-ups and its
// subscriptions. The lists are emptied before use, so a second call does not run a clean-up again.
void ProviderContainer::expire(Element& element) {
  if (element.refState) {
    element.refState->element = nullptr;
  }
  element.expired();
  std::vector<std::function<void()>> disposers = std::exchange(element.disposers, {});
  for (const std::function<void()>& cleanUp : disposers) {
    try {
      cleanUp();
    } catch (...) {
      report(element, "A provider's onDispose failed", std::current_exception());
    }
  }
  std::vector<Subscription> subscriptions = std::exchange(element.buildSubscriptions, {});
  subscriptions.clear();
}

// Disposes of an auto-dispose element once it has no listeners, dependents or waiters.
void ProviderContainer::maybeDispose(Element& element) {
  if (!element.autoDispose || element.disposed || element.building || element.owner->_destroying ||
      !element.listeners.empty() || !element.dependents.empty() || element.hasWaiters()) {
    return;
  }
  dispose(element);
}

// Takes the element out of its container and cuts its links in both directions. The flag is set
// early, so a nested call returns at once.
void ProviderContainer::dispose(Element& element) {
  if (element.disposed) {
    return;
  }
  std::shared_ptr<Element> keep = element.shared_from_this();
  element.disposed = true;
  ProviderContainer& owner = *element.owner;
  // The entry is erased only if it still holds this element.
  if (auto found = owner._elements.find(element.key); found != owner._elements.end() && found->second == keep) {
    owner._elements.erase(found);
  }
  expire(element);

  // Only a container that goes away disposes of an element that others still watch: they rebuild later.
  if (!element.dependents.empty()) {
    markStale(element);
    for (Element* dependent : element.dependents) {
      std::erase_if(dependent->dependencies, [&](const Element::Dependency& d) { return d.element == &element; });
      // With the dependency removed there is no counter left to compare, so a check would not be
      // enough.
      dependent->freshness = Element::Freshness::dirty;
    }
    element.dependents.clear();
  }

  const std::vector<Element::Dependency> dependencies = std::exchange(element.dependencies, {});
  element.reads.clear();
  for (const std::shared_ptr<detail::ListenerSlot>& slot : element.listeners) {
    slot->active = false;
  }
  element.listeners.clear();
  element.freshness = Element::Freshness::dirty;
  // Waiters are woken after `disposed` is set, so a future still waiting throws.
  element.released();
  unwatch(element, dependencies);
}

// Stops `element` watching what `dropped` names; what nothing watches any more may then be disposed.
void ProviderContainer::unwatch(Element& element, const std::vector<Element::Dependency>& dropped) {
  // Links are cut first and disposal follows, because disposing of one target can destroy another
  // in this list; the weak pointers notice that.
  std::vector<std::weak_ptr<Element>> unwatched;
  for (const Element::Dependency& dependency : dropped) {
    // A target watched in two ways is erased once, so it is listed once.
    if (std::erase(dependency.element->dependents, &element) > 0) {
      unwatched.push_back(dependency.element->weak_from_this());
    }
  }
  for (const std::weak_ptr<Element>& weak : unwatched) {
    if (std::shared_ptr<Element> target = weak.lock()) {
      maybeDispose(*target);
    }
  }
}

// Rebuilds at once, unless the element is an auto-dispose one that nobody uses; that is disposed
// of and made anew on the next request.
void ProviderContainer::invalidateElement(Element& element) {
  if (element.building) {
    throw base::StateError("A provider cannot be invalidated while it builds");
  }
  std::shared_ptr<Element> keep = element.shared_from_this();
  if (element.autoDispose && element.listeners.empty() && element.dependents.empty() && !element.hasWaiters()) {
    dispose(element);
    return;
  }
  expire(element);
  element.freshness = Element::Freshness::dirty;
  refresh(element);
  flush(*element.owner->_graph);
}

void ProviderContainer::report(const Element& element, std::string_view what, std::exception_ptr error) {
  detail::reportFailure(element.owner->_graph->onFailure, what, std::move(error));
}

}  // namespace platform
