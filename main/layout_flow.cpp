#include "main/layout_flow.h"

#include <algorithm>
#include <numeric>

namespace horavane {

namespace {

bool sameRow(const QRect& a, const QRect& b) {
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

bool flowed(const FlowItem& item) {
    return item.anchor == Anchor::Left || item.anchor == Anchor::GrowsLeft;
}

// The room kept between two controls of a row: the design's gap, at most
// `minGap` once one of them has grown.
int gapBetween(const QRect& left, const QRect& right, int minGap) {
    return std::max(0, std::min(right.left() - left.right() - 1, minGap));
}

} // namespace

FlowResult Flow(const std::vector<FlowItem>& items, int containerWidth, int minGap, int leftMargin,
                int rightMargin) {
    const std::size_t n = items.size();
    FlowResult result;
    result.places.resize(n);

    // Each control at its own width first.
    for (std::size_t i = 0; i < n; ++i) {
        const FlowItem& item = items[i];
        QRect r = item.place;
        if (item.needed > r.width()) {
            if (item.anchor == Anchor::GrowsLeft) {
                const int bound = std::min(r.left(), leftMargin);
                const int left = std::max(bound, r.right() + 1 - item.needed);
                r.setLeft(left);
                r.setWidth(std::max(item.needed, r.width()));
            } else if (item.anchor != Anchor::Stretch) {
                r.setWidth(item.needed);
            }
        }
        result.places[i] = r;
    }

    // Left to right through the design: a control moves right as far as
    // the grown controls before it in its row push it.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&items](std::size_t a, std::size_t b) {
        return items[a].place.left() < items[b].place.left();
    });
    int designRight = 0;
    int contentRight = 0;
    bool anyFlowed = false;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t j = order[k];
        if (!flowed(items[j])) {
            continue;
        }
        int shift = 0;
        for (std::size_t m = 0; m < k; ++m) {
            const std::size_t i = order[m];
            const QRect& before = items[i].place;
            if (!flowed(items[i]) || before.right() >= items[j].place.left() ||
                !sameRow(before, items[j].place)) {
                continue;
            }
            const int wanted =
                result.places[i].right() + 1 +
                gapBetween(before, items[j].place, items[i].trailingBlank ? 0 : minGap);
            shift = std::max(shift, wanted - result.places[j].left());
        }
        result.places[j].translate(shift, 0);
        anyFlowed = true;
        designRight = std::max(designRight, items[j].place.right());
        contentRight = std::max(contentRight, result.places[j].right());
    }
    const int growth = anyFlowed ? std::max(0, contentRight - designRight) : 0;

    // What follows the right edge: frames widen, controls move, and a
    // control there that grew pushes its neighbours on the left.
    std::vector<std::size_t> rightmostFirst;
    for (std::size_t i = 0; i < n; ++i) {
        if (items[i].anchor == Anchor::Stretch) {
            result.places[i].setRight(items[i].place.right() + growth);
        } else if (items[i].anchor == Anchor::Right) {
            rightmostFirst.push_back(i);
        }
    }
    std::stable_sort(rightmostFirst.begin(), rightmostFirst.end(),
                     [&items](std::size_t a, std::size_t b) {
                         return items[a].place.right() > items[b].place.right();
                     });
    for (std::size_t k = 0; k < rightmostFirst.size(); ++k) {
        const std::size_t j = rightmostFirst[k];
        int right = items[j].place.right() + growth;
        for (std::size_t m = 0; m < k; ++m) {
            const std::size_t i = rightmostFirst[m];
            if (items[j].place.right() < items[i].place.left() &&
                sameRow(items[i].place, items[j].place)) {
                right = std::min(right, result.places[i].left() - 1 -
                                            gapBetween(items[j].place, items[i].place, minGap));
            }
        }
        QRect& r = result.places[j];
        const int width = r.width();
        r.setRight(right);
        r.setLeft(right + 1 - width);
    }

    // The container: its own width, or what the controls need with the
    // design's margin to their right.
    int width = std::max(containerWidth, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const int designMargin =
            containerWidth > 0 ? containerWidth - items[i].place.right() - 1 : rightMargin;
        const int margin = std::max(0, std::min(designMargin, rightMargin));
        width = std::max(width, result.places[i].right() + 1 + margin);
    }
    result.width = width;
    return result;
}

} // namespace horavane
