// A scratch file of the fuzz targets that feed a reader through the file
// system or standard input: one per process, in the temporary folder,
// removed at exit.
#ifndef ZENK_FUZZ_SCRATCH_FILE_H_
#define ZENK_FUZZ_SCRATCH_FILE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace zenk::fuzz {

// A fresh folder below the temporary folder, removed with its contents when
// the process exits normally.
const std::filesystem::path& scratch_folder();

// Replaces the contents of `path` with `bytes`; aborts when it cannot.
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Makes standard input read `bytes` from their start (through a file in the
// scratch folder, reopened as standard input); aborts when it cannot.
void feed_standard_input(std::span<const std::uint8_t> bytes);

}  // namespace zenk::fuzz

#endif  // ZENK_FUZZ_SCRATCH_FILE_H_
