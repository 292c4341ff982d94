/*
 * Shows a campaign's token images as tiles that can be dragged or clicked onto the map, given to
 * selected tokens, uploaded and deleted. Listeners on the image list, the selection, the scene and
 * the settings lead to rebuild(), which takes a snapshot with now() and has build() make a new
 * card only if the snapshot differs. Picture bytes are kept in the panel, outside the card, so a
 * new card need not read them again. Uploading and deleting do not edit the list; they invalidate
 * it, and the listener brings the new one. Work that may outlast the panel holds a weak reference
 * to _alive and tests it before using the panel.
 */
#include "vtt_app/scenes/token_library_panel.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <set>

#include "platform/state/detached_task.h"
#include "tabletop_core/token_transforms.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/assets/scene_uploads.h"
#include "vtt_app/assets/token_image_tile.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/settings/table_settings.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"
#include "vtt_app/tabletop/tabletop_screen/token_drop.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_spinner.h"
#include "vtt_app/ui/file_chooser.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app {

namespace {

// The reverse of placeAs(): these words are both the stored setting and the values of the
// segments, so the three places have to agree.
QString layerName(tabletop::SceneLayer layer) {
  if (layer == tabletop::SceneLayer::map) return QStringLiteral("map");
  if (layer == tabletop::SceneLayer::overhead) return QStringLiteral("overhead");
  return QStringLiteral("token");
}

// Starts a drag of the tile's picture once a press moved past the drag distance.
class PictureDrag final : public QObject {
 public:
  // The filter is a child of its tile and goes with it. The drop is passed as a function, called
  // when a drag really starts.
  PictureDrag(TokenImageTile* tile, std::function<TokenDrop()> drop) : QObject(tile), _tile(tile), _drop(std::move(drop)) {
    tile->installEventFilter(this);
  }

 protected:
  // Returns false for nearly everything, so the tile still sees its own presses and clicks; just
  // the move that starts a drag is swallowed. The distance is the sum of both directions: with a
  // drag distance of 10, 6 across and 4 down is enough.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != _tile) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() == Qt::LeftButton) _pressedAt = press->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
      // Without this, a pointer moving over the tile after a finished click could start a drag.
      _pressedAt.reset();
    } else if (event->type() == QEvent::MouseMove && _pressedAt) {
      const auto* move = static_cast<QMouseEvent*>(event);
      if ((move->globalPosition().toPoint() - *_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before drag(), because exec() runs an event loop of its own and a further move
        // arriving there must not start a second drag.
        _pressedAt.reset();
        drag();
        return true;
      }
    }
    return false;
  }

 private:
  void drag() {
    // The picture itself follows the pointer, rounded and a little see-through.
    QPixmap face(TokenLibraryPanel::tileSize, TokenLibraryPanel::tileSize);
    // A new pixmap has undefined contents, and the corners outside the rounded clip are not
    // painted over.
    face.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is handed to the drag.
      QPainter painter(&face);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setOpacity(0.85);
      QPainterPath clip;
      clip.addRoundedRect(QRectF(face.rect()), 6, 6);
      painter.setClipPath(clip);
      _tile->render(&painter);
    }
    // The parent is the application and not the tile, since the tile's card can be replaced while
    // the drag is under way.
    auto* drag = new QDrag(QApplication::instance());
    drag->setMimeData(new TokenDropMime(_drop()));
    drag->setPixmap(face);
    drag->setHotSpot(QPoint(face.width() / 2, face.height() / 2));
    // Blocks until the drop or the cancel. By then the tile and this filter may be gone, so
    // nothing of theirs is used afterwards.
    drag->exec(Qt::CopyAction);
  }

  TokenImageTile* _tile;
  std::function<TokenDrop()> _drop;
  std::optional<QPoint> _pressedAt;
};

}  // namespace

