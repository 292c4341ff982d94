/*
 * Shows a character's features, feats and proficiencies as a column of rows that is brought up to
 * date on each new set of inputs. setInputs() stores the inputs, groups the features by source,
 * then walks the groups and the proficiencies, giving the row list a key, the shown values and a
 * builder for each row between begin() and end(). The builders make their widgets from those shown
 * values. Because rows with equal values are kept, whatever a row displays has to be part of the
 * values that are compared.
 */
#include "vtt_app/characters/sheet/sheet_features.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/characters/sheet/described_row.h"
#include "vtt_app/characters/sheet/sheet_flash.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_label_line.h"
#include "vtt_app/characters/sheet/sheet_marks.h"
#include "vtt_app/characters/sheet/sheet_row_keys.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app::characters {

namespace {

QString featureText(const std::string& text) { return QString::fromStdString(text); }

// Compared with a feature's source to find the group, so it must match that text exactly, case
// included.
const QString kCustom = QStringLiteral("Custom");
const QString kFeats = QStringLiteral("Feats");

// The given icon of a given row's subtitle.
class GivenGlyph : public QWidget {
 public:
  explicit GivenGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, icons::star, QRectF(rect()), palette::secondary);
  }
};

// A row's title block: the title and changed mark, and a muted subtitle under it; with the 1 px line under
// the row.
class FeatureTileFrame : public QWidget {
 public:
  FeatureTileFrame(const QString& title, QWidget* changedMark, const std::optional<QString>& subtitle, bool givenIcon,
                   const std::optional<QString>& subtitleKey) {
    setMinimumHeight(36);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(2);
    // Shares the spare height with the stretch at the end, so the text stays centred in a row
    // taller than its content.
    column->addStretch(1);
    auto* titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(0);
    QLabel* label = styledLabel(title, appTheme().text.bodyMedium.withColor(palette::onSurface), this);
    label->setObjectName(QStringLiteral("feature-title"));
    // Keeps a title with angle brackets from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // No stretch here and a stretch after the mark keep the mark right behind the title instead of
    // at the far edge.
    titleLine->addWidget(label, 0);
    if (changedMark) {
      changedMark->setParent(this);
      titleLine->addWidget(changedMark, 0, Qt::AlignVCenter);
    }
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    if (subtitle) {
      auto* line = new QWidget(this);
      // Set for given feats, whose subtitle line can then be found by name; other rows pass no
      // key.
      if (subtitleKey) line->setObjectName(*subtitleKey);
      auto* row = new QHBoxLayout(line);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(4);
      if (givenIcon) row->addWidget(new GivenGlyph(line), 0, Qt::AlignVCenter);
      QLabel* text = styledLabel(*subtitle, appTheme().text.bodySmall, line);
      text->setObjectName(QStringLiteral("feature-subtitle"));
      text->setTextFormat(Qt::PlainText);
      row->addWidget(text, 1);
      column->addWidget(line);
    }
    column->addStretch(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Uses the bottom pixel row of the widget itself; the 6 px bottom margin keeps the text off
    // it.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), palette::outlineVariant);
  }
};

// A feature's description parts: its text, then each chosen option named.
void appendFeatureParts(const rules::SheetFeature& feature, std::vector<SheetDescriptionPart>& parts,
                        std::optional<QString> name = std::nullopt) {
  // featureTile() passes no name, as the feature's name is already the description's title;
  // featTile() passes one to tell a feat's features apart.
  parts.push_back({.name = std::move(name), .text = featureText(feature.description)});
  for (const rules::ChoiceOption& option : feature.chosenOptions) {
    parts.push_back({.name = featureText(option.name()), .text = featureText(option.description())});
  }
}

}  // namespace

// What a row or group heading shows; one that stays is kept across rebuilds.
struct SheetFeatures::FeatureRowShows {
  rules::SheetFeature feature;
  QString owner;
  // Decides whether the changed mark is shown and what it says; none when the inputs have no label
  // for the feature.
  std::optional<QString> copyLabel = std::nullopt;
  // The host's answer when the inputs were set, stored so that a change of this right alone makes
  // the row differ.
  bool mayCopy = false;
  friend bool operator==(const FeatureRowShows&, const FeatureRowShows&) = default;
};

