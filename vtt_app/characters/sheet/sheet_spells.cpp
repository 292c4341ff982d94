/*
 * Turns a character sheet into a column of spell rows under level headings. setInputs stores the
 * inputs and calls build when something the rows show has changed. build drops the old rows, has
 * spellsToList filter and merge the spells and spellSections group them, then makes a heading and
 * rows for each section. Changed uses leave through the callbacks in the inputs, and the list
 * follows when the owner passes new inputs. A tap sends the spell's key to open, which looks it up
 * again in the current inputs. build and spellRow read _inputs unchecked, so setInputs must have
 * filled it first.
 */
#include "vtt_app/characters/sheet/sheet_spells.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "platform/state/detached_task.h"
#include "vtt_app/characters/sheet/sheet_attacks.h"
#include "vtt_app/characters/sheet/sheet_cast_dialog.h"
#include "vtt_app/characters/sheet/sheet_flash.h"
#include "vtt_app/characters/sheet/sheet_label_line.h"
#include "vtt_app/characters/sheet/sheet_marks.h"
#include "vtt_app/characters/sheet/sheet_row_menu.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/characters/sheet/sheet_use_pips.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/sheet/sheet_share_scope.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/sheet_text.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

// The length is passed along, so the view need not end in a null byte. The bytes are read as
// UTF-8.
QString spellsText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString casterLine(const rules::SheetSpellcasting& caster) {
  return QStringLiteral("Save DC %1 · %2 to hit").arg(caster.saveDc).arg(spellsText(rules::signedText(caster.attackBonus)));
}

// The marker glyph of an always-prepared or given spell, 12 px in a 16 px column.
class SpellMarker : public QWidget {
 public:
  // The width is fixed even without a glyph, so the names of marked and unmarked spells start at
  // the same place.
  SpellMarker(std::optional<char32_t> glyph, QColor color, QWidget* parent) : QWidget(parent), _glyph(glyph), _color(color) {
    setFixedWidth(16);
    setMinimumHeight(16);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!_glyph) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the glyph vertically: in a row 20 px high it starts at y = 4.
    paintIcon(painter, *_glyph, QRectF(0, (height() - 12) / 2.0, 12, 12), _color);
  }

 private:
  std::optional<char32_t> _glyph;
  QColor _color;
};

QLabel* activeBadge(const QString& key, QWidget* parent) {
  QLabel* badge = styledLabel(QStringLiteral("Active"), appTheme().text.labelSmall.withSize(11).withColor(palette::onPrimaryContainer), parent);
  badge->setObjectName(key);
  badge->setAttribute(Qt::WA_StyledBackground);
  badge->setStyleSheet(QStringLiteral("background: rgba(224, 166, 58, 56); border-radius: 4px; padding: 1px 6px;"));
  return badge;
}

}  // namespace

std::vector<rules::SheetSpell> spellsToList(const rules::CharacterSheet& sheet, const std::set<std::string>& attackCantripIds) {
  // `at` maps a key to its index in `kept`. Indices survive the vector growing, where pointers
  // would not, but they are void once the sort below has run.
  std::vector<rules::SheetSpell> kept;
  std::map<std::string, std::size_t> at;
  for (const rules::SheetSpell& spell : sheet.fields().spells) {
    // Unprepared copies drop out before the merge, so one can never replace a prepared copy of the
    // same spell.
    if (!spell.prepared || attackCantripIds.contains(spell.key)) continue;
    const auto found = at.find(spell.key);
    if (found == at.end()) {
      at.emplace(spell.key, kept.size());
      kept.push_back(spell);
    } else if (!kept[found->second].granted) {
      // Copies of one key in the order plain A, plain B, granted C, plain D end as C: B replaces
      // A, C replaces B, and D is ignored because the kept one is granted.
      kept[found->second] = spell;
    }
  }
  // Stable, so different spells with the same name keep their sheet order and do not swap places
  // between rebuilds.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const rules::SheetSpell& a, const rules::SheetSpell& b) { return a.name < b.name; });
  return kept;
}

