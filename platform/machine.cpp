/*
 * Runs the emulated PC's clock, bus and snapshots. advance_to runs the frame starts and timer
 * ticks due before a target in time order. Each step refreshes quiet_until, the bound under which
 * pay() moves the clock alone. Memory accesses resolve through plain_memory, which map_plain_pages
 * turns into per-page pointers for the inline accesses, so it reruns after a change of the
 * program's blocks, the EMS mapping or the restored state. The direct-access record lives in the
 * machine, or while it is installed in detail::direct_access, and attach and detach copy it
 * between the two.
 */
#include "platform/machine.hpp"

#include <algorithm>

namespace platform {

namespace {

constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kEmsVector = 0x67;

// One unsigned comparison covers ports 0x3C0 to 0x3CF, since a port below 0x3C0 wraps to a large
// number and fails; the CRTC's index and data ports are added apart.
constexpr bool is_vga_port(std::uint16_t port) {
    return static_cast<unsigned>(port) - 0x3C0u <= 0x0Fu || port == vga_port::crtc_index || port == vga_port::crtc_data;
}

}  // namespace

Machine::State::State(const Profile& profile, Host* host)
    : cpu(profile.cpu),
      mouse(profile.mouse),
      dac(host),
      video_bios(vga, profile.vga),
      console(host),
      ems(profile, kEmsFrameSegment) {}

// ems_frame_base_ is declared after state_, so the EMS driver exists when its segment is read
// here; a segment of 0xE000 gives the linear base 0xE0000.
Machine::Machine(Profile profile, Host* host, std::filesystem::path data_directory)
    : profile_(std::move(profile)),
      host_(host),
      state_(profile_, host),
      dos_(profile_, std::move(data_directory), host),
      ems_frame_base_(static_cast<std::uint32_t>(state_.ems.frame_segment()) << 4) {
    state_.vga.connect(*direct_);
    direct_->read_cost = nanoseconds(profile_.read_cost_ns);
    update_quiet_until();
    // The BIOS's own timer handler counts the ticks and ends the interrupt.
    routines_.add_routine(kBiosTimerHandler, [this] {
        ++state_.bios_tick_count;
        out8(InterruptController::kCommandPort, InterruptController::kEndOfInterrupt);
    }, "bios timer");
    state_.vectors.set(kTimerVector, kBiosTimerHandler);
    if (profile_.ems_present) state_.vectors.set(kEmsVector, Far{Ems::kDriverSegment, Ems::kEntryOffset});
}

// ---------------------------------------------------------------------------
// Clock and scheduler

void Machine::advance_to(Time target) {
    // Events run in time order. One due exactly at target still runs, and when a frame start and a
    // tick fall on one moment the frame start goes first.
    while (true) {
        const Time next = std::min(state_.next_frame_time, state_.timer.next_tick());
        if (next > target) break;
        direct_->now = next;
        if (state_.next_frame_time <= state_.timer.next_tick()) {
            start_frame();
        } else {
            timer_tick();
        }
    }
    // A target already passed leaves the clock where it is, so time never runs backward.
    direct_->now = std::max(direct_->now, target);
}

void Machine::idle() {
    // This is noted before the clock moves, because note_idle compares the current moment with
    // that of the last empty poll.
    state_.keyboard.note_idle(direct_->now);
    // The clock moves to the nearer of the next frame start and the next tick and runs it, or both
    // when they coincide.
    advance_to(std::min(state_.next_frame_time, state_.timer.next_tick()));
}

void Machine::start_frame() {
    // frame_number is this frame's; next_frame and its start time move to the following frame
    // before anything else runs.
    const std::uint64_t frame_number = state_.next_frame++;
    state_.next_frame_time = frame_start(state_.next_frame);
    update_quiet_until();
    // The CRTC takes the start address for the whole frame at the start of retrace.
    state_.latched_start_address = state_.vga.start_address();
    // Samples up to this moment are recorded first and delivered before frame_start, so the host
    // holds the sound that led up to this frame.
    state_.dac.sample_until(direct_->now);
    if (host_ == nullptr) return;
    state_.dac.deliver();
    host_->frame_start(frame_number, *this);
    if (host_->wants_frame(frame_number)) {
        state_.vga.compose(image_, state_.latched_start_address, frame_number);
        ++state_.frames_composed;
        host_->frame(frame_number, image_);
    }
}

void Machine::timer_tick() {
    state_.timer.tick(direct_->now);
    state_.pic.raise_irq0();
    // A handler that runs leaves quiet_until up to date; otherwise the new tick sets it.
    if (state_.pic.irq0_ready() && state_.cpu.interrupts_enabled() && !in_interrupt_) {
        take_interrupt();
    } else {
        update_quiet_until();
    }
}

void Machine::take_interrupt() {
    state_.pic.acknowledge_irq0();
    run_handler(state_.vectors.get(kTimerVector));
}

void Machine::run_handler(Far handler) {
    const auto* routine = routines_.routine_at(handler);
    // Only registered routines can run as handlers; a vector pointing anywhere else ends the run
    // with MachineFault.
    if (routine == nullptr) throw MachineFault("timer interrupt through a vector that points to no code");
    // The flags are saved before the interrupt flag is cleared, so the IRET below gives back the
    // program's own setting.
    const std::uint32_t saved_flags = state_.cpu.saved();
    state_.cpu.clear_interrupt_flag();
    in_interrupt_ = true;
    direct_->quiet_until = 0;  // a handler's time is not modelled: every cost to pay()
    (*routine)();
    in_interrupt_ = false;
    // in_interrupt_ is cleared first, so the bound becomes the real next event again rather than
    // 0.
    update_quiet_until();
    state_.cpu.restore(saved_flags);  // IRET
}

// ---------------------------------------------------------------------------
// Bus: ports

void Machine::out8_elsewhere(std::uint16_t port, std::uint8_t value) {
    if (is_vga_port(port)) {
        state_.vga.write_port(port, value);
    } else if (port == IntervalTimer::kCounter0Port || port == IntervalTimer::kControlPort) {
        // A timer write may move the next tick, so the bound for pay() is worked out again; writes
        // to ports no device answers are dropped.
        state_.timer.write(port, value, direct_->now);
        update_quiet_until();
    }
}

std::uint8_t Machine::in8(std::uint16_t port) {
    if (port == vga_port::input_status_1) {
        state_.vga.input_status_read();
        bool retrace = in_retrace();
        // A read that repeats the last one at the same moment learns nothing new:
        // the program is spinning, so time moves on to the next change of the bit.
        if (state_.last_status_read_time == direct_->now && state_.last_status_retrace == retrace) {
            // Suppose a read at moment t finds no retrace. A second read still at t with the same
            // answer moves the clock one frame past this frame's start, where retrace begins. A
            // repeated retrace answer moves it to the frame's start plus kUnitsPerRetrace, where
            // retrace ends. Both jumps run the ticks and frame starts on the way.
            const Time frame_begin = frame_start(frame_at(direct_->now));
            advance_to(retrace ? frame_begin + kUnitsPerRetrace : frame_begin + kUnitsPerFrame);
            retrace = in_retrace();
        }
        state_.last_status_read_time = direct_->now;
        state_.last_status_retrace = retrace;
        // During retrace bits 0 and 3 are set; outside it the whole byte is 0.
        return retrace ? 0x09 : 0x00;
    }
    if (port == PrinterPortDac::kDataPort) return state_.dac.level();
    if (is_vga_port(port)) return state_.vga.read_port(port);
    return 0xFF;  // nothing answers
}

// ---------------------------------------------------------------------------
// Bus: memory

void Machine::attach_memory(std::uint16_t segment, std::span<std::uint8_t> memory) {
    // Ranges are half-open. For segment 0x1000 and 0x100 bytes, base is 0x10000 and end 0x10100,
    // and overlaps(b, e) holds only when the two ranges share a byte.
    const std::uint32_t base = static_cast<std::uint32_t>(segment) << 4;
    const std::uint32_t end = base + static_cast<std::uint32_t>(memory.size());
    const auto overlaps = [&](std::uint32_t b, std::uint32_t e) { return base < e && b < end; };
    const std::uint32_t header = static_cast<std::uint32_t>(Ems::kDriverSegment) << 4;
    // A block may not reach the video window or beyond it, nor cover the vector table or the EMS
    // driver's header.
    if (end > kVideoBase || overlaps(0, VectorTable::kTableBytes) || overlaps(header, header + Ems::kHeaderBytes)) {
        throw MachineFault("program memory placed over memory that the machine owns");
    }
    for (const auto& region : regions_) {
        if (overlaps(region.base, region.base + static_cast<std::uint32_t>(region.memory.size()))) {
            throw MachineFault("two blocks of program memory overlap");
        }
    }
    regions_.push_back({base, memory});
    map_plain_pages();
}

std::uint8_t Machine::map_ems_page(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle) {
    const std::uint8_t status = state_.ems.map(physical, logical, handle);
    // The frame's pages are looked up again whatever status the driver returned.
    map_plain_pages();
    return status;
}

std::uint8_t Machine::deallocate_ems(std::uint16_t handle) {
    const std::uint8_t status = state_.ems.deallocate(handle);
    map_plain_pages();
    return status;
}

void Machine::map_plain_pages() {
    constexpr std::uint32_t kPages = 0x100000 / kPageSize;
    for (std::uint32_t page = 0; page < kPages; ++page) {
        const std::uint32_t first = page * kPageSize;
        std::uint8_t* start = plain_memory(first);
        // Plain throughout: one stretch of memory, from one byte to the page's last.
        const bool whole = start != nullptr && plain_memory(first + kPageSize - 1) == start + (kPageSize - 1);
        direct_->pages[page] = whole ? start : nullptr;
    }
    // Past 1 MB the addresses wrap to the start.
    for (std::uint32_t page = kPages; page < direct_->pages.size(); ++page) direct_->pages[page] = direct_->pages[page - kPages];
}

void Machine::fill32(Far address, std::uint32_t value, std::uint16_t count) {
    const std::uint32_t bytes = 4u * count;
    const std::uint32_t linear = linear_address(address);
    // A run that lies wholly in the window without wrapping the segment goes to the VGA in one
    // call.
    if (address.offset + bytes <= 0x10000 && in_video_window(linear) && linear + bytes <= kVideoEnd) {
        state_.vga.fill_window32(static_cast<std::uint16_t>(linear - kVideoBase), value, count);
        return;
    }
    std::array<std::uint8_t, 4> pattern{};
    for (unsigned i = 0; i < 4; ++i) pattern[i] = static_cast<std::uint8_t>(value >> (8 * i));
    // This holds when all four bytes match, as in 0x7F7F7F7F, so a byte fill stores the same
    // thing.
    const bool one_byte = value == pattern[0] * 0x01010101u;
    std::uint32_t k = 0;
    while (k < count) {
        const auto offset = static_cast<std::uint16_t>(address.offset + 4 * k);
        const std::uint32_t at = linear_address(Far{address.segment, offset});
        std::uint8_t* page = direct_->pages[at / kPageSize];
        const std::uint32_t in_page = at % kPageSize;
        // Any doubleword in a page that isn't plain memory, one that would wrap the segment, or
        // one crossing a page end is stored alone through poke32.
        if (page == nullptr || offset > 0xFFFC || in_page > kPageSize - 4) {
            poke32(Far{address.segment, offset}, value);
            ++k;
            continue;
        }
        // The doublewords that lie wholly in this page and in the segment, at once.
        const std::uint32_t run = std::min({count - k, (kPageSize - in_page) / 4, (0x10000u - offset) / 4});
        std::uint8_t* to = page + in_page;
        if (one_byte) {
            std::fill(to, to + 4 * run, pattern[0]);
        } else {
            for (std::uint32_t d = 0; d < run; ++d) std::copy(pattern.begin(), pattern.end(), to + 4 * d);
        }
        k += run;
    }
}

std::uint8_t Machine::read_memory(std::uint32_t linear) {
    if (in_video_window(linear)) return state_.vga.read_window(static_cast<std::uint16_t>(linear - kVideoBase));
    if (in_text_memory(linear)) return state_.vga.text(static_cast<std::uint16_t>(linear - kTextBase));
    const std::uint8_t* byte = plain_memory(linear);
    return byte ? *byte : 0xFF;  // nothing answers: the bus floats high
}

std::uint8_t Machine::peek8_elsewhere(std::uint32_t linear) {
    // Only pages without a direct pointer get here. Video and text reads charge read_cost, which
    // may run frame starts and ticks through pay().
    if (in_video_window(linear)) {
        pay(direct_->read_cost);
        return state_.vga.read_window(static_cast<std::uint16_t>(linear - kVideoBase));
    }
    if (in_text_memory(linear)) {
        pay(direct_->read_cost);
        return state_.vga.text(static_cast<std::uint16_t>(linear - kTextBase));
    }
    const std::uint8_t* byte = plain_memory(linear);
    return byte ? *byte : 0xFF;  // nothing answers: the bus floats high
}

void Machine::poke8_elsewhere(std::uint32_t linear, std::uint8_t value) {
    if (in_video_window(linear)) {
        state_.vga.write_window(static_cast<std::uint16_t>(linear - kVideoBase), value);
    } else if (in_text_memory(linear)) {
        state_.vga.write_text(static_cast<std::uint16_t>(linear - kTextBase), value);
    } else if (std::uint8_t* byte = plain_memory(linear)) {
        *byte = value;
    }
}

std::uint8_t* Machine::plain_memory(std::uint32_t linear) {
    // An address below the frame wraps to a huge difference, so one comparison tests the 64 KB
    // frame from both sides.
    const std::uint32_t in_frame = linear - ems_frame_base_;
    if (in_frame < 0x10000) return state_.ems.frame_byte(static_cast<std::uint16_t>(in_frame));
    if (linear < VectorTable::kTableBytes) return &state_.vectors.byte(linear);
    const std::uint32_t header = static_cast<std::uint32_t>(Ems::kDriverSegment) << 4;
    if (linear >= header && linear < header + Ems::kHeaderBytes) {
        return &state_.ems.header_byte(static_cast<std::uint16_t>(linear - header));
    }
    // The program's blocks, the last one found first: accesses come in runs.
    if (last_region_ < regions_.size()) {
        const Region& region = regions_[last_region_];
        if (linear >= region.base && linear - region.base < region.memory.size()) {
            return &region.memory[linear - region.base];
        }
    }
    // A miss on the cached block scans every block in order and caches the one that answers;
    // blocks never overlap, so at most one can.
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        const Region& region = regions_[i];
        if (linear >= region.base && linear - region.base < region.memory.size()) {
            last_region_ = i;
            return &region.memory[linear - region.base];
        }
    }
    // No frame, table, header or block holds this address. The callers here read 0xFF for it and
    // drop writes.
    return nullptr;
}

