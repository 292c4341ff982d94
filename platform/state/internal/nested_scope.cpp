// Which container an element belongs to: the rule of nested containers (state.h) made concrete. A nested
// container uses an ancestor's element unless the element was built from something the nested container
// overrides or owns, and an element a nested container built from nothing of its own moves up to the
// highest container that can share it.
#include <memory>

#include "platform/state/provider_container.h"

namespace platform {

// The existing element this container uses for `key`: its own, or one of an ancestor's that it may share.
std::shared_ptr<ProviderContainer::Element> ProviderContainer::lookup(const detail::Key& key) const {
  if (auto found = _elements.find(key); found != _elements.end()) {
    return found->second;
  }
  if (!_parent || findOverride(key)) {
    return nullptr;
  }
  std::shared_ptr<Element> inherited = _parent->lookup(key);
  return inherited && canUseInherited(*inherited) ? inherited : nullptr;
}

// An ancestor's element serves this container too when everything it was built from resolves to the same
// elements here: nothing it watched or read is overridden here or built from an override of this container.
bool ProviderContainer::canUseInherited(const Element& candidate) const {
  for (const Element::Dependency& dependency : candidate.dependencies) {
    if (lookup(dependency.element->key).get() != dependency.element) {
      return false;
    }
  }
  for (const Element::Read& read : candidate.reads) {
    if (std::shared_ptr<Element> element = read.element.lock()) {
      if (lookup(read.key) != element) {
        return false;
      }
      continue;
    }
    // What it read is gone; it still counts when this container or one between holds its own.
    for (const ProviderContainer* container = this; container && container != candidate.owner;
         container = container->_parent) {
      if (container->_elements.contains(read.key) || container->findOverride(read.key)) {
        return false;
      }
    }
  }
  return true;
}

// An element that a nested container built without using anything of its own belongs to its parent (and
// so on up), where the other containers find it.
void ProviderContainer::hoistToSharingAncestor(const std::shared_ptr<Element>& element) {
  ProviderContainer* here = element->owner;
  while (!element->disposed && here->_parent && !here->findOverride(element->key) &&
         !here->ownsDependencyOf(*element) && !here->_parent->lookup(element->key)) {
    here->_elements.erase(element->key);
    here = here->_parent;
    element->owner = here;
    here->_elements.emplace(element->key, element);
  }
}

bool ProviderContainer::ownsDependencyOf(const Element& element) const {
  for (const Element::Dependency& dependency : element.dependencies) {
    if (dependency.element->owner == this) {
      return true;
    }
  }
  for (const Element::Read& read : element.reads) {
    std::shared_ptr<Element> target = read.element.lock();
    if (!target || target->owner == this) {
      return true;
    }
  }
  return false;
}

}  // namespace platform
