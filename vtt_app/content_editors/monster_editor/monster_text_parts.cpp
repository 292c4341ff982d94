/*
 * Builds the editor parts for a monster draft's defences, senses, languages and challenge rating.
 * The controls hold no parsed copy of their own: a handler reads the draft again, changes one
 * piece, stores the result and then calls changed(), while refresh() sets the controls from what
 * the draft holds. Defences and conditions share one line form, split into names known from a list
 * of options and other text kept as written. The constructors end with refresh(), so the controls
 * must all exist by then. Several members are matched by index with the constant tables, so the
 * order of those tables matters.
 */
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string>

#include "vtt_app/content_editors/monster_editor/monster_fields.h"
#include "vtt_app/content_editors/monster_editor/monster_part_editors.h"
#include "vtt_app/content_editors/monster_editor/monster_part_lines.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/monster_draft.h"
#include "vtt_rules/monster_numbers.h"
#include "vtt_rules/sense_kind.h"

namespace app::content_editors {

namespace {

// The length is passed along because a string_view need not end in a null byte.
QString textPartWord(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The text under `key`, empty for anything else.
QString textPartText(const base::Json& data, const std::string& key) {
  // The type check comes before get<std::string>(), which throws on another JSON type. A draft
  // holding the number 3 under "vulnerabilities" thus reads as empty text.
  const auto it = data.find(key);
  return it != data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A line's other field keeps what is typed while writing it again gives the stored text (a trailing blank or
// separator being typed); else it shows the other as read.
void textPartShowOther(MonsterTextField& field, const MonsterReadLine& line, const QString& stored,
                       const std::vector<QString>& options) {
  // With Poison known and "from silvered weapons, " typed, the store holds "Poison; from silvered
  // weapons,". Writing the field again gives that same text, so the field is left alone and the
  // trailing blank survives. When "thunder" is typed it is read back as a known name, the
  // rewritten text no longer matches the store, and the field is emptied.
  if (writeMonsterLine(line.known, field.text(), options) != stored) field.setText(line.other);
}

// One of the lists a damage type can stand in: `key` is its name in the draft's JSON, `title` the
// caption of its free text field.
struct TakenList {
  const char* key;
  const char* title;
};
// The order has two uses: list i belongs to choice i + 1 of a damage row, and the earliest list
// wins in the display when a type stands in more than one.
constexpr std::array<TakenList, 3> kTakenLists{{{"resistances", "Resistances"},
                                                 {"immunities", "Immunities"},
                                                 {"vulnerabilities", "Vulnerabilities"}}};
// Index 0 means no list and index n means kTakenLists[n - 1], so this order has to follow that
// table. The names become part of the segments' keys, such as "monster-damage-Fire-immunities".
constexpr std::array<const char*, 4> kTakenNames{"none", "resistances", "immunities", "vulnerabilities"};
// Runs index by index with kTakenNames, as one loop reads both.
constexpr std::array<const char*, 4> kTakenLabels{"None", "Resist", "Immune", "Vuln."};

// Filled on the first call and kept for the life of the program. The list serves as the rows'
// captions and as the options for reading and writing the three lists, so its order also decides
// the order of names in the stored text.
const std::vector<QString>& damageLabels() {
  static const std::vector<QString> labels = [] {
    std::vector<QString> made;
    for (const auto& word : rules::kDamageTypeWords) made.push_back(textPartWord(word.label));
    return made;
  }();
  return labels;
}

// refresh() pairs entry i with _chips[i], and the spelling here is what goes into the draft. The
// size has to match the names: a larger one would leave null pointers at the end.
const std::array<const char*, 19> kLanguageChips{
    "Common",  "Common Sign Language", "Draconic",  "Dwarvish", "Elvish",    "Giant",
    "Gnomish", "Goblin",               "Halfling",  "Orc",      "Abyssal",   "Celestial",
    "Deep Speech", "Druidic",          "Infernal",  "Primordial", "Sylvan",  "Thieves' cant",
    "Undercommon"};

// Gives 0, the three fractions and 1 to 30, which makes 34 ratings, as the text the draft stores.
std::vector<QString> challengeRatings() {
  std::vector<QString> ratings = {"0", "1/8", "1/4", "1/2"};
  for (int r = 1; r <= 30; ++r) ratings.push_back(QString::number(r));
  return ratings;
}

}  // namespace

// Lays out one chip per option and a text field for the rest, all editing the single text under
// keyName. The body uses _options and _keyName because both parameters have been moved from by
// then.
MonsterListLine::MonsterListLine(MonsterPartContext context, QString keyName, std::vector<QString> options,
                                 QWidget* parent)
    : MonsterPartBody(std::move(context), parent), _keyName(std::move(keyName)), _options(std::move(options)) {
  auto* column = partColumn(this);
  auto* chips = new QWidget(this);
  auto* wrap = new WrapLayout(6, 6, chips);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (const QString& option : _options) {
    auto* chip = choiceChip(option, QStringLiteral("monster-") + _keyName + QStringLiteral("-") + option, chips);
    // Known names are held in lower case, so the option is lowered once when the handler is made.
    // The draft is read at the press and not at construction, so the press keeps whatever was
    // typed or picked since.
    chip->setOnSelected([this, lower = option.toLower()](bool selected) {
      MonsterReadLine line = read();
      if (selected) {
        line.known.insert(lower);
      } else {
        line.known.erase(lower);
      }
      write(line.known, line.other);
    });
    wrap->addWidget(chip);
    _chips.push_back(chip);
  }
  column->addWidget(chips);
  column->addSpacing(6);
  // Typing replaces the other text alone. The chosen names are read back from the draft and
  // written again with it.
  _other = new MonsterTextField({.onChanged = [this](const QString& typed) { write(read().known, typed); },
                                 .label = QStringLiteral("Other, as written"),
                                 .onDone = [this] { done(); }},
                                this);
  _other->setObjectName(QStringLiteral("monster-") + _keyName + QStringLiteral("-other"));
  column->addWidget(_other);
  // Comes last because refresh() uses _other and the chips.
  refresh();
}

// Splits the stored text into the options it names and the rest. With Grappled among the options,
// "grappled, Bog Rot" gives known {grappled} and other "Bog Rot"; with no options the whole text
// is other.
MonsterReadLine MonsterListLine::read() const {
  return readMonsterLine(textPartText(draft().data(), _keyName.toStdString()), _options);
}

// Stores the known names in the order and capitals of _options, then the other text after a
// semicolon: Grappled and Poisoned with "Bog Rot" become "Poisoned, Grappled; Bog Rot". With
// nothing left the key stays and holds an empty string. changed() follows the store so that it
// finds the new text in place.
void MonsterListLine::write(const std::set<QString>& known, const QString& other) {
  draft().data()[_keyName.toStdString()] = writeMonsterLine(known, other, _options).toStdString();
  changed();
}

// _chips was filled in the order of _options, so one index serves both. The option is lowered for
// the lookup because the known names are in lower case.
void MonsterListLine::refresh() {
  const MonsterReadLine line = read();
  for (std::size_t i = 0; i < _chips.size(); ++i) _chips[i]->setSelected(line.known.contains(_options[i].toLower()));
  textPartShowOther(*_other, line, textPartText(draft().data(), _keyName.toStdString()), _options);
}

// Makes one row per damage type with a choice of four, then a text field for each of the three
// lists, then the condition line. _taken follows damageLabels() and _others follows kTakenLists,
// and refresh() counts on both orders.
MonsterDefencesPart::MonsterDefencesPart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = partColumn(this);
  for (const QString& label : damageLabels()) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("monster-damage-") + label);
    row->setFixedHeight(36);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* caption = styledLabel(label, appTheme().text.bodyMedium, row);
    // QLabel otherwise guesses the format from the text and may treat a caption as rich text.
    caption->setTextFormat(Qt::PlainText);
    line->addWidget(caption, 1);
    std::vector<BrindleSegment> segments;
    for (std::size_t i = 0; i < kTakenNames.size(); ++i) {
      // The value is the number set() expects: 0 for no list, 1 for resistances, 2 for immunities,
      // 3 for vulnerabilities.
      segments.push_back({.value = static_cast<int>(i),
                          .label = QString::fromLatin1(kTakenLabels[i]),
                          .key = QStringLiteral("monster-damage-") + label + QStringLiteral("-") +
                                 QString::fromLatin1(kTakenNames[i])});
    }
    auto* taken = new BrindleSegmented(std::move(segments), row);
    taken->setDense(true);
    taken->setOnChanged([this, label](std::optional<QVariant> picked) {
      // An empty pick leaves the draft as it is.
      if (picked) set(label, picked->toInt());
    });
    line->addWidget(taken);
    column->addWidget(row);
    _taken.push_back(taken);
  }
  for (std::size_t i = 0; i < kTakenLists.size(); ++i) {
    column->addSpacing(10);
    auto* other = new MonsterTextField({.onChanged =
                                            [this, i](const QString& typed) {
                                              const std::string key = kTakenLists[i].key;
                                              // The names already in the list have to be read
                                              // before the key is overwritten, or the typed text
                                              // would replace them too.
                                              const MonsterReadLine line =
                                                  readMonsterLine(textPartText(draft().data(), key), damageLabels());
                                              draft().data()[key] =
                                                  writeMonsterLine(line.known, typed, damageLabels()).toStdString();
                                              changed();
                                            },
                                        .label = QString::fromLatin1(kTakenLists[i].title) +
                                                 QStringLiteral(", other (as written)"),
                                        .onDone = [this] { done(); }},
                                       this);
    other->setObjectName(QStringLiteral("monster-") + QString::fromLatin1(kTakenLists[i].key) +
                         QStringLiteral("-other"));
    column->addWidget(other);
    _others.push_back(other);
  }
  column->addWidget(new MonsterFieldLabel(QStringLiteral("Condition immunities"), this));
  // `this->` is needed because the constructor's parameter of the same name hides the method, and
  // that parameter has already been moved into the base.
  _conditions = new MonsterListLine(this->context(), QStringLiteral("conditionImmunities"), this->context().conditions,
                                    this);
  column->addWidget(_conditions);
  refresh();
}

