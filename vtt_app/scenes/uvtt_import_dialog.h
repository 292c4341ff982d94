#pragma once
// The Universal VTT import dialog: the map's preview (its picture under a veil, walls, doors and lights),
// the facts of the file, the choice of how objects' outlines count, whether to replace the scene's walls
// and lights, whether to turn on dynamic vision, and the problem line when the scene would hold too many
// walls or lights. "Import" closes with the choice; "Cancel" with none.
//
//   std::optional<UvttImportChoice> choice = co_await showUvttImportDialog(this, inputs);
#include <qcoro/qcorotask.h>

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "vtt_app/scenes/map_loader.h"

namespace app {

class BrindleButton;
class BrindleSegmented;
class BrindleToggleRow;
class UvttPreview;

// The facts' values.
QString uvttMapFact(const tabletop::UniversalVtt& file);
QString uvttGridFact(const tabletop::UniversalVtt& file);
QString uvttWallsFact(const tabletop::UvttScene& scene);
QString uvttDoorsFact(const tabletop::UvttScene& scene);
QString uvttLightsFact(const tabletop::UvttScene& scene, bool bakedLighting);
// The vision switch's subtitle.
QString uvttVisionSubtitle(const std::optional<tabletop::SceneLight>& light);

class UvttImportDialog final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int contentWidth = 560;
  static constexpr int previewWidth = 720;

  explicit UvttImportDialog(UvttImportInputs inputs, QWidget* parent = nullptr);
  ~UvttImportDialog() override;

  // The decoded preview picture; none until set (a failed decode never sets it).
  void setPicture(QImage picture);
  const QImage& picture() const;

  const tabletop::UvttScene& scene() const { return *_scene; }
  std::optional<QString> problem() const;
  // The choice "Import" closes with now.
  UvttImportChoice choice() const;

  BrindleButton& importButton() const { return *_import; }
  BrindleButton& cancelButton() const { return *_cancel; }
  // None when the file has no object outlines, or the scene no walls or lights.
  BrindleSegmented* outlines() const { return _outlines; }
  BrindleToggleRow* replaceRow() const { return _replaceRow; }
  BrindleToggleRow& visionRow() const { return *_visionRow; }
  QWidget& problemLine() const { return *_problemLine; }
  // What the dialog closed with: set by "Import".
  const std::shared_ptr<std::optional<UvttImportChoice>>& result() const { return _result; }

 private:
  void rebuildScene();
  void refresh();

  UvttImportInputs _inputs;
  bool _objectsAsTerrain = false;
  bool _replace = true;
  bool _setVision = true;
  std::optional<tabletop::UvttScene> _scene;
  UvttPreview* _preview = nullptr;
  QWidget* _facts = nullptr;
  BrindleSegmented* _outlines = nullptr;
  BrindleToggleRow* _replaceRow = nullptr;
  BrindleToggleRow* _visionRow = nullptr;
  QWidget* _problemLine = nullptr;
  BrindleButton* _cancel = nullptr;
  BrindleButton* _import = nullptr;
  std::shared_ptr<std::optional<UvttImportChoice>> _result = std::make_shared<std::optional<UvttImportChoice>>();
};

// The preview picture: the file's picture decoded 720 wide, height to scale; a null image when it can't be.
QImage decodeUvttPreview(const tabletop::UniversalVtt& file);

// Shows the dialog over `context`'s page stack; the choice, or none when cancelled or dismissed. The picture
// is decoded in a worker once it opens, and released with the dialog.
QCoro::Task<std::optional<UvttImportChoice>> showUvttImportDialog(QWidget* context, UvttImportInputs inputs);

}  // namespace app