// The listeners fire for many changes that do not concern the card, such as a token that moves;
// the comparison in rebuild() filters those out. The last call draws the first card, as there is
// no earlier snapshot to match.
TokenLibraryPanel::TokenLibraryPanel(TokenLibraryHost host, QWidget* parent) : QWidget(parent), _host(std::move(host)) {
  setObjectName(QStringLiteral("token-library"));
  setFixedWidth(cardWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const QString campaignId = _host.uploads->campaignId();
  _list = _host.container.listen(tokenImagesProvider(campaignId), [this](const platform::AsyncValue<std::vector<AssetSummary>>&) { rebuild(); });
  _selection = _host.game.toolContext().selection.listen([this](const tabletop::Selection&) { rebuild(); });
  _scene = _host.game.scene().listen([this](const std::optional<tabletop::SceneModel>&) { rebuild(); });
  _settings = _host.game.settings().listen([this] { rebuild(); });
  rebuild();
}

TokenLibraryPanel::~TokenLibraryPanel() { *_alive = false; }

// A setting that is absent or holds an unknown word counts as the token layer.
tabletop::SceneLayer TokenLibraryPanel::placeAs(const std::optional<QString>& setting) {
  if (setting == QStringLiteral("map")) return tabletop::SceneLayer::map;
  if (setting == QStringLiteral("overhead")) return tabletop::SceneLayer::overhead;
  return tabletop::SceneLayer::token;
}

// Gives the image that the whole selection has in common. Tokens with images a and a leave one
// entry in the set and give a; images a and b, or a and none, leave two and give nothing. An empty
// selection leaves no entry and gives nothing either.
std::optional<std::string> TokenLibraryPanel::sharedImage(TabletopGame& game) {
  const std::optional<tabletop::SceneModel>& scene = game.scene().value();
  std::set<std::optional<std::string>> images;
  for (const std::string& id : game.toolContext().selection.value().ids()) {
    // An id with no token in the scene counts as a token without an image.
    const tabletop::TokenModel* token = scene ? scene->tokens().find(id) : nullptr;
    images.insert(token ? token->imageAssetId() : std::nullopt);
  }
  if (images.size() != 1) return std::nullopt;
  return *images.begin();
}

// Gathers everything the card depends on into one value that can be compared. Whatever build() is
// to show has to be part of it, or a change of it would not lead to a new card.
TokenLibraryPanel::Shown TokenLibraryPanel::now() const {
  Shown shown;
  const platform::AsyncValue<std::vector<AssetSummary>>& list = _host.container.read(tokenImagesProvider(_host.uploads->campaignId()));
  shown.loaded = list.hasValue();
  // A value wins over an error, so pictures that are already there stay when a later load fails.
  if (list.value()) {
    shown.pictures = *list.value();
  } else if (list.hasError()) {
    shown.failure = describeError(list.exception());
  }
  shown.layer = placeAs(_host.game.settings()[table_keys::libraryPlaceAs]);
  shown.selected = _host.game.toolContext().selection.value().ids().size();
  shown.shared = sharedImage(_host.game);
  shown.uploading = _uploading;
  return shown;
}

void TokenLibraryPanel::rebuild() {
  Shown shown = now();
  if (_shown == shown) return;
  // Stored before build(), which reads its data from _shown.
  _shown = std::move(shown);
  build();
}

void TokenLibraryPanel::build() {
  // The old card goes later: a drag from one of its tiles may still be running.
  if (_card) {
    // Hidden at once, so the layout gives its room to the new card while the old one waits to be
    // deleted.
    _card->hide();
    _card->deleteLater();
  }
  const TextTheme& text = appTheme().text;
  const Shown& shown = *_shown;
  _card = new QWidget(this);
  layout()->addWidget(_card);
  auto* column = new QVBoxLayout(_card);
  column->setContentsMargins(0, 4, 0, 8);
  column->setSpacing(8);
  column->addWidget(styledLabel(QStringLiteral("Token images"), text.titleSmall, _card));
  auto* placeRow = new QHBoxLayout;
  placeRow->setSpacing(8);
  placeRow->addWidget(styledLabel(QStringLiteral("Place as"), text.labelMedium.withColor(palette::secondary), _card));
  auto* segments = new BrindleSegmented(
      {{.value = QStringLiteral("token"), .label = QStringLiteral("Token"), .key = QStringLiteral("place-as-token")},
       {.value = QStringLiteral("map"), .label = QStringLiteral("Background"), .tooltip = QStringLiteral("A prop under the tokens"),
        .key = QStringLiteral("place-as-map")},
       {.value = QStringLiteral("overhead"), .label = QStringLiteral("Overhead"),
        .tooltip = QStringLiteral("A prop over the tokens: a roof"), .key = QStringLiteral("place-as-overhead")}},
      _card);
  segments->setObjectName(QStringLiteral("token-library-place-as"));
  segments->setDense(true);
  segments->setSelected(layerName(shown.layer));
  TabletopGame& game = _host.game;
  // Setting the value can come back through the settings listener and replace the card that holds
  // these segments while this handler is still running; the late deletion in build() covers that
  // too. The handler captures the game and not the panel.
  segments->setOnChanged([&game](std::optional<QVariant> value) {
    if (value) game.settings().set(table_keys::libraryPlaceAs, value->toString());
  });
  placeRow->addWidget(segments, 1);
  column->addLayout(placeRow);
  // Three cases: nothing selected explains dragging and clicking, one selected says "token", two
  // or more say "tokens".
  const QString hint = shown.selected > 0 ? QStringLiteral("Shift-click to give the selected ") +
                                                (shown.selected == 1 ? QStringLiteral("token") : QStringLiteral("tokens")) +
                                                QStringLiteral(" an image.")
                                          : QStringLiteral("Drag one onto the map, or click to place it in the middle.");
  QLabel* hintLabel = styledLabel(hint, text.bodySmall.withColor(palette::secondary), _card);
  hintLabel->setObjectName(QStringLiteral("token-library-hint"));
  hintLabel->setWordWrap(true);
  column->addWidget(hintLabel);
  // Without a list there are neither tiles nor an upload button, just the reason. A failure is
  // named in the error colour, otherwise the list is still loading.
  if (!shown.loaded) {
    QLabel* state = styledLabel(shown.failure ? QStringLiteral("Couldn't load them: ") + *shown.failure : QStringLiteral("Loading\u2026"),
                                text.bodySmall.withColor(shown.failure ? palette::error : palette::secondary), _card);
    state->setObjectName(QStringLiteral("token-library-state"));
    state->setWordWrap(true);
    column->addWidget(state);
    column->addStretch(1);
    return;
  }
  auto* tiles = new QWidget(_card);
  tiles->setObjectName(QStringLiteral("token-library-tiles"));
  auto* wrap = new WrapLayout(6, 6, tiles);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (const AssetSummary& picture : shown.pictures) {
    // A tile is marked when the selected tokens share its image; with a mixed or empty selection
    // no tile is.
    wrap->addWidget(tileOf(picture, shown.shared && *shown.shared == picture.id.toStdString(), tiles));
  }
  // While a file uploads the button is disabled and shows a spinner in place of its icon.
  auto* uploadButton = new BrindleButton(QString(), BrindleButtonKind::outlined, tiles);
  uploadButton->setObjectName(QStringLiteral("token-library-upload"));
  uploadButton->setFixedSize(tileSize, tileSize);
  uploadButton->setToolTip(QStringLiteral("Upload a token image"));
  if (shown.uploading) {
    auto* centre = new QHBoxLayout(uploadButton);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(new BrindleSpinner(16, palette::primary, uploadButton), 0, Qt::AlignCenter);
  } else {
    uploadButton->setIcon(icons::imageUpload);
    const std::weak_ptr<bool> alive = _alive;
    uploadButton->setOnPressed([this, alive] {
      if (!alive.expired()) platform::detach(upload(), "Uploading a token image", {});
    });
  }
  wrap->addWidget(uploadButton);
  column->addWidget(tiles);
  column->addStretch(1);
}

QWidget* TokenLibraryPanel::tileOf(const AssetSummary& picture, bool selected, QWidget* parent) {
  // Held weakly on purpose: a strong copy inside the tile's closures would keep the flag from
  // expiring, and expired() is what they test.
  const std::weak_ptr<bool> alive = _alive;
  auto* tile = new TokenImageTile({.selected = selected,
                                   .onTap =
                                       [this, alive, picture] {
                                         // The modifier is read at the moment of the tap, and the
                                         // picture is a copy, since the list may have been
                                         // replaced since the tile was made.
                                         if (!alive.expired()) pick(picture, QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
                                       },
                                   .onDelete =
                                       [this, alive, picture] {
                                         if (!alive.expired()) platform::detach(remove(picture), "Deleting a token image", {});
                                       },
                                   .tooltip = picture.name,
                                   .size = tileSize},
                                  parent);
  tile->setObjectName(QStringLiteral("token-image-") + picture.id);
  bytesOf(picture.id, tile);
  new PictureDrag(tile, [this, alive, picture] {
    // The drop may land after the tile is gone. It therefore carries its own copy of the picture
    // and uses the panel, not the tile, to place it.
    return TokenDrop{.allowedAt = {}, .place = [this, alive, picture](tabletop::WorldPoint point) {
                       if (!alive.expired()) place(picture, point);
                     }};
  });
  return tile;
}

// An asset is in one of three states. With no entry in _bytes a read starts; an entry that is
// still empty means a read is running and the tile joins the queue; a filled entry gives the
// picture at once. A card rebuilt during a read thus adds its tiles to the same queue and starts
// no second read.
void TokenLibraryPanel::bytesOf(const QString& assetId, TokenImageTile* tile) {
  auto found = _bytes.find(assetId);
  if (found != _bytes.end()) {
    if (*found->second) {
      tile->setPicture(**found->second);
    } else {
      _waiting[assetId].emplace_back(tile);
    }
    return;
  }
  // Each picture is read once while the panel lives.
  auto bytes = std::make_shared<std::optional<QByteArray>>();
  _bytes.emplace(assetId, bytes);
  _waiting[assetId].emplace_back(tile);
  const std::weak_ptr<bool> alive = _alive;
  std::shared_ptr<RemoteAssetSource> cache = _host.uploads->cache();
  // The lambda captures nothing and takes parameters instead. Parameters are copied into the
  // coroutine's frame, while captures would vanish with the temporary lambda at the first
  // suspension.
  platform::detach(
      [](std::shared_ptr<RemoteAssetSource> cache, QString assetId, std::shared_ptr<std::optional<QByteArray>> bytes,
         std::weak_ptr<bool> alive, TokenLibraryPanel* panel) -> QCoro::Task<> {
        QByteArray read;
        bool failed = false;
        try {
          const tabletop::AssetKey key(assetId.toStdString(), "image");
          read = co_await cache->read(key);
        } catch (...) {
          failed = true;
        }
        *bytes = read;
        // The panel pointer may be used only below this line. The bytes above are held by a shared
        // pointer and can be written either way.
        if (alive.expired()) co_return;
        for (const QPointer<TokenImageTile>& waiting : panel->_waiting[assetId]) {
          // Tiles of a replaced card may have been deleted during the read; their QPointer is then
          // null.
          if (!waiting) continue;
          if (failed) {
            waiting->setFailed();
          } else {
            waiting->setPicture(read);
          }
        }
        // The queue has been served. Tiles made from now on find the filled entry in _bytes.
        panel->_waiting.erase(assetId);
      }(cache, assetId, bytes, alive, this),
      "Reading a token image", {});
}

// Reads the layer when the picture is placed, so a tile follows the setting of that moment. A
// token gets no size here; a prop on the map or overhead layer gets one worked out from the
// picture's pixels and the grid.
void TokenLibraryPanel::place(const AssetSummary& picture, tabletop::WorldPoint point) {
  const tabletop::SceneLayer layer = placeAs(_host.game.settings()[table_keys::libraryPlaceAs]);
  TokenCreation creation{.imageAssetId = picture.id.toStdString(), .layer = layer};
  // A missing name and an empty one are treated alike and replaced by "Token" or "Prop".
  std::string name = picture.name ? picture.name->toStdString() : std::string();
  if (layer == tabletop::SceneLayer::token) {
    if (name.empty()) name = "Token";
  } else {
    if (name.empty()) name = "Prop";
    const std::optional<tabletop::SceneModel>& scene = _host.game.scene().value();
    // Without a scene there is no grid to ask, and a cell counts as 70.
    const double cell = scene ? scene->grid().cellSize() : 70;
    const auto side = [](const std::optional<int>& pixels) {
      // Widens the number and keeps an unknown side unknown, instead of turning it into 0.
      return pixels ? std::optional<std::int64_t>(*pixels) : std::nullopt;
    };
    creation.width = tabletop::TokenTransforms::cellsFor(side(picture.width), cell);
    creation.height = tabletop::TokenTransforms::cellsFor(side(picture.height), cell);
  }
  _host.game.tokenInteraction().create(point, name, creation);
}

void TokenLibraryPanel::pick(const AssetSummary& picture, bool shift) {
  // The selection is checked at the click. Shift with nothing selected falls through and places
  // the picture like a plain click.
  if (shift && !_host.game.toolContext().selection.value().isEmpty()) {
    _host.game.tokenInteraction().setSelectionImage(picture.id.toStdString());
    return;
  }
  place(picture, _host.game.tabletopCamera().viewCentre());
}

// Marks the list as stale; the new one arrives through the listener set up in the constructor.
void TokenLibraryPanel::refresh() { _host.container.invalidate(tokenImagesProvider(_host.uploads->campaignId())); }

QCoro::Task<> TokenLibraryPanel::upload() {
  const std::weak_ptr<bool> alive = _alive;
  std::optional<QString> path;
  // A chooser supplied by the host takes the place of the file dialog.
  if (_host.chooseFile) {
    path = co_await _host.chooseFile();
  } else {
    FileTypeGroup images{QStringLiteral("Images"), {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp")}};
    path = co_await chooseOneFile(this, std::move(images));
  }
  if (!path || alive.expired()) co_return;
  // Set once a file has been chosen, so cancelling the dialog shows no spinner. rebuild() has to
  // follow, because no listener watches this field.
  _uploading = true;
  rebuild();
  // A copy of its own keeps the uploader alive for the length of the upload, even if the panel
  // goes first.
  std::shared_ptr<SceneUploads> uploads = _host.uploads;
  std::exception_ptr failure;
  try {
    co_await uploads->uploadTokenImage(*path);
  } catch (...) {
    // Kept for later, so that one test of alive below covers success and failure before either
    // touches the panel.
    failure = std::current_exception();
  }
  if (alive.expired()) co_return;
  if (failure) {
    showError(this, failure);
  } else {
    refresh();
  }
  // Cleared on both outcomes; otherwise the next snapshot would still report an upload and the
  // button would keep its spinner.
  _uploading = false;
  rebuild();
}

// The picture is taken by value, because the tile and the list it came from may be gone by the
// time the question is answered.
QCoro::Task<> TokenLibraryPanel::remove(AssetSummary picture) {
  const std::weak_ptr<bool> alive = _alive;
  const QString title = picture.name ? QStringLiteral("Delete ") + *picture.name + QStringLiteral("?") : QStringLiteral("Delete this image?");
  bool confirmed = false;
  if (_host.confirmDelete) {
    confirmed = co_await _host.confirmDelete(this, title);
  } else {
    confirmed = co_await confirm(this, QStringLiteral("Tokens and characters using it will show no image."), title,
                                 QStringLiteral("Delete"), QStringLiteral("Cancel"));
  }
  if (!confirmed || alive.expired()) co_return;
  std::shared_ptr<const AssetRepository> repository = _host.uploads->repository();
  const QString campaignId = _host.uploads->campaignId();
  // Set after the repository call has returned without throwing. The list is refreshed on this
  // flag alone, so a failed deletion leaves it as it was. The action may hold a reference to it,
  // since this coroutine waits for guarded() to finish.
  bool deleted = false;
  std::function<QCoro::Task<>()> action = [repository, campaignId, id = picture.id, &deleted]() -> QCoro::Task<> {
    co_await repository->remove(campaignId, id);
    deleted = true;
  };
  co_await guarded(this, std::move(action));
  if (deleted && !alive.expired()) refresh();
}

void TokenLibraryPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A repeated show event without a hide in between asks for nothing new.
  if (_visible) return;
  _visible = true;
  // Back in view: pictures may have been uploaded elsewhere meanwhile.
  const std::weak_ptr<bool> alive = _alive;
  // Waits for the next turn of the event loop and looks again, so a panel that is shown and hidden
  // at once causes no reload.
  QTimer::singleShot(0, this, [this, alive] {
    if (!alive.expired() && _visible) refresh();
  });
}

void TokenLibraryPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Lets the next show event count as a return and refresh the list.
  _visible = false;
}

}  // namespace app
