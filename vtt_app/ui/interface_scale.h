#pragma once
// The interface scale, live. Qt Widgets has no per-window scale, but its high-DPI layer has a per-screen
// factor: setting it to the monitor's own factor times the user's scale raises every window's device
// pixel ratio and shrinks its logical size, while the native window keeps its size. Pages are thus laid
// out at window ÷ scale and drawn magnified, and text stays sharp because glyphs are rasterised at the
// new ratio, not stretched. Qt only offers this through its private API (QHighDpiScaling, Qt6::GuiPrivate),
// so the one call lives behind this function.
//
// The factor is process-wide: every window and screen follows it, screens plugged in later and monitor
// DPI changes included. Only the outermost UiScale layer sets it.
namespace app {

// Applies `scale` (1.0 = the monitor's own factor alone) to every screen and lays every open window out
// again at its unchanged native size. Calling it with the scale in force does nothing.
void setInterfaceScale(double scale);
double interfaceScale();

}  // namespace app