// ---------------------------------------------------------------------------
// Trace and end

void Machine::trace(TraceEvent::Kind kind, int value, char scene) {
    if (host_ != nullptr) host_->trace(TraceEvent{kind, frame(), value, scene});
}

void Machine::trace_note(TraceEvent::Kind kind, std::string_view detail) {
    if (host_ != nullptr) host_->trace(TraceEvent{kind, frame(), 0, 0, std::string(detail)});
}

void Machine::finish() {
    // Samples up to the end are recorded and delivered even when fewer than a chunk.
    state_.dac.sample_until(direct_->now);
    state_.dac.deliver();
    state_.console.flush();
}

// ---------------------------------------------------------------------------
// Snapshots

Machine::Snapshot Machine::snapshot() const {
    if (!can_snapshot()) throw MachineFault("a snapshot of the machine while a handler runs or a file is open");
    return Snapshot{direct_->now, routines_.names(), state_};
}

void Machine::restore(const Snapshot& snapshot) {
    if (!can_snapshot()) throw MachineFault("a snapshot restored while a handler runs or a file is open");
    // The vector table may point to the snapshot's routines: they must be this
    // machine's, at the same addresses.
    if (snapshot.routines != routines_.names()) throw MachineFault("a snapshot whose routines are not this machine's");
    direct_->now = snapshot.now;
    // The devices keep their links: the converter and the console this machine's
    // host, the video BIOS this machine's VGA. The EMS driver's frame shows its own
    // copy of the snapshot's pages.
    state_ = snapshot.state;
    // The inline accesses reach the plane that the window now writes to and the
    // pages that the EMS frame now shows.
    state_.vga.connect(*direct_);
    state_.vga.mark_all_changed();
    map_plain_pages();
    update_quiet_until();
}

