// Where zekdemo reads the show's data files when --data does not say: the current
// directory when it holds any of them, as a show started from its own folder expects;
// otherwise the free set installed with the program, found from the program's own
// place, so that an installation moved to another prefix still finds its data.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// Whether `directory` holds an entry named as any of the 21 data files, in any case
// (the machine's DOS finds them so). Whether the file can be used is the show's
// business: a file that is there was meant to be read.
bool holds_data_files(const std::filesystem::path& directory);

// The directory the running program was started from, by /proc/self/exe; failing
// that, by `argv0` when it names a path (a bare name was found on PATH, which cannot
// be told from here). Nothing when neither says.
std::optional<std::filesystem::path> program_directory(const char* argv0);

// The free data set installed beside a program in `program_dir`: PREFIX/share/zekdemo/data
// for PREFIX/bin, whatever the prefix.
std::filesystem::path installed_data_directory(const std::filesystem::path& program_dir);

// What a person whose data directory lacks some of the 21 files is told, on one line:
// which directory was read (absolute), and how to get the data. Empty when every file
// is there.
std::string missing_data_words(const std::filesystem::path& directory);

struct DataChoice {
    std::filesystem::path directory;
    // One line for standard error when the directory is not the one the user is in;
    // empty otherwise.
    std::string notice;
};

// The data directory for a run without --data, started in `current` by a program in
// `program_dir`: `current` when it holds any data file, else the installed set when
// that holds any, else `current` (the show then says which file is missing).
DataChoice choose_data_directory(const std::filesystem::path& current,
                                 const std::optional<std::filesystem::path>& program_dir);

}  // namespace host
