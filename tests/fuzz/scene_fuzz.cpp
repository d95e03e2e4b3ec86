// Hostile data for one scene, where the scene reads it: the show is brought once, with
// the free data set, to the scene's start and kept there (the machine's snapshot and
// the program's image, as the player keeps a checkpoint). For each input the checkpoint
// is put back, the input's bytes replace the scene's data files where the loads left
// them (in program memory or in their EMS pages; a short file leaves the zeros that
// were there before the load, a long one is cut), and the scene runs to its end or to
// a bound on its frames. It must neither touch memory it does not own nor fault the
// machine.
//
// Linked once a scene, with a file that defines zek_fuzz_scene, the scene's letter. Input: records of a file
// byte (which of the scene's files, modulo their count), a 16-bit little-endian length
// and that many bytes (fewer when the input ends first); the scene's other files stay
// the free set's. With ZEK_FUZZ_WRITE_SEEDS=DIR in the environment the target writes
// its seeds there, one record of each of its files as the free set has it, and ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "frame/program.hpp"
#include "host/core/play/run.hpp"
#include "platform/machine.hpp"
#include "platform/machine_look.hpp"
#include "scenes/ball_scroller.hpp"
#include "scenes/dot_trail.hpp"
#include "scenes/end_scroller.hpp"
#include "scenes/intro_panels.hpp"
#include "scenes/picture_zoom.hpp"
#include "scenes/starfield.hpp"
#include "scenes/text_scroller.hpp"
#include "scenes/zoom_animation.hpp"
#include "sound/sample_player.hpp"
#include "store/data_files.hpp"
#include "store/ems_store.hpp"
#include "store/program_memory.hpp"
#include "tools/zekdata/zekdata.hpp"
#include "video/palette.hpp"
#include "video/planar_screen.hpp"
#include "tests/fuzz/input_rate.hpp"

// The scene this target fuzzes, 'A' to 'I'.
extern const char zek_fuzz_scene;

namespace {

using Bytes = std::vector<std::uint8_t>;
const char kScene = zek_fuzz_scene;

// Where the load sequence puts a file: segment:offset, through the EMS pages it maps
// first (none for program memory).
struct Destination {
    std::string_view code;
    std::uint16_t segment;  // 0: the EMS page frame
    std::uint16_t offset;
    std::vector<std::uint16_t> ems_pages;
};

const std::vector<Destination>& destinations() {
    static const std::vector<Destination> table = {
        {"00", store::kStarTableSegment, 0, {}},
        {"01", 0, 0, {0, 1, 2, 3}},
        {"02", store::kWorkingPaletteSegment, 0, {}},
        {"03", 0, 0, {4, 5, 6, 7}},
        {"04", 0, 0, {8, 9}},
        {"05", store::kCellPictureSegment, 0, {}},
        {"06", store::kTrailShapeSegment, 0, {}},
        {"07", 0, 0, {10}},
        {"08", store::kTargetPaletteSegment, 0, {}},
        {"09", 0, 0, {11, 12, 13, 14}},
        {"10", 0, 0, {15, 16, 17, 18}},
        {"11", 0, 0, {19, 20, 21, 22}},
        {"12", 0, 0, {23, 24, 25, 26}},
        {"13", 0, 0, {27, 28, 29, 30}},
        {"14", 0, 6'000, {27, 28, 29, 30}},
    };
    return table;
}

// The files each scene reads once it has begun (D: the picture show after C).
std::vector<std::string_view> scene_files() {
    switch (kScene) {
    case 'A': return {"00", "02"};
    case 'B': return {"10"};
    case 'C': return {"01"};
    case 'D': return {"03", "08", "09"};
    case 'E': return {"04"};
    case 'F': return {"05"};
    case 'G': return {"06", "07"};
    case 'H': return {"13", "14"};
    case 'I': return {"11"};
    default: return {};
    }
}

// Frames a scene runs from its checkpoint at most: enough for every table it reads to
// be reached, few enough for fifty inputs a second under the sanitizers. The picture
// zoom draws the whole cell picture each frame, and slowly; the picture show reads its
// palette in its fades, a cheap frame each.
std::uint64_t frame_bound() {
    switch (kScene) {
    case 'D': return 96;
    case 'F': return 8;
    default: return 32;
    }
}

struct Stop {};  // the scene has reached the frame bound, or the setup its checkpoint

class ScenesHost : public platform::Host {
public:
    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == 0) machine.keyboard().press(platform::Keystroke{0x2E, 'c'});  // with samples
        if (bound_ && frame > *bound_) throw Stop{};
    }
    // Composition too, at the bound's last frame: the picture the hostile data made.
    bool wants_frame(std::uint64_t frame) override { return bound_ && frame == *bound_; }
    void frame(std::uint64_t, const platform::FrameImage&) override {}
    void audio(std::span<const std::uint8_t>) override {}
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void trace(const platform::TraceEvent& event) override {
        // The picture show has no start of its own: it begins where scene C ends.
        if (kScene == 'D' && event.kind == platform::TraceEvent::Kind::scene_end && event.scene == 'C') keep();
    }
    bool plays_scene(char scene, platform::Machine&) override {
        if (scene == kScene) keep();
        return true;
    }