// Gives a damage type one place at most: it is erased from the three lists and then added to list
// taken - 1, or to none when taken is 0. For Fire and taken = 2, the pass with i = 0 only erases,
// and the pass with i = 1 inserts, since 1 + 1 == 2. The three texts are all written anew, so a
// missing list becomes an empty string and known names get the labels' capitals.
void MonsterDefencesPart::set(const QString& label, int taken) {
  const QString lower = label.toLower();
  std::vector<std::pair<std::string, QString>> written;
  for (std::size_t i = 0; i < kTakenLists.size(); ++i) {
    const std::string key = kTakenLists[i].key;
    MonsterReadLine line = readMonsterLine(textPartText(draft().data(), key), damageLabels());
    line.known.erase(lower);
    if (static_cast<int>(i) + 1 == taken) line.known.insert(lower);
    written.emplace_back(key, writeMonsterLine(line.known, line.other, damageLabels()));
  }
  // changed() runs once, after the three stores. Called between them, it could meet a moving type
  // in no list or in two.
  for (const auto& [key, text] : written) draft().data()[key] = text.toStdString();
  changed();
}

// Parses each list once up front, since the parsed lines serve both the damage rows and the text
// fields below.
void MonsterDefencesPart::refresh() {
  std::vector<MonsterReadLine> lines;
  for (const TakenList& list : kTakenLists) {
    lines.push_back(readMonsterLine(textPartText(draft().data(), list.key), damageLabels()));
  }
  for (std::size_t d = 0; d < damageLabels().size(); ++d) {
    const QString lower = damageLabels()[d].toLower();
    int taken = 0;
    // Stops at the first list that names the type. With Fire in both resistances and immunities, i
    // = 0 gives taken = 1 and the row shows Resist; the draft itself is not changed by this.
    for (std::size_t i = 0; i < lines.size() && taken == 0; ++i) {
      if (lines[i].known.contains(lower)) taken = static_cast<int>(i) + 1;
    }
    _taken[d]->setSelected(taken);
  }
  for (std::size_t i = 0; i < kTakenLists.size(); ++i) {
    textPartShowOther(*_others[i], lines[i], textPartText(draft().data(), kTakenLists[i].key), damageLabels());
  }
  // The condition line has its own key and controls, which the loops above do not touch.
  _conditions->refresh();
}

