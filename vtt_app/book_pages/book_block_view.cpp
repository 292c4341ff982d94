/*
 * Draws a book block read-only by choosing one content widget for its type and handing it the
 * block's data and the host's callbacks. Text, boxes, pictures and creature rows come from other
 * widgets, while the scene-link and table rows are built here. Those two subscribe to the
 * campaign's list and rebuild their whole body whenever it changes, so they hold no widget state
 * worth keeping between updates. A control appears only where the host gave the matching action,
 * and callbacks capture copies, so they don't depend on the list that was current when they were
 * made.
 */
#include "vtt_app/book_pages/book_block_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <string>

#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book_pages/book_rich_text.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

// Carries the id, type and body but not the block itself, which is why the actions below have to
// capture the block.
StatBlockSource statBlockSourceOf(const BookBlock& block) {
  return StatBlockSource{.id = block.id().toStdString(),
                         .type = std::string(wireText(block.type())),
                         .body = block.body()};
}

// The creature row calls back with its own StatBlockSource, while the host expects a BookBlock;
// the wrappers ignore the source and pass the captured copy of the block. A wrapper is made only
// around a callback that is set, since a lambda around an empty one would look usable and throw
// when called.
StatBlockRowActions statBlockRowActionsOf(const BookBlock& block, const BookBlockActions& actions) {
  StatBlockRowActions row{.tag = actions.source, .open = actions.showStatBlock};
  if (actions.placeCreature) {
    row.place = [place = actions.placeCreature, block](const StatBlockSource&, const rules::ContentEntry& entry) {
      place(block, entry);
    };
  }
  if (actions.placeLabel) {
    row.placeLabel = [label = actions.placeLabel, block](const StatBlockSource&) { return label(block); };
  }
  return row;
}

namespace {

// The parent may be null for text that goes inside a box, which takes the widget in its
// constructor.
QWidget* blockText(const BookBlockViewOptions& options, bool italic, QWidget* parent) {
  auto* text = new BookRichText(options.block.markdown().toStdString(), options.size, italic, options.onLink, parent);
  if (options.drawTextOnly) text->drawOnly();
  return text;
}

// What a scene-link or table row shows: an icon, one or two lines and an optional button at the end.
struct RowLines {
  // An empty `second` means no second label at all, so the row is one line high. `muted` greys the
  // first line for states that show a message in place of a name.
  QString first;
  QString second;
  bool muted = false;
};

// Builds a complete new body each time. `button` may be null; otherwise it comes without a parent
// and belongs to the body from here on, so it goes away with it.
QWidget* linkRowBody(char32_t icon, const RowLines& lines, BrindleRichSize size, BrindleButton* button,
                     QWidget* parent) {
  const TextTheme& text = appTheme().text;
  auto* body = new QWidget(parent);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(12);
  auto* mark = new QLabel(body);
  mark->setPixmap(brindleIcon(icon, palette::secondary).pixmap(20, 20));
  mark->setFixedSize(20, 20);
  row->addWidget(mark, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // The size changes only the first line; the second is bodyMedium in either case.
  TextStyle first = size == BrindleRichSize::large ? text.bodyLarge : text.bodyMedium;
  if (lines.muted) first = first.withColor(palette::secondary);
  QLabel* head = styledLabel(lines.first, first, body);
  // lineOf finds the labels by these object names, so a rename has to be made in both places.
  head->setObjectName(QStringLiteral("book-row-first"));
  head->setWordWrap(true);
  texts->addWidget(head);
  if (!lines.second.isEmpty()) {
    QLabel* second = styledLabel(lines.second, text.bodyMedium.withColor(palette::secondary), body);
    second->setObjectName(QStringLiteral("book-row-second"));
    second->setWordWrap(true);
    texts->addWidget(second);
  }
  // The stretch gives the texts all spare width, which keeps the button at the far end.
  row->addLayout(texts, 1);
  if (button) {
    button->setParent(body);
    row->addWidget(button, 0, Qt::AlignVCenter);
  }
  return body;
}

// An empty string covers a missing body as well as a missing label, such as the second line of a
// one-line row.
QString lineOf(const QWidget* body, const char* name) {
  const auto* label = body ? body->findChild<QLabel*>(QLatin1String(name)) : nullptr;
  return label ? label->text() : QString();
}

// Takes `body` by reference so that the row's member points at the new widget. The old one is
// hidden at once but deleted later, because a rebuild can be set off by a press on a button inside
// it. The row must already have its layout.
void replaceBody(QWidget* row, QWidget*& body, QWidget* next) {
  if (body) {
    body->hide();
    body->deleteLater();
  }
  body = next;
  row->layout()->addWidget(next);
}

}  // namespace

BookBlockView::BookBlockView(platform::ProviderContainer& container, BookBlockViewOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("book-block-") + _options.block.id());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Refers to the stored options, as the constructor's argument has been moved from by now.
  const BookBlock& block = _options.block;
  // Each case has to set _content, since the line after the switch adds it to the layout. A new
  // block type needs a case here.
  switch (block.type()) {
    case BlockType::text:
      _content = blockText(_options, false, this);
      break;
    case BlockType::readAloud:
      _content = new ReadAloudBox(_options.surface, blockText(_options, true, nullptr), this);
      break;
    case BlockType::sidebar: {
      const QString title = block.sidebarTitle();
      // An untitled sidebar gets no title widget, so it leaves no empty line.
      _content = new SidebarBox(label(block.variant()), title.isEmpty() ? nullptr : sidebarTitleLine(title),
                                blockText(_options, false, nullptr), nullptr, this);
      break;
    }
    case BlockType::image: {
      BookImageOptions picture{.campaignId = _options.campaignId,
                               .assetId = block.assetId(),
                               .caption = block.caption(),
                               .alt = block.alt(),
                               .size = _options.size,
                               .heightLimit = 480};
      // The label falls back to "View the picture full size" when the block offers no name. The
      // open callback is set only if the block has an asset, so an empty picture block has nothing
      // to open.
      if (_options.openPicture) {
        picture.openLabel = QStringLiteral("View ") + bookPictureName(block).value_or(QStringLiteral("the picture")) +
                            QStringLiteral(" full size");
        picture.openKey = QStringLiteral("book-image-expand-") + block.id();
        if (block.assetId()) picture.open = [open = _options.openPicture, block] { return open(block); };
      }
      _content = new BookImageView(&container, std::move(picture), this);
      break;
    }
    case BlockType::statBlock:
      _content = new StatBlockRow(container, _options.campaignId, statBlockSourceOf(block), _options.size,
                                  statBlockRowActionsOf(block, _options.actions), this);
      break;
    case BlockType::sceneLink:
      _content = new SceneLinkRow(container, _options.campaignId, block, _options.size, _options.actions, this);
      break;
    case BlockType::table:
      _content = new TableBlockRow(container, _options.campaignId, block, _options.size, _options.actions, this);
      break;
  }
  column->addWidget(_content);
}

