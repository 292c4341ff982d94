/*
 * Common ground of the editors' controllers: it holds the name, announces edits through `changed`,
 * and turns the saved data into a fingerprint and a preview entry.
 */
#include "vtt_app/content_editors/rules_controller.h"

#include <exception>

#include "base/ascii_space.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {

using base::Json;

// Keeps the order of the gaps; an empty list means that none of them blocks.
QStringList blockingTexts(const std::vector<RulesGap>& gaps) {
  QStringList texts;
  for (const RulesGap& gap : gaps) {
    if (gap.blocking) texts.push_back(*gap.blocking);
  }
  return texts;
}

void RulesControllerBase::setName(QString name) {
  _name = std::move(name);
  emit changed();
}

// Equal texts mean equal name and data. JSON marks are stripped so that they don't count as a
// change, while the name goes in untrimmed.
std::string RulesControllerBase::snapshot() const {
  Json fingerprint = Json::object();
  fingerprint["name"] = _name.toStdString();
  fingerprint["data"] = rules::withoutJsonMarks(saved());
  return fingerprint.dump();
}

std::optional<rules::ContentEntry> RulesControllerBase::preview() const {
  try {
    const rules::ContentKind entryKind = kind();
    // A name of spaces alone counts as empty and gets the "Unnamed" one.
    std::string name(base::trimAsciiSpace(_name.toStdString()));
    if (name.empty()) {
      const std::string_view label = rules::label(entryKind);
      name = "Unnamed " + QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())).toLower().toStdString();
    }
    rules::ContentSummary::Fields fields{.id = "preview",
                                         .source = rules::ContentSource::custom,
                                         .kind = entryKind,
                                         .key = previewKey(),
                                         .name = std::move(name),
                                         .parentId = parentId()};
    return rules::ContentEntry(std::move(fields), rules::withoutJsonMarks(saved()));
  } catch (const std::exception&) {
    // Data edited as JSON that the kind's reader refuses: the review says it can't be shown.
    return std::nullopt;
  }
}

// The revision rises before the signal, so listeners already read the new one; `setName` and
// `touched` signal without raising it.
void RulesControllerBase::replace(const Json& data) {
  take(data);
  ++_revision;
  emit changed();
}

void RulesControllerBase::restarted() {
  ++_revision;
  emit changed();
}

void RulesControllerBase::touched() { emit changed(); }

}  // namespace app::content_editors
