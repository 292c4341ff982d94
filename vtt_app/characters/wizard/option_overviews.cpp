/*
 * Builds the read-only and pickable parts of a species or background page from a content entry.
 * Each constructor lays out heading, facts and sections from top to bottom, and stops after the
 * heading when the entry doesn't parse as its kind. For a species, each trait is matched to a
 * decision, from the sheet if there is one and otherwise from previewDecision(), and a trait with
 * a decision gets option cards below its row. Presses go out through onSize and onChoose; nothing
 * is stored here, so new choices appear when the owner builds the overview again. The background
 * page has no callbacks.
 */
#include "vtt_app/characters/wizard/option_overviews.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/wizard/feature_row.h"
#include "vtt_app/characters/wizard/option_cards.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/background_data.h"
#include "vtt_rules/enum_label.h"
#include "vtt_rules/feat_data.h"
#include "vtt_rules/sheet/starting_equipment.h"
#include "vtt_rules/species_data.h"

namespace app::characters {

namespace {

QString overviewEntryText(const std::string& value) { return QString::fromStdString(value); }

QString speciesSizeLabel(rules::Size size) {
  return overviewEntryText(rules::enumLabel(rules::jsonText(size)));
}

template <class E>
QString backgroundLabels(const std::vector<E>& values) {
  QStringList names;
  for (E value : values) names << overviewEntryText(std::string(rules::label(value)));
  return names.join(QStringLiteral(", "));
}

QLabel* overviewSmallText(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, appTheme().text.bodySmall, parent);
  label->setWordWrap(true);
  return label;
}

// Returns the widget to add to a column and sets `rows` to its layout. The widget owns that
// layout, so the pointer is good only as long as the widget lives.
QWidget* overviewRowsColumn(QWidget* parent, QVBoxLayout*& rows) {
  auto* holder = new QWidget(parent);
  rows = new QVBoxLayout(holder);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  return holder;
}

// A trait's decision when there is no sheet to ask: one pick among the choice's options.
std::optional<rules::Decision> previewDecision(const rules::Feature& trait, const std::string& species) {
  if (!trait.choice()) return std::nullopt;
  // The key has the same form as the one the constructor looks up in a sheet, so onChoose gets the
  // same key with or without a sheet. No picks are set, so no card starts out picked.
  rules::Decision decision{.key = "species/" + trait.key(),
                           .name = trait.name(),
                           .source = species,
                           .kind = rules::DecisionKind::options,
                           .count = 1,
                           .limit = 20,
                           .topic = rules::DecisionTopic::species};
  for (const rules::ChoiceOption& option : trait.choice()->options()) {
    decision.options.push_back({.key = option.key(), .name = option.name(), .description = option.description()});
  }
  return decision;
}

}  // namespace

// Falls back to the raw choice key when the feat is null, when it doesn't parse as a feat, or when
// none of its options has that key, so the caller always has something to show.
std::string featOptionName(const rules::ContentEntry* feat, const std::string& choice) {
  if (const auto* data = feat ? feat->parsedAs<rules::FeatData>() : nullptr) {
    for (const rules::ChoiceOption& option : data->options()) {
      if (option.key() == choice) return option.name();
    }
  }
  return choice;
}

// True when each option is non-repeatable and has no takes left. It is also true for a decision
// without options, which keeps such a decision from being tagged as open.
bool nothingLeftToPick(const rules::Decision& decision) {
  return std::none_of(decision.options.begin(), decision.options.end(), [&](const rules::DecisionOption& option) {
    return option.repeatable || decision.takes(option.key) == 0;
  });
}

