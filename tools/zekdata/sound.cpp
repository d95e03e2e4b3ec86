// The six samples, composed and synthesised here: a small synthesiser with band-limited
// square and pulse waves, triangles and sines with simple envelopes, a kick drum from a
// pitch-swept sine, and snare, hats and cymbal from fixed-seed noise. All pieces are in
// A minor at about 105 to 150 beats a minute; every loop holds a whole number of beats,
// and every region of a file ends with all voices faded out and starts from silence, so
// that loops and the joins between samples run without a click.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "tools/zekdata/common.hpp"
#include "tools/zekdata/zekdata.hpp"

namespace zekdata {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A mono mix in DAC steps about the middle level.
class Mix {
public:
    explicit Mix(std::size_t length) : samples_(length, 0.0) {}
    std::size_t size() const { return samples_.size(); }
    void add(std::size_t i, double v) {
        if (i < samples_.size()) samples_[i] += v;
    }
    const std::vector<double>& samples() const { return samples_; }

private:
    std::vector<double> samples_;
};

// The span of a sound that starts at sample `start` and would last `length` samples,
// cut short at the end of the mix; the last `fade` samples of what remains are faded
// out, so a sound that runs into the end of the mix never stops with a jump.
struct Span {
    std::size_t first = 0;
    std::size_t count = 0;
    double fade = 1;
    double gain(std::size_t i) const {
        const double left = static_cast<double>(count - i);
        return left < fade ? left / fade : 1.0;
    }
};

Span span_in(const Mix& mix, double start, double length, double fade_seconds = 0.006) {
    Span s;
    const double first = std::max(0.0, std::round(start));
    s.first = static_cast<std::size_t>(first);
    if (s.first >= mix.size()) return s;
    const auto wanted = static_cast<std::size_t>(std::max(0.0, std::round(length)));
    s.count = std::min(wanted, mix.size() - s.first);
    s.fade = std::max(1.0, fade_seconds * sample_rate);
    return s;
}

struct Envelope {
    double attack;   // seconds of linear rise
    double decay;    // time constant, seconds, of the fall towards the sustain level
    double sustain;  // level held after the decay, 0..1
    double release;  // seconds of linear fall at the end of the note
};

double envelope_at(const Envelope& e, double t, double length) {
    double level = 1.0;
    if (t < e.attack) {
        level = t / e.attack;
    } else {
        level = e.sustain + (1.0 - e.sustain) * std::exp(-(t - e.attack) / e.decay);
    }
    const double left = length - t;
    if (left < e.release) level *= std::max(0.0, left / e.release);
    return level;
}

enum class Wave { square, pulse, triangle, sine };

// Removes most of the aliasing of a hard edge at phase 0 (polyBLEP).
double blep(double phase, double step) {
    if (phase < step) {
        const double t = phase / step;
        return t + t - t * t - 1.0;
    }
    if (phase > 1.0 - step) {
        const double t = (phase - 1.0) / step;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double wrap1(double x) { return x - std::floor(x); }

double oscillator(Wave wave, double phase, double step) {
    switch (wave) {
        case Wave::square:
            return (phase < 0.5 ? 1.0 : -1.0) + blep(phase, step) - blep(wrap1(phase + 0.5), step);
        case Wave::pulse:  // a quarter-width pulse, centred on zero on average
            return (phase < 0.25 ? 1.0 : -1.0) + blep(phase, step) - blep(wrap1(phase + 0.75), step) + 0.5;
        case Wave::triangle:
            return 1.0 - 4.0 * std::fabs(phase - 0.5);
        case Wave::sine:
            return std::sin(two_pi * phase);
    }
    return 0.0;
}

struct Voice {
    Wave wave;
    Envelope env;
    double amp;
    double cutoff_hz = 0;     // one-pole low-pass on the voice, 0 for none
    double detune_cents = 0;  // a second oscillator this far sharp, 0 for none
};

void play(Mix& mix, double start, double length, double note, const Voice& v, double velocity = 1.0) {
    const Span s = span_in(mix, start, length);
    const double hz = midi_hz(note);
    const double step = hz / sample_rate;
    const double step2 = step * std::pow(2.0, v.detune_cents / 1200.0);
    const double lp = v.cutoff_hz > 0 ? 1.0 - std::exp(-two_pi * v.cutoff_hz / sample_rate) : 1.0;
    const double seconds = static_cast<double>(s.count) / sample_rate;
    double phase = 0, phase2 = 0.37, y = 0;
    for (std::size_t i = 0; i < s.count; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        double x = oscillator(v.wave, phase, step);
        if (v.detune_cents != 0) x = 0.5 * (x + oscillator(v.wave, phase2, step2));
        y += lp * (x - y);
        mix.add(s.first + i, v.amp * velocity * envelope_at(v.env, t, seconds) * s.gain(i) * y);
        phase = wrap1(phase + step);
        phase2 = wrap1(phase2 + step2);
    }
}

void chord(Mix& mix, double start, double length, std::span<const int> notes, const Voice& v,
           double velocity = 1.0) {
    for (const int n : notes) play(mix, start, length, n, v, velocity);
}

void kick(Mix& mix, double start, double amp) {
    const Span s = span_in(mix, start, 0.32 * sample_rate, 0.03);
    double phase = 0;
    for (std::size_t i = 0; i < s.count; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double hz = 46.0 + 120.0 * std::exp(-t / 0.035);
        const double env = std::min(1.0, t / 0.0015) * std::exp(-t / 0.11);
        mix.add(s.first + i, amp * env * s.gain(i) * std::sin(two_pi * phase));
        phase = wrap1(phase + hz / sample_rate);
    }
}

// Noise for the drums: white noise from the fixed-seed generator, sharpened by a
// first difference (more hiss, less rumble) to a degree set by `bright` (0..1).
class Noise {
public:
    explicit Noise(std::uint64_t seed) : rng_(seed) {}
    double next(double bright) {
        const double white = rng_.unit() * 2.0 - 1.0;
        const double out = white - bright * previous_;
        previous_ = white;
        return out / (1.0 + bright);
    }

private:
    Rng rng_;
    double previous_ = 0;
};

void snare(Mix& mix, Noise& noise, double start, double amp) {
    const Span s = span_in(mix, start, 0.24 * sample_rate, 0.02);
    double phase = 0;
    for (std::size_t i = 0; i < s.count; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double attack = std::min(1.0, t / 0.001);
        const double body = 0.55 * std::sin(two_pi * phase) * std::exp(-t / 0.045);
        const double hiss = noise.next(0.6) * std::exp(-t / 0.07);
        mix.add(s.first + i, amp * attack * s.gain(i) * (body + hiss));
        phase = wrap1(phase + 185.0 / sample_rate);
    }
}

void hat(Mix& mix, Noise& noise, double start, double amp, double decay = 0.018) {
    const Span s = span_in(mix, start, decay * 5.0 * sample_rate, 0.01);
    for (std::size_t i = 0; i < s.count; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        mix.add(s.first + i, amp * std::min(1.0, t / 0.0007) * std::exp(-t / decay) * s.gain(i) * noise.next(1.0));
    }
}

void cymbal(Mix& mix, Noise& noise, double start, double amp, double length_seconds) {
    const Span s = span_in(mix, start, length_seconds * sample_rate, 0.05);
    const double seconds = static_cast<double>(s.count) / sample_rate;
    for (std::size_t i = 0; i < s.count; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        const double tail = std::min(1.0, (seconds - t) / 0.3);
        mix.add(s.first + i, amp * std::min(1.0, t / 0.002) * std::exp(-t / (0.35 * length_seconds)) * tail *
                                 s.gain(i) * noise.next(0.9));
    }
}

// A rising sweep: noise and a sine gliding up an octave and more, growing louder.
void riser(Mix& mix, Noise& noise, double start, double length, double amp) {
    const Span s = span_in(mix, start, length, 0.04);
    double phase = 0;
    for (std::size_t i = 0; i < s.count; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(s.count);
        const double hz = 300.0 * std::pow(8.0, f);
        mix.add(s.first + i, amp * f * f * s.gain(i) * (0.6 * noise.next(0.8) + 0.4 * std::sin(two_pi * phase)));
        phase = wrap1(phase + hz / sample_rate);
    }
}

// Beats to sample positions.
struct Grid {
    double origin;  // sample of beat 0
    double beat;    // samples per beat
    double at(double b) const { return origin + b * beat; }
    double len(double b) const { return b * beat; }
};

struct Chord {
    int root;                 // bass note
    std::array<int, 3> tones; // the chord in the middle octave
};

// MIDI note numbers: A2 = 45, A3 = 57, A4 = 69.
constexpr Chord a_minor{45, {57, 60, 64}};
constexpr Chord f_major{41, {53, 57, 60}};
constexpr Chord c_major{48, {55, 60, 64}};
constexpr Chord g_major{43, {55, 59, 62}};
constexpr Chord d_minor{38, {50, 53, 57}};
constexpr Chord e_major{40, {52, 56, 59}};

const Voice bass{Wave::square, {0.004, 0.12, 0.5, 0.02}, 20, 650};
const Voice arp{Wave::pulse, {0.002, 0.07, 0.22, 0.012}, 9, 3200};
const Voice pad{Wave::triangle, {0.06, 0.5, 0.6, 0.09}, 6, 0, 8};
const Voice lead{Wave::square, {0.006, 0.25, 0.55, 0.03}, 11, 2400};
const Voice stab{Wave::square, {0.003, 0.06, 0.3, 0.02}, 4.5, 1800};
const Voice bell{Wave::sine, {0.002, 0.45, 0.0, 0.05}, 11};

// The player's output: a gentle low-pass, a little more gain and a soft limiter, mid
// level 128, kept within 20..235.
Bytes to_bytes(const Mix& mix) {
    const double lp = 1.0 - std::exp(-two_pi * 4200.0 / sample_rate);
    constexpr double gain = 1.6;
    constexpr double ceiling = 105.0;
    Bytes out;
    out.reserve(mix.size());
    double y = 0;
    for (const double x : mix.samples()) {
        y += lp * (x - y);
        const double limited = ceiling * std::tanh(gain * y / ceiling);
        out.push_back(static_cast<std::uint8_t>(round_clamp(128.0 + limited, 20, 235)));
    }
    return out;
}

Bytes silence(std::size_t length) { return Bytes(length, 128); }

void append(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }

}  // namespace

std::vector<std::uint8_t> make_intro_loop() {
    // Two bars at about 106 beats a minute, Am F C G: a soft pulse arpeggio over a
    // bouncing bass and a pad, a kick on one and three, a light snare and hats.
    constexpr std::size_t length = 51383;
    Mix mix(length);
    Noise noise(0x5EED5000);
    const Grid g{0, length / 8.0};
    const std::array<Chord, 4> chords = {a_minor, f_major, c_major, g_major};
    for (int c = 0; c < 4; ++c) {
        const Chord& ch = chords[static_cast<std::size_t>(c)];
        const double b0 = 2.0 * c;
        chord(mix, g.at(b0), g.len(1.9), ch.tones, pad);
        static constexpr std::array<int, 4> bass_line = {0, 0, 12, 0};
        for (int k = 0; k < 4; ++k) {
            play(mix, g.at(b0 + 0.5 * k), g.len(0.42), ch.root + bass_line[static_cast<std::size_t>(k)], bass);
        }
        static constexpr std::array<int, 8> up_down = {0, 1, 2, 3, 2, 1, 2, 3};
        for (int k = 0; k < 8; ++k) {
            const int i = up_down[static_cast<std::size_t>(k)];
            const int note = i == 3 ? ch.tones[0] + 24 : ch.tones[static_cast<std::size_t>(i)] + 12;
            play(mix, g.at(b0 + 0.25 * k), g.len(0.22), note, arp, k % 2 == 0 ? 1.0 : 0.7);
        }
    }
    for (int b = 0; b < 8; ++b) {
        if (b % 2 == 0) kick(mix, g.at(b), 34);
        else snare(mix, noise, g.at(b), 13);
        hat(mix, noise, g.at(b + 0.5), 8);
    }
    return to_bytes(mix);
}

std::vector<std::uint8_t> make_bridge() {
    // Eleven beats at about 114 a minute, played once from byte 1: Dm, F, G, then E with
    // a snare roll, a climbing arpeggio and a rising sweep, released just before the
    // next sample comes in on the downbeat.
    constexpr std::size_t length = 65535;
    Mix mix(length);
    Noise noise(0x5EED5001);
    const Grid g{1, (length - 1) / 11.0};
    struct Section {
        Chord chord;
        double from, to;
    };
    const std::array<Section, 4> sections = {{{d_minor, 0, 4}, {f_major, 4, 6}, {g_major, 6, 8}, {e_major, 8, 10.75}}};
    int step = 0;
    for (const Section& s : sections) {
        chord(mix, g.at(s.from), g.len(s.to - s.from - 0.1), s.chord.tones, pad, 1.0 + 0.1 * s.from);
        const double bass_step = s.from >= 8 ? 0.25 : 0.5;
        for (double b = s.from; b < s.to - 0.01; b += bass_step) {
            const int octave = (s.from < 8 && std::fmod(b, 1.0) > 0.4) ? 12 : 0;
            play(mix, g.at(b), g.len(bass_step * 0.85), s.chord.root + octave, bass, 0.8 + 0.02 * b);
        }
        for (double b = s.from; b < s.to - 0.01; b += 0.25, ++step) {
            const int note = s.chord.tones[static_cast<std::size_t>(step % 3)] + 12 + 12 * ((step / 3) % 2);
            play(mix, g.at(b), g.len(0.22), note, arp, 0.55 + 0.045 * b);
        }
    }
    for (int b = 0; b < 10; ++b) kick(mix, g.at(b), 32 + b);
    for (const int b : {1, 3, 5, 7}) snare(mix, noise, g.at(b), 15);
    // The roll: eighths, sixteenths, then thirty-seconds, louder and louder.
    for (double b = 8; b < 10.5; b += (b < 9 ? 0.5 : (b < 10 ? 0.25 : 0.125))) {
        snare(mix, noise, g.at(b), 10 + 7 * (b - 8));
    }
    for (double b = 0.5; b < 8; b += 1) hat(mix, noise, g.at(b), 7);
    riser(mix, noise, g.at(7), g.len(3.8), 16);
    return to_bytes(mix);
}

std::vector<std::uint8_t> make_picture_loop() {
    // Two bars of three beats at about 113 a minute: Am, then F and G, a pad, a bass, an
    // arpeggio in eighths, a slow lead line, kick, snare and hats.
    constexpr std::size_t length = 36070;
    Mix mix(length);
    Noise noise(0x5EED5002);
    const Grid g{0, length / 6.0};
    chord(mix, g.at(0), g.len(2.9), a_minor.tones, pad);
    chord(mix, g.at(3), g.len(1.9), f_major.tones, pad);
    chord(mix, g.at(5), g.len(0.9), g_major.tones, pad);
    struct Note {
        double at, len;
        int note;
    };
    static constexpr std::array<Note, 7> bass_line = {{{0, 0.9, 45}, {1, 0.4, 52}, {1.5, 0.4, 57}, {2, 0.9, 52},
                                                       {3, 0.9, 41}, {4, 0.9, 48}, {5, 0.85, 43}}};
    for (const Note& n : bass_line) play(mix, g.at(n.at), g.len(n.len), n.note, bass);
    static constexpr std::array<Note, 6> melody = {
        {{0, 1.4, 76}, {1.5, 0.45, 74}, {2, 0.9, 72}, {3, 0.9, 69}, {4, 0.9, 72}, {5, 0.85, 71}}};
    for (const Note& n : melody) play(mix, g.at(n.at), g.len(n.len), n.note, lead);
    static constexpr std::array<int, 6> up_down = {0, 1, 2, 3, 2, 1};
    for (int k = 0; k < 12; ++k) {
        const Chord& ch = k < 6 ? a_minor : (k < 10 ? f_major : g_major);
        const int i = up_down[static_cast<std::size_t>(k % 6)];
        const int note = i == 3 ? ch.tones[0] + 24 : ch.tones[static_cast<std::size_t>(i)] + 12;
        play(mix, g.at(0.5 * k), g.len(0.45), note, arp, 0.8);
    }
    for (const int b : {0, 3}) kick(mix, g.at(b), 34);
    kick(mix, g.at(4.5), 22);
    for (const int b : {2, 5}) snare(mix, noise, g.at(b), 16);
    for (int k = 0; k < 12; ++k) hat(mix, noise, g.at(0.5 * k), k % 2 ? 8 : 5);
    return to_bytes(mix);
}

std::vector<std::uint8_t> make_show_loop() {
    // Bytes 0..21019: one bar at about 130 a minute, Am Am F G, a driving octave bass,
    // off-beat stabs and a lead riff, four on the floor. Bytes 21020..42039: the
    // lead-out bar, F then E with a snare fill, into the next loop's A minor.
    constexpr std::size_t half = 21020;
    Noise noise(0x5EED5003);
    struct Note {
        double at, len;
        int note;
    };
    Mix loop(half);
    {
        const Grid g{0, half / 4.0};
        for (int k = 0; k < 8; ++k) {
            const Chord& ch = k < 4 ? a_minor : (k < 6 ? f_major : g_major);
            play(loop, g.at(0.5 * k), g.len(0.4), ch.root + (k % 2 ? 12 : 0), bass);
            if (k % 2) chord(loop, g.at(0.5 * k), g.len(0.3), ch.tones, stab);
        }
        static constexpr std::array<Note, 9> riff = {{{0, 0.45, 69},
                                                      {0.5, 0.45, 72},
                                                      {1, 0.22, 76},
                                                      {1.25, 0.22, 74},
                                                      {1.5, 0.45, 72},
                                                      {2, 0.45, 69},
                                                      {2.5, 0.45, 72},
                                                      {3, 0.45, 71},
                                                      {3.5, 0.42, 74}}};
        for (const Note& n : riff) play(loop, g.at(n.at), g.len(n.len), n.note, lead);
        for (int b = 0; b < 4; ++b) kick(loop, g.at(b), 36);
        for (const int b : {1, 3}) snare(loop, noise, g.at(b), 18);
        for (int k = 0; k < 16; ++k) hat(loop, noise, g.at(0.25 * k), k % 2 ? 8 : 4);
    }
    Mix out(half);
    {
        const Grid g{0, half / 4.0};
        cymbal(out, noise, g.at(0), 10, 1.2);
        chord(out, g.at(0), g.len(1.9), f_major.tones, pad, 1.2);
        chord(out, g.at(2), g.len(1.85), e_major.tones, pad, 1.4);
        for (int k = 0; k < 7; ++k) {
            const Chord& ch = k < 4 ? f_major : e_major;
            play(out, g.at(0.5 * k), g.len(0.4), ch.root + (k % 2 ? 12 : 0), bass);
        }
        static constexpr std::array<Note, 4> line = {{{0, 0.9, 69}, {1, 0.9, 72}, {2, 0.9, 71}, {3, 0.8, 68}}};
        for (const Note& n : line) play(out, g.at(n.at), g.len(n.len), n.note, lead);
        for (int b = 0; b < 3; ++b) kick(out, g.at(b), 36);
        snare(out, noise, g.at(1), 18);
        for (double b = 2; b < 3.6; b += 0.25) snare(out, noise, g.at(b), 10 + 8 * (b - 2));
        for (int k = 0; k < 8; ++k) hat(out, noise, g.at(0.25 * k), k % 2 ? 7 : 4);
    }
    Bytes bytes = to_bytes(loop);
    append(bytes, to_bytes(out));
    return bytes;
}

std::vector<std::uint8_t> make_tunnel_loop() {
    // Bytes 128..18462: one bar at about 149 a minute, Am Am F G, bouncing octave bass,
    // a sixteenth-note arpeggio, pad, kick on every beat, snare on two and four. The
    // first 128 bytes are never played: silence.
    constexpr std::size_t skipped = 128;
    constexpr std::size_t length = 18463 - skipped;
    Mix mix(length);
    Noise noise(0x5EED5004);
    const Grid g{0, length / 4.0};
    const std::array<Chord, 4> chords = {a_minor, a_minor, f_major, g_major};
    chord(mix, g.at(0), g.len(1.9), a_minor.tones, pad);
    chord(mix, g.at(2), g.len(0.9), f_major.tones, pad);
    chord(mix, g.at(3), g.len(0.9), g_major.tones, pad);
    for (int k = 0; k < 8; ++k) {
        const Chord& ch = chords[static_cast<std::size_t>(k / 2)];
        play(mix, g.at(0.5 * k), g.len(0.4), ch.root + (k % 2 ? 12 : 0), bass);
    }
    static constexpr std::array<int, 4> up_down = {0, 1, 2, 1};
    for (int k = 0; k < 16; ++k) {
        const Chord& ch = chords[static_cast<std::size_t>(k / 4)];
        const int i = up_down[static_cast<std::size_t>(k % 4)];
        play(mix, g.at(0.25 * k), g.len(0.22), ch.tones[static_cast<std::size_t>(i)] + 12 + (k % 8 >= 4 ? 12 : 0), arp);
    }
    for (int b = 0; b < 4; ++b) kick(mix, g.at(b), 36);
    for (const int b : {1, 3}) snare(mix, noise, g.at(b), 18);
    for (int k = 0; k < 8; ++k) hat(mix, noise, g.at(0.5 * k + 0.25), 5);
    for (int k = 0; k < 4; ++k) hat(mix, noise, g.at(k + 0.5), 9);
    Bytes bytes = silence(skipped);
    append(bytes, to_bytes(mix));
    return bytes;
}

std::vector<std::uint8_t> make_final_sting() {
    // Played once from byte 1: a last A minor chord struck with kick and cymbal, a
    // falling bell arpeggio, all dying away. The player stops on the 0 that follows the
    // file in its buffer and the converter keeps that level, so the phrase ends there:
    // over the last 0.8 s the music fades out, and meanwhile its resting level glides
    // down from the middle, 128, to 1, too slowly to be heard, one step at most a byte.
    constexpr std::size_t length = 31044;
    Mix mix(length);
    Noise noise(0x5EED5005);
    const double start = 1;
    const double total = static_cast<double>(length) - start;
    kick(mix, start, 40);
    cymbal(mix, noise, start, 14, 2.6);
    const Voice long_bass{Wave::square, {0.004, 0.8, 0.0, 0.3}, 22, 500};
    const Voice long_pad{Wave::triangle, {0.01, 0.9, 0.0, 0.3}, 8, 0, 8};
    play(mix, start, total, 33, long_bass);
    play(mix, start, total, 45, long_bass, 0.6);
    for (const int n : {57, 60, 64, 69}) play(mix, start, total, n, long_pad);
    const double sixteenth = 0.12 * sample_rate;
    const std::array<int, 6> fall = {88, 84, 81, 76, 72, 69};
    for (std::size_t k = 0; k < fall.size(); ++k) {
        play(mix, start + static_cast<double>(k) * sixteenth, total - static_cast<double>(k) * sixteenth, fall[k], bell,
             1.0 - 0.08 * static_cast<double>(k));
    }
    Bytes bytes = to_bytes(mix);
    const auto fade = static_cast<std::size_t>(0.8 * sample_rate);
    for (std::size_t i = length - fade; i < length; ++i) {
        const double left = static_cast<double>(length - 1 - i) / static_cast<double>(fade - 1);  // 1 .. 0
        const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * left);
        const double rest = 1.0 + 127.0 * gain;
        bytes[i] = static_cast<std::uint8_t>(round_clamp(rest + (bytes[i] - 128.0) * gain, 1, 235));
    }
    return bytes;
}

}  // namespace zekdata
