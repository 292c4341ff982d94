/*
 * Builds the editing form for a picture, creature, scene link or roll table block and keeps a
 * working copy of the block's body in step with it. The constructor picks one build method by
 * block type; each puts a preview on top, fields under it, and subscribes to the campaign data it
 * needs. User edits go through set(), which writes one key, reports the whole body and refreshes
 * the preview. Lists arrive through listeners that store them and refill the select. A picture
 * takes a longer path: upload() picks a file, sends it, shows progress through refreshImage(),
 * then hands the new asset id to set().
 */
#include "vtt_app/book_pages/book_block_fields.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/file_too_big.h"
#include "vtt_app/assets/asset_repository.h"
#include "vtt_app/assets/asset_sources.h"
#include "vtt_app/assets/scene_uploads.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book_pages/book_block_view.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/combat/stat_block.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/file_chooser.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

// The provider holds a function, not a path, so reading it opens nothing. The chooser appears when
// upload() calls the function, and an empty result ends that upload before any state changes.
const platform::Provider<PickHandoutImage> pickHandoutImageProvider{[](platform::Ref&) {
  return PickHandoutImage([]() -> QCoro::Task<std::optional<QString>> {
    FileTypeGroup images{.label = QStringLiteral("Images"),
                         .extensions = QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                                   QStringLiteral("webp")}};
    co_return co_await chooseOneFile(nullptr, std::move(images));
  });
}};

namespace {

// Parameters are taken by value because they must live in the coroutine's frame: the caller's
// copies may be gone by the time the upload resumes.
QCoro::Task<QString> uploadHandout(std::shared_ptr<SceneUploads> uploads, QString path,
                                   std::function<void(double)> progress) {
  SceneUploads::OnProgress report = [progress](const UploadProgress& sent) {
    // Turns byte counts into a fraction: 512 of 2048 bytes gives 0.25. A total of 0 counts as
    // finished, which avoids dividing by zero. The casts keep this from being an integer division,
    // which would stay 0 until the end.
    if (progress) progress(sent.bytes == 0 ? 1.0 : static_cast<double>(sent.bytesDone) / static_cast<double>(sent.bytes));
  };
  co_return co_await uploads->uploadHandoutImage(std::move(path), std::move(report));
}

}  // namespace

const platform::Family<HandoutUpload, QString> handoutUploadProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& campaignId) {
      // Shared with the function returned below, so a HandoutUpload that was already read keeps
      // its uploader alive by itself.
      auto uploads = std::make_shared<SceneUploads>(campaignId, ref.watch(assetRepositoryProvider),
                                                    ref.watch(httpClientProvider),
                                                    ref.watch(campaignAssetsProvider(campaignId)));
      // A plain lambda that forwards to a coroutine function. Were the lambda itself the
      // coroutine, its captured uploader would belong to the function object and could vanish
      // while the upload is suspended.
      return HandoutUpload([uploads](QString path, std::function<void(double)> progress) {
        return uploadHandout(uploads, std::move(path), std::move(progress));
      });
    }};

QCoro::Task<> showStatBlock(QWidget* context, rules::ContentEntry entry) {
  // An entry that yields no stat block view ends the call here, without a dialog.
  StatBlockView* view = StatBlockView::readOnly(entry);
  if (!view) co_return;
  auto* scroll = new QScrollArea;
  makeScrollClear(*scroll);
  setClearScrollWidget(*scroll, view);
  scroll->setFixedWidth(520);
  scroll->setMaximumHeight(640);
  // The minimum follows the content up to the 640 cap: a view 300 high gives 300, one 900 high
  // gives 640, and the rest scrolls. heightForWidth is not positive for a widget whose height
  // doesn't depend on its width, so the size hint stands in then.
  scroll->setMinimumHeight(std::min(640, view->heightForWidth(520) > 0 ? view->heightForWidth(520) : view->sizeHint().height()));
  auto* close = new BrindleButton(QStringLiteral("Close"), BrindleButtonKind::text);
  close->setObjectName(QStringLiteral("stat-block-dialog-close"));
  close->setOnPressed([close] { closeBrindleDialog(close); });
  auto dialog = std::make_unique<BrindleDialog>(std::nullopt, scroll, std::vector<QWidget*>{close}, QMargins(20, 16, 12, 8));
  dialog->setObjectName(QStringLiteral("stat-block-dialog"));
  co_await showBrindleDialog<bool>(context, std::move(dialog));
}

