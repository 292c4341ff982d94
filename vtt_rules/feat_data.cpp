#include "vtt_rules/feat_data.h"

#include <cstddef>

#include "base/ascii_space.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

namespace {

// The length of the white space character (ASCII or a Unicode space, in UTF-8) at the start or end of
// `text`, 0 when there is none.
std::size_t featSpaceAt(std::string_view text, bool atEnd) {
  static constexpr std::string_view kWideSpaces[] = {
      "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
      "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000", "\ufeff", "\u0085"};
  if (text.empty()) return 0;
  if (base::isAsciiSpace(atEnd ? text.back() : text.front())) return 1;
  for (const std::string_view space : kWideSpaces) {
    if (atEnd ? text.ends_with(space) : text.starts_with(space)) return space.size();
  }
  return 0;
}

std::string_view trimFeatText(std::string_view text) {
  while (const std::size_t n = featSpaceAt(text, false)) text.remove_prefix(n);
  while (const std::size_t n = featSpaceAt(text, true)) text.remove_suffix(n);
  return text;
}

// A body that opens with a markdown block (a list item, a quote, a heading, a table) cannot run on after
// the bold head: it goes below it.
bool benefitOpensBlock(std::string_view body) {
  if (body.empty()) return false;
  const char first = body.front();
  if (first == '>' || first == '#' || first == '|') return true;
  if ((first == '-' || first == '*' || first == '+') && body.size() > 1 && base::isAsciiSpace(body[1])) return true;
  std::size_t digits = 0;
  while (digits < body.size() && body[digits] >= '0' && body[digits] <= '9') ++digits;
  return digits > 0 && digits + 1 < body.size() && (body[digits] == '.' || body[digits] == ')') &&
         base::isAsciiSpace(body[digits + 1]);
}

std::string escapeFeatMarkdown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == '`' || c == '*' || c == '_' || c == '[' || c == ']') out += '\\';
    out += c;
  }
  return out;
}

// A benefit as a run-in paragraph: its name in bold with a closing full stop, then its text.
std::string runInBenefit(const Feature& feature) {
  const std::string name = escapeFeatMarkdown(trimFeatText(feature.name()));
  const std::string_view body = trimFeatText(feature.description());
  if (name.empty()) return std::string(body);
  const char last = name.back();
  const bool closed = last == '.' || last == '!' || last == '?' || last == ':';
  std::string head = "**" + name + (closed ? "" : ".") + "**";
  if (body.empty()) return head;
  return head + (benefitOpensBlock(body) ? "\n\n" : " ") + std::string(body);
}

}  // namespace

FeatData FeatData::fromJson(const Json& data) {
  base::requireObject(data, "Feat data");
  FeatData feat;
  feat._category = featCategoryFromJson(base::readString(data, "category"));
  feat._prerequisite = base::readOptionalString(data, "prerequisite");
  feat._minimumLevel = readTruncatedInt(data, "minimumLevel", 1);
  feat._repeatable = readFlag(data, "repeatable");
  feat._description = readText(data, "description");
  feat._benefits = base::Shared(readObjectList(data, "benefits", Feature::fromJson));
  return feat;
}

std::vector<ChoiceOption> FeatData::options() const {
  std::vector<ChoiceOption> options;
  for (const Feature& benefit : *_benefits) {
    if (benefit.choice())
      options.insert(options.end(), benefit.choice()->options().begin(), benefit.choice()->options().end());
  }
  return options;
}

std::string FeatData::text(std::string_view name) const {
  std::string text(trimFeatText(_description));
  std::size_t first = 0;
  // A feat written as one benefit named like the feat: that benefit's text stands for the description.
  if (text.empty() && !_benefits->empty()) {
    const Feature& lead = _benefits->front();
    const std::string_view leadText = trimFeatText(lead.description());
    if (trimFeatText(lead.name()) == trimFeatText(name) && !leadText.empty()) {
      text = leadText;
      first = 1;
    }
  }
  std::string out = text;
  for (std::size_t i = first; i < _benefits->size(); ++i) {
    const Feature& benefit = (*_benefits)[i];
    if (trimFeatText(benefit.name()).empty() && trimFeatText(benefit.description()).empty()) continue;
    if (!out.empty()) out += "\n\n";
    out += runInBenefit(benefit);
  }
  return out;
}

}  // namespace rules
