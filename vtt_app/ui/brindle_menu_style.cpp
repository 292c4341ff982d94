/*
 * Builds the one standard menu style from the app's palette and text theme; sizes and durations
 * keep the struct's own defaults.
 */
#include "vtt_app/ui/brindle_menu_style.h"

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

const BrindleMenuStyle& BrindleMenuStyle::standard() {
  // Runs once, on the first call, so a later change of theme does not reach this copy.
  static const BrindleMenuStyle style = [] {
    const TextTheme& text = appTheme().text;
    BrindleMenuStyle s;
    s.fill = palette::canvas;
    s.border = palette::outlineVariant;
    s.shadow = palette::raisedShadow;
    s.content = palette::onSurface;
    s.disabledContent = palette::disabledContent;
    s.headingColor = text.bodySmall.color;
    s.keyboardHighlight = palette::focus;
    s.pointerHighlight = palette::hover;
    s.filterGlyph = palette::secondary;
    s.item = text.bodyMedium.withColor(palette::onSurface);
    s.titledItem = text.titleSmall.withColor(palette::onSurface);
    s.heading = text.bodySmall;
    s.filter = text.bodyMedium;
    s.detail = text.bodySmall;
    // A small text style without a colour of its own falls back to the secondary colour.
    s.detailContent = text.bodySmall.color.isValid() ? text.bodySmall.color : palette::secondary;
    return s;
  }();
  return style;
}

}  // namespace app