struct SheetFeatures::FeatRowShows {
  rules::SheetFeat feat;
  QString owner;
  friend bool operator==(const FeatRowShows&, const FeatRowShows&) = default;
};

struct SheetFeatures::HeadingShows {
  QString title;
  bool first = false;
  // Whether the heading has the add button, which just the Custom group can have.
  bool adds = false;
  friend bool operator==(const HeadingShows&, const HeadingShows&) = default;
};

// Adds the choices after a colon: "Fighting Style" with Archery and Defense gives "Fighting Style:
// Archery, Defense". Without choices the name stands alone.
QString sheetFeatureTitle(const rules::SheetFeature& feature) {
  QString title = featureText(feature.name);
  if (!feature.choices.empty()) {
    QStringList choices;
    for (const std::string& choice : feature.choices) choices << featureText(choice);
    title += QStringLiteral(": ") + choices.join(QStringLiteral(", "));
  }
  return title;
}

// Groups keep the order in which their sources first appear, except Custom, which goes last. They
// hold pointers to the sheet's features, so the result must not outlive the sheet or a change to
// its feature list.
std::vector<SheetFeatureGroup> sheetFeatureGroups(const rules::CharacterSheet& sheet, bool withEmptyCustom) {
  std::vector<QString> featSources;
  // Features that come from a feat carry this text as their source: for the feat Alert it is
  // "Feat: Alert".
  for (const rules::SheetFeat& feat : sheet.fields().feats) featSources.push_back(QStringLiteral("Feat: ") + featureText(feat.entry.name()));
  std::vector<SheetFeatureGroup> groups;
  // Finds the group or appends it. Appending can move the vector's storage, so the returned
  // reference is used at once and not kept.
  const auto groupNamed = [&groups](const QString& title) -> SheetFeatureGroup& {
    for (SheetFeatureGroup& group : groups) {
      if (group.title == title) return group;
    }
    groups.push_back({.title = title, .features = {}, .feats = false});
    return groups.back();
  };
  for (const rules::SheetFeature& feature : sheet.fields().features) {
    const QString source = featureText(feature.source);
    if (std::find(featSources.begin(), featSources.end(), source) != featSources.end()) {
      // The feature isn't stored in the group. The flag marks where setInputs() lists the feats,
      // and each feat's tile shows its own features.
      groupNamed(kFeats).feats = true;
    } else {
      groupNamed(source).features.push_back(&feature);
    }
  }
  // A feat with no features of its own is listed too.
  if (!sheet.fields().feats.empty()) groupNamed(kFeats).feats = true;
  const auto custom = std::find_if(groups.begin(), groups.end(), [](const SheetFeatureGroup& g) { return g.title == kCustom; });
  if (custom != groups.end()) {
    // Taken out before the erase, which removes the element and invalidates the iterator.
    SheetFeatureGroup moved = std::move(*custom);
    groups.erase(custom);
    groups.push_back(std::move(moved));
  } else if (withEmptyCustom) {
    // Gives the add button a heading to sit on even when the character has no custom feature.
    groups.push_back({.title = kCustom, .features = {}, .feats = false});
  }
  return groups;
}

// Members are initialised in the order they are declared, so _column has to be declared before
// _rows, which is built from it.
SheetFeatures::SheetFeatures(QWidget* parent) : QWidget(parent), _column(new QVBoxLayout(this)), _rows(*_column) {
  setObjectName(QStringLiteral("sheet-features"));
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
}

