// What the process still does to its files when it must end at once (a second stop
// signal, host/core/cli/signals.hpp): it removes the temporary files that are being
// written (a PNG's part, a video's streams), makes a WAV file's header true to the
// samples in it, cuts the trace back to its last whole line and stops the video
// encoder. Each output registers here what it needs, for as long as it needs it.
//
// run_abrupt_end() is called from a signal handler, so everything it touches is fixed
// slots and lock-free atomics, and everything it calls is async-signal-safe (unlink,
// fstat, pwrite, ftruncate, kill). The outputs register from the one thread that
// takes the signals.
#pragma once

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <span>

namespace host {

// A temporary file that an abrupt end removes while this lives.
class AbruptEndTemporary {
public:
    explicit AbruptEndTemporary(const std::filesystem::path& path);
    ~AbruptEndTemporary();
    AbruptEndTemporary(const AbruptEndTemporary&) = delete;
    AbruptEndTemporary& operator=(const AbruptEndTemporary&) = delete;

private:
    int slot_;
};

// A child process that an abrupt end kills while this lives.
class AbruptEndChild {
public:
    explicit AbruptEndChild(int pid);
    ~AbruptEndChild();
    AbruptEndChild(const AbruptEndChild&) = delete;
    AbruptEndChild& operator=(const AbruptEndChild&) = delete;

private:
    int slot_;
};

// A WAV file being written (a regular file), whose 44-byte header for no samples is
// `header`: an abrupt end writes the header's two lengths for the samples that the
// file holds, padded to a whole word (the whole header, when the file is shorter).
class AbruptEndWav {
public:
    static constexpr std::size_t kHeaderBytes = 44;
    AbruptEndWav(const std::filesystem::path& path, std::span<const char, kHeaderBytes> header);
    ~AbruptEndWav();
    AbruptEndWav(const AbruptEndWav&) = delete;
    AbruptEndWav& operator=(const AbruptEndWav&) = delete;
};

// A trace being written a line at a time: an abrupt end cuts it back to the length
// it had after its last whole line.
class AbruptEndTrace {
public:
    explicit AbruptEndTrace(const std::filesystem::path& path);
    ~AbruptEndTrace();
    AbruptEndTrace(const AbruptEndTrace&) = delete;
    AbruptEndTrace& operator=(const AbruptEndTrace&) = delete;

    // The trace is whole up to here.
    void whole_up_to(std::uint64_t length);
};

// Puts right what is registered. Async-signal-safe.
void run_abrupt_end();

}  // namespace host