// Makes a field per sense in the order of kSenseKindWords, which refresh() uses again to find the
// key of each field. The passive score sits in the same wrapping row but is stored on its own,
// outside the senses object.
MonsterSensesPart::MonsterSensesPart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = partColumn(this);
  auto* fields = new QWidget(this);
  auto* wrap = new WrapLayout(12, 8, fields);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (const auto& word : rules::kSenseKindWords) {
    const std::string key(word.json);
    auto* field = new MonsterIntField({.label = textPartWord(word.label) + QStringLiteral(" (ft.)"),
                                       .onChanged =
                                           [this, key](std::optional<int> feet) {
                                             // Senses stored as plain text, such as "darkvision 60
                                             // ft.", give way to an object at the first edit of a
                                             // field.
                                             base::Json& senses = this->context().object("senses");
                                             // A sense of 0 feet is not stored: 0, a negative
                                             // number and a cleared field all remove the key. When
                                             // the last one goes, the empty object stays.
                                             if (feet && *feet >= 1) {
                                               senses[key] = *feet;
                                             } else {
                                               senses.erase(key);
                                             }
                                             changed();
                                           },
                                       .width = 120,
                                       .clearable = true,
                                       .onDone = [this] { done(); }},
                                      fields);
    field->setObjectName(QStringLiteral("monster-sense-") + textPartWord(word.json));
    wrap->addWidget(field);
    _senses.push_back(field);
  }
  _passive = new MonsterIntField({.label = QStringLiteral("Passive Perception"),
                                  .onChanged =
                                      [this](std::optional<int> number) {
                                        // Without a number the stored score stays as it was.
                                        if (!number) return;
                                        draft().typePassivePerception(*number);
                                        changed();
                                      },
                                  .width = 140,
                                  .onDone = [this] { done(); }},
                                 fields);
  _passive->setObjectName(QStringLiteral("monster-passivePerception"));
  wrap->addWidget(_passive);
  column->addWidget(fields);
  _hint = new MonsterHint(QString(), this);
  _hint->setObjectName(QStringLiteral("monster-senses-hint"));
  column->addWidget(_hint);
  refresh();
}

