/*
 * Draws one scene of a campaign as a row with a drag handle, a map thumbnail, a name over a
 * subtitle, an actions menu and a chevron. The row carries out nothing itself: taps, menu choices,
 * drags and Alt+arrow steps all go to the callbacks in Actions, and a callback left unset is
 * skipped. What it shows comes from Facts, and setFacts is the one way to change them, refreshing
 * thumbnail, semantics and menu together. The thumbnail follows its own watch on the map's bytes
 * and shows a drawn placeholder until a picture decodes.
 */
#include "vtt_app/hall/campaign_screen.h"

#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/book_reader_screen.h"
#include "vtt_app/characters/characters_screen.h"
#include "vtt_app/campaigns/campaign_actions.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/hall/campaign_book_row.h"
#include "vtt_app/hall/campaign_settings_screen.h"
#include "vtt_app/hall/cover_picker.h"
#include "vtt_app/hall/members_screen.h"
#include "vtt_app/hall/next_session_dialog.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/packs/export_pack_dialog.h"
#include "vtt_app/packs/pack_import_screen.h"
#include "vtt_app/scenes/new_scenes.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/title/missing_campaign.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int sceneRowHeight = 56;
constexpr int sceneHandleWidth = 24;
constexpr int sceneMenuBox = 32;
constexpr int sceneMarkSize = 16;

// Travels through the menu as an int: rebuildMenu stores it as the entry's value and the handler
// in SceneRow's constructor casts it back.
enum class SceneRowAction { movePlayers, rename, remove };

// The row's drag handle: a grab cursor, its tooltip, and the drag reported in the row list's coordinates.
class SceneDragHandle : public QWidget {
 public:
  SceneDragHandle(std::function<void(int)> start, std::function<void(int)> moved, std::function<void()> ended,
                  QWidget* parent)
      : QWidget(parent), _start(std::move(start)), _moved(std::move(moved)), _ended(std::move(ended)) {
    setCursor(Qt::OpenHandCursor);
    setToolTip(QStringLiteral("Drag to reorder (") + AppShortcut::labelOf({"Alt", "↑ ↓"}, false) + QStringLiteral(")"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double size = 20;
    paintIcon(painter, icons::dragHandle, QRectF((width() - size) / 2, (height() - size) / 2, size, size),
              palette::secondary);
  }
  // The handle sits in a row and the row in the list, hence two parents up. List coordinates stay
  // steady while the row itself moves under the pointer. For a handle at y 8 in a row at y 112, a
  // pointer at 10 gives 130. A row without a parent falls back to the handle's own coordinates.
  int listY(QMouseEvent* event) const {
    const QWidget* list = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    return list ? mapTo(list, event->position().toPoint()).y() : event->position().toPoint().y();
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The base class ignores the event, so other buttons reach the row underneath.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Accepting keeps the press from the row, so starting a drag does not also press it. Qt then
    // sends the handle the moves and the release even when the pointer leaves it.
    event->accept();
    _dragging = true;
    setCursor(Qt::ClosedHandCursor);
    if (_start) _start(listY(event));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!_dragging) return;
    event->accept();
    if (_moved) _moved(listY(event));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Letting go of another button in the middle of a drag does not end it.
    if (!_dragging || event->button() != Qt::LeftButton) return;
    event->accept();
    // The handle's own state is settled before _ended runs.
    _dragging = false;
    setCursor(Qt::OpenHandCursor);
    if (_ended) _ended();
  }

 private:
  std::function<void(int)> _start, _moved;
  std::function<void()> _ended;
  bool _dragging = false;
};

}  // namespace

// ---- the thumbnail ----

MapThumb::MapThumb(QString campaignId, std::optional<QString> mapAssetId, MapPreviewWatch previews, QWidget* parent)
    : QWidget(parent), _campaignId(std::move(campaignId)), _previews(std::move(previews)) {
  setFixedSize(side, side);
  // Clicks on the picture fall through to the row, which handles the tap.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setMapAssetId(std::move(mapAssetId));
}

void MapThumb::setMapAssetId(std::optional<QString> mapAssetId) {
  // The same id is skipped only while its watch is active or when there is nothing to watch with;
  // the same id with an inactive watch starts a new one.
  if (mapAssetId == _mapAssetId && (_watch.isActive() || !_previews)) return;
  _mapAssetId = std::move(mapAssetId);
  // The old watch and picture go before the new watch begins, so the previous map is not shown
  // under the new id; the placeholder stands in meanwhile.
  _watch = {};
  _preview = {};
  update();
  if (!_mapAssetId || !_previews) return;
  _watch = _previews(MapPreviewKey{.assetId = *_mapAssetId, .campaignId = _campaignId}, [this](const QByteArray& bytes) {
    QImage picture;
    if (!picture.loadFromData(bytes)) return;  // not a picture: the placeholder stays
    // Cut to a centred square once, at the screen's pixels.
    const int edge = std::min(picture.width(), picture.height());
    const double ratio = devicePixelRatioF();
    const int pixels = static_cast<int>(std::lround(side * ratio));
    _preview = picture.copy((picture.width() - edge) / 2, (picture.height() - edge) / 2, edge, edge)
                   .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Makes the image measure side logical pixels; without it paintEvent would draw it too large
    // on a screen with a ratio above 1.
    _preview.setDevicePixelRatio(ratio);
    update();
  });
}

