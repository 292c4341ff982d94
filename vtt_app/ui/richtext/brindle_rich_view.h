#pragma once
// Stored markdown shown read-only in one of the three rich-text sizes. A click on a book link calls
// `onLink`; no other link opens anything. The view is as tall as its text.
#include <QTextEdit>
#include <functional>
#include <optional>
#include <string>

#include "base/rich_text/book_link.h"
#include "vtt_app/ui/richtext/rich_text_styles.h"

namespace app {

class BrindleRichView : public QTextEdit {
  Q_OBJECT

 public:
  explicit BrindleRichView(const std::string& markdown = {}, BrindleRichSize size = BrindleRichSize::medium,
                           QWidget* parent = nullptr);

  // Replaces the document when the markdown differs; the same markdown keeps it (and its selection).
  void setMarkdown(const std::string& markdown);
  const std::string& markdown() const { return _markdown; }
  // These restyle the same document.
  void setSize(BrindleRichSize size);
  void setItalic(bool italic);
  void setParagraphGap(std::optional<double> gap);
  void setOnLink(std::function<void(const base::BookLink&)> onLink) { _onLink = std::move(onLink); }

  const platform::RichTextLook& look() const { return _look; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void restyle();

  std::string _markdown;
  BrindleRichSize _size;
  bool _italic = false;
  std::optional<double> _paragraphGap;
  platform::RichTextLook _look;
  std::function<void(const base::BookLink&)> _onLink;
  QString _pressedAnchor;
  // The last height asked for, by width: a layout asks several times for the same width, and each answer
  // lays a copy of the document out.
  mutable int _heightWidth = -1;
  mutable int _heightAtWidth = 0;
};

}  // namespace app
