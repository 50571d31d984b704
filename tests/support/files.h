// Whole files and lines of the machine's disk, for tests: bytes as they are,
// lines without their "\n".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kavir::testing {

// Every byte of the file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);
// Replaces the file's content by the bytes given.
void write_file(const std::filesystem::path& p, const std::string& content);

// The lines of a text, each without its "\n" (a "\r" stays).
std::vector<std::string> split_lines(const std::string& text);
std::vector<std::string> read_lines(const std::filesystem::path& p);
// Each line with a "\n" after it.
void write_lines(const std::filesystem::path& p, const std::vector<std::string>& lines);

}  // namespace kavir::testing
