// The data set a benchmark runs the show on: the folder named as its first argument,
// or else the free data set, written for it to a folder of its own in the temporary
// directory.
#pragma once

#include <filesystem>
#include <optional>

// `bench` names the benchmark, for its folder and its message; nothing when the data
// set could not be written (the reason printed).
std::optional<std::filesystem::path> bench_data_set(int argc, char** argv, const char* bench);
