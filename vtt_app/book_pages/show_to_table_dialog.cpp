/*
 * Lets the GM put a picture on the table from one of three lists, or from a file. The view watches
 * only the list of the tab that is open; a notice from it, or a change of what is on the table,
 * runs refresh(), which turns the list into plain facts and matches them to tiles by key. A
 * pressed tile hands its facts back and ends in show(), which closes the dialog on success and
 * states the problem otherwise. fromFile() uploads first and then takes the same way. The
 * coroutines can outlast the view, so they keep copies and test a QPointer before touching it
 * again.
 */
#include "vtt_app/book_pages/show_to_table_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/state/clock.h"
#include "platform/state/detached_task.h"
#include "vtt_app/api/file_too_big.h"
#include "vtt_app/app/local_days.h"
#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/assets/asset_repository.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book/show_on_table_button.h"
#include "vtt_app/book_pages/book_block_fields.h"
#include "vtt_app/book_pages/extra_page_parts.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/picture_decode.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app {

namespace {

constexpr int showTileGap = 12;
constexpr int showTileTextGap = 6;
constexpr int showMenuBox = 28;
constexpr int showDialogWidth = 632;

QString tabKeyOf(int tab) {
  static const char* const names[] = {"handouts", "book", "images"};
  // The clamp keeps the index inside the three names: 5 gives the key ending in "images", -1 the
  // one ending in "handouts".
  return QStringLiteral("show-to-table-tab-") + QLatin1String(names[std::clamp(tab, 0, 2)]);
}

// Room for two lines of title and one of subtitle.
int showTileTextHeight() {
  const TextTheme& text = appTheme().text;
  // Rounded up, so that a fractional font height doesn't cut the last line. Line heights of 17.5
  // and 14.2 make 49.2, which becomes 50, and 52 with the 2 spare.
  return static_cast<int>(std::ceil(2 * QFontMetricsF(text.bodyMedium.font()).height() +
                                    QFontMetricsF(text.bodySmall.font()).height())) + 2;
}

// The title in at most two lines of `width`, broken at a space where one fits; only a longer one is cut.
QStringList showTileTitleLines(const QString& title, const QFontMetricsF& metrics, double width) {
  if (metrics.horizontalAdvance(title) <= width) return {title};
  int cut = -1;
  // Finds the last space whose left part still fits, so the first line is as full as it can be.
  // With room for "The Old Mill", the title "The Old Mill Road" is tried at 3, 7 and 12; all three
  // fit, so the cut is 12 and "Road" goes on the second line.
  for (int at = title.indexOf(QLatin1Char(' ')); at > 0; at = title.indexOf(QLatin1Char(' '), at + 1)) {
    if (metrics.horizontalAdvance(title.left(at)) > width) break;
    cut = at;
  }
  // No space to break at within the width, as with one very long word: the title stays on a single
  // line and is shortened there.
  if (cut < 0) return {metrics.elidedText(title, Qt::ElideRight, width)};
  return {title.left(cut), metrics.elidedText(title.mid(cut + 1), Qt::ElideRight, width)};
}

}  // namespace

QString handoutTileSubtitle(const Handout& handout, bool onTable, bool shown) {
  // Tested first, because a handout without a picture can't be put on the table, whatever the
  // other two flags say.
  if (!handout.imageAssetId()) return QStringLiteral("No picture");
  if (onTable) return QStringLiteral("On the table now");
  return shown ? QStringLiteral("Shown to players") : QStringLiteral("Hidden");
}

QString blockTileSubtitle(const QString& heading, bool onTable, bool revealed) {
  if (onTable) return QStringLiteral("On the table now");
  return heading + (revealed ? QStringLiteral(" · Shown") : QStringLiteral(" · Hidden"));
}

QString imageTileSubtitle(bool onTable, std::optional<int> days) {
  if (onTable) return QStringLiteral("On the table now");
  if (!days) return QStringLiteral("Never shown");
  // Zero and below both read as today, so a time slightly ahead of this clock doesn't give a
  // negative count. 1 is yesterday, and 5 gives "Shown 5 days ago".
  if (*days <= 0) return QStringLiteral("Shown today");
  if (*days == 1) return QStringLiteral("Shown yesterday");
  return QStringLiteral("Shown %1 days ago").arg(*days);
}

// ---- a tile ----