    void bound_at(std::uint64_t frame) { bound_ = frame; }

    struct Checkpoint {
        platform::Machine::Snapshot machine;
        std::shared_ptr<const frame::ProgramImage> program;
        std::uint64_t frame;
    };
    std::unique_ptr<Checkpoint> checkpoint;
    platform::Machine* running = nullptr;  // the machine the setup runs on

private:
    void keep() {
        if (!running->can_snapshot()) {
            std::fprintf(stderr, "no checkpoint can be taken at scene %c's start\n", kScene);
            std::abort();
        }
        checkpoint = std::make_unique<Checkpoint>(Checkpoint{running->snapshot(), frame::snapshot_program_image(), running->frame()});
        throw Stop{};
    }
    std::optional<std::uint64_t> bound_;
};

struct Fixture {
    std::vector<std::string_view> codes = scene_files();
    std::vector<Bytes> free_files;  // the free set's, for the codes
    ScenesHost host;
    std::unique_ptr<platform::Machine> machine;
};

Bytes free_file(std::string_view code) {
    for (const zekdata::DataFile& file : zekdata::data_files()) {
        if (file.name == store::data_file_name(code)) return file.make();
    }
    std::abort();
}

void write_seeds(const Fixture& fixture, const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    for (std::size_t i = 0; i < fixture.codes.size(); ++i) {
        const Bytes& bytes = fixture.free_files[i];
        std::ofstream out(directory / ("free_" + std::string(fixture.codes[i])), std::ios::binary | std::ios::trunc);
        const char head[3] = {static_cast<char>(i), static_cast<char>(bytes.size() & 0xFF), static_cast<char>(bytes.size() >> 8)};
        out.write(head, 3);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

const Destination& destination(std::string_view code) {
    for (const Destination& d : destinations()) {
        if (d.code == code) return d;
    }
    std::abort();
}

// What loading `bytes` as the file `code` leaves in memory: its EMS pages mapped for
// the load and mapped back as the scene had them afterwards.
void place(platform::Machine& machine, std::string_view code, const Bytes& bytes) {
    const Destination& to = destination(code);
    const std::array<std::optional<platform::EmsMapping>, 4> before = platform::Inspect(machine).ems_mapping();
    for (std::size_t page = 0; page < to.ems_pages.size(); ++page) {
        machine.map_ems_page(static_cast<std::uint8_t>(page), to.ems_pages[page], store::ems_store.ems_handle);
    }
    const std::uint16_t segment = to.segment != 0 ? to.segment : store::ems_store.page_frame_segment;
    const std::uint16_t length = store::data_file_length(code);
    for (std::uint16_t i = 0; i < length; ++i) {
        const std::uint8_t value = i < bytes.size() ? bytes[i] : 0;
        machine.poke8(platform::Far{segment, static_cast<std::uint16_t>(to.offset + i)}, value);
    }
    for (std::size_t page = 0; page < to.ems_pages.size(); ++page) {
        if (!before[page]) std::abort();  // every page the scenes use is mapped by then
        machine.map_ems_page(static_cast<std::uint8_t>(page), before[page]->logical, before[page]->handle);
    }
}

// Whether memory holds what loading `bytes` as the file `code` leaves: the free set's
// files at the checkpoint, unless the program has written over them before the scene.
bool holds(platform::Machine& machine, std::string_view code, const Bytes& bytes) {
    const Destination& to = destination(code);
    const std::array<std::optional<platform::EmsMapping>, 4> before = platform::Inspect(machine).ems_mapping();
    for (std::size_t page = 0; page < to.ems_pages.size(); ++page) {
        machine.map_ems_page(static_cast<std::uint8_t>(page), to.ems_pages[page], store::ems_store.ems_handle);
    }
    const std::uint16_t segment = to.segment != 0 ? to.segment : store::ems_store.page_frame_segment;
    bool same = true;
    for (std::uint16_t i = 0; i < store::data_file_length(code); ++i) {
        const std::uint8_t value = i < bytes.size() ? bytes[i] : 0;
        same = same && machine.read_memory(std::uint32_t{segment} * 16 + static_cast<std::uint16_t>(to.offset + i)) == value;
    }
    for (std::size_t page = 0; page < to.ems_pages.size(); ++page) {
        machine.map_ems_page(static_cast<std::uint8_t>(page), before[page]->logical, before[page]->handle);
    }
    return same;
}

// The free set run up to the scene's start, once.
Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture;
        for (const std::string_view code : f->codes) f->free_files.push_back(free_file(code));
        const zekdata::TemporaryDirectory data("zek_scene_fuzz");
        if (const std::string failed = zekdata::write_data_files(data.path()); !failed.empty()) {
            std::fprintf(stderr, "%s\n", failed.c_str());
            std::abort();
        }
        f->machine = std::make_unique<platform::Machine>(platform::Profile{}, &f->host, data.path());
        f->host.running = f->machine.get();
        try {
            host::run_program_on(*f->machine);
        } catch (const Stop&) {
        }
        if (!f->host.checkpoint) {
            std::fprintf(stderr, "the show ended before scene %c\n", kScene);
            std::abort();
        }
        for (std::size_t i = 0; i < f->codes.size(); ++i) {
            if (!holds(*f->machine, f->codes[i], f->free_files[i])) {
                std::fprintf(stderr, "note: at scene %c's start, VELTOR%.2s.ZEK is no longer as loaded\n", kScene, f->codes[i].data());
            }
        }
        return f;
    }();
    return *made;
}

