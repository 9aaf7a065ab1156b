// The temp files of the atomic writes (write_whole_file, copy_file): which
// names are theirs, the clean-up of those that killed writers left, and a
// write that finds its next temp name taken.
#include "common/platform/temp_file_names.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/file_operations.h"
#include "common/platform/process.h"
#include "common/platform/whole_file.h"
#include "testing/core/folder_names.h"
#include "testing/support/temp_home.h"

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  const char* name;
  bool matches;
  const char* target;  // when it matches
  TempFileKind kind;
  std::uint32_t process_id;
  std::optional<std::uint64_t> number = std::nullopt;
};

constexpr TempFileKind kNew = TempFileKind::kReplacement;
constexpr TempFileKind kPart = TempFileKind::kCopy;

constexpr NameCase kNameCases[] = {
    // What the writes make.
    {"zenk-integrity.json.new-1234-0", true, "zenk-integrity.json", kNew, 1234, 0},
    {"zenk-browser.part-77-3", true, "zenk-browser", kPart, 77, 3},
    // What copy_file of earlier builds made.
    {"omni.ja.part-4321", true, "omni.ja", kPart, 4321},
    {"a.part-4294967295-18446744073709551615", true, "a", kPart, 4294967295u,
     18446744073709551615u},
    // A target that itself looks like a temp name: the last marker counts.
    {"a.new-1-2.part-3-4", true, "a.new-1-2", kPart, 3, 4},
    {"x.part-5.new-6-7", true, "x.part-5", kNew, 6, 7},
    // Near misses.
    {"a.new-12", false, "", kNew, 0},               // ".new-" always has a counter
    {"a.new-0-1", false, "", kNew, 0},              // no process has id 0
    {"a.new-012-1", false, "", kNew, 0},            // leading zero
    {"a.new-1-01", false, "", kNew, 0},             // leading zero
    {"a.new-4294967296-0", false, "", kNew, 0},     // id above 32 bits
    {"a.part-1-123456789012345678901", false, "", kPart, 0},  // counter above 64 bits
    {"a.part-12x", false, "", kPart, 0},
    {"a.part-12-", false, "", kPart, 0},
    {"a.part--1", false, "", kPart, 0},
    {"a.part-", false, "", kPart, 0},
    {"a.new-+1-2", false, "", kNew, 0},
    {"a.new-1-2 ", false, "", kNew, 0},
    {"a.NEW-1-2", false, "", kNew, 0},
    {"a.tmp-1-2", false, "", kNew, 0},
    {".new-1-2", false, "", kNew, 0},               // no target
    {"notes.part-one", false, "", kPart, 0},
};

TEST(TempFileName, TellsTheWritesOwnNamesFromOthers) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_temp_file_name(c.name);
    ASSERT_EQ(parsed.has_value(), c.matches);
    if (!parsed) continue;
    EXPECT_EQ(parsed->target, c.target);
    EXPECT_EQ(parsed->kind, c.kind);
    EXPECT_EQ(parsed->process_id, c.process_id);
    EXPECT_EQ(parsed->number, c.number);
  }
}

using ::zenk::testing::names_in;

// One atomic write of "t.bin" in a folder, and the marker of its temp names.
struct Write {
  const char* what;
  TempFileKind kind;
  const char* marker;
  std::function<bool(const testing::TempFolder& folder, const std::string& target)> run;
};

const Write kWrites[] = {
    {"write_whole_file", TempFileKind::kReplacement, ".new-",
     [](const testing::TempFolder&, const std::string& target) {
       return write_whole_file(target, "new contents").has_value();
     }},
    {"copy_file", TempFileKind::kCopy, ".part-",
     [](const testing::TempFolder& folder, const std::string& target) {
       const std::string source = folder.write("source/s.bin", "new contents");
       return copy_file(source, target).has_value();
     }},
};

void PrintTo(const Write& write, std::ostream* out) { *out << write.what; }