namespace {

// The most characters the caption, alt text and note fields accept; the scene link's label passes
// its own limit of 200.
constexpr int counterlessLimit = 500;

// A standard single-line field under its caption, with an optional help line under it; its key is the
// field's own.
QLineEdit* formField(QVBoxLayout* column, const QString& caption, const QString& key, int maxLength,
                     const QString& text, const QString& hint, const QString& help, QWidget* parent) {
  const TextTheme& theme = appTheme().text;
  auto* box = new QWidget(parent);
  auto* inner = new QVBoxLayout(box);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(4);
  QLabel* label = styledLabel(caption, theme.labelMedium.withColor(palette::secondary), box);
  inner->addWidget(label);
  auto* field = new QLineEdit(box);
  field->setObjectName(key);
  // QLineEdit also cuts text set from code to this length. A longer stored text therefore shows
  // shortened, while the body keeps the full one until the user edits the field.
  field->setMaxLength(maxLength);
  field->setText(text);
  field->setPlaceholderText(hint);
  field->setAccessibleName(caption);
  label->setBuddy(field);
  inner->addWidget(field);
  if (!help.isEmpty()) {
    QLabel* line = styledLabel(help, theme.bodySmall.withColor(palette::secondary), box);
    line->setObjectName(key + QStringLiteral("-help"));
    line->setWordWrap(true);
    inner->addWidget(line);
  }
  column->addWidget(box);
  return field;
}

BrindleSelect* formSelect(const QString& caption, const QString& key, QWidget* parent) {
  // Starts without items; the listener that each build method adds fills it through fillSelect.
  auto* select = new BrindleSelect({}, parent);
  select->setObjectName(key);
  select->setLook(BrindleSelectLook::filled);
  select->setDecoration(BrindleFieldDecoration{.label = caption});
  select->setExpand(false);
  return select;
}

// Sets a select's items and value; the value shows as picked only when an item holds it.
void fillSelect(BrindleSelect* select, std::vector<BrindleMenuItem> items, const std::optional<QString>& picked,
                const QString& hint, std::function<void(const QVariant&)> onChanged) {
  // A stored id that no item holds, such as one whose scene is gone or whose list is still
  // loading, shows the hint instead. The body is not touched, so the id shows as picked again once
  // an item with it arrives.
  bool found = false;
  for (const BrindleMenuItem& item : items) found = found || (picked && item.value.toString() == *picked);
  select->setItems(std::move(items));
  select->setHint(hint);
  select->setValue(found ? QVariant(*picked) : QVariant());
  select->setOnChanged(std::move(onChanged));
}

// A missing key and a value that isn't a string, such as null, both read as no choice. An empty
// string still counts as a value.
std::optional<QString> textOf(const base::Json& body, const char* key) {
  const auto found = body.find(key);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

}  // namespace

QString BookBlockFields::uploadLabel(bool hasPicture, std::optional<double> progress) {
  // Progress wins over the other labels, whether or not a picture is there. The fraction is
  // rounded to a whole percent: 0.256 gives 26%.
  if (progress) return QStringLiteral("Uploading\u2026 ") + QString::number(std::lround(*progress * 100)) + QStringLiteral("%");
  return hasPicture ? QStringLiteral("Replace\u2026") : QStringLiteral("Upload image\u2026");
}

// Rethrows the stored exception to sort it by type, so the pointer must not be null. The catch-all
// comes last and covers whatever isn't one of the two known picture errors. The 20 MB is written
// out here and in buildImage(), so a change of SceneUploads::pictureLimitMb needs both texts
// changed.
QString BookBlockFields::uploadProblemText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const FileTooBig&) {
    return QStringLiteral("That image is over 20 MB.");
  } catch (const UnsupportedImageException&) {
    return QStringLiteral("That isn't a PNG, JPEG or WebP image.");
  } catch (...) {
    return QStringLiteral("Couldn't upload it. Check your connection and try again.");
  }
}

