#pragma once
// The editing form of the four book blocks that are not written as rich text: a picture, a creature, a scene
// link and a roll table. It opens with a live preview of the block as it will read, then the type's fields;
// every change writes the working copy of the block's body and reports the whole body. The picture form
// also picks a picture file and uploads it as a handout picture of the campaign.
//
//   auto* fields = new BookBlockFields(container, block, campaignId, [this](base::Json body) { save(body); });
//
// The file dialog and the upload are providers, so a test puts its own in.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/book/book.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#pragma pop_macro("slots")

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class BookImageView;
class BrindleButton;
class BrindleSelect;
class RollTable;
class SceneInfo;

namespace characters {
class NumberStepper;
}

// The system's file chooser with one group "Images" (png, jpg, jpeg, webp): the chosen path, or none.
using PickHandoutImage = std::function<QCoro::Task<std::optional<QString>>()>;
extern const platform::Provider<PickHandoutImage> pickHandoutImageProvider;

// One campaign's handout picture upload: the path and a progress callback (a fraction from 0 to 1); gives
// the new asset's id. Throws FileTooBig past 20 MB (before anything is read or sent) and
// UnsupportedImageException for a file that is no PNG, JPEG or WebP picture.
using HandoutUpload = std::function<QCoro::Task<QString>(QString path, std::function<void(double)> progress)>;
extern const platform::Family<HandoutUpload, QString> handoutUploadProvider;

// A monster entry's stat block, read-only, in a kit dialog with "Close"; completes when the dialog closes.
QCoro::Task<> showStatBlock(QWidget* context, rules::ContentEntry entry);

class BookBlockFields final : public QWidget {
  Q_OBJECT

 public:
  using OnChanged = std::function<void(const base::Json& body)>;

  // The container must outlive the form.
  BookBlockFields(platform::ProviderContainer& container, BookBlock block, QString campaignId, OnChanged onChanged,
                  QWidget* parent = nullptr);
  ~BookBlockFields() override;

  const base::Json& workingBody() const { return _body; }
  // The block with the working body: what the previews show.
  BookBlock shownBlock() const { return _block.copyWith(_body); }
  std::optional<double> uploadProgress() const { return _progress; }
  const std::optional<QString>& uploadProblem() const { return _problem; }
  QWidget* preview() const { return _preview; }

  // The upload button's text for a body, progress and the problem under it.
  static QString uploadLabel(bool hasPicture, std::optional<double> progress);
  static QString uploadProblemText(const std::exception_ptr& error);

 private:
  void set(const char* key, base::Json value);
  void buildImage();
  void buildStatBlock();
  void buildSceneLink();
  void buildTable();
  void replacePreview(QWidget* preview);
  QWidget* statBlockPreview();
  void refreshImage();
  void refreshCreatures();
  void refreshScenes();
  void refreshTables();
  QCoro::Task<> upload();

  platform::ProviderContainer& _container;
  BookBlock _block;
  QString _campaignId;
  OnChanged _onChanged;
  base::Json _body;
  QVBoxLayout* _column = nullptr;
  QWidget* _preview = nullptr;
  std::optional<double> _progress;
  std::optional<QString> _problem;

  // The image form.
  BookImageView* _picture = nullptr;
  std::optional<QString> _previewAsset;
  BrindleButton* _upload = nullptr;
  QWidget* _problemRow = nullptr;
  QLabel* _problemText = nullptr;
  QLineEdit* _caption = nullptr;
  QLineEdit* _alt = nullptr;
  // The stat block form.
  BrindleSelect* _creature = nullptr;
  characters::NumberStepper* _count = nullptr;
  QLineEdit* _note = nullptr;
  std::optional<std::vector<rules::ContentEntry>> _creatures;
  // The scene link form.
  BrindleSelect* _scene = nullptr;
  QLineEdit* _label = nullptr;
  std::shared_ptr<const std::vector<SceneInfo>> _scenes;  // none while loading
  // The table form.
  BrindleSelect* _table = nullptr;
  std::shared_ptr<const std::vector<RollTable>> _tables;  // none while loading

  platform::Subscription _list;
  platform::Subscription _uploadHeld;
};

}  // namespace app
