// zv: sends requests to the vault library from the shell, loading it at run
// time exactly as the browser does.
//
//   zv [--lib PATH] [REQUEST_JSON]   one request (the argument, or standard input)
//   zv [--lib PATH] --repl           one request per input line, in one process
#include <cstdint>
#include <iostream>
#include <span>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform/command_line.h"
#include "common/platform/executable_path.h"
#include "common/platform/os_error.h"
#include "common/platform/path.h"
#include "common/platform/shared_library.h"
#include "common/platform/standard_streams.h"
#include "common/platform/wipe.h"

namespace {

using CallFunction = std::uint8_t* (*)(const std::uint8_t*, std::size_t, std::size_t*);
using FreeFunction = void (*)(std::uint8_t*, std::size_t);

constexpr std::size_t kChunkBytes = 4096;
constexpr std::string_view kUsage = "usage: zv [--lib PATH] [--repl | REQUEST_JSON]\n";

// The library beside the program's own folder: bin/zv -> lib/libzenk_vault.so
// (lib\zenk_vault.dll on Windows).
std::string default_library_path() {
  std::optional<std::string> self = zenk::platform::executable_path();
  const std::string folder = self ? zenk::platform::parent_folder(*self) : ".";
  using zenk::platform::join_path;
  return join_path(join_path(join_path(folder, ".."), "lib"),
                   zenk::platform::shared_library_file_name("zenk_vault"));
}

class Vault {
 public:
  Vault(CallFunction call, FreeFunction free) : call_(call), free_(free) {}

  // Prints the reply to `request` and a line feed, unbuffered: replies
  // carry secrets too, and only the library's buffer is wiped.
  void send(std::string_view request) const {
    std::size_t length = 0;
    std::uint8_t* reply =
        call_(reinterpret_cast<const std::uint8_t*>(request.data()), request.size(), &length);
    static constexpr std::uint8_t kLineFeed[] = {'\n'};
    if (zenk::platform::write_standard_output(std::span(reply, length))) {
      (void)zenk::platform::write_standard_output(kLineFeed);
    }
    free_(reply, length);
  }

 private:
  CallFunction call_;
  FreeFunction free_;
};

int run(int argc, char** argv) {
  std::string library_path;
  std::optional<std::string_view> request;
  bool repl = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--lib" && i + 1 < argc) {
      library_path = argv[++i];
    } else if (arg == "--repl") {
      repl = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (!request && !arg.starts_with("--")) {
      request = arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (repl && request) {
    std::cerr << kUsage;
    return 2;
  }
  if (library_path.empty()) library_path = default_library_path();

  auto library = zenk::platform::SharedLibrary::open(library_path);
  if (!library) {
    std::cerr << "zv: " << library.error() << '\n';
    return 1;
  }
  auto call = reinterpret_cast<CallFunction>(library->symbol("zv_call"));
  auto free = reinterpret_cast<FreeFunction>(library->symbol("zv_free"));
  if (call == nullptr || free == nullptr) {
    std::cerr << "zv: " << library_path << " does not export zv_call and zv_free\n";
    return 1;
  }
  Vault vault(call, free);

  if (request) {
    vault.send(*request);
    return 0;
  }
  // Requests carry passwords and codes: the input goes straight from the
  // stream into wiping storage (no stdio buffer of standard input, which
  // nothing would wipe), and each chunk is wiped once its bytes are taken.
  zenk::platform::SecretString line;
  zenk::platform::SecretString chunk(kChunkBytes, '\0');
  auto* chunk_bytes = reinterpret_cast<std::uint8_t*>(chunk.data());
  for (;;) {
    auto got = zenk::platform::read_standard_input(std::span(chunk_bytes, chunk.size()));
    // A read error is not the end of the input: what came so far may be a
    // cut request, so nothing more is sent.
    if (!got) {
      zenk::platform::wipe(line);
      std::cerr << "zv: cannot read standard input: "
                << zenk::platform::os_error_text(got.error()) << '\n';
      return 1;
    }
    if (*got == 0) break;
    for (std::size_t i = 0; i < *got; ++i) {
      const char c = chunk[i];
      if (!repl || c != '\n') {
        line.push_back(c);
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) vault.send(line);
      zenk::platform::wipe(line);
    }
    zenk::platform::secure_zero(chunk.data(), chunk.size());
  }
  if (!repl || !line.empty()) vault.send(line);
  zenk::platform::wipe(line);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // On Windows the arguments come from the UTF-16 command line, and the
    // replies go out unchanged (no carriage return before the line feed).
    zenk::platform::Utf8Argv arguments(argc, argv);
    zenk::platform::use_binary_standard_streams();
    return run(arguments.argc(), arguments.argv());
  } catch (...) {
    std::cerr << "zv: out of memory\n";
    return 1;
  }
}
