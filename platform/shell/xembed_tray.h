#pragma once

namespace horavane {

// Whether an X11 notification area of the XEmbed kind holds the tray
// selection of the display's screen: one question to the X server, no
// D-Bus. False where the program does not run on X11.
bool XEmbedTrayOwned();

} // namespace horavane
