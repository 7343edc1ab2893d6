/*
 * Draws the history of clock settings as a plot of offset against time, and gives it the Graphic
 * role for screen readers. setPicture stores a HistoryPicture and schedules a repaint. paintEvent
 * then takes a symmetric offset range from offsetLimit and maps instants to x and offsets to y
 * over the picture's period. It draws the grid, day lines dated in the picture's zone, the drift
 * line, each record with its uncertainty, the key, and a notice when the period is empty. Records
 * outside the period count neither when sizing the range nor when drawing.
 */
#include "main/history_plot.h"

#include "main/layout_scale.h"
#include "platform/clock/calendar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cmath>

namespace horavane {

namespace {

// All times and offsets here are in microseconds, the same unit as the records' atMicros and
// offsetMicros fields.
constexpr std::int64_t Second = 1000000;
constexpr std::int64_t Day = 86400 * Second;
// The plot is never narrower than a tenth of a second each way.
constexpr std::int64_t LeastLimit = Second / 10;

// 1, 2 or 5 times a power of ten, at least `x`.
std::int64_t niceCeil(std::int64_t x) {
    std::int64_t power = 1;
    // Finds the largest power of ten not above x, then its smallest multiple of 1, 2 or 5 that
    // reaches x. Example: 250000 gives power 100000; 1 and 2 times it fall short, so 500000 is
    // returned, while 100000 returns itself.
    while (power <= x / 10) {
        power *= 10;
    }
    for (const std::int64_t m : {1, 2, 5, 10}) {
        if (m * power >= x) {
            return m * power;
        }
    }
    return 10 * power;
}

bool inPeriod(const HistoryPicture& p, const SettingRecord& r) {
    // Both ends count, so a record exactly at the period's start or end is both plotted and used
    // for the range.
    return r.atMicros >= p.fromMicros && r.atMicros <= p.toMicros;
}

// Seconds since the epoch that the zone's clock face shows.
long long faceSeconds(const LocalTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// The instant at which the zone's date `days` (since 1970-01-01) begins:
// the zone's offset near `near`, corrected once for a change of offset
// (daylight saving) in between.
std::int64_t midnight(const ZoneClock& zone, long long days, std::int64_t near) {
    // The zone's offset from UTC in whole seconds at an instant: the clock face read back as epoch
    // seconds, minus the true epoch seconds.
    const auto offsetAt = [&zone](std::int64_t micros) {
        return faceSeconds(zone(micros)) - micros / Second;
    };
    const long long face = days * 86400;
    // Example: for a zone at +1 h the first guess is face midnight minus 3600 s; if the offset at
    // that guess is +2 h after a daylight change, the next line uses that instead. Only one
    // correction is made.
    const std::int64_t guess = (face - offsetAt(near)) * Second;
    return (face - offsetAt(guess)) * Second;
}

// An axis label: "+250 ms", "-1.5 s", "0".
QString offsetLabel(std::int64_t micros, std::int64_t limit) {
    if (micros == 0) {
        return QStringLiteral("0");
    }
    const QString sign = micros > 0 ? QStringLiteral("+") : QStringLiteral("-");
    const std::int64_t size = micros < 0 ? -micros : micros;
    // The unit follows the axis limit, not the value, so every label on one axis shares a unit.
    // Below a second, values round to whole milliseconds (250400 gives "+250 ms"); below ten
    // seconds they get one decimal (1500000 gives "+1.5 s"); above that, none.
    if (limit < Second) {
        return sign + QString::number((size + 500) / 1000) + QStringLiteral(" ms");
    }
    const double seconds = static_cast<double>(size) / Second;
    return sign + QString::number(seconds, 'f', limit < 10 * Second ? 1 : 0) + QStringLiteral(" s");
}

// For screen readers the plot is a picture; its window gives it a name and
// a description that says what it shows.
class PlotAccessible : public QAccessibleWidget {
public:
    explicit PlotAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
};

// Qt offers each installed factory every object; this one answers only for widgets whose key is
// this class's name and returns null otherwise, so other factories or the default interface apply.
QAccessibleInterface* plotFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("horavane::THistoryPlot") && object != nullptr &&
        object->isWidgetType()) {
        return new PlotAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

THistoryPlot::THistoryPlot(qreal scale, QWidget* parent) : QWidget(parent), m_scale(scale) {
    // The function-local static runs the lambda once per process, so later plots do not install
    // the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(plotFactory);
        return true;
    }();
    (void)installed;
    // Reached by Tab, so a screen reader reads what the picture shows.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills its whole rectangle before drawing anything, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void THistoryPlot::setPicture(HistoryPicture picture) {
    m_picture = std::move(picture);
    update();
}

std::int64_t THistoryPlot::offsetLimit() const {
    std::vector<std::int64_t> sizes;
    for (const SettingRecord& r : m_picture.records) {
        if (inPeriod(m_picture, r)) {
            // Each record counts with the far end of its uncertainty bar, so the whole bar fits
            // inside the range.
            sizes.push_back(std::abs(r.offsetMicros) + r.uncertaintyMicros);
        }
    }
    if (m_picture.drift.known) {
        sizes.push_back(
            static_cast<std::int64_t>(std::abs(m_picture.drift.secondsPerDay) * Second));
    }
    if (sizes.empty()) {
        return LeastLimit;
    }
    std::sort(sizes.begin(), sizes.end());
    // One jump of an hour would flatten a season of tenths: beyond ten times
    // what nine in ten settings found, the plot keeps to those nine.
    const std::int64_t most = sizes[(sizes.size() - 1) * 9 / 10];
    std::int64_t wanted = sizes.back();
    // When that rank is zero, the largest size is kept; otherwise any non-zero maximum would pass
    // the test.
    if (most > 0 && wanted > 10 * most) {
        wanted = most + most / 2;
    }
    // The result is at least 100 ms and is 1, 2 or 5 times a power of ten, which keeps the
    // half-limit grid labels round.
    return niceCeil(std::max(wanted, LeastLimit));
}

void THistoryPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    p.fillRect(rect(), colours.color(QPalette::Base));
    p.setFont(font());
    const QFontMetrics fm(font());
    const int pad = Scaled(6, m_scale);
    const int line = std::max(1, Scaled(1, m_scale));
    const QColor text = colours.color(QPalette::Text);
    const QColor grid = colours.color(QPalette::Mid);
    const QColor daily = colours.color(QPalette::Highlight);
    const QColor drift = colours.color(QPalette::Link);
    const int radius = std::max(3, Scaled(3, m_scale));

