/*
 * Builds the GM's scrolling list of campaign monsters from the library that the screen's campaign
 * link holds. One widget listens to that link and, when the library's presence or its list of
 * monster ids changes, makes the whole column of rows anew. The buttons in a row keep only the
 * monster's id and a guarded pointer to the page, so a press works on what the page and library
 * hold at that moment, not on what they held when the row was made.
 */
#include "vtt_app/scenes/table_library_monsters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <vector>

#include "platform/state/subscription.h"
#include "vtt_app/combat/stat_block_row.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/scenes/library_drops.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

class LibraryMonsterList final : public QWidget {
 public:
  explicit LibraryMonsterList(SceneTableScreen& screen) : _screen(&screen) {
    setObjectName(QStringLiteral("library-monsters"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeScrollClear(*_scroll);
    layout->addWidget(_scroll);
    // The explicit rebuild after this fills the list from a library that is already there, without
    // waiting for a first notice.
    _following = screen.link().listen([this] { rebuild(); });
    rebuild();
  }

 private:
  void rebuild() {
    if (!_screen) return;
    const std::optional<rules::ContentLibrary>& library = _screen->link().library();
    std::vector<std::string> ids;
    if (library) {
      for (const rules::ContentEntry* entry : library->ofKind(rules::ContentKind::monster)) ids.push_back(entry->id());
    }
    // The link also gives notice when the monsters are the same, and returning here leaves the
    // rows alone. Presence is compared apart from the ids because a library without monsters has
    // the same empty list as no library: its arrival still turns _loaded to true and gets its own
    // message.
    if (library.has_value() == _loaded && ids == _shown) return;
    _loaded = library.has_value();
    _shown = ids;
    const TextTheme& text = appTheme().text;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(styledLabel(QStringLiteral("Monsters"), text.titleSmall, content));
    if (!library) {
      column->addWidget(styledLabel(QStringLiteral("Loading the library\u2026"), text.bodySmall.withColor(palette::secondary), content));
    } else if (ids.empty()) {
      column->addWidget(styledLabel(QStringLiteral("This campaign's content has no monsters yet."),
                                    text.bodySmall.withColor(palette::secondary), content));
    }
    QPointer<SceneTableScreen> page = _screen;
    for (const std::string& id : ids) {
      const rules::ContentEntry* entry = library->byId(id);
      if (entry == nullptr) continue;
      const QString name = QString::fromStdString(entry->name());
      const QString key = QString::fromStdString(id);
      auto* row = new QWidget(content);
      row->setObjectName(QStringLiteral("library-monster-") + key);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(4);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(0);
      QLabel* title = styledLabel(name, text.bodyMedium.withWeight(600), row);
      // Names and summaries must wrap, as the horizontal scroll bar is off.
      title->setWordWrap(true);
      texts->addWidget(title);
      QLabel* summary = styledLabel(entrySummary(*entry), text.bodySmall.withColor(palette::secondary), row);
      summary->setWordWrap(true);
      texts->addWidget(summary);
      line->addLayout(texts, 1);
      auto* open = new BrindleButton(QStringLiteral("Open"), BrindleButtonKind::text, row);
      open->setObjectName(QStringLiteral("library-open-monster-") + key);
      open->setToolTip(QStringLiteral("Show its stat block in the dock"));
      // The id is captured by value, since the vector it comes from ends with this rebuild while
      // the button lives on.
      open->setOnPressed([page, id] {
        if (page) page->characters().showBookCreature(id);
      });
      line->addWidget(open, 0, Qt::AlignTop);
      auto* place = new BrindleButton(QStringLiteral("Place"), BrindleButtonKind::text, row);
      place->setObjectName(QStringLiteral("library-place-monster-") + key);
      place->setToolTip(QStringLiteral("Place ") + StatBlockRow::withArticle(name) + QStringLiteral(" on the map"));
      place->setOnPressed([page, id] {
        if (!page) return;
        // The entry is looked up again by id, because the library may have changed since the row
        // was built; if the monster is gone, nothing is placed.
        const rules::ContentEntry* now = page->link().monsterEntry(id);
        if (now == nullptr) return;
        // A copy, so that placing does not depend on a pointer into the library.
        const rules::ContentEntry held = *now;
        page->drops().monster(held).place(page->game().tabletopCamera().viewCentre());
      });
      line->addWidget(place, 0, Qt::AlignTop);
      column->addWidget(row);
    }
    column->addStretch(1);
    // Handed over last, with every row already in the column.
    setClearScrollWidget(*_scroll, content);
  }

  QPointer<SceneTableScreen> _screen;
  QScrollArea* _scroll = nullptr;
  bool _loaded = false;
  std::vector<std::string> _shown;
  // Declared last and so destroyed first: listening ends before the fields that rebuild() uses are
  // gone.
  platform::Subscription _following;
};

}  // namespace

QWidget* tableLibraryMonsters(SceneTableScreen& screen) {
  if (!screen.isGm()) return nullptr;
  // The widget has no parent yet, so the caller must take ownership, and must also expect null
  // when the user is not the GM.
  return new LibraryMonsterList(screen);
}

}  // namespace app
