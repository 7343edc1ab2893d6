#pragma once

#include "main/drift_estimate.h"
#include "main/history_texts.h"

#include <QWidget>
#include <cstdint>
#include <vector>

namespace horavane {

// The period the history window shows: the last 90 days.
inline constexpr int HistoryPeriodDays = 90;

// What the picture shows: the records of a period with their uncertainty,
// and the drift told from them.
struct HistoryPicture {
    std::vector<SettingRecord> records; // oldest first; those outside the period are not drawn
    std::int64_t fromMicros = 0;
    std::int64_t toMicros = 0;
    DriftEstimate drift;
    ZoneClock zone;
};

// Each setting's offset over the period, drawn with QPainter: a point with
// its uncertainty as a bar, filled for the daily settings and open for the
// user's, the offset a day of drift gives as a dashed line. The time axis
// is marked with dates as the chosen zone tells them. For screen readers it
// is a picture with a name and a description (set by its window).
class THistoryPlot : public QWidget {
    Q_OBJECT

public:
    // `scale`: the layout's factor, for lines and marks.
    explicit THistoryPlot(qreal scale, QWidget* parent = nullptr);

    void setPicture(HistoryPicture picture);
    const HistoryPicture& picture() const { return m_picture; }

    // The offset at the top of the plot (the bottom is its negative), in
    // microseconds; outliers beyond it are drawn at the edge.
    std::int64_t offsetLimit() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_scale;
    HistoryPicture m_picture;
};

} // namespace horavane