    const std::int64_t limit = offsetLimit();
    const int labelWidth = std::max(fm.horizontalAdvance(offsetLabel(limit, limit)),
                                    fm.horizontalAdvance(offsetLabel(-limit, limit)));
    // Leaves room for the widest offset label and padding on the left, and for one line of text
    // with padding above (the key) and below (the dates).
    const QRect plot(QPoint(pad + labelWidth + pad, pad + fm.height() + pad),
                     QPoint(width() - 1 - 2 * pad, height() - 1 - (pad + fm.height() + pad)));
    // Too small to draw anything useful: only the background fill has been painted.
    if (plot.width() < 20 || plot.height() < 20) {
        return;
    }
    const std::int64_t from = m_picture.fromMicros;
    // The period is at least a day wide, so xAt never divides by zero, even when from equals to.
    const std::int64_t to = std::max(m_picture.toMicros, from + Day);
    const auto xAt = [&](std::int64_t t) {
        return plot.left() +
               static_cast<double>(t - from) / static_cast<double>(to - from) * plot.width();
    };
    const auto yAt = [&](std::int64_t offset) {
        // Offsets beyond the range are pinned to the border; positive offsets go up from the
        // centre, and plus or minus limit reach the top and bottom.
        const std::int64_t bounded = std::clamp(offset, -limit, limit);
        return plot.center().y() -
               static_cast<double>(bounded) / static_cast<double>(limit) * plot.height() / 2;
    };

