#pragma once
// A description's text (the markdown subset) shown read-only in the small rich-text size: trimmed, its
// single line breaks kept, 8 between paragraphs, taking no keyboard focus and opening no link.
//
//   layout->addWidget(new DescriptionText(part.text));
#include <QString>

#include "vtt_app/ui/richtext/brindle_rich_view.h"

namespace app {

class DescriptionText : public BrindleRichView {
  Q_OBJECT

 public:
  explicit DescriptionText(const QString& text, QWidget* parent = nullptr);

  // The markdown shown for `text`: trimmed, every single line break made a paragraph break.
  static std::string markdownOf(const QString& text);
};

}  // namespace app
