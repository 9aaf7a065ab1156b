// The browser tests' second native-messaging host: it takes the one message
// in which the test extension gathers the replies it saw, writes its body to
// $HOME/hostbridge-report.json (through a temp file and a rename, so that the
// test never reads half a report) and replies {}.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main() {
  unsigned char length_bytes[4];
  if (std::fread(length_bytes, 1, 4, stdin) != 4) return 1;
  std::uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = (length << 8) | length_bytes[i];
  std::string body(length, '\0');
  if (std::fread(body.data(), 1, length, stdin) != length) return 1;

  const char* home = std::getenv("HOME");
  if (home == nullptr) return 1;
  const std::string report = std::string(home) + "/hostbridge-report.json";
  {
    std::ofstream out(report + ".part", std::ios::binary);
    out << body;
    if (!out.flush()) return 1;
  }
  if (std::rename((report + ".part").c_str(), report.c_str()) != 0) return 1;

  std::fwrite("\x02\0\0\0{}", 1, 6, stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
