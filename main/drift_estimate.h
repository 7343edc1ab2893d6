#pragma once

#include "platform/registry/setting_record.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace horavane {

// How fast this machine's clock drifts, told from the history of settings.
//
// Each setting leaves the clock right (to its uncertainty), so the offset
// the next setting finds is what the clock gained or lost in between. Each
// daily setting gives one sample: its offset against the time since the
// setting before it, whoever made that one. The rate is the least-squares
// line through the origin of those samples; its spread combines the
// scatter around the line with what the settings' own uncertainties allow.
// The rate is told only from enough history (at least MinSamples daily
// settings over at least MinSpan) and only when it stands clear of twice
// its spread.
//
// A sample that the clock alone cannot explain is left out: another
// program, or the user, set the clock between two settings. The record
// cannot see such a writer, only what it did: an offset beyond what any
// working clock drifts (MaxRate), or one far from what the other samples
// say.
struct DriftEstimate {
    static constexpr int MinSamples = 3;
    static constexpr std::int64_t Day = 86400LL * 1000000;
    static constexpr std::int64_t MinSpan = 2 * Day;
    // 500 parts per million, 43 s a day: ten times what PC clocks drift.
    static constexpr double MaxRate = 500e-6;

    bool known = false;
    // Seconds a day by which the clock falls behind: above 0 it loses,
    // below 0 it gains.
    double secondsPerDay = 0;
    double spreadSecondsPerDay = 0;
    // Indexes into the records: the settings the rate rests on, and the
    // daily settings left out as jumps.
    std::vector<std::size_t> used;
    std::vector<std::size_t> leftOut;
    // From the setting before the first sample to the last sample.
    std::int64_t spanMicros = 0;
};

namespace drift_detail {

struct Sample {
    std::size_t index;
    double interval; // microseconds
    double offset;   // microseconds
    double doubt;    // microseconds: this setting's and the one before's
};

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid),
                     values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1) {
        return upper;
    }
    return (upper +
            *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid))) /
           2;
}

} // namespace drift_detail

// The estimate from the records (oldest first), from the daily settings
// made at or after `sinceMicros`.
inline DriftEstimate EstimateDrift(const std::vector<SettingRecord>& records,
                                   std::int64_t sinceMicros) {
    using drift_detail::Sample;
    DriftEstimate e;
    std::vector<Sample> samples;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const SettingRecord& r = records[i];
        const SettingRecord& before = records[i - 1];
        if (r.by != SettingRecord::By::Daily || r.atMicros < sinceMicros ||
            r.atMicros <= before.atMicros) {
            continue;
        }
        const Sample s{i, static_cast<double>(r.atMicros - before.atMicros),
                       static_cast<double>(r.offsetMicros),
                       static_cast<double>(r.uncertaintyMicros + before.uncertaintyMicros)};
        // More than any working clock drifts: something else set it.
        if (std::abs(s.offset) > DriftEstimate::MaxRate * s.interval + s.doubt + 1000) {
            e.leftOut.push_back(i);
            continue;
        }
        samples.push_back(s);
    }

    // Far from what the others say, beyond their scatter and its own doubt.
    std::vector<double> rates;
    for (const Sample& s : samples) {
        rates.push_back(s.offset / s.interval);
    }
    const double typical = drift_detail::median(rates);
    std::vector<double> deviations;
    for (const Sample& s : samples) {
        deviations.push_back(std::abs(s.offset - typical * s.interval));
    }
    const double scatter = 1.4826 * drift_detail::median(deviations);
    std::vector<Sample> kept;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        if (deviations[k] > 3 * scatter + 3 * samples[k].doubt + 1000) {
            e.leftOut.push_back(samples[k].index);
        } else {
            kept.push_back(samples[k]);
        }
    }
    std::sort(e.leftOut.begin(), e.leftOut.end());

    if (kept.empty()) {
        return e;
    }
    double tt = 0;
    double to = 0;
    double ttDoubt = 0;
    for (const Sample& s : kept) {
        tt += s.interval * s.interval;
        to += s.interval * s.offset;
        ttDoubt += s.interval * s.interval * s.doubt * s.doubt;
        e.used.push_back(s.index);
    }
    const double rate = to / tt;
    double squares = 0;
    for (const Sample& s : kept) {
        const double residual = s.offset - rate * s.interval;
        squares += residual * residual;
    }
    const double n = static_cast<double>(kept.size());
    const double scatterSpread = kept.size() > 1 ? std::sqrt(squares / (n - 1) / tt) : 0;
    const double doubtSpread = std::sqrt(ttDoubt) / tt;
    const double spread = std::sqrt(scatterSpread * scatterSpread + doubtSpread * doubtSpread);

    const double day = static_cast<double>(DriftEstimate::Day);
    e.secondsPerDay = rate * day / 1e6;
    e.spreadSecondsPerDay = spread * day / 1e6;
    e.spanMicros = records[kept.back().index].atMicros - records[kept.front().index - 1].atMicros;
    e.known = static_cast<int>(kept.size()) >= DriftEstimate::MinSamples &&
              e.spanMicros >= DriftEstimate::MinSpan && std::abs(rate) > 2 * spread;
    return e;
}

// "This clock loses about 1.8 s a day", "This clock gains about 0.35 s a
// day", or that the history does not tell yet.
namespace drift_detail {

// Seconds as the drift sentence says them: "less than 0.01 s", "about
// 0.07 s", "about 1.8 s", "about 13 s".
inline std::string amountText(double seconds, const char* about) {
    const double size = std::abs(seconds);
    char amount[64];
    if (size < 0.01) {
        std::snprintf(amount, sizeof amount, "less than 0.01 s");
    } else if (size < 0.1) {
        std::snprintf(amount, sizeof amount, "%s%.2f s", about, size);
    } else if (size < 10) {
        std::snprintf(amount, sizeof amount, "%s%.1f s", about, size);
    } else {
        std::snprintf(amount, sizeof amount, "%s%.0f s", about, size);
    }
    return amount;
}

} // namespace drift_detail

// "This clock loses about 2.0 s a day, give or take 0.1 s": the rate and
// its spread, which says how far the rate itself may be off.
inline std::string DriftText(const DriftEstimate& e) {
    if (!e.known) {
        return "There is not enough history yet to tell how this clock drifts";
    }
    const char* way = e.secondsPerDay > 0 ? "loses" : "gains";
    return std::string("This clock ") + way + " " +
           drift_detail::amountText(e.secondsPerDay, "about ") + " a day, give or take " +
           drift_detail::amountText(e.spreadSecondsPerDay, "");
}

} // namespace horavane