// ---------------------------------------------------------------------------
// The installed machine

namespace detail {

Machine* installed_machine = nullptr;
DirectAccess direct_access{};

void no_machine() {
    throw MachineFault("the program runs on no machine");
}

}  // namespace detail

// This does nothing when already attached, so a second attach can't overwrite the live record with
// the machine's stale copy.
void Machine::attach_direct_access() {
    if (direct_ == &detail::direct_access) return;
    detail::direct_access = own_direct_;
    direct_ = &detail::direct_access;
    state_.vga.connect(*direct_);
}

void Machine::detach_direct_access() {
    if (direct_ != &detail::direct_access) return;
    // The record is copied back first, so the clock and pages that moved while installed stay with
    // the machine.
    own_direct_ = detail::direct_access;
    direct_ = &own_direct_;
    state_.vga.connect(*direct_);
    // With no machine installed, every access goes the machine's way and finds none.
    detail::direct_access = detail::DirectAccess{};
}

namespace detail {

Machine* uninstall_machine() {
    Machine* machine = installed_machine;
    if (machine != nullptr) machine->detach_direct_access();
    installed_machine = nullptr;
    return machine;
}

void install_machine(Machine* machine) {
    // A machine is installed only where none is; the other must be uninstalled first.
    if (installed_machine != nullptr) throw MachineFault("a machine installed over another");
    installed_machine = machine;
    if (machine != nullptr) machine->attach_direct_access();
}

}  // namespace detail

// Unlike install_machine, a scope may open over an installed machine: it takes that one out and
// remembers it.
MachineScope::MachineScope(Machine& machine) : previous_(detail::installed_machine) {
    if (previous_ != nullptr) previous_->detach_direct_access();
    detail::installed_machine = &machine;
    machine.attach_direct_access();
}

// Scopes nest. The destructor detaches whichever machine is installed now and puts back the one
// installed when this scope opened.
MachineScope::~MachineScope() {
    detail::installed_machine->detach_direct_access();
    detail::installed_machine = previous_;
    if (previous_ != nullptr) previous_->attach_direct_access();
}

}  // namespace platform
