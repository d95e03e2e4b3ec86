#include "bench/stream_match.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <cstdio>

namespace bench {

namespace {

constexpr std::uint8_t kIdle = 128;
// The sound is followed through the recording by windows of this many bytes, one
// every kStep bytes: where a window turns up further along or further back than the
// one before it, the recording departed from the sound in between.
constexpr std::size_t kWindow = 32;
constexpr std::size_t kStep = 256;
// Windows in a row not found before the two are taken to have parted: about a second.
constexpr std::size_t kMisses = 44;
// The live ring corrects at most one byte in this many, spread over the bytes: a
// window that turns up no further away than that allows, from the last one found,
// tells that many single bytes, not a run.
constexpr std::size_t kMostCorrected = 64;

// Whether a window says where it is: not a stretch of one level or a few (silence, a
// held level), which turns up anywhere.
bool telling(std::span<const std::uint8_t> window) {
    std::array<bool, 256> seen{};
    std::size_t distinct = 0;
    for (const std::uint8_t b : window) {
        if (!seen[b]) ++distinct;
        seen[b] = true;
    }
    return distinct >= 12;
}

// Where the window is in the recording nearest to `expected`, within `radius`. The
// nearest, because the sound loops: the same bytes also lie a loop away.
std::optional<std::size_t> find_near(std::span<const std::uint8_t> recording, std::span<const std::uint8_t> window,
                                     std::size_t expected, std::size_t radius) {
    if (recording.size() < window.size()) return std::nullopt;
    const std::size_t last = recording.size() - window.size();
    const auto at = [&](std::size_t q) {
        return q <= last && std::equal(window.begin(), window.end(), recording.begin() + static_cast<std::ptrdiff_t>(q));
    };
    for (std::size_t d = 0; d <= radius; ++d) {
        if (at(expected + d)) return expected + d;
        if (d <= expected && at(expected - d)) return expected - d;
    }
    return std::nullopt;
}

}  // namespace

StreamMatch match_streams(std::span<const std::uint8_t> sound, std::span<const std::uint8_t> recording,
                          std::size_t longest) {
    StreamMatch m;
    const auto sounding = [](std::uint8_t b) { return b != kIdle; };
    const auto first = std::find_if(sound.begin(), sound.end(), sounding);
    if (first == sound.end()) return m;
    const auto last = std::find_if(sound.rbegin(), sound.rend(), sounding);
    const std::size_t start = static_cast<std::size_t>(first - sound.begin());
    const std::size_t end = sound.size() - static_cast<std::size_t>(last - sound.rbegin());
    const auto window = [&](std::size_t p) { return sound.subspan(p, std::min(kWindow, sound.size() - p)); };

    // The first telling window, wherever it first is in the recording.
    std::size_t p = start;
    while (p + kWindow <= end && !telling(window(p))) p += kStep;
    if (p + kWindow > end) return m;
    const auto found = std::search(recording.begin(), recording.end(), window(p).begin(), window(p).end());
    if (found == recording.end()) return m;
    m.found = true;
    // Recording position less sound position, kept as a signed difference.
    auto shift = static_cast<std::ptrdiff_t>(found - recording.begin()) - static_cast<std::ptrdiff_t>(p);
    m.offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) + std::max<std::ptrdiff_t>(shift, -static_cast<std::ptrdiff_t>(start)));
    std::size_t followed = p;  // the last window found
    std::size_t misses = 0;
    bool passed_over = false;
    for (p += kStep; p + kWindow <= end; p += kStep) {
        if (!telling(window(p))) continue;
        const std::ptrdiff_t expected = static_cast<std::ptrdiff_t>(p) + shift;
        const std::size_t since = p - followed;
        std::optional<std::size_t> at;
        if (expected >= 0) {
            at = find_near(recording, window(p), static_cast<std::size_t>(expected), since / kMostCorrected + 1);
        }
        // A window that is not within the ring's corrections of where it was expected
        // may have one inside it; where the sound loops, its bytes also lie whole a
        // loop away, and taking those would count a loop as a gap or a loss. So it
        // is passed over, and only when the next is not near either are the two
        // taken to have parted, and the window looked for further away.
        if (!at && !passed_over) {
            passed_over = true;
            continue;
        }
        if (!at && expected >= 0) at = find_near(recording, window(p), static_cast<std::size_t>(expected), longest);
        if (!at) {
            if (++misses >= kMisses) {
                m.lost_track = true;
                m.lost_at = followed - start;
                break;
            }
            continue;
        }
        misses = 0;
        passed_over = false;
        const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(*at) - expected;
        followed = p;
        if (moved == 0) continue;
        shift += moved;
        const std::size_t length = static_cast<std::size_t>(moved > 0 ? moved : -moved);
        const bool single_bytes = length * kMostCorrected <= since;
        Departure::Kind kind;
        if (moved > 0 && single_bytes) {
            kind = Departure::Kind::repeated;
            m.repeated += length;
        } else if (moved < 0 && single_bytes) {
            kind = Departure::Kind::dropped;
            m.dropped += length;
        } else if (moved > 0) {
            kind = Departure::Kind::gap;
            m.gaps.push_back(length);
        } else {
            kind = Departure::Kind::loss;
            m.losses.push_back(length);
        }
        m.departures.push_back({kind, p - start, length});
    }
    if (misses > 0 && !m.lost_track) {  // the last windows were nowhere
        m.lost_track = true;
        m.lost_at = followed - start;
    }
    m.compared = std::min(followed + kWindow, end) - start;
    std::size_t never_played = m.dropped;
    for (const std::size_t loss : m.losses) never_played += loss;
    m.matched = m.compared - std::min(never_played, m.compared);
    return m;
}