void MonsterSensesPart::refresh() {
  const base::Json& data = draft().data();
  const auto senses = data.find("senses");
  const base::Json none = base::Json::object();
  // Both branches are const objects with a name or a place of their own, so the reference binds
  // without a copy. That is why `none` is a local variable: it has to last through the loop.
  // Senses that are missing or stored as text show as empty fields.
  const base::Json& object = senses != data.end() && senses->is_object() ? *senses : none;
  for (std::size_t i = 0; i < _senses.size(); ++i) {
    _senses[i]->setValue(wholeNumber(object, std::string(rules::kSenseKindWords[i].json)));
  }
  // A draft without a passive score shows 10 here, though nothing is stored for it.
  const int passive = wholeNumber(data, "passivePerception").value_or(10);
  _passive->setValue(passive);
  const int workedOut = draft().workedOutPassivePerception();
  // Whether the score counts as typed over is judged by comparing numbers alone. With a worked out
  // score of 12, typing 15 brings the longer hint, and typing 12 brings the plain one back.
  _hint->setText(passive == workedOut ? QStringLiteral("Passive Perception is 10 + Perception.")
                                      : QStringLiteral("Typed over: 10 + Perception is %1.").arg(workedOut));
}

// Offers two ways to edit the same text. The field stores what is typed, letter for letter, while
// the chips and the telepathy controls read the text into parts and write it back in a fixed form.
MonsterLanguagesPart::MonsterLanguagesPart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = partColumn(this);
  _text = new MonsterTextField({.onChanged =
                                    [this](const QString& typed) {
                                      // Stored unchanged, so a half typed "Giant, " keeps its
                                      // blank and refresh() can put the stored text back into the
                                      // field without loss.
                                      draft().data()["languages"] = typed.toStdString();
                                      changed();
                                    },
                                .label = QStringLiteral("Languages"),
                                .autofocus = true,
                                .onDone = [this] { done(); }},
                               this);
  _text->setObjectName(QStringLiteral("monster-languages"));
  column->addWidget(_text);
  column->addSpacing(8);
  auto* chips = new QWidget(this);
  auto* wrap = new WrapLayout(6, 6, chips);
  wrap->setRowsCentred(true);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (const char* name : kLanguageChips) {
    const QString language = QString::fromUtf8(name);
    auto* chip = choiceChip(language, QStringLiteral("monster-language-") + language, chips);
    chip->setOnSelected([this, language](bool selected) {
      MonsterLanguages languages = read();
      if (selected) {
        // A newly picked language goes to the end and the others keep their places, so the order
        // is that of the text and not that of the chips.
        languages.list.push_back(language);
      } else if (const auto it = std::find(languages.list.begin(), languages.list.end(), language);
                 it != languages.list.end()) {
        languages.list.erase(it);
      }
      write(languages.list, languages.telepathy);
    });
    wrap->addWidget(chip);
    _chips.push_back(chip);
  }
  _telepathy = choiceChip(QStringLiteral("Telepathy"), QStringLiteral("monster-telepathy"), chips);
  _telepathy->setOnSelected([this](bool selected) {
    // Switching on starts at 120 feet. An earlier distance is not remembered: 60 switched off and
    // on again comes back as 120.
    write(read().list, selected ? std::optional<int>(120) : std::nullopt);
  });
  wrap->addWidget(_telepathy);
  _feet = new MonsterIntField({.label = QStringLiteral("Feet"),
                               .onChanged =
                                   [this](std::optional<int> feet) {
                                     // An empty field or a number below 1 is ignored, so typing 0
                                     // over 120 leaves "telepathy 120 ft." in the draft.
                                     if (feet && *feet >= 1) write(read().list, feet);
                                   },
                               .width = 72,
                               .onDone = [this] { done(); }},
                              chips);
  _feet->setObjectName(QStringLiteral("monster-telepathy-feet"));
  wrap->addWidget(_feet);
  column->addWidget(chips);
  refresh();
}