// The body is copied from the _block member, since the block parameter has been moved from by
// then. This relies on _block being declared before _body in the class, because members are
// initialized in that order.
BookBlockFields::BookBlockFields(platform::ProviderContainer& container, BookBlock block, QString campaignId,
                                 OnChanged onChanged, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _block(std::move(block)),
      _campaignId(std::move(campaignId)),
      _onChanged(std::move(onChanged)),
      _body(_block.body()) {
  setObjectName(QStringLiteral("book-block-fields-") + _block.id());
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  // The layout must exist before this, as each build method adds to it. A block of another type
  // gets an empty form.
  switch (_block.type()) {
    case BlockType::image:
      buildImage();
      break;
    case BlockType::statBlock:
      buildStatBlock();
      break;
    case BlockType::sceneLink:
      buildSceneLink();
      break;
    case BlockType::table:
      buildTable();
      break;
    default:
      break;
  }
}

BookBlockFields::~BookBlockFields() = default;

// The one way into the working body. Text fields call it on each keystroke, so it replaces or
// refreshes the preview but leaves the text being typed alone.
void BookBlockFields::set(const char* key, base::Json value) {
  _body[key] = std::move(value);
  // The callback gets a copy, so it holds no reference into the working body. It runs before the
  // preview is refreshed.
  if (_onChanged) _onChanged(base::Json(_body));
  switch (_block.type()) {
    case BlockType::image:
      // Rebuilds the picture only if the asset id changed; a new caption or alt text keeps the
      // same view.
      refreshImage();
      break;
    case BlockType::statBlock:
      replacePreview(statBlockPreview());
      break;
    case BlockType::sceneLink:
      replacePreview(new SceneLinkRow(_container, _campaignId, shownBlock(), BrindleRichSize::large, {}, this));
      // The label's placeholder is the picked scene's name, so a new pick has to reach that field
      // too.
      refreshScenes();
      break;
    case BlockType::table:
      replacePreview(new TableBlockRow(_container, _campaignId, shownBlock(), BrindleRichSize::large, {}, this));
      break;
    default:
      break;
  }
}

void BookBlockFields::replacePreview(QWidget* preview) {
  if (_preview) {
    // replaceWidget keeps the preview's place in the column and hands back the old layout item,
    // which the caller owns. Deleting that item does not delete the old widget, so the widget is
    // deleted separately.
    QLayoutItem* item = _column->replaceWidget(_preview, preview);
    delete item;
    // Never the sender of what changed the body (that is a field under it), so it can go at once.
    delete _preview;
  } else {
    // Index 0 keeps the preview above the fields.
    _column->insertWidget(0, preview);
  }
  // Has to follow the delete: a stale pointer here would make the next call delete the same widget
  // twice.
  _preview = preview;
}

// ---- image ----

void BookBlockFields::buildImage() {
  const TextTheme& text = appTheme().text;
  // The first of two calls. The button and the problem row don't exist yet, so this one just
  // places the picture; the call at the end of this method fills in the other two.
  refreshImage();
  _column->addSpacing(10);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  _upload = new BrindleButton(QString(), BrindleButtonKind::tonal, this);
  _upload->setObjectName(QStringLiteral("book-image-upload"));
  _upload->setIcon(icons::imageUpload);
  row->addWidget(_upload);
  QLabel* limits = styledLabel(QStringLiteral("PNG, JPEG or WebP, up to 20 MB"), text.bodySmall.withColor(palette::secondary), this);
  limits->setWordWrap(true);
  row->addWidget(limits, 1);
  _column->addLayout(row);

  _problemRow = new QWidget(this);
  _problemRow->setObjectName(QStringLiteral("book-image-problem"));
  auto* problem = new QHBoxLayout(_problemRow);
  problem->setContentsMargins(0, 8, 0, 0);
  problem->setSpacing(8);
  auto* mark = new QLabel(_problemRow);
  mark->setPixmap(brindleIcon(icons::errorMark, argb(0xFFE5635A)).pixmap(18, 18));
  mark->setFixedSize(18, 18);
  problem->addWidget(mark, 0, Qt::AlignTop);
  _problemText = styledLabel(QString(), text.bodyMedium.withColor(argb(0xFFF6C9C4)), _problemRow);
  _problemText->setWordWrap(true);
  problem->addWidget(_problemText, 1);
  _problemRow->hide();
  _column->addWidget(_problemRow);

  _column->addSpacing(12);
  _caption = formField(_column, QStringLiteral("Caption"), QStringLiteral("book-image-caption"), counterlessLimit,
                       _block.caption(), {}, {}, this);
  // textEdited fires for the user's typing and not for setText, so filling the field from the
  // block neither writes the body nor reports a change.
  connect(_caption, &QLineEdit::textEdited, this, [this](const QString& value) { set("caption", value.toStdString()); });
  _column->addSpacing(10);
  _alt = formField(_column, QStringLiteral("Alt text"), QStringLiteral("book-image-alt"), counterlessLimit, _block.alt(),
                   {}, QStringLiteral("What the image shows, for screen readers"), this);
  connect(_alt, &QLineEdit::textEdited, this, [this](const QString& value) { set("alt", value.toStdString()); });
  // Held while the form shows, so an upload in flight keeps its campaign's uploader.
  _uploadHeld = _container.listen(handoutUploadProvider(_campaignId), [](const HandoutUpload&) {});
  _column->addStretch(1);
  refreshImage();
}

void BookBlockFields::refreshImage() {
  const std::optional<QString> assetId = textOf(_body, "assetId");
  // The first call comes before the alt field is built and takes the block's own text; later calls
  // take what the field holds now.
  const QString alt = _alt ? _alt->text() : _block.alt();
  // Two empty ids compare equal, so a form without a picture isn't rebuilt on each keystroke
  // either.
  if (!_picture || assetId != _previewAsset) {
    _previewAsset = assetId;
    // Shown without its caption: the caption field is right under it.
    _picture = new BookImageView(&_container,
                                 {.campaignId = _campaignId,
                                  .assetId = assetId,
                                  .alt = alt,
                                  .size = BrindleRichSize::large,
                                  .heightLimit = 480},
                                 this);
    replacePreview(_picture);
  } else {
    _picture->setAlt(alt);
  }
  if (_upload) {
    _upload->setLabel(uploadLabel(assetId.has_value(), _progress));
    // While progress is set the button has an empty handler, so it can't start a second upload.
    // The refresh after the upload ends puts the handler back.
    _upload->setOnPressed(_progress ? std::function<void()>() : [this] { platform::detach(upload(), "Uploading a book picture", AppLog::shared().failureSink("app")); });
  }
  if (_problemRow) {
    _problemText->setText(_problem.value_or(QString()));
    _problemRow->setVisible(_problem.has_value());
  }
}

// The form may be destroyed during either co_await. The container reference and the campaign id
// are therefore taken into locals first, and self is checked after each wait before a member is
// used.
QCoro::Task<> BookBlockFields::upload() {
  QPointer<BookBlockFields> self = this;
  platform::ProviderContainer& container = _container;
  const QString campaignId = _campaignId;
  const std::optional<QString> path = co_await container.read(pickHandoutImageProvider)();
  if (!self || !path) co_return;
  // A subscription of the upload's own, so the auto-disposed provider stays in use even if the
  // form and its _uploadHeld go away meanwhile. It is taken before the read.
  platform::Subscription holding = container.listen(handoutUploadProvider(campaignId), [](const HandoutUpload&) {});
  const HandoutUpload run = container.read(handoutUploadProvider(campaignId));
  // Setting progress to 0 is what marks an upload as running: the refresh below shows 0% and takes
  // the button's handler away. A problem left from an earlier try is cleared at the same time.
  _progress = 0.0;
  _problem.reset();
  refreshImage();
  std::optional<QString> assetId;
  std::exception_ptr failure;
  // The limit is widened to 64 bits before it is multiplied into bytes: 20 MB would be 20 *
  // 1048576 = 20971520. A file of exactly the limit passes. A missing file has size 0 in
  // QFileInfo, so it passes this check and is left to the upload itself.
  try {
    // Checked before anything is read or sent, whatever the upload does with the file.
    if (QFileInfo(*path).size() > qint64(SceneUploads::pictureLimitMb) * 1048576) throw FileTooBig(SceneUploads::pictureLimitMb);
    // Named, not a temporary of the co_await: GCC 12 may destroy those twice.
    std::function<void(double)> progress = [self](double fraction) {
      // Drops reports that come after the form is gone or after the upload has ended; a late one
      // would otherwise bring the uploading label back.
      if (!self || !self->_progress) return;
      self->_progress = fraction;
      self->refreshImage();
    };
    assetId = co_await run(*path, std::move(progress));
  } catch (...) {
    // Kept rather than handled here, so that the clean-up below is the same for success and
    // failure.
    failure = std::current_exception();
  }
  // Comes before the check of self, so the subscription is also given up when the form no longer
  // exists.
  holding.cancel();
  if (!self) co_return;
  // Must come before set() or refreshImage(), as both lead to the button's label and handler being
  // chosen by _progress. On failure the body keeps its earlier picture.
  _progress.reset();
  if (failure) {
    _problem = uploadProblemText(failure);
    refreshImage();
  } else {
    set("assetId", assetId->toStdString());
  }
}

// ---- stat block ----

QWidget* BookBlockFields::statBlockPreview() {
  // The dialog is opened from the form and not from the row, because set() replaces the row
  // whenever the body changes.
  BookBlockActions actions{.source = QStringLiteral("book"), .showStatBlock = [this](const rules::ContentEntry& entry) {
                             platform::detach(showStatBlock(this, entry), "Showing a stat block", {});
                           }};
  // Built from the working body, so the row shows unsaved edits. The caller must pass the returned
  // widget to replacePreview(), which places it and removes the one before.
  const BookBlock shown = shownBlock();
  return new StatBlockRow(_container, _campaignId, statBlockSourceOf(shown), BrindleRichSize::large,
                          statBlockRowActionsOf(shown, actions), this);
}

void BookBlockFields::buildStatBlock() {
  replacePreview(statBlockPreview());
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  _creature = formSelect(QStringLiteral("Creature"), QStringLiteral("book-stat-block-creature"), this);
  row->addWidget(_creature, 1);
  _count = new characters::NumberStepper({.value = _block.count(), .min = 1, .max = 50, .label = QStringLiteral("how many")}, this);
  _count->setObjectName(QStringLiteral("book-stat-block-count"));
  row->addWidget(_count, 0, Qt::AlignVCenter);
  // Copying the stepper's current options keeps its range, label and handler while the value
  // changes; options built afresh would lose the handler set below.
  const auto step = [this](int value) {
    set("count", value);
    characters::NumberStepperOptions options = _count->options();
    options.value = value;
    _count->setOptions(options);
  };
  // The handler is added in a second step because it works on _count, which is assigned once the
  // stepper has been constructed.
  characters::NumberStepperOptions options = _count->options();
  options.onChanged = step;
  _count->setOptions(options);
  _column->addSpacing(12);
  _column->addLayout(row);
  _column->addSpacing(10);
  _note = formField(_column, QStringLiteral("Note"), QStringLiteral("book-stat-block-note"), counterlessLimit, _block.note(),
                    QStringLiteral("Hidden in the chest until someone opens it"), {}, this);
  connect(_note, &QLineEdit::textEdited, this, [this](const QString& value) { set("note", value.toStdString()); });
  _column->addStretch(1);
  // With fireImmediately the listener can run before listen returns, so the select has to exist by
  // now: refreshCreatures() uses it without a null check.
  _list = _container.listen(
      contentLibraryProvider(_campaignId),
      [this](const platform::AsyncValue<rules::ContentLibrary>& library) {
        if (library.value()) {
          std::vector<rules::ContentEntry> creatures;
          // The library gives pointers to its entries. They are copied, so the stored list doesn't
          // depend on the library staying around.
          for (const rules::ContentEntry* entry : library.value()->inUse(rules::ContentKind::monster)) creatures.push_back(*entry);
          _creatures = std::move(creatures);
        } else {
          // Without a value the list becomes none, not empty, and refreshCreatures() shows that as
          // loading.
          _creatures.reset();
        }
        refreshCreatures();
      },
      platform::ListenOptions{.fireImmediately = true});
}

// Items carry the entry's key as value and its name as label, so the body stores the key. Until a
// list is there the select has no items and no handler, and the stored key stays in the body
// untouched.
void BookBlockFields::refreshCreatures() {
  std::vector<BrindleMenuItem> items;
  if (_creatures) {
    for (const rules::ContentEntry& entry : *_creatures)
      items.push_back({.value = QString::fromStdString(entry.key()), .label = QString::fromStdString(entry.name())});
  }
  fillSelect(_creature, std::move(items), textOf(_body, "monsterKey"),
             _creatures ? QStringLiteral("Pick a creature") : QStringLiteral("Loading\u2026"),
             _creatures ? [this](const QVariant& value) { set("monsterKey", value.toString().toStdString()); }
                        : std::function<void(const QVariant&)>());
}

// ---- scene link ----

void BookBlockFields::buildSceneLink() {
  // Scene links have no row actions here, hence the empty braces; set() builds the replacement row
  // with the same arguments.
  replacePreview(new SceneLinkRow(_container, _campaignId, shownBlock(), BrindleRichSize::large, {}, this));
  _column->addSpacing(12);
  _scene = formSelect(QStringLiteral("Scene"), QStringLiteral("book-scene-link-scene"), this);
  _column->addWidget(_scene);
  _column->addSpacing(10);
  _label = formField(_column, QStringLiteral("Label"), QStringLiteral("book-scene-link-label"), 200, _block.label(),
                     QStringLiteral("Down the stairs"), QStringLiteral("The scene's name when empty"), this);
  connect(_label, &QLineEdit::textEdited, this, [this](const QString& value) { set("label", value.toStdString()); });
  _column->addStretch(1);
  // _list serves the creature, scene and table forms alike. That works because one form runs a
  // single build method and so holds one list subscription.
  _list = _container.listen(
      scenesProvider(_campaignId),
      [this](const platform::AsyncValue<std::vector<SceneInfo>>& scenes) {
        // Held through a shared pointer to a vector, which lets the header get by with a forward
        // declaration of SceneInfo. Null stands for no value yet and differs from an empty list.
        _scenes = scenes.value() ? std::make_shared<const std::vector<SceneInfo>>(*scenes.value()) : nullptr;
        refreshScenes();
      },
      platform::ListenOptions{.fireImmediately = true});
}

void BookBlockFields::refreshScenes() {
  if (!_scene) return;
  std::vector<BrindleMenuItem> items;
  const std::optional<QString> picked = textOf(_body, "sceneId");
  // A sample text that stands until the picked scene is found in the list. From then on the
  // placeholder is that scene's name, matching the help line under the field: with "Cellar"
  // picked, an empty label shows "Cellar".
  QString hint = QStringLiteral("Down the stairs");
  if (_scenes) {
    for (const SceneInfo& scene : *_scenes) {
      items.push_back({.value = scene.id(), .label = scene.name()});
      if (picked && scene.id() == *picked) hint = scene.name();
    }
  }
  // _label is used unchecked: the listener and set() can reach this point only after
  // buildSceneLink() has made both the select and the label field.
  _label->setPlaceholderText(hint);
  fillSelect(_scene, std::move(items), picked, _scenes ? QStringLiteral("Pick a scene") : QStringLiteral("Loading\u2026"),
             _scenes ? [this](const QVariant& value) { set("sceneId", value.toString().toStdString()); }
                     : std::function<void(const QVariant&)>());
}

// ---- table ----

void BookBlockFields::buildTable() {
  replacePreview(new TableBlockRow(_container, _campaignId, shownBlock(), BrindleRichSize::large, {}, this));
  _column->addSpacing(12);
  _table = formSelect(QStringLiteral("Table"), QStringLiteral("book-table-table"), this);
  _column->addWidget(_table);
  _column->addStretch(1);
  _list = _container.listen(
      rollTablesProvider(_campaignId),
      [this](const platform::AsyncValue<std::vector<RollTable>>& tables) {
        // Copied out of the async value for the same reason as the scenes, with null again meaning
        // that no list is there.
        _tables = tables.value() ? std::make_shared<const std::vector<RollTable>>(*tables.value()) : nullptr;
        refreshTables();
      },
      platform::ListenOptions{.fireImmediately = true});
}

// Runs when the list of tables changes, not on a pick: set() replaces just the preview row for
// this type.
void BookBlockFields::refreshTables() {
  std::vector<BrindleMenuItem> items;
  if (_tables) {
    for (const RollTable& table : *_tables)
      items.push_back({.value = table.id(), .label = table.name().isEmpty() ? QStringLiteral("Untitled table") : table.name()});
  }
  // Three cases: null shows the loading text, an empty list says where to add a table, and a
  // filled one invites a pick. A table without a name is listed as "Untitled table", but its id is
  // still what gets stored.
  QString hint = QStringLiteral("Loading\u2026");
  if (_tables) hint = _tables->empty() ? QStringLiteral("No tables yet: add one under Tables") : QStringLiteral("Pick a table");
  fillSelect(_table, std::move(items), textOf(_body, "tableId"), hint,
             _tables ? [this](const QVariant& value) { set("tableId", value.toString().toStdString()); }
                     : std::function<void(const QVariant&)>());
}

}  // namespace app