class TempFilesTest : public ::testing::TestWithParam<Write> {
 protected:
  void SetUp() override {
    // The id of a process that has ended. Its handle stays open until the
    // test ends, which on Windows keeps the id from being reused.
    auto ended = Process::start(ZENK_PROCESS_PROBE, {"exit", "0"});
    ASSERT_TRUE(ended.has_value());
    ASSERT_EQ(ended->wait(), true);
    dead_ = std::to_string(ended->id());
    ended_.emplace(*std::move(ended));
    auto running = Process::start(ZENK_PROCESS_PROBE, {"sleep", "120000"});
    ASSERT_TRUE(running.has_value());
    running_.emplace(*std::move(running));
    fs::create_directory(folder_ / "install");
    target_ = (folder_ / "install" / "t.bin").string();
    folder_.write("install/t.bin", "old");
  }
  void TearDown() override {
    if (running_) {
      (void)running_->terminate();
      (void)running_->wait();
    }
  }
  // "t.bin" + the write's marker + `pid` + `rest`.
  std::string own(const std::string& pid, const std::string& rest) const {
    return std::string("t.bin") + GetParam().marker + pid + rest;
  }
  std::string other_marker() const {
    return std::string(GetParam().marker) == ".new-" ? ".part-" : ".new-";
  }
  void plant_file(const std::string& name) const { folder_.write("install/" + name, "left"); }

  testing::TempFolder folder_{"zenk-temp-files-test"};
  std::string target_;
  std::string dead_;
  std::optional<Process> ended_;
  std::optional<Process> running_;
};

TEST_P(TempFilesTest, RemovesOnlyItsOwnTempFilesOfEndedProcesses) {
  const std::string self = std::to_string(current_process_id());
  const std::string other = std::to_string(running_->id());
  // Left by killed writes of the same target: removed.
  std::vector<std::string> removed = {own(dead_, "-3"), own(dead_, "-18446744073709551615")};
  if (GetParam().kind == TempFileKind::kCopy) {
    // The earlier copy form, which no write here makes: stale whoever had
    // the id, this process too.
    removed.push_back(own(dead_, ""));
    removed.push_back(own(self, ""));
  }
  // Everything else stays.
  std::vector<std::string> kept = {
      own(self, "-999999"),                    // this process: a write in progress
      own(other, "-0"),                        // another process that runs
      "t.bin" + other_marker() + dead_ + "-3",  // the other write's
      "u.bin" + std::string(GetParam().marker) + dead_ + "-3",  // another target
      "t" + std::string(GetParam().marker) + dead_ + "-3",      // another target
      own(dead_, "-3x"),                       // not a temp name
      own("0" + dead_, "-3"),                  // not a temp name
  };
  for (const auto& name : removed) plant_file(name);
  for (const auto& name : kept) plant_file(name);
  // Not regular files: a folder and (POSIX) links, to a file and to nothing.
  fs::create_directory(folder_ / "install" / own(dead_, "-4"));
  kept.push_back(own(dead_, "-4"));
#if !defined(_WIN32)
  fs::create_symlink(folder_ / "install" / "t.bin", folder_ / "install" / own(dead_, "-5"));
  fs::create_symlink(folder_ / "nowhere", folder_ / "install" / own(dead_, "-6"));
  kept.push_back(own(dead_, "-5"));
  kept.push_back(own(dead_, "-6"));
#endif

  ASSERT_TRUE(GetParam().run(folder_, target_));
  kept.push_back("t.bin");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names_in(folder_ / "install"), kept);
  EXPECT_EQ(*read_whole_file(target_), "new contents");
}

TEST_P(TempFilesTest, ATakenTempNameIsSkipped) {
  // The next names this process would try, taken by a folder, a file and
  // (POSIX) a link that someone planted.
  const std::uint64_t next = internal::next_temp_number() + 1;
  const std::string self = std::to_string(current_process_id());
  std::vector<std::string> planted = {own(self, "-" + std::to_string(next)),
                                      own(self, "-" + std::to_string(next + 1))};
  fs::create_directory(folder_ / "install" / planted[0]);
  plant_file(planted[1]);
#if !defined(_WIN32)
  planted.push_back(own(self, "-" + std::to_string(next + 2)));
  fs::create_symlink(folder_ / "install" / "t.bin", folder_ / "install" / planted[2]);
#endif

  ASSERT_TRUE(GetParam().run(folder_, target_));
  EXPECT_EQ(*read_whole_file(target_), "new contents");
  EXPECT_TRUE(fs::is_directory(folder_ / "install" / planted[0]));
  EXPECT_EQ(*read_whole_file((folder_ / "install" / planted[1]).string()), "left");
  planted.push_back("t.bin");
  std::sort(planted.begin(), planted.end());
  EXPECT_EQ(names_in(folder_ / "install"), planted);
}

INSTANTIATE_TEST_SUITE_P(AtomicWrites, TempFilesTest, ::testing::ValuesIn(kWrites),
                         [](const ::testing::TestParamInfo<Write>& write) {
                           return std::string(write.param.what);
                         });

}  // namespace
}  // namespace zenk::platform