ShowToTableTile::ShowToTableTile(platform::ProviderContainer& container, QString campaignId, ShowToTableTileFacts facts,
                                 std::function<void(const ShowToTableTileFacts&)> onPress,
                                 std::function<void(const ShowToTableTileFacts&, const QString&)> onMenu, QWidget* parent)
    : QWidget(parent), _container(container), _campaignId(std::move(campaignId)), _onPress(std::move(onPress)) {
  _press = new BrindlePress(this);
  _press->setBuilder([this](QPainter& painter, const QRectF&, const BrindlePressState& state) {
    // With no wash to draw, the painter is left untouched.
    const QColor wash = state.wash();
    if (wash.alpha() == 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(QRectF(_press->rect()), 8, 8);
  });
  _onMenu = std::move(onMenu);
  connect(_press, &BrindlePress::pressStateChanged, this, [this] { refreshMenu(); });
  // The size comes from constants and the text styles, not from the facts, so a tile keeps its
  // place in the grid when its title changes. A title of one line leaves room below.
  setFixedSize(sizeHint());
  // Has to come after _press is made, since setFacts() writes the label, the tooltip and the tap
  // handler to it.
  setFacts(std::move(facts));
}

QSize ShowToTableTile::sizeHint() const { return {tileWidth, pictureHeight + showTileTextGap + showTileTextHeight()}; }

void ShowToTableTile::setFacts(ShowToTableTileFacts facts) {
  // _factsSet lets the first facts through even if they equal a default-made value. After that,
  // equal facts cost nothing, so a refresh of the whole list touches only the tiles that differ.
  if (_factsSet && facts == _facts) return;
  if (_factsSet) ++_updates;
  _factsSet = true;
  _facts = std::move(facts);
  setObjectName(_facts.key);
  if (_facts.menu) makeMenu();
  // Title and subtitle are cut to the tile; both are read out whole.
  setAccessibleName(_facts.title + QStringLiteral(", ") + _facts.subtitle);
  _press->setSemantics(BrindleSemantics{.label = accessibleName(), .tooltip = _facts.tooltip});
  _press->setToolTip(_facts.tooltip);
  // Facts without a source describe something that can't be shown, so the tap handler is taken
  // away. It is set again if a later update brings a source.
  if (_facts.source) {
    _press->setOnTap([this] { press(); });
  } else {
    _press->setOnTap({});
  }
  // Before the first paint no picture is asked for; paintEvent() makes that first call. Later
  // changes of the facts come through here.
  if (_painted) watchPicture();
  refreshMenu();
  update();
}

void ShowToTableTile::makeMenu() {
  // Only table pictures have one; made when first needed, so a tab of handouts makes none.
  if (!_menu) {
    _menu = new BrindleMenuButton(
        icons::more,
        {BrindleMenuItem{.value = QStringLiteral("rename"), .label = QStringLiteral("Rename…"), .key = QStringLiteral("rename")},
         BrindleMenuItem{.value = QStringLiteral("delete"), .label = QStringLiteral("Delete"), .key = QStringLiteral("delete")}},
        this);
    _menu->setTooltip(QStringLiteral("More"));
    _menu->setIconSize(18);
    _menu->menu().setItemHeight(32);
    // Reads _facts when an item is chosen, not when the menu was made, so a renamed picture hands
    // over its present title.
    _menu->setOnSelected([this](const QVariant& value) {
      if (_onMenu) _onMenu(_facts, value.toString());
    });
    // Enter and leave events of the button go to the button itself, so the tile has to filter them
    // to know when the pointer moves onto it or off it.
    _menu->installEventFilter(this);
    connect(&_menu->menu(), &BrindleAnchoredSurface::openChanged, this, [this] { refreshMenu(); });
    _menu->setGeometry(tileWidth - showMenuBox - 4, 4, showMenuBox, showMenuBox);
    _menu->hide();
  }
  // Set on each change of facts, outside the block that makes the menu only once. The key
  // "show-to-table-tile-7" gives the name "table-image-menu-7".
  _menu->setObjectName(QStringLiteral("table-image-menu-") + _facts.key.mid(QStringLiteral("show-to-table-tile-").size()));
}

void ShowToTableTile::press() {
  if (_facts.source && _onPress) _onPress(_facts);
}

void ShowToTableTile::watchPicture() {
  // Nothing to do when the asset is the same and is either still being watched or absent. An asset
  // that is the same but no longer watched goes on and is watched again.
  if (_watched == _facts.assetId && (_pictureWatch.isActive() || !_facts.assetId)) return;
  _watched = _facts.assetId;
  _picture = QImage();
  // The old watch is dropped before a new one begins, so bytes of the former asset can't arrive
  // later and replace the new picture.
  _pictureWatch = {};
  if (!_facts.assetId) return;
  const HandoutImageKey key{.assetId = *_facts.assetId, .campaignId = _campaignId};
  const auto take = [this](const platform::AsyncValue<QByteArray>& bytes) {
    // No value yet, while fetching or after a failure: the picture stays as it is, and the next
    // notice tries again.
    if (!bytes.value()) return;
    // Decoded at the drawn width only, never the whole picture.
    const double ratio = devicePixelRatioF();
    QImage decoded = decodePicture(*bytes.value(), static_cast<int>(std::lround(ratio * tileWidth)));
    // The image has more pixels than the tile has units on a dense screen, and the ratio tells the
    // painter so. At a ratio of 1.5, a tile 100 wide gets an image 150 pixels wide that still
    // measures 100 when drawn.
    if (!decoded.isNull()) decoded.setDevicePixelRatio(ratio);
    _picture = std::move(decoded);
    // Within the first paint the picture is drawn in the same pass, so asking for another would be
    // wasted.
    if (!_painting) update();
  };
  // Listens first and reads afterwards: the listener brings what arrives later, and the read takes
  // bytes that are already there.
  _pictureWatch = _container.listen(handoutImageProvider(key), take);
  take(_container.read(handoutImageProvider(key)));
}

void ShowToTableTile::refreshMenu() {
  if (!_menu) return;
  const BrindlePressState state = _press->pressState();
  // The open menu counts too, or the button would vanish as soon as the pointer left the tile for
  // the menu's items.
  const bool shown = _facts.menu && (state.hovered || state.focused || _menu->underMouse() || _menu->menu().isOpen());
  // isHidden() is the button's own flag and doesn't depend on whether the tile itself is on
  // screen, so the comparison also holds before the dialog is shown.
  if (shown == !_menu->isHidden()) return;
  _menu->setVisible(shown);
  // The plate under the button is painted by the tile, so the tile must repaint when the button
  // comes or goes.
  update();
}

bool ShowToTableTile::eventFilter(QObject* watched, QEvent* event) {
  // Moving from the tile onto its menu button keeps the button.
  if (watched == _menu && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) refreshMenu();
  return QWidget::eventFilter(watched, event);
}

void ShowToTableTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _press->setGeometry(rect());
  if (_menu) {
    _menu->setGeometry(tileWidth - showMenuBox - 4, 4, showMenuBox, showMenuBox);
    // The press area covers the whole tile, so the button must lie above it to receive its own
    // clicks.
    _menu->raise();
  }
}

