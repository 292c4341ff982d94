#pragma once
// The reading form of a content entry on its page: the main text and the facts of each kind ("Hit die: d8",
// "Casting time: 10 minutes or ritual", "Size: Small or Medium"), the title of a feature with its levels
// ("Extra Attack · levels 5, 11") and a feature choice's line ("Choose 2:").
//
//   for (const EntryFact& fact : entryFacts(entry)) addLine(fact.label, fact.value);
#include <QString>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/feature.h"

namespace app {

struct EntryFact {
  QString label;
  QString value;
  friend bool operator==(const EntryFact&, const EntryFact&) = default;
};

QString entryMainText(const rules::ContentEntry& entry);
// Only the facts with a value, in the page's order.
std::vector<EntryFact> entryFacts(const rules::ContentEntry& entry);
// The features of a class, subclass, species (traits) or feat (benefits); none for other kinds.
const std::vector<rules::Feature>* entryFeatures(const rules::ContentEntry& entry);
// "Traits", "Benefits" or "Features".
QString entryFeaturesHeading(rules::ContentKind kind);
QString featureTitle(const rules::Feature& feature);
QString featureChoiceLine(const rules::FeatureChoice& choice);

}  // namespace app