// ---- scene link ----

SceneLinkRow::SceneLinkRow(platform::ProviderContainer& container, QString campaignId, BookBlock block,
                           BrindleRichSize size, BookBlockActions actions, QWidget* parent)
    : QWidget(parent), _campaignId(std::move(campaignId)), _block(std::move(block)), _size(size),
      _actions(std::move(actions)) {
  setObjectName(_actions.source + QStringLiteral("-scene-link-") + _block.id());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout above has to exist first: fireImmediately runs the callback during this call, and
  // rebuild adds the body to that layout.
  _scenes = container.listen(
      scenesProvider(_campaignId),
      [this](const platform::AsyncValue<std::vector<SceneInfo>>& scenes) {
        // A list that is present is used even if the state also carries an error. Without one, the
        // row counts as loading only while there is no error. The pointer is good for this call
        // alone, and rebuild doesn't keep it.
        rebuild(scenes.value() ? &*scenes.value() : nullptr, !scenes.value() && !scenes.hasError());
      },
      platform::ListenOptions{.fireImmediately = true});
}

void SceneLinkRow::rebuild(const std::vector<SceneInfo>* scenes, bool loading) {
  const std::optional<QString> sceneId = _block.sceneId();
  const SceneInfo* scene = nullptr;
  if (sceneId && scenes) {
    for (const SceneInfo& listed : *scenes) {
      if (listed.id() == *sceneId) {
        scene = &listed;
        break;
      }
    }
  }
  RowLines lines;
  BrindleButton* goTo = nullptr;
  // Checked before the list is considered, so a block with no scene says so at once and never
  // shows "…".
  if (!sceneId) {
    lines = {QStringLiteral("No scene picked yet"), {}, true};
  } else if (!scene) {
    lines = loading ? RowLines{QStringLiteral("\u2026"), {}, true}
                    : RowLines{QStringLiteral("Missing scene"), QStringLiteral("It's no longer one of this campaign's scenes."), true};
  } else {
    const QString label = _block.label();
    // For the scene "Hall" with the label "Down", the lines are "Down" and "Hall"; without a label
    // there is just "Hall".
    lines = label.isEmpty() ? RowLines{scene->name(), {}, false} : RowLines{label, scene->name(), false};
    if (_actions.openScene) {
      goTo = new BrindleButton(QStringLiteral("Go to"), BrindleButtonKind::text);
      goTo->setObjectName(_actions.source + QStringLiteral("-go-to-scene-") + _block.id());
      goTo->setToolTip(QStringLiteral("Look at ") + scene->name() + QStringLiteral(". Your players stay where they are."));
      // Captures a copy of the scene, as `scene` points into a list that may be gone by the time
      // of the press.
      goTo->setOnPressed([open = _actions.openScene, found = *scene] { open(found); });
    }
  }
  replaceBody(this, _body, linkRowBody(icons::scene, lines, _size, goTo, this));
}