std::string describe(const StreamMatch& m, double rate, std::size_t listed) {
    if (!m.found) return "the sound was not found in the recording\n";
    const auto ms = [&](std::size_t bytes) { return 1000.0 * static_cast<double>(bytes) / rate; };
    std::string text;
    char line[200];
    std::snprintf(line, sizeof line, "compared: %zu bytes of sound (%.1f s), %zu heard in order\n", m.compared,
                  static_cast<double>(m.compared) / rate, m.matched);
    text += line;
    std::snprintf(line, sizeof line, "repeated bytes: %zu\ndropped bytes: %zu\n", m.repeated, m.dropped);
    text += line;
    const auto runs = [&](const char* what, const std::vector<std::size_t>& lengths) {
        if (lengths.empty()) {
            std::snprintf(line, sizeof line, "%s: 0\n", what);
        } else {
            std::snprintf(line, sizeof line, "%s: %zu, from %.1f to %.1f ms\n", what, lengths.size(),
                          ms(*std::min_element(lengths.begin(), lengths.end())),
                          ms(*std::max_element(lengths.begin(), lengths.end())));
        }
        text += line;
    };
    runs("gaps", m.gaps);
    runs("runs of sound lost", m.losses);
    for (std::size_t n = 0; n < std::min(listed, m.departures.size()); ++n) {
        const Departure& d = m.departures[n];
        static constexpr const char* kNames[] = {"repeated bytes", "dropped bytes", "gap", "sound lost"};
        if (d.kind == Departure::Kind::repeated || d.kind == Departure::Kind::dropped) {
            std::snprintf(line, sizeof line, "  %8.3f s: %s, %zu\n", static_cast<double>(d.at) / rate,
                          kNames[static_cast<int>(d.kind)], d.length);
        } else {
            std::snprintf(line, sizeof line, "  %8.3f s: %s, %.1f ms\n", static_cast<double>(d.at) / rate,
                          kNames[static_cast<int>(d.kind)], ms(d.length));
        }
        text += line;
    }
    if (m.lost_track) {
        std::snprintf(line, sizeof line, "lost track of the sound %.1f s into it\n", static_cast<double>(m.lost_at) / rate);
        text += line;
    }
    return text;
}

}  // namespace bench