// For example, "Common, Elvish; telepathy 60 ft." gives the list {Common, Elvish} and the distance
// 60.
MonsterLanguages MonsterLanguagesPart::read() const {
  return readMonsterLanguages(textPartText(draft().data(), "languages"));
}

// Replaces the whole text, so a caller passes both parts even when it changes one. Elvish with 30
// becomes "Elvish; telepathy 30 ft.", and without a distance the telepathy part is left out.
void MonsterLanguagesPart::write(const std::vector<QString>& list, std::optional<int> telepathy) {
  draft().data()["languages"] = writeMonsterLanguages(list, telepathy).toStdString();
  changed();
}

void MonsterLanguagesPart::refresh() {
  const MonsterLanguages languages = read();
  _text->setText(textPartText(draft().data(), "languages"));
  for (std::size_t i = 0; i < _chips.size(); ++i) {
    const QString language = QString::fromUtf8(kLanguageChips[i]);
    // The match is on the whole entry, capitals included. "Understands Common but can't speak" is
    // one entry, so the Common chip stays off.
    _chips[i]->setSelected(std::find(languages.list.begin(), languages.list.end(), language) != languages.list.end());
  }
  _telepathy->setSelected(languages.telepathy.has_value());
  _feet->setVisible(languages.telepathy.has_value());
  // Without telepathy the field is hidden and there is no distance to put into it.
  if (languages.telepathy) _feet->setValue(*languages.telepathy);
}