    // The offset grid, with 0 drawn stronger.
    for (const std::int64_t v : {-limit, -limit / 2, std::int64_t{0}, limit / 2, limit}) {
        const double y = yAt(v);
        p.setPen(QPen(v == 0 ? text : grid, line));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(text);
        p.drawText(QRectF(pad, y - fm.height() / 2.0, labelWidth, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, offsetLabel(v, limit));
    }

    // Dates at the start of days, as many as have room for their labels.
    if (m_picture.zone) {
        const ZoneClock& zone = m_picture.zone;
        const LocalTime first = zone(from);
        const LocalTime last = zone(to);
        const long long firstDay = DaysFromCivil(first.year, first.month, first.day);
        const long long lastDay =
            std::min(DaysFromCivil(last.year, last.month, last.day), firstDay + 400);
        const double perDay = plot.width() * static_cast<double>(Day) / (to - from);
        const int room = fm.horizontalAdvance(QStringLiteral("00/00")) + 2 * pad;
        // step is the smallest of 1, 2, 7 or 14 days whose width in pixels holds a date label; if
        // none fits, 30 stands for a line on each month's 1st. Example: at 12 pixels a day and a
        // 40-pixel room, 7 is chosen.
        int step = 30;
        for (const int s : {1, 2, 7, 14}) {
            if (s * perDay >= room) {
                step = s;
                break;
            }
        }
        // Starting after firstDay skips the midnight at or before the period's start.
        for (long long d = firstDay + 1; d <= lastDay; ++d) {
            int year = 0;
            int month = 0;
            int day = 0;
            CivilFromDays(d, year, month, day);
            // Weeks begin on Mondays (1970-01-05 was one); months on the 1st.
            const bool marked = step == 30  ? day == 1
                                : step >= 7 ? (d + 3) % step == 0
                                            : d % step == 0;
            if (!marked) {
                continue;
            }
            const std::int64_t at = midnight(zone, d, from);
            // The zone correction can move a midnight just outside the period, so each one is
            // checked before it is drawn.
            if (at < from || at > to) {
                continue;
            }
            const double x = xAt(at);
            p.setPen(QPen(grid, line));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.setPen(text);
            LocalTime date;
            date.year = year;
            date.month = month;
            date.day = day;
            p.drawText(QRectF(x - room / 2.0, plot.bottom() + pad, room, fm.height()),
                       Qt::AlignCenter, QString::fromStdString(MonthDayText(date)));
        }
    }
    p.setPen(QPen(text, line));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);