void SheetFeatures::setInputs(SheetFeaturesInputs inputs) {
  // Stored before anything else: the sheet reference and the feature pointers below point into
  // _inputs and hold until it is next replaced.
  _inputs = std::move(inputs);
  _rows.begin();
  const rules::CharacterSheet& sheet = _inputs->sheet;
  const std::vector<SheetFeatureGroup> groups = sheetFeatureGroups(sheet, static_cast<bool>(_inputs->onAddFeature));
  SheetRowKeyMaker keys(QStringLiteral("described"));
  // Not reached when features can be added, since the empty Custom group then counts as a group.
  if (groups.empty()) {
    // The constant 0 compares equal on each pass, so this row doesn't change while it stays
    // listed.
    _rows.add(QStringLiteral("features-none"), 0, [this] {
      return sheetMutedLine(QStringLiteral("No features yet."), QStringLiteral("features-none"), this);
    });
  }
  bool first = true;
  for (const SheetFeatureGroup& group : groups) {
    // `first` and `adds` are compared along with the title, so a group that moves to the top or
    // gains the button gets a new heading.
    const HeadingShows heading{
        .title = group.title, .first = first, .adds = group.title == kCustom && static_cast<bool>(_inputs->onAddFeature)};
    first = false;
    // The builder captures locals by reference, so it has to run within this call and must not be
    // stored.
    _rows.add(QStringLiteral("features-group-") + group.title, heading, [&] { return groupHeading(heading); });
    if (group.feats) {
      // Read from the sheet, not from the group, which holds no feats but just the flag.
      for (const rules::SheetFeat& feat : sheet.fields().feats) {
        const QString key = keys.of(featureText(feat.entry.id()));
        const FeatRowShows shows{.feat = feat, .owner = _inputs->name};
        _rows.add(key, shows, [&] { return featTile(shows, key); });
      }
      continue;
    }
    // This can only be the Custom group: each other group was made for a feature or has the feats
    // flag.
    if (group.features.empty()) {
      _rows.add(QStringLiteral("features-custom-none"), 0, [this] {
        return sheetMutedLine(QStringLiteral("None yet."), QStringLiteral("features-custom-none"), this);
      });
      continue;
    }
    for (const rules::SheetFeature* feature : group.features) {
      // A custom feature goes by its own id, others by source and name: Rage from Barbarian gives
      // "Barbarian-Rage".
      const QString id = feature->customId ? featureText(*feature->customId)
                                           : featureText(feature->source) + QLatin1Char('-') + featureText(feature->name);
      const QString key = keys.of(id);
      // Copies the feature and the owner's name, so the values can be compared after the inputs
      // are replaced. Without a host callback no feature may be copied.
      FeatureRowShows shows{.feature = *feature,
                            .owner = _inputs->name,
                            .mayCopy = _inputs->canCopyFeature && _inputs->canCopyFeature(*feature)};
      if (feature->entry && feature->key) {
        // Labels are looked up by entry id and feature key: entry "e1" with key "rage" gives
        // "e1/rage". A feature that lacks either gets no changed mark.
        const auto label = _inputs->copyLabels.find(featureText(feature->entry->id()) + QLatin1Char('/') + featureText(*feature->key));
        if (label != _inputs->copyLabels.end()) shows.copyLabel = label->second;
      }
      _rows.add(key, shows, [&] { return featureTile(shows, key); });
    }
  }

  _rows.add(QStringLiteral("features-proficiencies"), 0,
            [this] { return new SheetHeading({.title = QStringLiteral("Proficiencies")}, this); });
  bool any = false;
  // A list rather than a walk over the sheet's map, so the order on screen is fixed here.
  const std::vector<std::pair<rules::ProficiencyCategory, QString>> categories{
      {rules::ProficiencyCategory::armor, QStringLiteral("Armor")},
      {rules::ProficiencyCategory::weapon, QStringLiteral("Weapon")},
      {rules::ProficiencyCategory::tool, QStringLiteral("Tool")},
      {rules::ProficiencyCategory::language, QStringLiteral("Language")}};
  for (const auto& [category, label] : categories) {
    const auto names = sheet.fields().proficiencies.find(category);
    // A missing category and an empty one are treated alike: no line, and no effect on whether
    // "None yet." appears.
    if (names == sheet.fields().proficiencies.end() || names->second.empty()) continue;
    QStringList joined;
    for (const std::string& name : names->second) joined << featureText(name);
    const QString key = QStringLiteral("proficiency-") + label.toLower();
    const QString value = joined.join(QStringLiteral(", "));
    // `label` is a structured binding, which not every compiler lets a lambda capture; a plain
    // reference can be.
    const QString& title = label;
    // The joined text is the compared value, so learning a language changes the Language line and
    // leaves the others alone.
    _rows.add(key, value, [&] { return new SheetLabelLine(title, value, key, this); });
    any = true;
  }
  for (std::size_t i = 0; i < sheet.fields().multiclassProficiencies.size(); ++i) {
    // Numbered by position, so two notes with the same text still have different keys.
    const QString key = QStringLiteral("multiclassing-%1").arg(i);
    const QString text = QStringLiteral("Multiclassing: ") + featureText(sheet.fields().multiclassProficiencies[i]);
    _rows.add(key, text, [&] {
      QLabel* note = styledLabel(text, appTheme().text.bodySmall, this);
      note->setObjectName(key);
      note->setTextFormat(Qt::PlainText);
      note->setWordWrap(true);
      note->setContentsMargins(0, 6, 0, 0);
      return note;
    });
    any = true;
  }
  // Checked after both loops, because a multiclassing note counts as content too.
  if (!any) {
    _rows.add(QStringLiteral("proficiencies-none"), 0, [this] {
      return sheetMutedLine(QStringLiteral("None yet."), QStringLiteral("proficiencies-none"), this);
    });
  }
  _rows.end();
}