void ShowToTableTile::paintEvent(QPaintEvent*) {
  // Fetching waits for the first paint, so a tile that is never scrolled into view asks for no
  // picture.
  if (!_painted) {
    // A picture already fetched is drawn in this same frame.
    _painted = true;
    _painting = true;
    watchPicture();
    _painting = false;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area(0, 0, tileWidth, pictureHeight);
  QPainterPath rounded;
  rounded.addRoundedRect(area, 8, 8);
  painter.fillPath(rounded, palette::surfaceContainerLowest);
  if (!_picture.isNull()) {
    // Saved and restored around the clip, which would otherwise also cut away the title and
    // subtitle drawn below the picture.
    painter.save();
    painter.setClipPath(rounded);
    paintPictureCovering(painter, _picture, area);
    painter.restore();
  } else if (!_facts.assetId) {
    // Only for a tile with no asset at all. One whose picture is still on its way shows the bare
    // plate, so no icon flashes up before it. Taking 14 from the centre puts the middle of the 28
    // wide icon there.
    paintIcon(painter, _facts.icon, QRectF(area.center() - QPointF(14, 14), QSizeF(28, 28)), palette::secondary);
  }
  if (_facts.menu && _menu && !_menu->isHidden()) {
    // A dark plate under the menu button, so it reads over any picture.
    QColor plate = palette::surfaceContainerLowest;
    plate.setAlphaF(0.78);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(_menu->geometry()), 6, 6);
  }
  if (_facts.selected) {
    painter.setPen(QPen(palette::primary, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
  const TextTheme& text = appTheme().text;
  double top = pictureHeight + showTileTextGap;
  painter.setFont(text.bodyMedium.font());
  painter.setPen(palette::onSurface);
  const QFontMetricsF titleMetrics(painter.font());
  for (const QString& line : showTileTitleLines(_facts.title, titleMetrics, tileWidth)) {
    painter.drawText(QRectF(0, top, tileWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
    // top moves on by the lines really drawn, so the subtitle follows directly under a title of
    // one line.
    top += titleMetrics.height();
  }
  painter.setFont(text.bodySmall.font());
  painter.setPen(palette::secondary);
  const QFontMetricsF subtitleMetrics(painter.font());
  painter.drawText(QRectF(0, top, tileWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   subtitleMetrics.elidedText(_facts.subtitle, Qt::ElideRight, tileWidth));
}

// ---- the dialog ----

ShowToTableView::ShowToTableView(QWidget* opener, platform::ProviderContainer& container, QString campaignId,
                                     table_state::RevealedBook revealed, TableShower shower,
                                     table_state::ShownHandouts shown, QWidget* parent)
    : QWidget(parent),
      _opener(opener),
      _container(container),
      _campaignId(std::move(campaignId)),
      _revealed(std::move(revealed)),
      _shower(std::move(shower)),
      _shown(std::move(shown)) {
  setObjectName(QStringLiteral("show-to-table-content"));
  const TextTheme& text = appTheme().text;
  const QWidget* window = opener ? opener->window() : nullptr;
  // Leaves 128 of the window's width free. A window 700 wide gives 572; from 760 up the full 632
  // is used, as it is when there is no opener to measure.
  setFixedWidth(std::min(showDialogWidth, (window ? window->width() : 1280) - 128));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  // The values are the tab numbers that tab(), watchTab() and refresh() test for, so the order
  // here can't change without them.
  _tabs = new BrindleSegmented({BrindleSegment{.value = 0, .label = QStringLiteral("Handouts"), .key = tabKeyOf(0)},
                                BrindleSegment{.value = 1, .label = QStringLiteral("Book images"), .key = tabKeyOf(1)},
                                BrindleSegment{.value = 2, .label = QStringLiteral("Shown images"), .key = tabKeyOf(2)}},
                               this);
  _tabs->setOnChanged([this](std::optional<QVariant> value) {
    if (value) chooseTab(value->toInt());
  });
  column->addWidget(_tabs, 0, Qt::AlignLeft);

  _scroll = new QScrollArea(this);
  _scroll->setObjectName(QStringLiteral("show-to-table-scroll"));
  makeScrollClear(*_scroll);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setWidgetResizable(true);
  _scroll->setFixedHeight(160);
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(10);
  _loading = new QProgressBar(body);
  _loading->setObjectName(QStringLiteral("show-to-table-loading"));
  // A range from 0 to 0 makes the bar run without an end, as there is no progress to report for a
  // list.
  _loading->setRange(0, 0);
  _loading->setTextVisible(false);
  _loading->setFixedHeight(4);
  bodyColumn->addWidget(_loading);
  _failed = styledLabel(QString(), text.bodyMedium.withColor(palette::secondary), body);
  _failed->setObjectName(QStringLiteral("show-to-table-failed"));
  _failed->setAlignment(Qt::AlignCenter);
  bodyColumn->addWidget(_failed);
  _empty = styledLabel(QString(), text.bodyMedium.withColor(palette::secondary), body);
  _empty->setObjectName(QStringLiteral("show-to-table-empty"));
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setWordWrap(true);
  bodyColumn->addSpacing(0);
  bodyColumn->addWidget(_empty);
  _emptyFromFile = new BrindleButton(QStringLiteral("From file…"), BrindleButtonKind::tonal, body);
  _emptyFromFile->setObjectName(QStringLiteral("show-to-table-empty-from-file"));
  _emptyFromFile->setIcon(icons::imageUpload);
  bodyColumn->addWidget(_emptyFromFile, 0, Qt::AlignHCenter);
  _grid = new QWidget(body);
  _grid->setObjectName(QStringLiteral("show-to-table-grid"));
  _gridLayout = new WrapLayout(showTileGap, showTileGap, _grid);
  _gridLayout->setContentsMargins(0, 0, 0, 0);
  bodyColumn->addWidget(_grid);
  bodyColumn->addStretch(1);
  setClearScrollWidget(*_scroll, body);
  column->addWidget(_scroll, 1);

  _problem = new ExtraPageProblem(this);
  _problem->setObjectName(QStringLiteral("show-to-table-problem"));
  column->addWidget(_problem);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(12);
  _fromFile = new BrindleButton(QStringLiteral("From file…"), BrindleButtonKind::tonal, this);
  _fromFile->setObjectName(QStringLiteral("show-to-table-from-file"));
  _fromFile->setIcon(icons::imageUpload);
  bottom->addWidget(_fromFile, 0, Qt::AlignVCenter);
  _uploadBlock = new QWidget(this);
  _uploadBlock->setObjectName(QStringLiteral("show-to-table-upload"));
  _uploadBlock->setFixedWidth(280);
  auto* uploadColumn = new QVBoxLayout(_uploadBlock);
  uploadColumn->setContentsMargins(0, 0, 0, 0);
  uploadColumn->setSpacing(6);
  _uploadLine = styledLabel(QString(), text.bodySmall.withColor(palette::secondary), _uploadBlock);
  _uploadLine->setObjectName(QStringLiteral("show-to-table-upload-line"));
  uploadColumn->addWidget(_uploadLine);
  _uploadBar = new QProgressBar(_uploadBlock);
  _uploadBar->setRange(0, 1000);
  _uploadBar->setTextVisible(false);
  _uploadBar->setFixedHeight(4);
  uploadColumn->addWidget(_uploadBar);
  bottom->addWidget(_uploadBlock, 0, Qt::AlignVCenter);
  bottom->addStretch(1);
  auto* close = new BrindleButton(QStringLiteral("Close"), BrindleButtonKind::text, this);
  close->setObjectName(QStringLiteral("show-to-table-close"));
  close->setOnPressed([this] { closeBrindleDialog(this); });
  bottom->addWidget(close, 0, Qt::AlignVCenter);
  column->addLayout(bottom);

  // The table's state: only a change of what is on it rebuilds the tiles.
  _onTable = _shower.onTable();
  // Without a session there is nothing to watch, and the mark stays on what was on the table when
  // the dialog opened.
  if (const std::shared_ptr<CampaignSession>& session = _shower.session()) {
    _stateWatch = session->state().listen([this](const table_state::CampaignState&) { tableChanged(_shower.onTable()); });
  }
  // The callback does nothing; the subscription is held so that the upload provider has a listener
  // for as long as the view exists. fromFile() reads it.
  _uploadHeld = _container.listen(handoutUploadProvider(_campaignId), [](const HandoutUpload&) {});
  _tabWatch = _container.listen(showToTableTabProvider, [this](const int&) { watchTab(); });
  // Comes last because it runs refresh(), which writes to nearly every widget made above.
  watchTab();
}

ShowToTableView::~ShowToTableView() = default;

void ShowToTableView::tableChanged(const std::optional<protocol::OnTableDto>& now) {
  // The campaign state also reports changes that have nothing to do with the table, and those end
  // here.
  if (protocol::OnTableDto::same(now, _onTable)) return;
  _onTable = now;
  refresh();
}

int ShowToTableView::tab() const { return std::clamp(_container.read(showToTableTabProvider), 0, 2); }

// Only writes the choice to the provider. The view follows through _tabWatch, so a press on a
// segment and the call in fromFile() take the same way through watchTab().
void ShowToTableView::chooseTab(int tab) { _container.read(showToTableTabProvider.notifier()).choose(std::clamp(tab, 0, 2)); }

void ShowToTableView::watchTab() {
  const int shownTab = tab();
  _tabs->setSelected(shownTab);
  // Only the tab shown watches its list: the table pictures are fetched again each time their tab shows.
  const auto changed = [this](const auto&) { refresh(); };
  if (shownTab == 0) {
    // Assigning to _listWatch ends the watch on the former tab's list, so there is one at a time.
    _listWatch = _container.listen(handoutsProvider(_campaignId), changed);
  } else if (shownTab == 1) {
    _listWatch = _container.listen(bookProvider(_campaignId), changed);
  } else {
    _listWatch = _container.listen(tableImagesProvider(_campaignId), changed);
  }
  // No tile is carried over between tabs: they go before refresh() matches by key, since the keys
  // of all three lists are built with the same prefix.
  for (ShowToTableTile* gone : _tiles) delete gone;
  _tiles.clear();
  refresh();
}

bool ShowToTableView::onTable(protocol::TableSourceKind kind, const QString& id) const {
  // Kind and id must both match, because a handout, a block and a picture each bring ids of their
  // own. With nothing on the table the answer is false.
  return _onTable && _onTable->source().kind() == kind && _onTable->source().id() == id.toStdString();
}

std::vector<ShowToTableTileFacts> ShowToTableView::handoutFacts(const std::vector<Handout>& handouts) const {
  std::vector<ShowToTableTileFacts> facts;
  facts.reserve(handouts.size());
  for (const Handout& handout : handouts) {
    const bool there = onTable(protocol::TableSourceKind::handout, handout.id());
    // Either source is enough: the handout's own flag, or an entry in the shown handouts given to
    // the dialog.
    const bool shown = handout.shown() || _shown.find(handout.id().toStdString()) != nullptr;
    const QString title = handoutTitleOr(handout.title());
    ShowToTableTileFacts tile{.key = QStringLiteral("show-to-table-tile-") + handout.id(),
                              .assetId = handout.imageAssetId(),
                              .title = title,
                              .subtitle = handoutTileSubtitle(handout, there, shown),
                              .selected = there,
                              .icon = icons::handout};
    if (handout.imageAssetId()) {
      tile.source = protocol::TableSourceDto(protocol::TableSourceKind::handout, handout.id().toStdString());
    } else {
      // No source was set, so the tile takes no tap, and the tooltip tells why.
      tile.tooltip = QStringLiteral("Add a picture to show it on the table");
    }
    facts.push_back(std::move(tile));
  }
  return facts;
}

std::vector<ShowToTableTileFacts> ShowToTableView::bookFacts(const Book& book) const {
  std::vector<ShowToTableTileFacts> facts;
  for (const BookNode& section : book.sections()) {
    const QString heading = section.heading();
    for (const BookBlock& block : book.blocksOf(section.id())) {
      if (block.type() != BlockType::image) continue;
      const auto asset = block.body().find("assetId");
      // The body is free-form JSON, so an image block whose asset id is missing or isn't a string
      // is passed over; get<std::string>() below would throw on another type.
      if (asset == block.body().end() || !asset->is_string()) continue;
      const bool there = onTable(protocol::TableSourceKind::block, block.id());
      facts.push_back(ShowToTableTileFacts{
          .key = QStringLiteral("show-to-table-tile-") + block.id(),
          .assetId = QString::fromStdString(asset->get<std::string>()),
          .title = tableTitleOf(book, block),
          .subtitle = blockTileSubtitle(heading, there, _revealed.isRevealed(block.id().toStdString())),
          .selected = there,
          .icon = icons::imageUpload,
          .source = protocol::TableSourceDto(protocol::TableSourceKind::block, block.id().toStdString())});
    }
  }
  return facts;
}

std::vector<ShowToTableTileFacts> ShowToTableView::imageFacts(const std::vector<TableImage>& images) const {
  std::vector<ShowToTableTileFacts> facts;
  facts.reserve(images.size());
  // "Today" once per build.
  const base::Timestamp now = _container.read(platform::clockProvider)->now();
  const LocalZone zone = LocalZone::system();
  for (const TableImage& image : images) {
    const bool there = onTable(protocol::TableSourceKind::image, image.id);
    // A picture never shown keeps an empty optional, which imageTileSubtitle() words differently
    // from zero days.
    const std::optional<int> days =
        image.lastShownAt ? std::optional<int>(daysBetween(*image.lastShownAt, now, zone)) : std::nullopt;
    facts.push_back(ShowToTableTileFacts{.key = QStringLiteral("show-to-table-tile-") + image.id,
                                         .assetId = image.assetId,
                                         .title = image.name,
                                         .subtitle = imageTileSubtitle(there, days),
                                         .selected = there,
                                         .icon = icons::imageUpload,
                                         .source = protocol::TableSourceDto(protocol::TableSourceKind::image,
                                                                            image.id.toStdString()),
                                         .menu = true});
  }
  return facts;
}

void ShowToTableView::refresh() {
  const int shownTab = tab();
  bool loading = false;
  std::optional<QString> failed;
  std::optional<std::vector<ShowToTableTileFacts>> facts;
  QString emptyText;
  if (shownTab == 0) {
    const auto& state = _container.read(handoutsProvider(_campaignId));
    // The value is tested before the error, so a list that is already there stays on screen even
    // if its state also carries an error.
    if (state.value()) facts = handoutFacts(*state.value());
    else if (state.hasError()) failed = QStringLiteral("Couldn't load the handouts.");
    else loading = true;
    emptyText = QStringLiteral("No handouts yet. Add them in the book, under Handouts.");
  } else if (shownTab == 1) {
    const auto& state = _container.read(bookProvider(_campaignId));
    if (state.value()) facts = bookFacts(*state.value());
    else if (state.hasError()) failed = QStringLiteral("Couldn't load the book.");
    else loading = true;
    emptyText = QStringLiteral("No images in the book yet.");
  } else {
    const auto& state = _container.read(tableImagesProvider(_campaignId));
    if (state.value()) facts = imageFacts(*state.value());
    else if (state.hasError()) failed = QStringLiteral("Couldn't load the pictures.");
    else loading = true;
    emptyText = QStringLiteral("Pictures you show from a file are kept here.");
  }
  _loading->setVisible(loading);
  _failed->setVisible(failed.has_value());
  _failed->setText(failed.value_or(QString()));
  // Facts exist only once the list has arrived, so the empty text doesn't appear while it is
  // loading or after it failed.
  const bool empty = facts && facts->empty();
  _empty->setVisible(empty);
  _empty->setText(emptyText);
  _emptyFromFile->setVisible(empty && shownTab == 2);
  // While loading or after a failure this passes an empty list, which removes the tiles that are
  // there.
  refreshTiles(facts.value_or(std::vector<ShowToTableTileFacts>{}));
  _grid->setVisible(facts && !facts->empty());
  // As tall as the rows of tiles, between 160 and 420.
  const int rowsHeight = _grid->isVisibleTo(this) ? _gridLayout->heightForWidth(maximumWidth()) + 4 : 0;
  // Rows that need 300 give 300. No rows give 160, and 900 gives 420 with the rest reached by
  // scrolling.
  _scroll->setFixedHeight(std::clamp(rowsHeight, 160, 420));
  refreshBottom();
}

// Keeps the tile of each key that is still present, so its fetched picture and hover state survive
// a refresh. The layout is filled again only when a tile was made, moved or removed.
void ShowToTableView::refreshTiles(const std::vector<ShowToTableTileFacts>& facts) {
  std::vector<ShowToTableTile*> next;
  next.reserve(facts.size());
  bool reordered = false;
  for (std::size_t at = 0; at < facts.size(); ++at) {
    const ShowToTableTileFacts& fact = facts[at];
    // Entries already claimed in this pass are null, hence the test for tile before its facts are
    // read.
    const auto found = std::find_if(_tiles.begin(), _tiles.end(),
                                    [&fact](ShowToTableTile* tile) { return tile && tile->facts().key == fact.key; });
    ShowToTableTile* tile = nullptr;
    if (found != _tiles.end()) {
      tile = *found;
      *found = nullptr;
      // The slot was emptied just before, so what is left in _tiles after the loop is exactly the
      // tiles whose keys are gone.
      tile->setFacts(fact);
    } else {
      const QPointer<ShowToTableView> self = this;
      tile = new ShowToTableTile(
          _container, _campaignId, fact, [self](const ShowToTableTileFacts& pressed) { if (self) self->pressed(pressed); },
          [self](const ShowToTableTileFacts& chosen, const QString& choice) {
            if (self) platform::detach(self->menuChosen(chosen, choice), "A table picture's menu", AppLog::shared().failureSink("app"));
          },
          _grid);
      ++_tilesMade;
      reordered = true;
    }
    // A kept tile may still have moved. From a, b, c to a, c, the tile c is found at 2 but belongs
    // at 1, so the layout has to be filled again.
    if (at >= _tiles.size() || found == _tiles.end() || static_cast<std::size_t>(found - _tiles.begin()) != at) reordered = true;
    next.push_back(tile);
  }
  for (ShowToTableTile* gone : _tiles) {
    if (gone) {
      delete gone;
      reordered = true;
    }
  }
  _tiles = std::move(next);
  // takeAt() hands back the layout's item, and deleting that leaves the tile itself alive to be
  // added again in the new order.
  if (reordered) {
    while (_gridLayout->count() > 0) delete _gridLayout->takeAt(0);
    for (ShowToTableTile* tile : _tiles) _gridLayout->addWidget(tile);
  }
}

void ShowToTableView::refreshBottom() {
  const bool uploading = _progress.has_value();
  _fromFile->setVisible(!uploading);
  _uploadBlock->setVisible(uploading);
  const auto start = [this] { platform::detach(fromFile(), "Showing a picture from a file", AppLog::shared().failureSink("app")); };
  // The handlers are set here and not once, so this must run whenever _busy or _progress changes.
  // setProblem() ends here for that reason, even when it is given no problem.
  _fromFile->setOnPressed(_busy ? std::function<void()>() : std::function<void()>(start));
  _emptyFromFile->setOnPressed(uploading ? std::function<void()>() : std::function<void()>(start));
  if (uploading) {
    // Both values go into one arg() call, which fills the two places in a single pass, so a file
    // name that itself contains "%2" stays as it is. A progress of 0.42 reads 42% and sets the bar
    // to 420 of 1000.
    const QString line = QStringLiteral("Uploading %1… %2%").arg(_uploadName, QString::number(qRound(*_progress * 100)));
    _uploadLine->setText(QFontMetricsF(_uploadLine->font()).elidedText(line, Qt::ElideRight, 280));
    _uploadLine->setToolTip(line);
    _uploadBar->setValue(static_cast<int>(std::lround(*_progress * 1000)));
  }
  _problem->setProblem(_problemText);
}

void ShowToTableView::setProblem(std::optional<QString> problem) {
  _problemText = std::move(problem);
  refreshBottom();
}

void ShowToTableView::pressed(const ShowToTableTileFacts& facts) {
  if (!facts.source) return;
  platform::detach(show(*facts.source, facts.title), "Showing a picture on the table", AppLog::shared().failureSink("app"));
}

// The arguments are taken by value, because the coroutine goes on after its caller has returned
// and references could then dangle.
QCoro::Task<> ShowToTableView::show(protocol::TableSourceDto source, QString title) {
  // One picture at a time: a second press while the first is under way is dropped.
  if (_busy) co_return;
  const QPointer<ShowToTableView> self = this;
  _busy = true;
  setProblem(std::nullopt);
  // _opener turns null when that widget is destroyed, and the view then takes its place.
  QWidget* context = _opener ? _opener.data() : static_cast<QWidget*>(this);
  // A copy in the coroutine's own frame, so the call below can finish even if the view and its
  // _shower are gone by then.
  const TableShower shower = _shower;
  const std::optional<QString> problem = co_await shower.show(context, std::move(source), std::move(title), false);
  if (!self) co_return;
  // No problem means it worked. _busy stays set, so nothing else can be started while the dialog
  // closes.
  if (!problem) {
    closeBrindleDialog(this);
    co_return;
  }
  _busy = false;
  setProblem(problem);
}

QCoro::Task<> ShowToTableView::fromFile() {
  const QPointer<ShowToTableView> self = this;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  const std::optional<QString> path = co_await container.read(pickHandoutImageProvider)();
  // An empty path means that no file was picked; nothing has changed yet, so there is nothing to
  // undo.
  if (!self || !path) co_return;
  const QString name = TableImage::nameOf(*path);
  const HandoutUpload upload = container.read(handoutUploadProvider(campaignId));
  const std::shared_ptr<TableImagesRepository> images = container.read(tableImagesRepositoryProvider);
  const std::shared_ptr<const AssetRepository> assets = container.read(assetRepositoryProvider);
  _progress = 0.0;
  // Splits at both kinds of slash, so "maps\\cellar.png" and "maps/cellar.png" both give
  // "cellar.png".
  _uploadName = path->split(QRegularExpression(QStringLiteral("[/\\\\]"))).last();
  // Clears an old problem and also redraws the bottom row, which swaps the button for the bar now
  // that _progress is set.
  setProblem(std::nullopt);
  const std::function<void(double)> progress = [self](double fraction) {
    // A report that arrives after _progress was reset is ignored, or the bar would come back when
    // the upload is over.
    if (!self || !self->_progress) return;
    self->_progress = fraction;
    self->refreshBottom();
  };
  std::optional<QString> assetId;
  std::optional<TableImage> added;
  std::optional<QString> problem;
  try {
    // The two optionals record how far it got. assetId without added means that the file was
    // stored but the entry for it was not, which is the case cleaned up below.
    assetId = co_await upload(*path, progress);
    added = co_await images->add(campaignId, *assetId, name);
    if (self) container.invalidate(tableImagesProvider(campaignId));
  } catch (const FileTooBig&) {
    problem = QStringLiteral("That file is over 20 MB.");
  } catch (const UnsupportedImageException&) {
    problem = QStringLiteral("That isn't a PNG, JPEG or WebP image.");
  } catch (...) {
    problem = QStringLiteral("Couldn't upload it. Check your connection and try again.");
  }
  // An upload that no table picture refers to is not left behind.
  if (assetId && !added) {
    // The values are passed as parameters and not captured: the lambda object is gone at the end
    // of this statement, while parameters are kept in the coroutine's frame. A failed removal is
    // swallowed, as the problem of the upload itself is the one to show.
    platform::detach([](std::shared_ptr<const AssetRepository> repository, QString campaign, QString asset) -> QCoro::Task<> {
      try {
        co_await repository->remove(std::move(campaign), std::move(asset));
      } catch (...) {
      }
    }(assets, campaignId, *assetId), "Deleting an unused upload", {});
  }
  // Placed after the clean-up, so an unused upload is removed even if the dialog was closed in the
  // meantime.
  if (!self) co_return;
  // Reset before setProblem(), whose redraw then brings the button back in place of the bar.
  _progress.reset();
  setProblem(problem);
  if (!added) co_return;
  // Changes the tab before showing, so if show() fails the dialog stays open on the tab of the new
  // picture, and it can be pressed there again.
  chooseTab(2);
  co_await show(protocol::TableSourceDto(protocol::TableSourceKind::image, added->id.toStdString()), added->name);
}

QCoro::Task<> ShowToTableView::menuChosen(ShowToTableTileFacts facts, QString choice) {
  const QPointer<ShowToTableView> self = this;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  // The facts carry no id of their own, so it is cut out of the key: "show-to-table-tile-7" gives
  // "7".
  const QString imageId = facts.key.mid(QStringLiteral("show-to-table-tile-").size());
  const std::shared_ptr<TableImagesRepository> images = container.read(tableImagesRepositoryProvider);
  if (choice == QStringLiteral("rename")) {
    // Captures copies and the container, but not this, so a rename under way doesn't depend on the
    // view.
    const NameSaver save = [&container, images, campaignId, imageId](QString name) -> QCoro::Task<void> {
      co_await images->rename(campaignId, imageId, std::move(name));
      container.invalidate(tableImagesProvider(campaignId));
    };
    co_await askForName(this, QStringLiteral("Rename picture"), QStringLiteral("Save"), QString(), facts.title, save);
  } else if (choice == QStringLiteral("delete")) {
    const bool yes = co_await confirm(this, QStringLiteral("It's taken down if it's on the table."),
                                      QStringLiteral("Delete ") + facts.title + QLatin1Char('?'), QStringLiteral("Delete"));
    // The view may have been closed while the question was open, and this is used again below.
    if (!self || !yes) co_return;
    // Kept in a named local, because a coroutine made from a lambda reaches its captures through
    // the lambda object. This frame holds it until guarded() has finished.
    const std::function<QCoro::Task<>()> removing = [&container, images, campaignId, imageId]() -> QCoro::Task<> {
      co_await images->remove(campaignId, imageId);
      container.invalidate(tableImagesProvider(campaignId));
    };
    co_await guarded(this, removing);
  }
}

ShowToTableTile* ShowToTableView::tile(const QString& id) const {
  const QString key = QStringLiteral("show-to-table-tile-") + id;
  // Searches the open tab only, as the tiles of the others don't exist; an id from another list
  // gives null.
  for (ShowToTableTile* one : _tiles) {
    if (one->facts().key == key) return one;
  }
  return nullptr;
}

std::vector<ShowToTableTile*> ShowToTableView::tiles() const { return _tiles; }

QCoro::Task<> showShowToTableDialog(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                                    table_state::RevealedBook revealed, TableShower shower,
                                    table_state::ShownHandouts shown) {
  // context serves as the opener: its window limits the width, and show() uses it for as long as
  // it exists.
  auto* content = new ShowToTableView(context, container, std::move(campaignId), std::move(revealed), std::move(shower),
                                        std::move(shown));
  auto dialog = std::make_unique<BrindleDialog>(QStringLiteral("Show to table"), content);
  dialog->setObjectName(QStringLiteral("show-to-table-dialog"));
  co_await showBrindleDialog<bool>(context, std::move(dialog));
}

}  // namespace app
