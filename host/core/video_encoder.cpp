/*
 * Records a run as one video file: frames go to an ffmpeg child as they come, while the sound is
 * kept in memory. The constructor starts the encoder with its standard input on a pipe, and frame
 * scales each image to 640x480 RGB bytes and writes them down that pipe. finish must follow the
 * last frame: it closes the pipe, waits for the encoder, writes the sound as a WAV file, and runs
 * a second ffmpeg that muxes both into a temporary name, which is then renamed onto the output. An
 * encoder destroyed before finish closes its pipe, reaps the child and removes both intermediate
 * files.
 */
#include "host/core/video_encoder.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>

#include "host/core/wav_file.hpp"
#include "platform/clock.hpp"

extern char** environ;

namespace host {

namespace {

// Runs a program with these arguments, never through a shell; returns its pid. With
// `stdin_pipe`, the child's standard input is a pipe whose writing end is returned.
int spawn(const std::vector<std::string>& arguments, int* stdin_pipe) {
    // posix_spawnp wants mutable char pointers ending in a null; they point into `arguments`,
    // which outlives the call.
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A group of its own: Ctrl+C in the terminal is for zekdemo, which then finishes
    // the video, and must not kill the encoder under it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its signals as a program's are at its start, whatever zekdemo's thread blocks.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    int fds[2] = {-1, -1};
    if (stdin_pipe != nullptr) {
        if (pipe(fds) != 0) throw std::runtime_error("cannot make a pipe for ffmpeg");
        // In the child, the pipe's reading end becomes standard input and its writing end is
        // closed, so the child sees end of file once the parent closes its own copy.
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent keeps only the writing end; were its reading end left open, writes to an encoder
    // that has exited would not fail.
    if (stdin_pipe != nullptr) close(fds[0]);
    if (error != 0) {
        if (stdin_pipe != nullptr) close(fds[1]);
        throw std::runtime_error("cannot run ffmpeg (Debian package: ffmpeg)");
    }
    if (stdin_pipe != nullptr) *stdin_pipe = fds[1];
    return pid;
}

// Retries while waitpid is interrupted by a signal; returns the exit code, or -1 when the child
// did not exit normally.
int wait_for(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Each output pixel copies the source pixel at its scaled coordinates, rounded down: from 320 wide
// to 640, x = 5 reads source x 5*320/640 = 2, so every source column appears twice. The output is
// packed 3 bytes a pixel, row after row.
void scale_nearest(const platform::FrameImage& image, int width, int height, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::uint8_t* to = out.data();
    for (int y = 0; y < height; ++y) {
        const int source_y = y * image.height / height;
        for (int x = 0; x < width; ++x, to += 3) {
            const std::uint8_t* from = image.pixel(x * image.width / width, source_y);
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}

VideoEncoder::VideoEncoder(std::filesystem::path output)
    : output_(std::move(output)),
      picture_file_(output_.string() + ".picture.mkv"),
      sound_file_(output_.string() + ".sound.wav"),
      picture_unfinished_(picture_file_),
      sound_unfinished_(sound_file_) {
    // Writing into a pipe whose reader has gone must fail with an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // The frame rate is passed as the fraction of the dot clock over the dots in a frame, so
    // ffmpeg gets it exactly rather than as a rounded decimal.
    pid_ = spawn({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24",
                  "-video_size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "-framerate",
                  std::to_string(platform::kDotClockHz) + "/" +
                      std::to_string(platform::kDotsPerLine * platform::kLinesPerFrame),
                  "-i", "-", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                  picture_file_.string()},
                 &pipe_);
    encoder_ = std::make_unique<AbruptEndChild>(pid_);
}

VideoEncoder::~VideoEncoder() {
    if (!finished_) {
        // Closing the pipe gives the encoder end of file, without which the wait below would not
        // return.
        if (pipe_ >= 0) close(pipe_);
        if (pid_ > 0) wait_for(pid_);
        std::error_code ignored;
        std::filesystem::remove(picture_file_, ignored);
        std::filesystem::remove(sound_file_, ignored);
    }
}

void VideoEncoder::frame(const platform::FrameImage& image) {
    scale_nearest(image, kWidth, kHeight, scaled_);
    const std::uint8_t* data = scaled_.data();
    // write may take only part of the buffer; the loop continues from where it stopped until the
    // whole frame is in the pipe.
    std::size_t left = scaled_.size();
    while (left > 0) {
        const ssize_t written = write(pipe_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            // SIGPIPE is ignored, so a write to an encoder that has exited fails here instead of
            // killing the process.
            throw std::runtime_error("ffmpeg stopped taking frames");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void VideoEncoder::audio(std::span<const std::uint8_t> samples) {
    sound_.insert(sound_.end(), samples.begin(), samples.end());
}

void VideoEncoder::finish() {
    close(pipe_);
    pipe_ = -1;
    // The pipe must be closed before waiting, since the encoder reads until end of file.
    const int picture_status = wait_for(pid_);
    encoder_.reset();
    pid_ = -1;
    finished_ = true;
    if (picture_status != 0) throw std::runtime_error("ffmpeg could not encode the frames");
    // Muxed under a temporary name of the same kind, and renamed when whole.
    const std::filesystem::path part =
        output_.parent_path() / (output_.stem().string() + ".part" + output_.extension().string());
    const AbruptEndTemporary unfinished(part);
    std::error_code ignored;
    int status = -1;
    try {
        write_wav_file(sound_file_, sound_);
        const int pid = spawn({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", picture_file_.string(), "-i",
                               sound_file_.string(), "-c:v", "copy", "-c:a", "aac", "-b:a", "128k", part.string()},
                              nullptr);
        const AbruptEndChild muxer(pid);
        status = wait_for(pid);
    } catch (...) {
        std::filesystem::remove(picture_file_, ignored);
        std::filesystem::remove(sound_file_, ignored);
        throw;
    }
    std::filesystem::remove(picture_file_, ignored);
    std::filesystem::remove(sound_file_, ignored);
    if (status != 0) {
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("ffmpeg could not write " + output_.string());
    }
    std::error_code renamed;
    // The output's name is touched only here, after a successful mux, so a failed mux never leaves
    // a partial file under it.
    std::filesystem::rename(part, output_, renamed);
    if (renamed) throw std::runtime_error("cannot write " + output_.string() + ": " + renamed.message());
}

}  // namespace host