SpeciesOverview::SpeciesOverview(SpeciesOverviewOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("species-overview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const rules::ContentEntry& entry = _options.entry;
  const auto* data = entry.parsedAs<rules::SpeciesData>();
  column->addWidget(new OverviewHeading(overviewEntryText(entry.name()), data ? overviewEntryText(data->description()) : QString(), this));
  if (!data) return;
  QStringList sizes;
  for (rules::Size size : data->sizes()) sizes << speciesSizeLabel(size);
  // A species with several sizes lists them joined by "or", since only one of them will apply.
  column->addWidget(new FactsRow({{QStringLiteral("Creature type"), overviewEntryText(data->creatureType())},
                                  {QStringLiteral("Size"), sizes.join(QStringLiteral(" or "))},
                                  {QStringLiteral("Speed"), QString::number(data->speed()) + QStringLiteral(" ft.")}},
                                 this));
  // A single size is already in the facts row and leaves nothing to choose, so the chips appear
  // only from two sizes up.
  if (data->sizes().size() >= 2) {
    column->addWidget(new SectionHeading(QStringLiteral("Size"), nullptr, this));
    if (!data->sizeDescription().empty()) column->addWidget(overviewSmallText(overviewEntryText(data->sizeDescription()), this));
    auto* chips = new QWidget(this);
    auto* wrap = new WrapLayout(8, 8, chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (rules::Size size : data->sizes()) {
      auto* chip = new BrindleChip(speciesSizeLabel(size), chips);
      chip->setObjectName(QStringLiteral("size-") + overviewEntryText(std::string(rules::jsonText(size))));
      chip->setSelected(_options.size == size);
      // The chip's new state is ignored: pressing the chosen size reports that size again and
      // never clears the choice.
      chip->setOnSelected([this, size](bool) {
        const auto onSize = _options.onSize;
        if (onSize) onSize(size);
      });
      wrap->addWidget(chip);
    }
    column->addWidget(chips);
  }
  column->addWidget(new SectionHeading(QStringLiteral("Traits"), nullptr, this));
  QVBoxLayout* rows = nullptr;
  column->addWidget(overviewRowsColumn(this, rows));
  for (const rules::Feature& trait : data->traits()) {
    std::optional<rules::Decision> decision;
    // With a sheet, only its own decisions count: a trait with a choice but no matching decision
    // there is shown as a plain row. The preview is used only when there is no sheet at all.
    if (_options.sheet) {
      const std::string key = "species/" + trait.key();
      for (const rules::Decision& open : _options.sheet->fields().decisions) {
        if (open.key == key) {
          // Takes a copy, so the rest of the loop works alike on a sheet's decision and on a
          // preview built on the spot.
          decision = open;
          break;
        }
      }
    } else {
      decision = previewDecision(trait, entry.name());
    }
    const QString name = overviewEntryText(trait.name());
    if (!decision) {
      std::optional<QString> tag;
      // levels() is checked before firstLevel() is asked for. A trait gained at level 5 is tagged
      // "Level 5"; one gained at level 1, or without levels, gets no tag.
      if (!trait.levels().empty() && trait.firstLevel() >= 2) tag = QStringLiteral("Level ") + QString::number(trait.firstLevel());
      rows->addWidget(new FeatureRow({.name = name, .description = trait.description(), .tag = tag}, this));
      continue;
    }
    // The count is tested first because a negative one would become huge in the unsigned cast and
    // make the decision look open for good. With a count of 1, no picks gives an open decision and
    // one pick closes it.
    const bool open = decision->count >= 1 && decision->picks.size() < static_cast<std::size_t>(decision->count) &&
                      !nothingLeftToPick(*decision);
    std::optional<QString> tag;
    if (open) tag = QStringLiteral("Pick one");
    rows->addWidget(new FeatureRow({.name = name, .description = trait.description(), .tag = tag}, this));
    // The cards are added even when the decision is no longer open, so a pick already made stays
    // visible and can be changed.
    auto* cards = new OptionCards({.decision = *decision,
                                   .onChanged = [this, key = decision->key](std::vector<std::string> picks) {
                                     // The owner may rebuild this overview during the call, so the
                                     // callback is copied first. `key` survives too, because
                                     // OptionCards runs its own copy of this handler.
                                     const auto onChoose = _options.onChoose;
                                     if (onChoose) onChoose(key, std::move(picks));
                                   },
                                   .cardWidth = 240},
                                  this);
    cards->setContentsMargins(0, 8, 0, 8);
    rows->addWidget(cards);
  }
  column->addStretch(1);  // as tall as its parts, however tall the pane
}

BackgroundOverview::BackgroundOverview(BackgroundOverviewOptions options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("background-overview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const rules::ContentEntry& entry = options.entry;
  const auto* data = entry.parsedAs<rules::BackgroundData>();
  column->addWidget(new OverviewHeading(overviewEntryText(entry.name()), data ? overviewEntryText(data->description()) : QString(), this));
  if (!data) return;
  QStringList tools;
  for (const std::string& tool : data->tools()) tools << overviewEntryText(tool);
  column->addWidget(new FactsRow({{QStringLiteral("Ability scores"), backgroundLabels(data->abilityScores())},
                                  {QStringLiteral("Skills"), backgroundLabels(data->skills())},
                                  {QStringLiteral("Tools"), tools.join(QStringLiteral(", "))}},
                                 this));
  const rules::FeatGrant& grant = data->feat();
  const rules::ContentEntry* feat = options.library.byKey(rules::ContentKind::feat, grant.key());
  // A feat the library doesn't have is shown by its key, and its description below stays empty.
  QString featName = overviewEntryText(feat ? feat->name() : grant.key());
  // The option chosen within the feat follows in brackets, as in "Feat name (Option name)".
  if (grant.choice()) featName += QStringLiteral(" (") + overviewEntryText(featOptionName(feat, *grant.choice())) + QStringLiteral(")");
  std::string featText;
  // feat->name() needs no check of its own: featData can be non-null only when feat is.
  if (const auto* featData = feat ? feat->parsedAs<rules::FeatData>() : nullptr) featText = featData->text(feat->name());
  column->addWidget(new SectionHeading(QStringLiteral("Feat"), nullptr, this));
  auto* featRow = new FeatureRow({.name = featName, .description = featText}, this);
  featRow->setObjectName(QStringLiteral("background-feat"));
  column->addWidget(featRow);
  if (!data->equipment().empty()) {
    column->addWidget(new SectionHeading(QStringLiteral("Equipment"), nullptr, this));
    // The label would show the text's asterisks as they are, so they are all taken out.
    column->addWidget(overviewSmallText(overviewEntryText(data->equipment()).remove(QLatin1Char('*')), this));
  } else if (!data->startingPackages().empty()) {
    column->addWidget(new SectionHeading(QStringLiteral("Equipment"), nullptr, this));
    for (const rules::StartingPackage& package : data->startingPackages()) {
      column->addWidget(overviewSmallText(overviewEntryText(package.label()) + QStringLiteral(": ") +
                                      overviewEntryText(rules::startingPackageSummary(package, options.library)),
                                  this));
    }
  }
  // Takes up the spare height, so the parts above stay together at the top of a taller pane.
  column->addStretch(1);
}

}  // namespace app::characters
