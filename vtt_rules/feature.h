#pragma once
// A level-gated feature that content grants (a class feature, a species trait, a feat benefit). Only the
// type so far: the kinds that carry features bring its fields and reader.
namespace rules {

class Feature {
 public:
  friend bool operator==(const Feature&, const Feature&) = default;
};

}  // namespace rules