std::vector<SheetSpellSection> spellSections(const rules::CharacterSheet& sheet, const rules::CharacterUses& uses,
                                             const std::vector<rules::SheetSpell>& listed) {
  using Kind = SheetSpellSection::Kind;
  // Worked example: slots {1: 4, 3: 2} and spells of levels 0, 1 and 2 give cantrips, level 1 with
  // 4 pips, level 2 without pips, and level 3 with 2 pips and no spells.
  std::map<int, std::vector<rules::SheetSpell>> byLevel;
  std::vector<rules::SheetSpell> missing;
  for (const rules::SheetSpell& spell : listed) {
    // A null data() means there is no level to file the spell under, so it goes to the last
    // section instead.
    if (spell.data()) {
      byLevel[spell.data()->level()].push_back(spell);
    } else {
      missing.push_back(spell);
    }
  }
  // The union of levels that have spells and levels that have slots. The set also puts them in
  // ascending order, which becomes the order of the headings.
  std::set<int> levels;
  for (const auto& [level, spells] : byLevel) levels.insert(level);
  for (const auto& [level, count] : sheet.fields().spellSlots) {
    if (count > 0) levels.insert(level);
  }
  std::vector<SheetSpellSection> sections;
  // Pact slots form a section of their own without spells; the spells cast with them stay under
  // their own level.
  if (const std::optional<rules::PactMagic>& pact = sheet.fields().pactMagic) {
    sections.push_back({.kind = Kind::pact, .level = pact->level, .slotCount = pact->count, .spent = uses.pactSlots()});
  }
  for (const int level : levels) {
    if (level < 0) continue;
    SheetSpellSection section{.kind = level == 0 ? Kind::cantrips : Kind::level, .level = level};
    if (const auto spells = byLevel.find(level); spells != byLevel.end()) section.spells = spells->second;
    // Level 0 can also get into the set through a slot entry, and a cantrip heading with nothing
    // under it is not wanted.
    if (level == 0 && section.spells.empty()) continue;
    if (level > 0) {
      const auto found = sheet.fields().spellSlots.find(level);
      // Without a positive count slotCount stays empty, which build takes to mean a heading
      // without pips.
      if (found != sheet.fields().spellSlots.end() && found->second > 0) {
        section.slotCount = found->second;
        const auto spent = uses.spellSlots().find(level);
        // A level absent from the spent map has had nothing spent.
        section.spent = spent == uses.spellSlots().end() ? 0 : spent->second;
      }
    }
    sections.push_back(std::move(section));
  }
  if (!missing.empty()) sections.push_back({.kind = Kind::missing, .spells = std::move(missing)});
  return sections;
}

QString spellDetails(const rules::SheetSpell& spell, int characterLevel) {
  QStringList parts;
  // A spell without data skips all of this, so its details are "always prepared" or an empty
  // string, and spellRow then leaves the line out.
  if (const rules::SpellData* data = spell.data()) {
    if (!data->castingTime().empty()) parts << spellsText(data->castingTime());
    // The range may be present but empty; adding it would leave two separators side by side.
    if (const std::optional<std::string> range = spell.range(); range && !range->empty()) parts << spellsText(*range);
    // The roll is asked for at the spell's own level, so the line does not depend on which slots
    // are left.
    if (const std::optional<rules::SheetSpellRoll> roll = spell.roll(characterLevel, data->level())) {
      if (const auto check = roll->check()) parts << spellsText(*check);
      if (const auto effect = roll->effect()) parts << spellsText(*effect);
      if (const auto effects = roll->effectsLabel()) parts << spellsText(*effects);
    }
  }
  if (spell.granted) parts << QStringLiteral("always prepared");
  return parts.join(QStringLiteral(" · "));
}