// The picture show, as the script plays it, but for its pauses (they read no data):
// each picture copied, the first faded out, the second in.
std::uint16_t picture_show() {
    store::map_ems_pages({4, 5, 6, 7});
    video::copy_picture_to_planes();
    video::fade_out();
    store::map_ems_pages({11, 12, 13, 14});
    video::copy_picture_to_planes();
    video::fade_in();
    return 0;
}

std::uint16_t run_scene() {
    switch (kScene) {
    case 'A': return scenes::run_starfield_scene();
    case 'B': return scenes::run_intro_panels_scene();
    case 'C': return scenes::run_zoom_animation_scene();
    case 'D': return picture_show();
    case 'E': return scenes::run_text_scroller_scene();
    case 'F': return scenes::run_picture_zoom_scene();
    case 'G': return scenes::run_path_flight_scene();
    case 'H': return scenes::run_ball_scroller_scene();
    case 'I': scenes::start_end_scroller(); return scenes::run_end_scroller_scene();
    default: return 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("ZEK_FUZZ_WRITE_SEEDS")) {
        Fixture files;
        for (const std::string_view code : files.codes) files.free_files.push_back(free_file(code));
        write_seeds(files, seeds);
        std::exit(0);
    }
    // The setup before libFuzzer's clock for an input starts: a run to scene I takes
    // most of the show.
    (void)fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    fuzz_rate::count_input();
    std::vector<Bytes> files = f.free_files;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::size_t index = data[at] % files.size();
        const std::size_t length = static_cast<std::size_t>(data[at + 1] | data[at + 2] << 8);
        at += 3;
        const std::size_t taken = std::min(length, size - at);
        files[index].assign(data + at, data + at + taken);
        at += taken;
    }
    platform::Machine& machine = *f.machine;
    platform::MachineScope scope(machine);
    machine.restore(f.host.checkpoint->machine);
    frame::restore_program_image(*f.host.checkpoint->program);
    for (std::size_t i = 0; i < files.size(); ++i) place(machine, f.codes[i], files[i]);
    f.host.bound_at(f.host.checkpoint->frame + frame_bound());
    try {
        (void)run_scene();
    } catch (const Stop&) {
    } catch (const platform::ProgramEnded&) {
    }
    return 0;
}
