#pragma once
// The chip in the game master's top bar while something is on the table: a small thumbnail, "On the
// table: " and the title, a button to see the table as players see it (and come back), and one to take the
// picture down.
//
//   auto* chip = new OnTableChip(&container, campaignId, record, previewing, [=] { togglePreview(); },
//                                [=] { takeDown(); }, topBar);
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/state/state.h"
#include "vtt_protocol/table_show.h"

class QLabel;

namespace app {

class BrindleIconButton;
class HandoutThumb;

class OnTableChip final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int chipHeight = 32;
  static constexpr int titleWidth = 240;  // the most the title takes

  // `container` may be none (a plain square for the thumbnail); it must outlive the chip.
  OnTableChip(platform::ProviderContainer* container, QString campaignId, protocol::OnTableDto record,
              bool previewing, std::function<void()> onTogglePreview, std::function<void()> onTakeDown,
              QWidget* parent = nullptr);

  void setRecord(protocol::OnTableDto record);
  const protocol::OnTableDto& record() const { return _record; }
  void setPreviewing(bool previewing);
  bool previewing() const { return _previewing; }

  QLabel* titleLabel() const { return _title; }
  BrindleIconButton* previewButton() const { return _preview; }
  BrindleIconButton* takeDownButton() const { return _takeDown; }
  HandoutThumb* thumb() const { return _thumb; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshTitle();

  platform::ProviderContainer* _container;
  QString _campaignId;
  protocol::OnTableDto _record;
  bool _previewing;
  std::function<void()> _onTogglePreview;
  std::function<void()> _onTakeDown;
  HandoutThumb* _thumb = nullptr;
  QLabel* _lead = nullptr;
  QLabel* _title = nullptr;
  BrindleIconButton* _preview = nullptr;
  BrindleIconButton* _takeDown = nullptr;
};

}  // namespace app
