/*
 * Keeps, in fixed slots of one static registry, what an abrupt end must put right: temporary
 * paths, child ids, and the WAV and trace descriptors, with the WAV's empty header and the trace's
 * whole length. The classes fill a slot when constructed and empty it when destroyed;
 * run_abrupt_end reads every slot and acts with plain system calls. The WAV and the trace have one
 * slot each, so registering a new one closes the descriptor of the last.
 */
#include "host/core/record/abrupt_end.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

namespace host {

namespace {

// A path too long to fit here with its terminating zero is not registered at all.
constexpr std::size_t kPathBytes = 4'096;
constexpr int kNoSlot = -1;

// A registered temporary file: its path is written while the slot is claimed and not
// yet ready, and read only while it is ready.
struct TemporarySlot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> ready{false};
    std::array<char, kPathBytes> path{};
};

struct Registry {
    std::array<TemporarySlot, 8> temporaries;
    std::array<std::atomic<int>, 4> children{};  // process ids, 0 for none
    std::atomic<int> wav{-1};                    // descriptors, -1 for none
    std::array<char, AbruptEndWav::kHeaderBytes> wav_header{};
    std::atomic<int> trace{-1};
    std::atomic<std::uint64_t> trace_whole{0};
};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<std::uint64_t>::is_always_lock_free);

Registry registry;

int claim_temporary(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.size() >= kPathBytes) return kNoSlot;
    for (std::size_t i = 0; i < registry.temporaries.size(); ++i) {
        TemporarySlot& slot = registry.temporaries[i];
        bool free = false;
        // The compare-exchange lets only one claim take a slot; a slot already claimed is skipped.
        if (!slot.claimed.compare_exchange_strong(free, true)) continue;
        std::memcpy(slot.path.data(), text.c_str(), text.size() + 1);
        slot.ready.store(true);
        return static_cast<int>(i);
    }
    return kNoSlot;  // more at once than ever happens: this one is not cleaned up
}

int open_for_repair(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

void release_descriptor(std::atomic<int>& slot) {
    const int fd = slot.exchange(-1);
    if (fd >= 0) close(fd);
}

void put_le32(std::array<unsigned char, 4>& bytes, std::uint64_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

// The RIFF size at offset 4 and the data size at 40, for the samples that follow the
// header, with the pad byte an odd count needs.
void repair_wav(int fd) {
    constexpr std::uint64_t kHeader = AbruptEndWav::kHeaderBytes;
    struct stat info {};
    if (fstat(fd, &info) != 0) return;
    auto size = static_cast<std::uint64_t>(info.st_size);
    // A file shorter than the header, say 20 bytes, has the whole empty header written over it and
    // is cut to 44 bytes: it holds no samples.
    if (size < kHeader) {
        // Not even the header has reached the file: it holds no samples.
        if (pwrite(fd, registry.wav_header.data(), kHeader, 0) != static_cast<ssize_t>(kHeader)) return;
        (void)!ftruncate(fd, static_cast<off_t>(kHeader));
        size = kHeader;
    }
    std::uint64_t samples = size - kHeader;
    // An odd count, as 1001 sample bytes in a 1045-byte file, gets a zero pad byte at offset 1045;
    // when that write fails, the count drops to 1000 and the last byte stands as the pad.
    if (samples % 2 == 1) {
        const unsigned char pad = 0;
        if (pwrite(fd, &pad, 1, static_cast<off_t>(size)) == 1) {
            ++size;
        } else {
            --samples;  // the last sample becomes the pad
        }
    }
    // A data size that the 32-bit sizes cannot hold, with the header's 36 bytes, leaves the header
    // as it is.
    if (samples > 0xFFFF'FFFFull - 36) return;
    std::array<unsigned char, 4> bytes{};
    // The RIFF size counts everything after its own first 8 bytes: for a 1046-byte file, 1038.
    put_le32(bytes, size - 8);
    if (pwrite(fd, bytes.data(), 4, 4) != 4) return;
    put_le32(bytes, samples);
    (void)!pwrite(fd, bytes.data(), 4, 40);
}

}  // namespace

AbruptEndTemporary::AbruptEndTemporary(const std::filesystem::path& path) : slot_(claim_temporary(path)) {}

AbruptEndTemporary::~AbruptEndTemporary() {
    if (slot_ == kNoSlot) return;
    TemporarySlot& slot = registry.temporaries[static_cast<std::size_t>(slot_)];
    // Ready is cleared before claimed, so that the path is no longer read by the time the slot can
    // be claimed and overwritten.
    slot.ready.store(false);
    slot.claimed.store(false);
}

AbruptEndChild::AbruptEndChild(int pid) : slot_(kNoSlot) {
    for (std::size_t i = 0; i < registry.children.size(); ++i) {
        int none = 0;
        // Takes the first slot that holds 0; with all four taken, the child is not registered and
        // slot_ stays kNoSlot.
        if (registry.children[i].compare_exchange_strong(none, pid)) {
            slot_ = static_cast<int>(i);
            return;
        }
    }
}

AbruptEndChild::~AbruptEndChild() {
    if (slot_ != kNoSlot) registry.children[static_cast<std::size_t>(slot_)].store(0);
}

AbruptEndWav::AbruptEndWav(const std::filesystem::path& path, std::span<const char, kHeaderBytes> header) {
    release_descriptor(registry.wav);
    std::copy(header.begin(), header.end(), registry.wav_header.begin());
    registry.wav.store(open_for_repair(path));
}

AbruptEndWav::~AbruptEndWav() {
    release_descriptor(registry.wav);
}

AbruptEndTrace::AbruptEndTrace(const std::filesystem::path& path) {
    release_descriptor(registry.trace);
    registry.trace_whole.store(0);
    registry.trace.store(open_for_repair(path));
}

AbruptEndTrace::~AbruptEndTrace() {
    release_descriptor(registry.trace);
}

void AbruptEndTrace::whole_up_to(std::uint64_t length) {
    registry.trace_whole.store(length);
}

void run_abrupt_end() {
    for (std::atomic<int>& child : registry.children) {
        if (const int pid = child.load(); pid > 0) kill(pid, SIGKILL);
    }
    for (TemporarySlot& slot : registry.temporaries) {
        if (slot.ready.load()) unlink(slot.path.data());
    }
    if (const int fd = registry.wav.load(); fd >= 0) repair_wav(fd);
    if (const int fd = registry.trace.load(); fd >= 0) {
        (void)!ftruncate(fd, static_cast<off_t>(registry.trace_whole.load()));
    }
}

}  // namespace host