// Drawn once per pixel ratio and shared by all thumbnails. The key is the ratio in hundredths, so
// 1.25 becomes 125 and tiny floating-point differences do not add entries. The returned reference
// stays valid because a std::map does not move its elements when others are inserted.
const QImage& MapThumb::placeholder(double devicePixelRatio) {
  static std::map<int, QImage> made;
  const int key = static_cast<int>(std::lround(devicePixelRatio * 100));
  auto found = made.find(key);
  if (found != made.end()) return found->second;
  const int pixels = static_cast<int>(std::lround(side * devicePixelRatio));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, side, side), 6, 6);
  painter.setClipPath(clip);
  painter.fillRect(QRectF(0, 0, side, side), palette::dark);
  QColor line = palette::onSurface;
  line.setAlphaF(0.10);
  // The grid lines are 1 px rectangles, and smoothing would blur them at fractional ratios.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int at = 10; at < side; at += 10) {
    painter.fillRect(QRectF(at, 0, 1, side), line);
    painter.fillRect(QRectF(0, at, side, 1), line);
  }
  return made.emplace(key, std::move(image)).first->second;
}

void MapThumb::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (_preview.isNull()) {
    painter.drawImage(QPointF(0, 0), placeholder(devicePixelRatioF()));
  } else {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 6, 6);
    // The clip is undone before the outline is drawn, or it would shave the stroke at the corners.
    // The placeholder needs no clip, as its corners are already rounded.
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(QPointF(0, 0), _preview);
    painter.restore();
  }
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.setBrush(Qt::NoBrush);
  // Moved in by half a pixel so that the 1 px stroke lies wholly inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// ---- one scene row ----

SceneRow::SceneRow(Facts facts, Actions actions, QWidget* parent)
    : HallMenuPress(parent), _facts(std::move(facts)), _actions(std::move(actions)) {
  setObjectName(_facts.scene.id());
  setMinimumHeight(44);
  // The handle takes copies of the drag callbacks, so they are fixed from here on.
  _handle = new SceneDragHandle(_actions.dragStart, _actions.dragMove, _actions.dragEnd, this);
  _thumb = new MapThumb(_facts.scene.campaignId(), _facts.scene.mapAssetId(), _actions.previews, this);
  _menu = new BrindleMenuButton(icons::more, {}, this);
  _menu->setObjectName(_facts.scene.id() + QStringLiteral(".menu"));
  _menu->setTooltip(QStringLiteral("Scene actions"));
  _menu->setIconSize(20);
  setMenuButton(_menu);
  _menu->setOnSelected([this](const QVariant& value) {
    switch (static_cast<SceneRowAction>(value.toInt())) {
      case SceneRowAction::movePlayers:
        if (_actions.movePlayers) _actions.movePlayers();
        return;
      case SceneRowAction::rename:
        if (_actions.rename) _actions.rename();
        return;
      case SceneRowAction::remove:
        if (_actions.remove) _actions.remove();
        return;
    }
  });
  setOnTap([this] {
    if (_actions.open) _actions.open();
  });
  // Fills in the semantics and the menu for the first time, so it must come after _thumb and _menu
  // are created. The parameter is a copy, which makes moving it back into _facts harmless.
  setFacts(_facts);
}

void SceneRow::setFacts(Facts facts) {
  // Stored first, because the subtitle and the menu below are both worked out from _facts.
  _facts = std::move(facts);
  _thumb->setMapAssetId(_facts.scene.mapAssetId());
  setSemantics(BrindleSemantics{.label = _facts.scene.name(), .tooltip = subtitle()});
  rebuildMenu();
  update();
}

void SceneRow::rebuildMenu() {
  std::vector<BrindleMenuEntry> entries;
  const auto item = [](SceneRowAction action, const char* label, bool enabled = true) {
    return BrindleMenuEntry(
        BrindleMenuItem{.value = static_cast<int>(action), .label = QString::fromUtf8(label), .enabled = enabled});
  };
  // Offered only for a scene that is not the active one.
  if (!_facts.active) entries.push_back(item(SceneRowAction::movePlayers, "Move players here"));
  entries.push_back(item(SceneRowAction::rename, "Rename"));
  // A scene that can't be deleted keeps the entry, disabled, with the reason in its label.
  entries.push_back(_facts.deletable ? item(SceneRowAction::remove, "Delete")
                                     : item(SceneRowAction::remove, "Delete (move the players first)", false));
  _menu->menu().setEntries(std::move(entries));
}