    // The offset a day of drift gives: where a daily setting's point lies.
    if (m_picture.drift.known) {
        const auto offset = static_cast<std::int64_t>(m_picture.drift.secondsPerDay * Second);
        if (std::abs(offset) <= limit) {
            const double y = yAt(offset);
            p.setPen(QPen(drift, 2 * line, Qt::DashLine));
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }

    // The settings, each with its uncertainty.
    int shown = 0;
    p.save();
    // The clip reaches a mark's radius past the border, so a mark on the edge is drawn whole
    // rather than cut in half.
    p.setClipRect(plot.adjusted(-radius - line, -radius - line, radius + line, radius + line));
    for (const SettingRecord& r : m_picture.records) {
        if (!inPeriod(m_picture, r)) {
            continue;
        }
        ++shown;
        const double x = xAt(r.atMicros);
        const double y = yAt(r.offsetMicros);
        const bool isDaily = r.by == SettingRecord::By::Daily;
        const QColor colour = isDaily ? daily : text;
        p.setPen(QPen(colour, line));
        // The bar spans offset minus to offset plus the uncertainty, with caps one radius each
        // way; yAt pins ends beyond the range to the border.
        if (r.uncertaintyMicros > 0) {
            const double low = yAt(r.offsetMicros - r.uncertaintyMicros);
            const double high = yAt(r.offsetMicros + r.uncertaintyMicros);
            p.drawLine(QPointF(x, low), QPointF(x, high));
            p.drawLine(QPointF(x - radius, low), QPointF(x + radius, low));
            p.drawLine(QPointF(x - radius, high), QPointF(x + radius, high));
        }
        // Daily settings are filled with the highlight colour and the user's are hollow on the
        // base colour, as in the key.
        p.setBrush(isDaily ? QBrush(colour) : QBrush(colours.color(QPalette::Base)));
        if (std::abs(r.offsetMicros) > limit) {
            // Beyond the plot: a mark at its edge, pointing the way.
            const double edge = r.offsetMicros > 0 ? -1 : 1;
            QPainterPath arrow;
            arrow.moveTo(x, y);
            arrow.lineTo(x - radius, y + edge * 2 * radius);
            arrow.lineTo(x + radius, y + edge * 2 * radius);
            arrow.closeSubpath();
            p.drawPath(arrow);
        } else {
            p.drawEllipse(QPointF(x, y), radius, radius);
        }
    }
    p.restore();

    // The key, above the plot on the right; what the axis means on the left.
    p.setPen(text);
    const int keyTop = pad;
    const int keyMiddle = keyTop + fm.height() / 2;
    const QString dailyText = QStringLiteral("Daily");
    const QString userText = QStringLiteral("User");
    const QString driftText = QStringLiteral("A day's drift");
    const int mark = 2 * radius + pad;
    // Starts left of the plot's right edge by the key's total width, so the row of three entries
    // ends flush with the plot.
    int x = plot.right() - (mark + fm.horizontalAdvance(dailyText) + 2 * pad + mark +
                            fm.horizontalAdvance(userText) + 2 * pad + 3 * radius + pad +
                            fm.horizontalAdvance(driftText));
    const int keyLeft = x;
    p.setPen(QPen(daily, line));
    p.setBrush(daily);
    p.drawEllipse(QPointF(x + radius, keyMiddle), radius, radius);
    x += mark;
    p.setPen(text);
    p.drawText(QPoint(x, keyTop + fm.ascent()), dailyText);
    x += fm.horizontalAdvance(dailyText) + 2 * pad;
    p.setPen(QPen(text, line));
    p.setBrush(colours.color(QPalette::Base));
    p.drawEllipse(QPointF(x + radius, keyMiddle), radius, radius);
    x += mark;
    p.drawText(QPoint(x, keyTop + fm.ascent()), userText);
    x += fm.horizontalAdvance(userText) + 2 * pad;
    p.setPen(QPen(drift, 2 * line, Qt::DashLine));
    p.drawLine(QPointF(x, keyMiddle), QPointF(x + 3 * radius, keyMiddle));
    x += 3 * radius + pad;
    p.setPen(text);
    p.drawText(QPoint(x, keyTop + fm.ascent()), driftText);
    const QString axis = QStringLiteral("Above 0 the clock was slow");
    // The axis note is drawn only when it ends clear of the key's left end.
    if (plot.left() + fm.horizontalAdvance(axis) + 2 * pad < keyLeft) {
        p.drawText(QPoint(plot.left(), keyTop + fm.ascent()), axis);
    }

    if (shown == 0) {
        // In the upper half, on a clear ground of its own: never across the
        // zero line or a grid line.
        const QString empty =
            QStringLiteral("No settings in the last %1 days").arg(HistoryPeriodDays);
        QRect box = fm.boundingRect(empty).adjusted(-pad, -pad / 2, pad, pad / 2);
        // The box is centred on the +limit/2 grid line and filled with the base colour, which
        // hides that line under the text; the fill stays one line inside the border, so the frame
        // remains.
        box.moveCenter(QPoint(plot.center().x(), static_cast<int>(yAt(limit / 2))));
        p.fillRect(box.intersected(plot.adjusted(line, line, -line, -line)),
                   colours.color(QPalette::Base));
        p.drawText(box, Qt::AlignCenter, empty);
    }
    // Drawn last, over everything, one pixel inside the widget's edge.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

} // namespace horavane
