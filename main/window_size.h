#pragma once

#include <QSize>

namespace horavane {

// The size to give the window for a wanted size: at least `minimum` (every
// control whole), at most the screen's `available` area where that is known
// and not smaller than the minimum.
QSize BoundedOuterSize(QSize wanted, QSize minimum, QSize available);

} // namespace horavane
