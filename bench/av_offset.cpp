// av_offset SOUND.wav FRAMES FRAME_TIMES AUDIO AUDIO_PACKETS EVENT...
//
// How far the sound of a moment is heard from its picture, in a screen and sound
// capture (bench/live_av_sync.sh). The capture comes as:
//   FRAMES         its picture, decoded to small grey frames, one after the other
//                  (all of one size: the file's size over the number of times)
//   FRAME_TIMES    the wall-clock time of each frame, in seconds, a line each
//   AUDIO          its sound, signed 16-bit mono at 11,364 Hz
//   AUDIO_PACKETS  "time,bytes" a line each: the wall-clock time of each packet's first
//                  sample, and its length in bytes, in the order of AUDIO
// SOUND.wav is the sound as it was made (the run's --wav, or the clip's own), unsigned
// 8-bit mono at 11,364 Hz, on the same time line as the moments named.
//
// Each EVENT is NAME:AT:FROM:TO:WAY: the picture changes at AT seconds of SOUND.wav's
// time line, and the change is looked for in the capture between the wall-clock times
// FROM and TO, as the largest step of the frames' mean brightness in the direction
// WAY (up, down or any). The picture's moment is taken halfway between the last frame
// before the change and the first after it. The sound's moment is where the sound
// around AT (half a second before it to a second after) matches the capture's sound
// best, by normalised cross-correlation, within a second and a half of the picture.
//
// Prints a line for each event: the two moments (from the capture's first frame), the
// offset (the sound's moment less the picture's: positive when the sound comes after
// the picture), and how sure each is: the brightness before and after the change, the
// frames' spacing there, the best correlation and the best one more than 20 ms from it.
// Exit status 0 when every event was found.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kRate = 11'364.0;
// The sound matched: this long before the moment and this long after it.
constexpr double kBefore = 0.5;
constexpr double kAfter = 1.0;
// How far from the picture the sound is looked for.
constexpr double kReach = 1.5;
// A second best match is counted only this far from the best.
constexpr double kApart = 0.020;
// Frames either side of a step whose brightness is compared.
constexpr std::size_t kSide = 3;