SheetDescription spellDescription(const rules::SheetSpell& spell) {
  const rules::SpellData* data = spell.data();
  // The name comes from the sheet's own spell, so a description can be made even without data; its
  // body is then empty.
  return SheetDescription::text(spellsText(spell.name), QStringLiteral("Spell"),
                                data ? spellsText(data->description()) : QString(),
                                spell.entry ? std::optional<std::string>(spell.entry->id()) : std::nullopt);
}

SheetSpells::SheetSpells(QWidget* parent) : QWidget(parent), _column(new QVBoxLayout(this)) {
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(2);
}

std::optional<QString> SheetSpells::note(const rules::CharacterSheet& sheet) {
  const std::vector<rules::SheetSpellcasting>& casters = sheet.fields().spellcasting;
  // No caster gives no note at all, as opposed to an empty one.
  if (casters.empty()) return std::nullopt;
  if (casters.size() == 1) return casterLine(casters.front());
  QStringList parts;
  for (const rules::SheetSpellcasting& caster : casters) {
    parts << QStringLiteral("%1 DC %2 %3").arg(spellsText(caster.name)).arg(caster.saveDc).arg(spellsText(rules::signedText(caster.attackBonus)));
  }
  return parts.join(QStringLiteral(" · "));
}

// Wider than what build lists: a prepared cantrip already shown among the attacks counts here, and
// so does a slot entry of 0. The block can therefore be present and hold just its muted sentence.
bool SheetSpells::hasAny(const rules::CharacterSheet& sheet) {
  const rules::CharacterSheet::Fields& fields = sheet.fields();
  return !fields.spellcasting.empty() || !fields.spellSlots.empty() || fields.pactMagic.has_value() ||
         std::any_of(fields.spells.begin(), fields.spells.end(), [](const rules::SheetSpell& spell) { return spell.prepared; });
}

namespace {

// What the rows show; the actions count only by being there, since they read the sheet's state when run.
bool sameSpellRows(const SheetSpellsInputs& a, const SheetSpellsInputs& b) {
  const rules::CharacterSheet::Fields& x = a.sheet.fields();
  const rules::CharacterSheet::Fields& y = b.sheet.fields();
  // Whatever a row comes to show must be compared here, or kept rows go stale. The level is in
  // because the roll details depend on it, the name because tooltips use it. The uses must match
  // in full because the pip callbacks hold their own copy and derive the next state from it. The
  // presence of onUses decides whether pips can be pressed and whether a spell is coloured as
  // castable.
  return x.level == y.level && x.spells == y.spells && x.spellcasting == y.spellcasting && x.spellSlots == y.spellSlots &&
         x.pactMagic == y.pactMagic && a.uses == b.uses && a.name == b.name && a.attackCantripIds == b.attackCantripIds &&
         a.onTurnNow == b.onTurnNow && static_cast<bool>(a.onUses) == static_cast<bool>(b.onUses) &&
         static_cast<bool>(a.onCast) == static_cast<bool>(b.onCast) && static_cast<bool>(a.onPost) == static_cast<bool>(b.onPost);
}

}  // namespace

void SheetSpells::setInputs(SheetSpellsInputs inputs) {
  // A rebuild that changes nothing the rows show (hit points, another tab's data) keeps them.
  const bool same = _inputs && sameSpellRows(*_inputs, inputs);
  // Stored even when the rows are kept, since open reads _inputs at the time of the tap and must
  // see the latest sheet. The comparison has to come first, because this move empties `inputs` and
  // overwrites the old value.
  _inputs = std::move(inputs);
  if (!same) build();
}

