// The program's icon (gui/app/korvalin.svg, built in as a resource), drawn
// at the sizes window managers ask for; the same picture the desktop entry
// names once installed.
#pragma once

#include <QIcon>

namespace korvalin::gui {

// The resource path of the icon's picture.
inline constexpr const char* kProgramIconPath = ":/korvalin/korvalin.svg";

QIcon ProgramIcon();

}  // namespace korvalin::gui
