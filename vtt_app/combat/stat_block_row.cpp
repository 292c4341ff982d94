/*
 * Draws one creature block as a rounded panel and draws it again when the campaign's content
 * library reports a change. The constructor listens with an immediate first report, so `rebuild`
 * has made the first panel before it returns; a later report discards that panel and adds a new
 * one to the same layout. The body is loosely typed JSON, read through small helpers that fall
 * back to a default where a field is absent or of the wrong type. From the key and the library
 * follow the four states of the heading: no key, still loading, creature missing, creature found.
 */
#include "vtt_app/combat/stat_block_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/portrait.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/monster_data.h"
#include "vtt_rules/sheet/content_library.h"
#pragma pop_macro("slots")

namespace app {

namespace {

// The row's rounded panel.
class StatBlockRowPanel final : public QWidget {
 public:
  explicit StatBlockRowPanel(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette::outlineVariant);
    painter.setBrush(palette::surfaceContainer);
    // The pen is one pixel wide and centred on its path. Pulled in by half a pixel, a panel 100
    // wide is outlined from 0.5 to 99.5, so the line lies inside the widget and on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

// An empty string counts as no key, so the row then says that no creature is picked and not that
// one is missing.
std::optional<std::string> rowMonsterKey(const StatBlockSource& block) {
  if (!block.body.is_object()) return std::nullopt;
  const auto key = block.body.find("monsterKey");
  if (key == block.body.end() || !key->is_string() || key->get<std::string>().empty()) return std::nullopt;
  return key->get<std::string>();
}

// A count of 20000 gives 9999 and -3 gives 0, while 2.5 or a quoted "3" gives 1 because it isn't
// an integer.
int rowCount(const StatBlockSource& block) {
  if (!block.body.is_object()) return 1;
  const auto count = block.body.find("count");
  if (count == block.body.end() || !count->is_number_integer()) return 1;
  // Clamped as 64 bits before the cast, so a large count can't wrap around in an int.
  return static_cast<int>(std::clamp<std::int64_t>(count->get<std::int64_t>(), 0, 9999));
}

QString rowNote(const StatBlockSource& block) {
  if (!block.body.is_object()) return {};
  const auto note = block.body.find("note");
  if (note == block.body.end() || !note->is_string()) return {};
  // The markers go before the trim, so spaces just inside them at the ends go too. A note of
  // nothing but "**" becomes empty, and `rebuild` then draws no line for it.
  return QString::fromStdString(note->get<std::string>()).remove(QStringLiteral("**")).trimmed();
}

}  // namespace

// Looks up by key, not by id; the two can differ. The entry is returned as a copy, so it doesn't
// depend on the library staying in memory.
std::optional<rules::ContentEntry> StatBlockRow::creatureOf(const StatBlockSource& block, const rules::ContentLibrary* library) {
  const std::optional<std::string> key = rowMonsterKey(block);
  if (!key || library == nullptr) return std::nullopt;
  const rules::ContentEntry* entry = library->byKey(rules::ContentKind::monster, *key);
  if (entry == nullptr) return std::nullopt;
  return *entry;
}

QString StatBlockRow::withArticle(const QString& name) {
  // The first letter alone decides, whatever its case. An empty name gives a null letter, which
  // counts as no vowel, so the result is "a " with nothing after it.
  const QChar first = name.isEmpty() ? QChar() : name.front().toLower();
  const bool vowel = QStringLiteral("aeiou").contains(first) && !first.isNull();
  return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + name;
}

// The container is held by reference and must outlive the row.
StatBlockRow::StatBlockRow(platform::ProviderContainer& container, QString campaignId, StatBlockSource block,
                           BrindleRichSize size, StatBlockRowActions actions, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _block(std::move(block)),
      _size(size),
      _actions(std::move(actions)) {
  setObjectName(_actions.tag + QStringLiteral("-stat-block-") + QString::fromStdString(_block.id));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // This has to come last: with fireImmediately the callback runs inside this call, and `rebuild`
  // uses the layout and the members set above. The subscription is a member, so that it lives as
  // long as the row.
  _library = container.listen(
      contentLibraryProvider(_campaignId),
      [this](const platform::AsyncValue<rules::ContentLibrary>& library) {
        // `loading` is true just while there is no library at all. During a reload that still has
        // the old value, the row keeps showing the creature.
        rebuild(library.value() ? &*library.value() : nullptr, library.isLoading() && !library.value());
      },
      platform::ListenOptions{.fireImmediately = true});
}

void StatBlockRow::rebuild(const rules::ContentLibrary* library, bool loading) {
  // Deleted later, since the report may come from a handler of one of the old panel's own buttons.
  // Hidden at once, because a hidden widget takes no room in the layout and the two panels would
  // otherwise share it until the deletion.
  if (_body) {
    _body->hide();
    _body->deleteLater();
  }
  const TextTheme& text = appTheme().text;
  const bool large = _size == BrindleRichSize::large;
  const QString id = QString::fromStdString(_block.id);
  const std::optional<rules::ContentEntry> entry = creatureOf(_block, library);
  // Points to data of the local `entry`, so what the widgets keep is copied out below.
  const rules::MonsterData* monster = entry ? entry->parsedAs<rules::MonsterData>() : nullptr;

  QString heading;
  QString second;
  // The key is tested first: without one it makes no difference whether the library has loaded.
  if (!rowMonsterKey(_block)) {
    heading = QStringLiteral("No creature picked yet");
  } else if (!entry) {
    if (loading) {
      heading = QStringLiteral("\u2026");
    } else {
      heading = QStringLiteral("Missing creature");
      second = QStringLiteral("It's no longer in this campaign's content.");
    }
  } else {
    // A body with the key "ogre" and a count of 2 reads "Ogre ×2".
    heading = QString::fromStdString(entry->name()) + QStringLiteral(" \u00D7") + QString::number(rowCount(_block));
    second = entrySummary(*entry);
  }

  auto* panel = new StatBlockRowPanel(this);
  _body = panel;
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);
  if (monster && monster->imageId()) {
    // A user's own monster keeps its picture with the user's homebrew assets, not the campaign's.
    auto* portrait = new Portrait({.campaignId = entry->ownerId() ? std::nullopt : std::optional<QString>(_campaignId),
                                   .imageAssetId = QString::fromStdString(*monster->imageId()),
                                   .size = large ? 48 : 36,
                                   .name = QString::fromStdString(entry->name())},
                                  panel);
    portrait->setSource(&_container);
    portrait->setObjectName(QStringLiteral("stat-block-row-portrait"));
    row->addWidget(portrait, 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  TextStyle headingStyle = large ? text.titleMedium : text.titleSmall;
  // Without a creature the heading is a placeholder and takes the secondary colour.
  if (!entry) headingStyle = headingStyle.withColor(palette::secondary);
  QLabel* title = styledLabel(heading, headingStyle, panel);
  title->setObjectName(QStringLiteral("stat-block-row-heading"));
  title->setWordWrap(true);
  texts->addWidget(title);
  if (!second.isEmpty()) {
    QLabel* line = styledLabel(second, text.bodySmall.withColor(palette::secondary), panel);
    line->setObjectName(QStringLiteral("stat-block-row-summary"));
    line->setWordWrap(true);
    texts->addWidget(line);
  }
  // The note comes from the block, not from the library, so it shows in each of the four states.
  if (const QString note = rowNote(_block); !note.isEmpty()) {
    QLabel* line = styledLabel(note, large ? text.bodyLarge : text.bodyMedium, panel);
    line->setObjectName(QStringLiteral("stat-block-row-note"));
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(line);
  }

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  if (entry && _actions.open) {
    auto* open = new BrindleButton(QStringLiteral("Open"), BrindleButtonKind::text, panel);
    open->setObjectName(_actions.tag + QStringLiteral("-open-monster-") + id);
    // The handler holds copies of the callback and the entry and refers to neither the row nor
    // this panel.
    open->setOnPressed([open = _actions.open, entry = *entry] { open(entry); });
    buttons->addWidget(open);
  }
  // Unlike "Open", this button stays when there is no creature, but it can't be pressed.
  if (_actions.place) {
    const QString caption = _actions.placeLabel ? _actions.placeLabel(_block) : QStringLiteral("Place");
    auto* place = new BrindleButton(caption, BrindleButtonKind::text, panel);
    place->setObjectName(_actions.tag + QStringLiteral("-place-monster-") + id);
    if (entry) {
      place->setToolTip(QStringLiteral("Place ") + withArticle(QString::fromStdString(entry->name())) +
                        QStringLiteral(" on the map, as from the Library"));
      place->setOnPressed([place = _actions.place, block = _block, entry = *entry] { place(block, entry); });
    } else {
      place->setToolTip(QStringLiteral("No creature to place"));
      // The empty handler is what disables the button.
      place->setOnPressed({});
    }
    buttons->addWidget(place);
  }
  // Large, the buttons stand to the right of the texts; otherwise they go under the note, pushed
  // to the right by the stretch.
  if (large) {
    row->addLayout(texts, 1);
    row->addLayout(buttons);
  } else {
    buttons->addStretch(1);
    texts->addLayout(buttons);
    row->addLayout(texts, 1);
  }
  layout()->addWidget(panel);
}

}  // namespace app
