#include "main/window_size.h"

#include <algorithm>

namespace horavane {

namespace {

int bounded(int wanted, int minimum, int available) {
    if (available > 0) {
        wanted = std::min(wanted, std::max(available, minimum));
    }
    return std::max(wanted, minimum);
}

} // namespace

QSize BoundedOuterSize(QSize wanted, QSize minimum, QSize available) {
    return {bounded(wanted.width(), minimum.width(), available.width()),
            bounded(wanted.height(), minimum.height(), available.height())};
}

} // namespace horavane