QWidget* SheetFeatures::groupHeading(const HeadingShows& shows) {
  SheetHeadingSpec spec{.title = shows.title, .first = shows.first};
  if (shows.adds) {
    // Through the inputs of the press: a kept heading outlives the callback it was made with.
    const QPointer<SheetFeatures> self = this;
    spec.add = SheetAddButtonSpec{.label = QStringLiteral("Add feature"),
                                  .onPressed =
                                      [self] {
                                        // By the time of the press the widget may be gone, or
                                        // newer inputs may have no callback.
                                        if (!self || !self->_inputs || !self->_inputs->onAddFeature) return;
                                        // Runs a copy, because the callback may lead to
                                        // setInputs(), which would replace the stored function
                                        // while it is running.
                                        const auto run = self->_inputs->onAddFeature;
                                        run();
                                      },
                                  .key = QStringLiteral("add-feature")};
  }
  auto* heading = new SheetHeading(spec, this);
  heading->setObjectName(QStringLiteral("heading-") + shows.title.toLower());
  return heading;
}

// Works from the inside out: the frame, the described row around it, then a flash wrapper for a
// custom feature. The outermost widget gets the key as its object name.
QWidget* SheetFeatures::featureTile(const FeatureRowShows& shows, const QString& key) {
  const rules::SheetFeature& feature = shows.feature;
  const QString name = featureText(feature.name);
  SheetChangedMark* mark = nullptr;
  if (shows.copyLabel) {
    mark = new SheetChangedMark(shows.owner, name, *shows.copyLabel);
    // The key is present here, since setInputs() sets a copy label just for a feature that has
    // both an entry and a key.
    mark->setObjectName(QStringLiteral("changed-feature-") + featureText(*feature.key));
  }
  // Level 1 and below show no subtitle; level 3 shows "Level 3".
  const std::optional<QString> subtitle =
      feature.level >= 2 ? std::optional<QString>(QStringLiteral("Level %1").arg(feature.level)) : std::nullopt;
  auto* frame = new FeatureTileFrame(sheetFeatureTitle(feature), mark, subtitle, false, std::nullopt);

  std::optional<SheetRowRef> ref;
  const bool mayCopy = shows.mayCopy;
  // A custom feature is referred to by its own id for editing. Another one needs an entry, a key
  // and the right to copy; failing that, the row has no reference.
  if (feature.customId) {
    ref = SheetRowRef{.editKind = SheetEditKind::feature, .rowId = featureText(*feature.customId), .name = name};
  } else if (feature.entry && feature.key && mayCopy) {
    ref = SheetRowRef{.featureKey = featureText(*feature.key), .rowId = featureText(feature.entry->id()), .name = name};
  }
  SheetDescription description{.title = name, .kind = featureText(feature.source)};
  appendFeatureParts(feature, description.parts);
  const QString rowId = feature.customId ? QStringLiteral("feature-custom-") + featureText(*feature.customId)
                                         : QStringLiteral("feature-%1-%2").arg(featureText(feature.source), name);
  auto* row = new DescribedRow({.id = rowId, .description = std::move(description), .row = frame, .ref = ref});
  QWidget* shown = row;
  // The wrapper carries the custom id, so a flash that names this id finds the row. Other features
  // have no such id and stay unwrapped.
  if (feature.customId) shown = new SheetRowFlash(featureText(*feature.customId), row);
  shown->setObjectName(key);
  return shown;
}