// Sets a list of ratings beside an experience field, with a hint below that compares the
// experience with what the rating is worth.
MonsterChallengePart::MonsterChallengePart(MonsterPartContext context, QWidget* parent)
    : MonsterPartBody(std::move(context), parent) {
  auto* column = partColumn(this);
  auto* fields = new QWidget(this);
  auto* wrap = new WrapLayout(12, 8, fields);
  wrap->setRowsAtBottom(true);
  wrap->setContentsMargins(0, 0, 0, 0);
  std::vector<BrindleMenuItem> ratings;
  for (const QString& rating : challengeRatings()) {
    // The label carries the proficiency bonus for that rating, as in "CR 5 · PB +3", while the
    // value is the bare rating the draft stores.
    ratings.push_back({.value = rating,
                       .label = QStringLiteral("CR ") + rating + QStringLiteral(" · PB ") +
                                withSign(rules::proficiencyBonusFor(rating.toStdString()))});
  }
  _rating = new BrindleSelect(std::move(ratings));
  _rating->setLook(BrindleSelectLook::filled);
  _rating->setFixedWidth(140);
  _rating->setObjectName(QStringLiteral("monster-challengeRating"));
  _rating->setOnChanged([this](const QVariant& rating) {
    // The rating goes through the draft's own method because the experience can move with it:
    // picking 5 also stores 1800.
    draft().setChallengeRating(rating.toString().toStdString());
    changed();
  });
  wrap->addWidget(new MonsterLabeled(QStringLiteral("CR"), _rating, fields));
  _experience = new MonsterIntField({.label = QStringLiteral("XP"),
                                     .onChanged =
                                         [this](std::optional<int> xp) {
                                           // 0 is a valid amount, but a negative number or an
                                           // empty field is dropped, so -5 typed over 1000 leaves
                                           // 1000 stored.
                                           if (!xp || *xp < 0) return;
                                           draft().typeExperience(*xp);
                                           changed();
                                         },
                                     .width = 96,
                                     .onDone = [this] { done(); }},
                                    fields);
  _experience->setObjectName(QStringLiteral("monster-experience"));
  wrap->addWidget(_experience);
  column->addWidget(fields);
  _hint = new MonsterHint(QString(), this);
  _hint->setObjectName(QStringLiteral("monster-challenge-hint"));
  column->addWidget(_hint);
  refresh();
}

void MonsterChallengePart::refresh() {
  const QString rating = QString::fromStdString(draft().challengeRating());
  // A stored rating that is not in the list, such as "2.5", leaves the select blank while the
  // draft keeps it.
  _rating->setValue(rating);
  // Missing experience shows as 0, and therefore as typed over whenever the rating is worth more
  // than that.
  const int shown = wholeNumber(draft().data(), "experience").value_or(0);
  _experience->setValue(shown);
  const int worth = draft().workedOutExperience();
  QString hint = QStringLiteral("Proficiency bonus ") + withSign(draft().proficiencyBonus());
  // At CR 3, worth 700, a stored 1000 adds this clause and a stored 700 leaves only the
  // proficiency bonus.
  if (shown != worth) hint += QStringLiteral(" · XP typed over: CR %1 is worth %2").arg(rating).arg(worth);
  _hint->setText(hint + QStringLiteral("."));
}

}  // namespace app::content_editors