void SheetSpells::build() {
  // A pip's own press may be what rebuilt the list: the old rows go once it has returned.
  while (QLayoutItem* item = _column->takeAt(0)) {
    // takeAt hands over the layout item alone; the widget is still a child of this one and has to
    // be removed separately.
    if (QWidget* widget = item->widget()) {
      // deleteLater acts once control is back in the event loop. Until then the old row would be
      // drawn along with the new ones.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  const SheetSpellsInputs& in = *_inputs;
  const std::vector<rules::SheetSpell> listed = spellsToList(in.sheet, in.attackCantripIds);
  const std::vector<SheetSpellSection> sections = spellSections(in.sheet, in.uses, listed);
  // This returns before the caster lines, so a character with several casters but no slots and no
  // listed spells gets just the sentence.
  if (sections.empty()) {
    _column->addWidget(sheetMutedLine(in.attackCantripIds.empty() ? QStringLiteral("No spells prepared. Pick them in the builder.")
                                                                  : QStringLiteral("No other spells prepared."),
                                      QStringLiteral("spells-empty"), this));
    return;
  }
  const std::vector<rules::SheetSpellcasting>& casters = in.sheet.fields().spellcasting;
  // With a single caster its line is left out here; note gives the same figures.
  if (casters.size() > 1) {
    int n = 0;
    for (const rules::SheetSpellcasting& caster : casters) {
      _column->addWidget(new SheetLabelLine(QStringLiteral("%1 (%2)").arg(spellsText(caster.name), spellsText(rules::jsonText(caster.ability))),
                                            casterLine(caster), QStringLiteral("spell-caster-%1").arg(n++), this));
    }
  }
  using Kind = SheetSpellSection::Kind;
  for (const SheetSpellSection& section : sections) {
    QString label;
    QString key;
    // The stem of the pips' object names. It stays empty for cantrips and missing spells, which
    // never have a slot count.
    QString prefix;
    switch (section.kind) {
      case Kind::pact:
        label = QStringLiteral("Pact slots · %1 level").arg(spellsText(rules::ordinal(section.level)));
        key = prefix = QStringLiteral("pact-slots");
        break;
      case Kind::cantrips:
        label = QStringLiteral("Cantrips");
        key = QStringLiteral("cantrips");
        break;
      case Kind::level:
        label = QStringLiteral("%1 level").arg(spellsText(rules::ordinal(section.level)));
        key = prefix = QStringLiteral("slots-%1").arg(section.level);
        break;
      case Kind::missing:
        label = QStringLiteral("Not in this campaign");
        key = QStringLiteral("spells-missing");
        break;
    }
    UsePips* pips = nullptr;
    // Tests whether a count is present, not its value: pact magic with 0 slots still gets its "0 /
    // 0".
    if (section.slotCount) {
      std::function<void(int)> onChanged;
      // Without onUses the callback stays empty, and UsePips then shows the slots without letting
      // them be pressed.
      if (in.onUses) {
        if (section.kind == Kind::pact) {
          // Holds copies of the callback and the uses, so a press does not depend on _inputs,
          // which may be replaced while it runs. With 2 slots and 0 spent, pressing a pip passes
          // on a copy with 1 spent; the max keeps the number from going below 0.
          onChanged = [onUses = in.onUses, uses = in.uses](int spent) { onUses(uses.copyWith({.pactSlots = std::max(0, spent)})); };
        } else {
          onChanged = [onUses = in.onUses, uses = in.uses, level = section.level](int spent) {
            onUses(uses.withSlots(level, std::max(0, spent)));
          };
        }
      }
      // Made without a parent; levelHeading adopts it.
      pips = new UsePips(*section.slotCount, section.spent, prefix, std::move(onChanged));
    }
    _column->addWidget(levelHeading(label, key, pips, this));
    for (const rules::SheetSpell& spell : section.spells) _column->addWidget(spellRow(spell, this));
  }
}

QWidget* SheetSpells::levelHeading(const QString& label, const QString& key, QWidget* pips, QWidget* parent) {
  auto* heading = new QWidget(parent);
  heading->setObjectName(key);
  auto* row = new QHBoxLayout(heading);
  row->setContentsMargins(0, 10, 0, 2);
  row->setSpacing(8);
  QLabel* title = styledLabel(label, appTheme().text.labelLarge.withColor(palette::secondary), heading);
  title->setObjectName(key + QStringLiteral("-label"));
  row->addWidget(title, 1);
  // Null pips leave the whole row to the label. Otherwise the label's stretch pushes them to the
  // right edge.
  if (pips) {
    // Makes the heading the owner, so the pips are deleted with it at the next rebuild.
    pips->setParent(heading);
    row->addWidget(pips, 0, Qt::AlignRight | Qt::AlignVCenter);
  }
  return heading;
}

QWidget* SheetSpells::spellRow(const rules::SheetSpell& spell, QWidget* parent) {
  const SheetSpellsInputs& in = *_inputs;
  const QString id = spellsText(spell.key);
  const rules::SpellData* data = spell.data();
  const int characterLevel = in.sheet.fields().level;
  // Decides colours, not whether the row can be pressed: a spell with data opens on a tap even off
  // turn. A cantrip needs no slot, while any other spell needs at least one entry from castSlots.
  // `data` is tested before the spell's slots are looked up.
  const bool castable = in.onTurnNow && in.onUses && data &&
                        (spell.isCantrip() || !rules::castSlots(in.sheet, in.uses, spell).empty());
  const QColor accent = castable ? palette::primary : palette::secondary;

  auto* press = new BrindlePress;
  press->setObjectName(QStringLiteral("spell-") + id);
  press->setMinimumHeight(44);
  press->setBuilder([](QPainter& painter, const QRectF& box, const BrindlePressState& state) {
    const QColor wash = state.wash();
    if (wash.alpha() == 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    painter.fillPath(path, wash);
  });
  auto* line = new QHBoxLayout(press);
  line->setContentsMargins(4, 4, 4, 4);
  line->setSpacing(0);
  std::optional<char32_t> glyph;
  // Granted is tested first, so a spell that is both granted and given shows the star. The tooltip
  // below follows the same order.
  if (spell.granted) {
    glyph = icons::star;
  } else if (spell.given()) {
    glyph = icons::linked;
  }
  auto* marker = new SpellMarker(glyph, accent, press);
  if (!spell.granted && spell.given()) marker->setObjectName(QStringLiteral("spell-given-") + id);
  line->addWidget(marker, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  const QString name = spellsText(spell.name);
  QLabel* title = styledLabel(name, appTheme().text.bodyMedium.withWeight(600).withColor(castable ? palette::primary : palette::onSurface), press);
  title->setObjectName(QStringLiteral("spell-name-") + id);
  // Keeps a name that contains markup characters from being drawn as rich text.
  title->setTextFormat(Qt::PlainText);
  title->setMinimumWidth(0);
  // The label's own width is ignored, so a long name is cut off by the row and does not widen the
  // whole sheet.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  top->addWidget(title, 1);
  if (spell.copied()) {
    const QString row = spell.known && spell.known->entryId() ? spellsText(*spell.known->entryId()) : id;
    auto* changed = new SheetChangedMark(in.name, name, QStringLiteral("the library's"), press);
    changed->setObjectName(QStringLiteral("changed-") + row);
    top->addWidget(changed, 0, Qt::AlignVCenter);
  }
  // The badge goes by the library entry's id, not the spell's key, so a spell without an entry
  // never shows it.
  if (spell.entry && in.uses.riders().contains(spell.entry->id())) {
    top->addSpacing(8);
    top->addWidget(activeBadge(QStringLiteral("spell-active-") + id, press), 0, Qt::AlignVCenter);
  }
  texts->addLayout(top);
  const QString details = spellDetails(spell, characterLevel);
  if (!details.isEmpty()) {
    QLabel* detailsLine = styledLabel(details, appTheme().text.bodySmall.withColor(palette::secondary), press);
    detailsLine->setObjectName(QStringLiteral("spell-details-") + id);
    detailsLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(detailsLine);
  }
  line->addLayout(texts, 1);
  if (spell.granted) {
    press->setToolTip(QStringLiteral("Always prepared (%1)").arg(spellsText(spell.source)));
  } else if (spell.given()) {
    press->setToolTip(in.name.isEmpty() ? QStringLiteral("Given") : QStringLiteral("Given to ") + in.name);
  } else {
    press->setToolTip(spellsText(spell.source));
  }
  if (data) {
    // Copied because `spell` refers into a list local to build, which is gone by the time of a
    // tap.
    const std::string key = spell.key;
    press->setOnTap([this, key] { open(key); });
  } else {
    // open would refuse this spell as well, so the row is announced as plain text and not as a
    // button.
    press->setSemantics(BrindleSemantics{.label = name, .button = false});
  }

  // The row reference: none for an always-prepared spell or one without a known-spell row.
  std::optional<SheetRowRef> ref;
  if (!spell.granted && spell.known && spell.known->entryId() && !spell.known->entryId()->empty()) {
    ref = SheetRowRef{.rowKind = SheetRowKind::spell, .rowId = spellsText(*spell.known->entryId()), .name = name};
  }
  std::function<void()> share;
  const SheetShareScope* scope = SheetShareScope::of(this);
  // The description and the share function are copied into the action now, so it needs neither
  // `spell` nor the scope later. Without a scope, a share function or data, `share` stays empty.
  if (scope && scope->share().share && data) share = [description = spellDescription(spell), run = scope->share().share] { run(description); };
  auto* menu = new SheetRowMenu(ref, std::move(share), press);
  // Unlike the reference above, this takes the known row's id for granted spells too, and falls
  // back to the spell's key.
  const QString flashId = spell.known && spell.known->entryId() ? spellsText(*spell.known->entryId()) : id;
  auto* flash = new SheetRowFlash(flashId, menu, parent);
  flash->setObjectName(QStringLiteral("spell-row-") + id);
  return flash;
}

bool SheetSpells::open(const std::string& spellKey) {
  if (!_inputs) return false;
  const SheetSpellsInputs& in = *_inputs;
  // Goes through the same filter as the rows, so a key that is unprepared, unknown or listed as an
  // attack cantrip gives false.
  const std::vector<rules::SheetSpell> listed = spellsToList(in.sheet, in.attackCantripIds);
  const auto found = std::find_if(listed.begin(), listed.end(), [&](const rules::SheetSpell& s) { return s.key == spellKey; });
  if (found == listed.end() || !found->data()) return false;
  SpellCastActions actions{.onPost = in.onPost, .onCast = in.onCast, .onUses = in.onUses, .share = SheetShareScope::of(this)};
  const SheetRowActions* rowActions = SheetRowActions::of(this);
  // The same conditions as for the row's reference in spellRow; keep the two in step, so the
  // dialog offers editing for the same spells as the row menu.
  if (rowActions && !found->granted && found->known && found->known->entryId() && !found->known->entryId()->empty()) {
    const SheetRowRef ref{.rowKind = SheetRowKind::spell, .rowId = spellsText(*found->known->entryId()), .name = spellsText(found->name)};
    if (rowActions->callbacks().edits(ref)) {
      // Copies the callback and the reference, so the dialog can use them later without going
      // through rowActions.
      actions.onEdit = [edit = rowActions->callbacks().edit, ref] { edit(ref); };
      actions.editKey = QStringLiteral("sheet-row-edit-") + *ref.rowId;
    }
  }
  // True means that opening was started, not that anything was cast. A failure goes to the log
  // sink and not to the caller.
  platform::detach(openSpellToCast(this, std::move(actions), in.sheet, *found, in.uses), "Opening a spell to cast",
                   AppLog::shared().failureSink("characters"));
  return true;
}

}  // namespace app::characters