// Folds a whole feat into one tile: its features' choices go into the subtitle and their texts
// into the description.
QWidget* SheetFeatures::featTile(const FeatRowShows& shows, const QString& key) {
  const rules::SheetFeat& feat = shows.feat;
  const QString name = featureText(feat.entry.name());
  const QString featId = featureText(feat.entry.id());
  // Set for a granted feat. It decides the star, the subtitle's key, the changed mark's name, the
  // row id in the reference and the flash wrapper.
  const std::optional<QString> givenId =
      feat.granted ? std::optional<QString>(featureText(feat.granted->entryId())) : std::nullopt;
  QStringList choices;
  for (const rules::SheetFeature& feature : feat.features) {
    for (const std::string& choice : feature.choices) choices << featureText(choice);
  }
  std::optional<QString> subtitle;
  // A given feat with the choice Strength reads "Given, Strength"; a chosen feat without choices
  // has no subtitle.
  if (givenId || !choices.isEmpty()) {
    QStringList parts;
    if (givenId) parts << QStringLiteral("Given");
    parts << choices;
    subtitle = parts.join(QStringLiteral(", "));
  }
  SheetChangedMark* mark = nullptr;
  if (feat.copied()) {
    mark = new SheetChangedMark(shows.owner, name, QStringLiteral("the library's"));
    // A chosen feat has no given-row id: its mark is keyed by its own row id.
    mark->setObjectName(QStringLiteral("changed-") + givenId.value_or(QStringLiteral("feat-") + featId));
  }
  auto* frame = new FeatureTileFrame(name, mark, subtitle, givenId.has_value(),
                                     givenId ? std::optional<QString>(QStringLiteral("feat-given-") + featId) : std::nullopt);

  SheetDescription description{.title = name, .kind = QStringLiteral("Feat")};
  // A feat without text of its own whose one feature bears its name shows that feature's text
  // directly, so the name isn't repeated under the title. Otherwise the feat's text comes first,
  // and each feature follows under its title with choices.
  if (QString::fromStdString(feat.description).trimmed().isEmpty() && feat.features.size() == 1 &&
      feat.features.front().name == feat.entry.name()) {
    appendFeatureParts(feat.features.front(), description.parts);
  } else {
    description.parts.push_back({.text = featureText(feat.description)});
    for (const rules::SheetFeature& feature : feat.features) appendFeatureParts(feature, description.parts, sheetFeatureTitle(feature));
  }
  // Each feat gets a reference, but a chosen one has no row id in it, as there is no given row to
  // name.
  const SheetRowRef ref{.rowKind = SheetRowKind::feat, .rowId = givenId, .name = name};
  auto* row = new DescribedRow({.id = QStringLiteral("feat-") + featId, .description = std::move(description), .row = frame, .ref = ref});
  QWidget* shown = row;
  // The wrapper needs the given row's id to answer a flash, so a chosen feat goes without.
  if (givenId) shown = new SheetRowFlash(*givenId, row);
  shown->setObjectName(key);
  return shown;
}

}  // namespace app::characters
