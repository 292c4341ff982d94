#pragma once
// Every colour of the app by its role: the one dark theme of warm browns with a gold accent. Controls and
// pages take their colours from here (or from the theme built of them), never from literals.
#include <QColor>
#include <cstdint>

namespace app {

// A colour written as 0xAARRGGBB.
constexpr QColor argb(std::uint32_t value) {
  return QColor(static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                static_cast<int>(value & 0xff), static_cast<int>(value >> 24));
}

namespace palette {

inline constexpr QColor primary = argb(0xFFC9AA71);  // gold accent
inline constexpr QColor onPrimary = argb(0xFF1C1917);
inline constexpr QColor primaryContainer = argb(0xFF3D3222);
inline constexpr QColor onPrimaryContainer = argb(0xFFEED9AE);
inline constexpr QColor secondary = argb(0xFFB3A893);  // muted text
inline constexpr QColor onSecondary = argb(0xFF1C1917);
inline constexpr QColor secondaryContainer = argb(0xFF3B332E);
inline constexpr QColor onSecondaryContainer = argb(0xFFE6DCC8);
inline constexpr QColor tertiary = argb(0xFF8FB3D9);
inline constexpr QColor onTertiary = argb(0xFF1C1917);
inline constexpr QColor tertiaryContainer = argb(0xFF22303F);
inline constexpr QColor onTertiaryContainer = argb(0xFFCFE0F2);
inline constexpr QColor error = argb(0xFFE5635A);
inline constexpr QColor onError = argb(0xFF1C1917);
inline constexpr QColor errorContainer = argb(0xFF4A1F1D);
inline constexpr QColor onErrorContainer = argb(0xFFF6C9C4);
inline constexpr QColor success = argb(0xFF5BB974);    // green: a live connection
inline constexpr QColor warning = argb(0xFFE0A63A);    // amber: catching up, reconnecting
inline constexpr QColor surface = argb(0xFF1C1917);    // page background
inline constexpr QColor onSurface = argb(0xFFE6DCC8);  // text
inline constexpr QColor surfaceContainerLowest = argb(0xFF141211);
inline constexpr QColor surfaceContainerLow = argb(0xFF211D1A);
inline constexpr QColor surfaceContainer = argb(0xFF27221F);
inline constexpr QColor surfaceContainerHigh = argb(0xFF2E2724);
inline constexpr QColor surfaceContainerHighest = argb(0xFF3B332E);
inline constexpr QColor onSurfaceVariant = argb(0xFFB3A893);
inline constexpr QColor outline = argb(0xFF6A5E53);
inline constexpr QColor outlineVariant = argb(0xFF3B342E);  // dividers, frames
inline constexpr QColor shadow = argb(0xFF000000);
inline constexpr QColor scrim = argb(0xFF000000);
inline constexpr QColor inverseSurface = argb(0xFFE6DCC8);
inline constexpr QColor onInverseSurface = argb(0xFF1C1917);
inline constexpr QColor inversePrimary = argb(0xFF7D6534);
inline constexpr QColor surfaceTint = argb(0x00000000);  // no tint on raised surfaces

// Kit colours that several controls share.
inline constexpr QColor canvas = argb(0xFF2E2724);           // menus, sheets, cards, dialogs
inline constexpr QColor bar = argb(0xFF211D1A);              // app bar and top bar
inline constexpr QColor hover = argb(0x0DFFFFFF);            // white at 5 %
inline constexpr QColor pressed = argb(0x14FFFFFF);          // white at 8 %
inline constexpr QColor tabOverlay = argb(0x0AFFFFFF);       // white at 4 %
inline constexpr QColor focus = argb(0x2EC9AA71);            // gold at 18 %
inline constexpr QColor selection = argb(0x59C9AA71);        // gold at 35 %
inline constexpr QColor disabledContent = argb(0x61B3A893);  // muted at 38 %
inline constexpr QColor scrollThumb = argb(0x59B3A893);      // muted at 35 %
inline constexpr QColor disabledFill = argb(0x993B332E);     // a filled control's fill at 60 %
inline constexpr QColor danger = argb(0xFFB3382F);           // destructive actions
inline constexpr QColor onDanger = argb(0xFFFFFFFF);
inline constexpr QColor barrier = argb(0x8A000000);  // under dialogs: black at 54 %
inline constexpr QColor tooltip = argb(0xFF0F0D0C);
inline constexpr QColor raisedShadow = argb(0x59000000);  // menus, toasts: 4 down, blur 12
inline constexpr QColor dark = argb(0xFF141211);          // page transitions, title backdrops

}  // namespace palette

}  // namespace app
