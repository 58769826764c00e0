#pragma once
// Whole files in and out, for tests that read their data folders or check
// what a program wrote.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace image::testing {

// Throws std::runtime_error when the file cannot be opened.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace image::testing