// Joins the parts that apply, such as "Players start here · Built with ..." for an active scene
// nobody has joined. A missing map is mentioned only when the scene is not active. The result is
// empty for an inactive scene with a map and no builtWith, and paintPress then centres the name
// alone.
QString SceneRow::subtitleOf(const Facts& facts) {
  QStringList parts;
  if (facts.active) {
    parts << (facts.noPlayersYet ? QStringLiteral("Players start here") : QStringLiteral("Players are here"));
  } else if (!facts.scene.mapAssetId()) {
    parts << QStringLiteral("No map yet");
  }
  if (facts.scene.builtWith()) parts << QStringLiteral("Built with ") + *facts.scene.builtWith();
  return parts.join(QStringLiteral(" · "));
}

QString SceneRow::subtitle() const { return subtitleOf(_facts); }

void SceneRow::setRaised(bool raised) {
  _raised = raised;
  update();
}

QSize SceneRow::sizeHint() const { return {CampaignScreen::pageWidth - 72, sceneRowHeight}; }

void SceneRow::keyPressEvent(QKeyEvent* event) {
  // Some platforms, macOS among them, set the keypad modifier on arrow keys, which would break the
  // exact comparison with Alt.
  const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
  if (held == Qt::AltModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    event->accept();
    // Up is a step of -1 and Down of 1. The row does not check whether it is first or last, so
    // step must cope with both ends.
    if (_actions.step) _actions.step(event->key() == Qt::Key_Up ? -1 : 1);
    return;
  }
  HallMenuPress::keyPressEvent(event);
}

void SceneRow::resizeEvent(QResizeEvent* event) {
  HallMenuPress::resizeEvent(event);
  place();
}

// Places the children by hand, as the row has no layout; paintPress relies on these positions. The
// 28 px at the right are left for the painted chevron. In a row 600 wide the menu starts at 600 -
// 28 - 32 = 540.
void SceneRow::place() {
  _handle->setGeometry(0, (height() - 40) / 2, sceneHandleWidth, 40);
  _thumb->move(sceneHandleWidth + 4, (height() - MapThumb::side) / 2);
  _menu->setGeometry(width() - 28 - sceneMenuBox, (height() - sceneMenuBox) / 2, sceneMenuBox, sceneMenuBox);
}

// Paints from back to front: the raised background or the divider, then the press wash, then the
// text and icons, so the wash never covers the name.
void SceneRow::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  if (_raised) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette::canvas);
    painter.drawRoundedRect(box, 6, 6);
  } else if (y() > 0) {
    // Every row but the first has a divider above it.
    painter.fillRect(QRectF(0, 0, width(), 1), palette::outlineVariant);
  }
  const QColor wash = state.wash();
  if (wash.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    // Starts 1 px down to leave the divider visible.
    painter.drawRoundedRect(box.adjusted(0, 1, 0, 0), 6, 6);
  }
  const TextTheme& text = appTheme().text;
  const double left = sceneHandleWidth + 4 + MapThumb::side + 12;
  // Ends the text 8 px before the menu, so it follows wherever place() put the button.
  const double right = _menu->x() - 8;
  const QString sub = subtitle();
  const double nameHeight = 22;
  const double subHeight = sub.isEmpty() ? 0 : 18;
  // Centres the text block. At a height of 56 the name starts at (56 - 22 - 18) / 2 = 8 with a
  // subtitle and at 17 without one.
  const double top = (height() - nameHeight - subHeight) / 2;
  painter.setFont(text.bodyLarge.font());
  painter.setPen(palette::onSurface);
  // In a very narrow row right can fall below left; the width given for eliding is then held at 0.
  painter.drawText(QRectF(left, top, right - left, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(text.bodyLarge.font())
                       .elidedText(_facts.scene.name(), Qt::ElideRight, std::max(0.0, right - left)));
  if (!sub.isEmpty()) {
    double subLeft = left;
    // An active scene always has a subtitle, so its players mark is always drawn. It pushes the
    // text 16 + 4 = 20 px to the right.
    if (_facts.active) {
      // Gold when the players are here, muted while none has joined yet.
      paintIcon(painter, icons::players, QRectF(left, top + nameHeight + 1, sceneMarkSize, sceneMarkSize),
                _facts.noPlayersYet ? palette::secondary : palette::primary);
      subLeft += sceneMarkSize + 4;
    }
    painter.setFont(text.bodySmall.font());
    painter.setPen(palette::secondary);
    painter.drawText(QRectF(subLeft, top + nameHeight, right - subLeft, subHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(text.bodySmall.font()).elidedText(sub, Qt::ElideRight, std::max(0.0, right - subLeft)));
  }
  // Only painted, not a widget, so a click on it is a click on the row.
  paintIcon(painter, icons::chevronRight, QRectF(width() - 24, (height() - 20) / 2.0, 20, 20), palette::secondary);
}

}  // namespace app
