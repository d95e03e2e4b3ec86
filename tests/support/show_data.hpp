// The free data set, written once per test run by the data generator.
#pragma once

#include <filesystem>

namespace testing_support {

const std::filesystem::path& generated_data();

}  // namespace testing_support
