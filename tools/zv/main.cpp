// zv: sends requests to the vault library from the shell, loading it at run
// time exactly as the browser does.
//
//   zv [--lib PATH] [--qr-out FILE] [REQUEST_JSON]   one request (the argument, or standard input)
//   zv [--lib PATH] [--qr-out FILE] --repl           one request per input line, in one process
//
// --qr-out writes the SVG of a reply's "qr" member (an enrolment's QR code)
// to FILE, a new file only its owner may read: the code holds the TOTP
// secret, so an existing file is never replaced.
#include <cstdint>
#include <iostream>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json/reader.h"
#include "common/json/value.h"
#include "common/platform/command_line.h"
#include "common/platform/executable_path.h"
#include "common/platform/os_error.h"
#include "common/platform/path.h"
#include "common/platform/private_file.h"
#include "common/platform/shared_library.h"
#include "common/platform/standard_streams.h"
#include "common/platform/wipe.h"

namespace {

using CallFunction = std::uint8_t* (*)(const std::uint8_t*, std::size_t, std::size_t*);
using FreeFunction = void (*)(std::uint8_t*, std::size_t);

constexpr std::size_t kChunkBytes = 4096;
constexpr std::string_view kUsage =
    "usage: zv [--lib PATH] [--qr-out FILE] [--repl | REQUEST_JSON]\n";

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
  Vault(CallFunction call, FreeFunction free, std::string qr_out)
      : call_(call), free_(free), qr_out_(std::move(qr_out)) {}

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
    if (!qr_out_.empty() && reply != nullptr) {
      write_qr(std::string_view(reinterpret_cast<const char*>(reply), length));
    }
    free_(reply, length);
  }

 private:
  // The reply's "qr" text, unescaped, to qr_out_ when it has one. The tree
  // wipes its strings, so the secret in the code leaves no copy behind.
  void write_qr(std::string_view reply) const {
    auto tree = zenk::json::parse(reply, zenk::json::Duplicates::kLaterWins);
    if (!tree) return;
    const std::string_view svg = zenk::json::string_member(*tree, "qr");
    if (!svg.empty()) {
      auto written = zenk::platform::write_new_private_file(
          qr_out_, std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
      if (written) {
        std::cerr << "zv: the QR code is in " << qr_out_ << '\n';
      } else {
        std::cerr << "zv: " << qr_out_ << ": " << zenk::platform::os_error_text(written.error())
                  << " (the QR code was not written)\n";
      }
    }
    zenk::json::wipe_strings(*tree);
  }

  CallFunction call_;
  FreeFunction free_;
  std::string qr_out_;  // empty: no QR code file
};

// A line of nothing but blanks holds no request, just like an empty one.
bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

int run(int argc, char** argv) {
  std::string library_path;
  std::string qr_out;
  std::optional<std::string_view> request;
  bool repl = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--lib" && i + 1 < argc) {
      library_path = argv[++i];
    } else if (arg == "--qr-out" && i + 1 < argc && argv[i + 1][0] != '\0') {
      qr_out = argv[++i];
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
  Vault vault(call, free, std::move(qr_out));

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
      if (!is_blank(line)) vault.send(line);
      zenk::platform::wipe(line);
    }
    zenk::platform::secure_zero(chunk.data(), chunk.size());
  }
  if (!repl || !is_blank(line)) vault.send(line);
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
