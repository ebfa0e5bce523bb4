#pragma once
// Whether a graphical program has a display to open its windows on, asked before Qt starts (Qt
// aborts without one, with advice that doesn't apply).

namespace platform {

/// True when Qt would pick its platform itself (QT_QPA_PLATFORM is not set) and neither DISPLAY
/// nor WAYLAND_DISPLAY names a display.
bool displayMissing();

}  // namespace platform