std::vector<std::uint8_t> read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> read_lines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::optional<double> to_double(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The samples of a WAV: its "data" chunk, or as much of it as the file holds (a WAV
// cut short keeps the length it announced).
std::optional<std::span<const std::uint8_t>> wav_samples(const std::vector<std::uint8_t>& file) {
    const auto word = [&](std::size_t at) {
        return static_cast<std::size_t>(file[at]) | static_cast<std::size_t>(file[at + 1]) << 8 |
               static_cast<std::size_t>(file[at + 2]) << 16 | static_cast<std::size_t>(file[at + 3]) << 24;
    };
    if (file.size() < 12 || std::string_view(reinterpret_cast<const char*>(file.data()), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<const char*>(file.data()) + 8, 4) != "WAVE") {
        return std::nullopt;
    }
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::string_view id(reinterpret_cast<const char*>(file.data()) + at, 4);
        const std::size_t size = word(at + 4);
        if (id == "data") {
            const std::size_t available = file.size() - (at + 8);
            return std::span<const std::uint8_t>(file.data() + at + 8, std::min(size, available));
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

enum class Way { up, down, any };

struct Event {
    std::string name;
    double at = 0;    // on the sound's time line
    double from = 0;  // wall clock
    double to = 0;
    Way way = Way::any;
};

std::optional<Event> parse_event(std::string_view text) {
    const std::vector<std::string_view> parts = split(text, ':');
    if (parts.size() != 5) return std::nullopt;
    Event event;
    event.name = std::string(parts[0]);
    const auto at = to_double(parts[1]);
    const auto from = to_double(parts[2]);
    const auto to = to_double(parts[3]);
    if (!at || !from || !to || *at < 0 || *to <= *from) return std::nullopt;
    event.at = *at, event.from = *from, event.to = *to;
    if (parts[4] == "up") {
        event.way = Way::up;
    } else if (parts[4] == "down") {
        event.way = Way::down;
    } else if (parts[4] == "any") {
        event.way = Way::any;
    } else {
        return std::nullopt;
    }
    return event;
}

// The capture's sound, with the wall-clock time of every sample: the time that the
// sound server gave the first sample of its packet (through ffmpeg's pulse input: the
// time of reading less the latency the server reports), and the sample's place in
// the packet at the converter's rate.
//
// Those times waver by some milliseconds against the samples' count, as the server's
// reports do: while it settles in the first seconds of a capture, and when the
// streams playing into the sink change (when the show's stream ends, by some 10 ms).
// How far is told, against a steady count from a start taken as the median over the
// packets from kSettle seconds after the first on.
constexpr double kSettle = 4.0;

struct Sound {
    std::vector<double> samples;
    std::vector<std::size_t> packet_start;  // the first sample of each packet
    std::vector<double> packet_time;
    double start = 0;         // the wall-clock time of sample 0, by a steady count
    double packets_rate = 0;  // samples a second by the packets' times, fitted

    // False when too few packets come after kSettle.
    bool fit() {
        std::vector<std::size_t> steady;
        for (std::size_t p = 0; p < packet_time.size(); ++p) {
            if (packet_time[p] >= packet_time[0] + kSettle) steady.push_back(p);
        }
        if (steady.size() < 2) return false;
        std::vector<double> starts;
        for (const std::size_t p : steady) starts.push_back(packet_time[p] - static_cast<double>(packet_start[p]) / kRate);
        std::nth_element(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2), starts.end());
        start = starts[starts.size() / 2];
        double mx = 0, my = 0;
        for (const std::size_t p : steady) {
            mx += static_cast<double>(packet_start[p]);
            my += packet_time[p] - packet_time[0];
        }
        const double n = static_cast<double>(steady.size());
        mx /= n, my /= n;
        double sxy = 0, sxx = 0;
        for (const std::size_t p : steady) {
            const double dx = static_cast<double>(packet_start[p]) - mx;
            sxy += dx * (packet_time[p] - packet_time[0] - my);
            sxx += dx * dx;
        }
        packets_rate = sxy > 0 ? sxx / sxy : 0;
        return true;
    }
    // The wall-clock time of sample `i`, by the packet it is in.
    double time_of(std::size_t i) const {
        const auto next = std::upper_bound(packet_start.begin(), packet_start.end(), i);
        const auto packet = static_cast<std::size_t>(next - packet_start.begin()) - 1;
        return packet_time[packet] + static_cast<double>(i - packet_start[packet]) / kRate;
    }
    double steady_time_of(std::size_t i) const { return start + static_cast<double>(i) / kRate; }
    // The first sample heard at or after wall-clock time `t` (or the number of samples).
    std::size_t sample_at(double t) const {
        std::size_t low = 0, high = samples.size();
        while (low < high) {
            const std::size_t mid = (low + high) / 2;
            if (time_of(mid) < t) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        return low;
    }
    // How far the packets' times lie from the steady count (ms): at most, after kSettle;
    // and, as a median, in the second either side of wall-clock time `t`.
    double worst_departure() const {
        double worst = 0;
        for (std::size_t p = 0; p < packet_time.size(); ++p) {
            if (packet_time[p] >= packet_time[0] + kSettle) {
                worst = std::max(worst, std::abs(packet_time[p] - steady_time_of(packet_start[p])));
            }
        }
        return 1000 * worst;
    }
    double departure_near(double t) const {
        std::vector<double> near;
        for (std::size_t p = 0; p < packet_time.size(); ++p) {
            if (std::abs(packet_time[p] - t) <= 1) near.push_back(packet_time[p] - steady_time_of(packet_start[p]));
        }
        if (near.empty()) return 0;
        std::nth_element(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(near.size() / 2), near.end());
        return 1000 * near[near.size() / 2];
    }
};

struct Picture {
    double time = 0;      // halfway between the last frame before and the first after
    double spacing = 0;   // between those two frames
    double before = 0;    // brightness before the change and after it
    double after = 0;
};

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

std::optional<Picture> find_picture(const std::vector<double>& brightness, const std::vector<double>& times,
                                    const Event& event) {
    const std::size_t first = static_cast<std::size_t>(
        std::lower_bound(times.begin(), times.end(), event.from) - times.begin());
    const std::size_t last = static_cast<std::size_t>(
        std::upper_bound(times.begin(), times.end(), event.to) - times.begin());
    // The step at k is between frame k - 1 and frame k: the median of the kSide frames
    // before against that of the kSide frames from k on.
    std::optional<std::size_t> best;
    double best_step = 0, best_before = 0, best_after = 0;
    for (std::size_t k = std::max(first, kSide); k + kSide <= std::min(last, brightness.size()); ++k) {
        const double before = median({brightness.begin() + static_cast<std::ptrdiff_t>(k - kSide),
                                      brightness.begin() + static_cast<std::ptrdiff_t>(k)});
        const double after = median({brightness.begin() + static_cast<std::ptrdiff_t>(k),
                                     brightness.begin() + static_cast<std::ptrdiff_t>(k + kSide)});
        double step = after - before;
        if (event.way == Way::down) step = -step;
        if (event.way == Way::any) step = std::abs(step);
        if (!best || step > best_step) best = k, best_step = step, best_before = before, best_after = after;
    }
    if (!best || best_step <= 0) return std::nullopt;
    // The change is where the brightness first crosses halfway between the two levels
    // (a frame can be caught half drawn).
    const double half = (best_before + best_after) / 2;
    const bool rising = best_after > best_before;
    std::size_t k = *best - kSide + 1;
    while (k < *best + kSide - 1 && (rising ? brightness[k] < half : brightness[k] > half)) ++k;
    Picture picture;
    picture.time = (times[k - 1] + times[k]) / 2;
    picture.spacing = times[k] - times[k - 1];
    picture.before = best_before;
    picture.after = best_after;
    return picture;
}

struct Heard {
    double time = 0;         // when the sound of the moment is heard
    double correlation = 0;  // of the best match
    double next = 0;         // the best match more than kApart from it
};

std::optional<Heard> find_sound(std::span<const std::uint8_t> made, const Sound& sound, const Event& event,
                                double picture_time) {
    const auto moment = static_cast<std::size_t>(std::llround(event.at * kRate));
    const auto before = static_cast<std::size_t>(kBefore * kRate);
    const auto after = static_cast<std::size_t>(kAfter * kRate);
    if (moment < before || moment + after > made.size()) return std::nullopt;
    const std::size_t length = before + after;
    std::vector<double> reference(length);
    double mean = 0;
    for (std::size_t k = 0; k < length; ++k) {
        reference[k] = made[moment - before + k];
        mean += reference[k];
    }
    mean /= static_cast<double>(length);
    double norm = 0;
    for (double& x : reference) {
        x -= mean;
        norm += x * x;
    }
    if (norm <= 0) return std::nullopt;

    // Where in the capture the matched stretch may begin.
    const std::size_t low = sound.sample_at(picture_time - kReach - kBefore);
    const std::size_t high = std::min(sound.sample_at(picture_time + kReach - kBefore), sound.samples.size() - length);
    if (sound.samples.size() < length || low >= high) return std::nullopt;
    std::vector<double> correlation(high - low);
    const std::vector<double>& y = sound.samples;
    double sum = 0, squares = 0;
    for (std::size_t k = 0; k < length; ++k) sum += y[low + k], squares += y[low + k] * y[low + k];
    const double n = static_cast<double>(length);
    for (std::size_t j = low; j < high; ++j) {
        double product = 0;
        for (std::size_t k = 0; k < length; ++k) product += reference[k] * y[j + k];
        const double spread = squares - sum * sum / n;
        correlation[j - low] = spread > 0 ? product / std::sqrt(norm * spread) : 0;
        sum += y[j + length] - y[j];
        squares += y[j + length] * y[j + length] - y[j] * y[j];
    }
    const auto best = static_cast<std::size_t>(std::max_element(correlation.begin(), correlation.end()) -
                                               correlation.begin());
    const auto apart = static_cast<std::size_t>(kApart * kRate);
    double next = -1;
    for (std::size_t j = 0; j < correlation.size(); ++j) {
        if (j + apart < best || j > best + apart) next = std::max(next, correlation[j]);
    }
    Heard heard;
    heard.time = sound.time_of(low + best + before);
    heard.correlation = correlation[best];
    heard.next = next;
    return heard;
}

// How steady the capture's two clocks are: the frames' spacing, and how closely the
// times of the sound's packets keep to a steady count of its samples.
void describe_capture(const std::vector<double>& times, const Sound& sound) {
    double gap = 0;
    for (std::size_t f = 1; f < times.size(); ++f) {
        if (times[f - 1] >= times[0] + kSettle) gap = std::max(gap, times[f] - times[f - 1]);
    }
    const double span = times.back() - times.front();
    std::printf("capture: %zu frames in %.1f s, %.1f ms apart on average, at most %.1f ms after the first %.0f s\n",
                times.size(), span, 1000 * span / static_cast<double>(times.size() - 1), 1000 * gap, kSettle);
    std::printf(
        "its sound: %zu samples from %.3f s on; after the first %.0f s its packets' times keep within %.1f ms of a "
        "steady count, and go at %.1f samples a second\n",
        sound.samples.size(), sound.packet_time[0] - times.front(), kSettle, sound.worst_departure(),
        sound.packets_rate);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: av_offset SOUND.wav FRAMES FRAME_TIMES AUDIO AUDIO_PACKETS NAME:AT:FROM:TO:up|down|any...\n");
        return 2;
    }
    const std::vector<std::uint8_t> wav = read_all(argv[1]);
    const std::optional<std::span<const std::uint8_t>> wav_data = wav_samples(wav);
    if (!wav_data) {
        std::fprintf(stderr, "av_offset: %s is no WAV\n", argv[1]);
        return 2;
    }
    const std::span<const std::uint8_t> made = *wav_data;

    const std::vector<std::uint8_t> frames = read_all(argv[2]);
    std::vector<double> times;
    for (const std::string& line : read_lines(argv[3])) {
        const auto t = to_double(line);
        if (!t) {
            std::fprintf(stderr, "av_offset: %s: not a time: %s\n", argv[3], line.c_str());
            return 2;
        }
        times.push_back(*t);
    }
    if (times.size() < 2 * kSide || frames.size() % times.size() != 0) {
        std::fprintf(stderr, "av_offset: %zu bytes of frames do not divide into %zu frames\n", frames.size(),
                     times.size());
        return 2;
    }
    const std::size_t frame_bytes = frames.size() / times.size();
    std::vector<double> brightness(times.size());
    for (std::size_t f = 0; f < times.size(); ++f) {
        double total = 0;
        for (std::size_t k = 0; k < frame_bytes; ++k) total += frames[f * frame_bytes + k];
        brightness[f] = total / static_cast<double>(frame_bytes);
    }

    Sound sound;
    {
        const std::vector<std::uint8_t> audio = read_all(argv[4]);
        for (std::size_t k = 0; k + 1 < audio.size(); k += 2) {
            const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(audio[k] | audio[k + 1] << 8));
            sound.samples.push_back(value);
        }
        std::size_t start = 0;
        for (const std::string& line : read_lines(argv[5])) {
            const std::vector<std::string_view> parts = split(line, ',');
            const auto t = parts.size() == 2 ? to_double(parts[0]) : std::nullopt;
            const auto bytes = parts.size() == 2 ? to_double(parts[1]) : std::nullopt;
            if (!t || !bytes) {
                std::fprintf(stderr, "av_offset: %s: not a packet: %s\n", argv[5], line.c_str());
                return 2;
            }
            sound.packet_start.push_back(start);
            sound.packet_time.push_back(*t);
            start += static_cast<std::size_t>(*bytes) / 2;
        }
        if (sound.packet_start.empty() || start != sound.samples.size()) {
            std::fprintf(stderr, "av_offset: the packets hold %zu samples, the sound %zu\n", start,
                         sound.samples.size());
            return 2;
        }
        if (!sound.fit()) {
            std::fprintf(stderr, "av_offset: the capture's sound is too short to be timed\n");
            return 2;
        }
    }

    describe_capture(times, sound);
    bool all = true;
    for (int a = 6; a < argc; ++a) {
        const std::optional<Event> event = parse_event(argv[a]);
        if (!event) {
            std::fprintf(stderr, "av_offset: not an event: %s\n", argv[a]);
            return 2;
        }
        const std::optional<Picture> picture = find_picture(brightness, times, *event);
        if (!picture) {
            std::printf("%s: no change of the picture found\n", event->name.c_str());
            all = false;
            continue;
        }
        const std::optional<Heard> heard = find_sound(made, sound, *event, picture->time);
        if (!heard) {
            std::printf("%s: picture at %.3f s; its sound not found\n", event->name.c_str(), picture->time - times[0]);
            all = false;
            continue;
        }
        std::printf(
            "%s: picture at %.3f s, sound at %.3f s, offset %+.1f ms (brightness %.1f to %.1f, frames %.1f ms apart; "
            "correlation %.3f, next best %.3f; the packets' times %+.1f ms off a steady count here)\n",
            event->name.c_str(), picture->time - times[0], heard->time - times[0],
            1000 * (heard->time - picture->time), picture->before, picture->after, 1000 * picture->spacing,
            heard->correlation, heard->next, sound.departure_near(heard->time));
    }
    return all ? 0 : 1;
}
