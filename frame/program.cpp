#include "frame/program.hpp"

#include "frame/script.hpp"
#include "frame/setup.hpp"
#include "platform/pc.hpp"
#include "sound/sample_player.hpp"
#include "store/ems_store.hpp"

namespace frame {

namespace {

// The program image: initialised data at its start values, buffers zero, and the
// blocks of memory that DOS reads and BIOS tables reach placed at their segments.
void load_program_image() {
    setup = SetupState{};
    store::ems_store = store::EmsStoreState{};
    sound::reset_sample_player();
    for (int i = 0; i < sound::kSampleBuffers; ++i) {
        platform::pc().attach_memory(sound::sample_buffer_segment(i),
                                     sound::sample_buffer[static_cast<std::size_t>(i)]);
    }
}

}  // namespace

void run_program() {
    load_program_image();
    demo_script();
}

}  // namespace frame