QString SceneLinkRow::firstLine() const { return lineOf(_body, "book-row-first"); }
QString SceneLinkRow::secondLine() const { return lineOf(_body, "book-row-second"); }

// ---- roll table ----

TableBlockRow::TableBlockRow(platform::ProviderContainer& container, QString campaignId, BookBlock block,
                             BrindleRichSize size, BookBlockActions actions, QWidget* parent)
    : QWidget(parent), _campaignId(std::move(campaignId)), _block(std::move(block)), _size(size),
      _actions(std::move(actions)) {
  setObjectName(_actions.source + QStringLiteral("-table-") + _block.id());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Works as in SceneLinkRow: the layout comes first, because the first rebuild happens inside
  // this call.
  _tables = container.listen(
      rollTablesProvider(_campaignId),
      [this](const platform::AsyncValue<std::vector<RollTable>>& tables) {
        rebuild(tables.value() ? &*tables.value() : nullptr, !tables.value() && !tables.hasError());
      },
      platform::ListenOptions{.fireImmediately = true});
}

void TableBlockRow::rebuild(const std::vector<RollTable>* tables, bool loading) {
  const std::optional<QString> tableId = _block.tableId();
  const RollTable* table = nullptr;
  if (tableId && tables) {
    for (const RollTable& listed : *tables) {
      if (listed.id() == *tableId) {
        table = &listed;
        break;
      }
    }
  }
  RowLines lines;
  BrindleButton* roll = nullptr;
  // The same order of cases as for scenes: nothing picked, then loading or missing, then found.
  if (!tableId) {
    lines = {QStringLiteral("No table picked yet"), {}, true};
  } else if (!table) {
    lines = loading ? RowLines{QStringLiteral("\u2026"), {}, true}
                    : RowLines{QStringLiteral("Missing table"), QStringLiteral("It's no longer one of this campaign's tables."), true};
  } else {
    // The fallback is used for the tooltip too, so both name the table alike.
    const QString name = table->name().isEmpty() ? QStringLiteral("Untitled table") : table->name();
    lines = {name, table->rowCount(), false};
    if (_actions.rollTable) {
      roll = new BrindleButton(QStringLiteral("Roll"), BrindleButtonKind::text);
      // Keyed by the table's id, whereas "Go to" is keyed by the block's id.
      roll->setObjectName(_actions.source + QStringLiteral("-table-roll-") + table->id());
      // A table without rows keeps its button, but with no handler and a tooltip that says what to
      // do first.
      if (table->rows().empty()) {
        roll->setToolTip(QStringLiteral("Add rows to roll it"));
        roll->setOnPressed({});
      } else {
        roll->setToolTip(QStringLiteral("Roll ") + name + QStringLiteral(": the row goes to chat"));
        // The copy is the table as of this rebuild; a change in the list rebuilds the row and with
        // it the handler.
        roll->setOnPressed([rollTable = _actions.rollTable, found = *table] { rollTable(found); });
      }
    }
  }
  replaceBody(this, _body, linkRowBody(icons::rollTable, lines, _size, roll, this));
}

QString TableBlockRow::firstLine() const { return lineOf(_body, "book-row-first"); }
QString TableBlockRow::secondLine() const { return lineOf(_body, "book-row-second"); }

}  // namespace app
