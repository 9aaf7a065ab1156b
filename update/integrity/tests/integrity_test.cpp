
/*
 * Tests the integrity check on real files in a temporary folder that plays the installation. The
 * fixture writes files and signed manifests there, and verify() runs the whole check, so the
 * comparisons pin the wording and order of the report lines as well as the verdict. Other tests
 * call the walk and the hashing directly and compare them with digests computed from the bytes in
 * memory. The last few need no folder: they cover the built-in version, the sorting of OS errors
 * and the failure message.
 */
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/blake3/hasher.h"
#include "common/blake3/hashing_pool.h"
#include "common/codec/hex.h"
#include "common/json/writer.h"
#include "common/platform/file.h"
#include "common/platform/os_error.h"
#include "common/platform/processors.h"
#include "testing/support/temp_home.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "tools/zenk-sign/key_file.h"
#include "tools/zenk-sign/manifest_writer.h"
#include "update/integrity/integrity_check.h"
#include "update/integrity/integrity_hash.h"
#include "update/integrity/integrity_walk.h"
#include "update/trust/version.h"

namespace zenk::update {
namespace {

namespace fs = std::filesystem;

// BLAKE3 of the empty input, from the official BLAKE3 test vectors.
constexpr std::string_view kEmptyDigest =
    "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";

// Reads a signing key from the folder that the build names in ZENK_TEST_KEYS_DIR; a failed read
// prints the key's file name.
crypto::Ed25519KeyPair test_key(const std::string& name) {
  auto key = sign::read_key_file(std::string(ZENK_TEST_KEYS_DIR) + "/" + name);
  EXPECT_TRUE(key.has_value()) << name;
  return std::move(*key);
}

// The hex digest a manifest lists for `bytes`, computed from memory and not through hash_file, so
// it can serve as the expected value for the file code.
std::string digest_of(std::string_view bytes) {
  return codec::hex_encode(blake3::hash(sign::as_bytes(bytes)));
}

// Signs `payload` with `key` under the name `signer`. The two are separate so that a test can
// claim a name with a key that does not belong to it. `key_update` goes into the same envelope and
// is given only by the rotation test.
std::string envelope_text(const crypto::Ed25519KeyPair& key, std::string_view signer,
                          std::string_view payload, const json::Value& key_update = {}) {
  auto envelope = sign::make_envelope(key, signer, sign::as_bytes(payload), key_update);
  EXPECT_TRUE(envelope.has_value());
  const auto text = json::to_text(*envelope, json::MemberOrder::kAsInserted);
  return std::string(text.begin(), text.end());
}

// Shared ground for the folder tests: root_ is the installation under test, and each test gets a
// new fixture object, so no files carry over from one test to the next.
class IntegrityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path().string();
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes one file, making its parent folders first and replacing earlier contents, which is how
  // a test changes a file after listing it.
  void put(const std::string& name, std::string_view bytes) {
    const fs::path path = fs::path(root_) / name;
    fs::create_directories(path.parent_path());
    // Binary mode keeps Windows from turning "\n" into two bytes, which would change the digest.
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the next step reads them.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Writes a manifest whose payload is `payload`, signed "test".
  void put_manifest(std::string_view payload) {
    put(std::string(kManifestName), envelope_text(test_key("test-test.key"), "test", payload));
  }
  // A manifest payload listing `files` (JSON object text).
  static std::string payload(std::string_view files, std::string_view version = "1.1.18") {
    // `files` is pasted in unescaped, so it must already be valid JSON: payload("{}") gives
    // {"kind":"files","hash":"blake3","version":"1.1.18","files":{}}.
    return R"({"kind":"files","hash":"blake3","version":")" + std::string(version) +
           R"(","files":)" + std::string(files) + "}";
  }
  // The report, which these tests expect in every case (no shortage).
  IntegrityReport verify() const {
    auto outcome = verify_install(root_, owner_keys());
    // The streamed part runs only when the expectation fails, so error() is not called on an
    // outcome that holds a report.
    EXPECT_TRUE(outcome.has_value()) << outcome.error().display_text();
    return outcome.value_or(IntegrityReport{"(a shortage)"});
  }

  ::zenk::testing::TempFolder temp_{"zenk-integrity-test"};
  std::string root_;
};

// Ties the signing tool to the check: a manifest the tool writes for a folder must give an empty
// report on that same folder, with nested, empty and larger files in it.
TEST_F(IntegrityTest, SignedToolManifestIsIntact) {
  put("zenk-browser", "launcher");
  put("engine/zenk.exe", "engine");
  put("engine/lib/data.bin", std::string(70000, 'd'));
  put("empty", "");
  // Comes after the files, because the tool lists what it finds under root_.
  ASSERT_TRUE(sign::write_manifest(root_, test_key("test-test.key"), "test", "1.2.3").has_value());
  EXPECT_EQ(verify(), IntegrityReport{});
  // 1.2.3 is above the built-in 1.1.18, so the manifest's version is returned.
  EXPECT_EQ(installed_version(root_), "1.2.3");
}

// The manifest itself decides the whole report in these cases: one line.
struct ManifestCase {
  const char* name;
  const char* payload;  // signed "test" unless null
  const char* raw;      // the manifest file's text when payload is null
  const char* line;
};

// The first two rows are raw text that fails before any signature counts. The others are properly
// signed, so only their content can be the reason for the line. "BLAKE3" is refused because the
// hash name is compared with its letter case.
constexpr ManifestCase kManifestCases[] = {
    {"not_json", nullptr, "{", "zenk-integrity.json: format: not JSON"},
    {"not_envelope", nullptr, R"({"format":"zenk-signed-2"})",
     "zenk-integrity.json: format: not a signed Zenk file"},
    {"payload_array", "[]", nullptr, "wrong kind"},
    {"kind_release", R"({"kind":"release","hash":"blake3","files":{}})", nullptr, "wrong kind"},
    {"hash_upper", R"({"kind":"files","hash":"BLAKE3","files":{}})", nullptr, "wrong kind"},
    {"hash_missing", R"({"kind":"files","files":{}})", nullptr, "wrong kind"},
    {"files_missing", R"({"kind":"files","hash":"blake3"})", nullptr, "no file list"},
    {"files_array", R"({"kind":"files","hash":"blake3","files":[]})", nullptr, "no file list"},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of its pointers.
void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.name; }

class ManifestCaseTest : public IntegrityTest, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestCaseTest, GivesOneLine) {
  const ManifestCase& c = GetParam();
  put("unlisted", "x");  // never reported: the manifest stops the check first
  if (c.payload != nullptr) {
    put_manifest(c.payload);
  } else {
    put(std::string(kManifestName), c.raw);
  }
  EXPECT_EQ(verify(), IntegrityReport{c.line});
  // No row carries a version, so the built-in one is the answer throughout.
  EXPECT_EQ(installed_version(root_), "1.1.18");
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Manifest, ManifestCaseTest, ::testing::ValuesIn(kManifestCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Takes one folder through several bad manifests in turn; each step replaces what the step before
// left behind.
TEST_F(IntegrityTest, UnreadableOrUntrustedManifest) {
  EXPECT_EQ(verify(), IntegrityReport{"zenk-integrity.json missing"});
  fs::create_directory(fs::path(root_) / kManifestName);  // a folder cannot be read
  EXPECT_EQ(verify(), IntegrityReport{"zenk-integrity.json missing"});
  // The folder has to go first, or put() could not create a file of the same name.
  fs::remove(fs::path(root_) / kManifestName);

  // The payload is a valid empty list and the name "test" is known, but another key signed it, so
  // the signature alone decides.
  put(std::string(kManifestName), envelope_text(test_key("test-other.key"), "test", payload("{}")));
  EXPECT_EQ(verify(), IntegrityReport{"zenk-integrity.json: signature"});

  // Signed "main" with the embedded main key while the envelope's own key
  // update rotates the main key: the superseded key is refused.
  auto rotation = sign::make_key_update(test_key("test-backup.key"), 1,
                                        sign::public_key(test_key("test-rotated-main.key")));
  ASSERT_TRUE(rotation.has_value());
  put(std::string(kManifestName),
      envelope_text(test_key("test-main.key"), "main", payload("{}"), *rotation));
  // The signature matches the main key here; the update carried in the envelope is what turns it
  // down, hence a different line from the wrong-key case.
  EXPECT_EQ(verify(), IntegrityReport{"zenk-integrity.json: revoked key"});
  EXPECT_EQ(installed_version(root_), "1.1.18");
}

// Five of these names are skipped: the four root names that start with "unins" in some letter
// case, "uNiNs" being the bare prefix, and the manifest's name in other letters. The same names
// inside "sub" are reported, as the rule holds at the root only.
TEST_F(IntegrityTest, SkipRuleAndAddedFiles) {
  for (const char* name : {"UNINS000.EXE", "unins000.dat", "Uninstall-notes.txt", "uNiNs",
                           "ZENK-Integrity.JSON", "sub/unins000.exe", "sub/zenk-integrity.json",
                           "b.txt", ".hidden"}) {
    put(name, "x");
  }
  // Where the file system ignores letter case this overwrites "ZENK-Integrity.JSON" from the loop;
  // elsewhere both files exist. The report is the same either way.
  put_manifest(payload("{}"));
  EXPECT_EQ(verify(), (IntegrityReport{"added: .hidden", "added: b.txt", "added: sub/unins000.exe",
                                       "added: sub/zenk-integrity.json"}));
}

// Mixes all three kinds of line to show that they form one list sorted by path bytes, not one
// group per kind. "Case.txt" leads because "C" (0x43) sorts before "a" (0x61), and "c-modified"
// precedes "case.txt" because "-" (0x2D) does too. "h-empty" and "g-folder/inside" match and give
// no line.
TEST_F(IntegrityTest, ChangedMissingAndAddedInOrder) {
  put("a-added", "new");
  put("b-deleted", "gone soon");
  put("c-modified", "before");
  put("d-upper", "u");
  put("e-number", "n");
  put("f-null", "z");
  put("g-folder/inside", "i");
  put("h-empty", "");
  put("Case.txt", "c");
  std::string upper = digest_of("u");
  // The cast to unsigned char is required: std::toupper is undefined for negative values other
  // than EOF.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Lists "c-modified" ahead of "b-deleted", so the report's order cannot come from the
  // manifest's. The digest of "d-upper" is right except for its letter case, two entries are not
  // strings, and "g-folder" names a folder where a file is expected.
  const std::string files = R"({"c-modified":")" + digest_of("before") +
                            R"(","b-deleted":")" + digest_of("gone soon") +
                            R"(","d-upper":")" + upper +
                            R"(","e-number":1,"f-null":null,"g-folder":")" + digest_of("") +
                            R"(","g-folder/inside":")" + digest_of("i") +
                            R"(","h-empty":")" + std::string(kEmptyDigest) +
                            R"(","case.txt":")" + digest_of("c") + R"("})";
  put_manifest(payload(files));
  fs::remove(fs::path(root_) / "b-deleted");
  // The manifest holds the digest of "before", so this overwrite makes the file count as changed.
  put("c-modified", "after");

  // "Case.txt" is unlisted by that name. The file system here tells letter
  // case apart, so "case.txt" is not found; on Windows the listed entry is
  // hashed through the case-insensitive file system and matches.
  IntegrityReport expected = {
      "added: Case.txt", "added: a-added", "missing: b-deleted", "changed: c-modified",
#if !defined(_WIN32)
      "missing: case.txt",
#endif
      "changed: d-upper", "changed: e-number", "changed: f-null", "missing: g-folder",
  };
  EXPECT_EQ(verify(), expected);
}

TEST_F(IntegrityTest, LinksAreEntriesNotFollowed) {
#if defined(_WIN32)
  // GTEST_SKIP returns from the test, so on Windows nothing below it runs.
  GTEST_SKIP() << "symbolic links are not reparse points under Wine (and need a right to be "
                  "made on Windows): only a real Windows machine shows that a link or junction "
                  "is an entry, not a folder";
#endif
  put("target/inner.txt", "t");
  put("file.txt", "f");
  fs::create_directory_symlink(fs::path(root_) / "target", fs::path(root_) / "folder-link");
  fs::create_symlink(fs::path(root_) / "file.txt", fs::path(root_) / "file-link");
  const auto walked = list_install_files(root_);
  ASSERT_TRUE(walked.has_value());
  // A link's size is never its target's.
  EXPECT_EQ(*walked, (std::vector<InstallFile>{{"file-link", 0}, {"file.txt", 1}, {"folder-link", 0},
                                               {"target/inner.txt", 1}}));
  // Lists both real files with their right digests, which leaves the links as the only possible
  // lines. Had the walk entered "folder-link", "folder-link/inner.txt" would be reported as well.
  put_manifest(payload(R"({"file.txt":")" + digest_of("f") + R"(","target/inner.txt":")" +
                       digest_of("t") + R"("})"));
  EXPECT_EQ(verify(), (IntegrityReport{"added: file-link", "added: folder-link"}));
}

// hash_file picks its way of reading by file size, so each size on either side of a switch must
// give the same digest as a plain streaming hash.
TEST_F(IntegrityTest, HashModesAgreeAtTheirBoundaries) {
  // Below and at the mapping threshold, and at and above the tree-mode one.
  for (const std::uint64_t size : {std::uint64_t{0}, kSmallestMappedFile - 1, kSmallestMappedFile,
                                   kLargestSingleThreadedFile, kLargestSingleThreadedFile + 1}) {
    std::string bytes(size, '\0');
    // The shift keeps blocks from being alike. Without it the bytes would repeat every 256; with
    // it byte 0 is 0 and byte 2048 is 1, so a block read twice or out of place changes the digest.
    for (std::uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + (i >> 11));
    put("f", bytes);
    blake3::Hasher streaming;
    // substr shortens the last piece to what is left. For size 0 the loop does not run, and
    // finalize() gives the digest of empty input.
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
      streaming.update(sign::as_bytes(std::string_view(bytes).substr(at, 4096)));
    }
    EXPECT_EQ(hash_file(root_ + "/f"), codec::hex_encode(streaming.finalize())) << size;
  }
  // A 32-byte digest makes 64 hex digits. The file still has the last and largest size from the
  // loop.
  EXPECT_EQ(hash_file(root_ + "/f").value().size(), 64u);
  EXPECT_FALSE(hash_file(root_ + "/no-such-file").has_value());
  // A folder has no digest, which is why a listed path that is a folder comes out as missing.
  EXPECT_FALSE(hash_file(root_).has_value());
}

// Results must follow the input list and not the order in which workers finish. The 40 files lie
// in three folders and run from 0 to 39 * 997 = 38883 bytes.
TEST_F(IntegrityTest, ListedFilesSortedWhateverTheWorkers) {
  std::vector<InstallFile> files;
  for (int i = 0; i < 40; ++i) {
    files.push_back({"d" + std::to_string(i % 3) + "/n" + std::to_string(i),
                     static_cast<std::uint64_t>(i) * 997});
    put(files.back().path, std::string(static_cast<std::size_t>(files.back().size), 'a'));
  }
  // Creation order is not path order: "d0/n12" sorts before "d0/n3". The walk returns sorted
  // paths, so the list has to match that before the comparison.
  std::sort(files.begin(), files.end(),
            [](const InstallFile& a, const InstallFile& b) { return a.path < b.path; });
  // The walk brings every file's size.
  EXPECT_EQ(list_install_files(root_), files);

  // Added only after the walk comparison, since no such file exists. A failed entry must keep its
  // place in the results and not shift the ones behind it.
  files.insert(files.begin(), InstallFile{"absent", 0});
  // The single-worker run is the reference; the checks below prove it right before the other
  // worker counts are compared with it.
  const auto expected = hash_listed_files(root_, files, 1);
  ASSERT_EQ(expected.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(expected[i].first, files[i].path);
  EXPECT_FALSE(expected.front().second.has_value());
  // One worker reads every small file into the same block: each digest is
  // of its own file's bytes alone.
  for (std::size_t i = 1; i < files.size(); ++i) {
    EXPECT_EQ(expected[i].second, digest_of(std::string(static_cast<std::size_t>(files[i].size), 'a')))
        << files[i].path;
  }
  // 64 workers are more than the 41 entries, so some find nothing to do. The comparison covers the
  // failed entry too.
  for (const unsigned workers : {3u, 8u, 64u}) EXPECT_EQ(hash_listed_files(root_, files, workers), expected);
}

TEST_F(IntegrityTest, LargeFilesGetTheirDigestsWhateverTheWorkers) {
  // Several files in tree mode at once, with small ones beside them: the
  // workers that run out of files help with the large ones, and a worker
  // waiting for its file's last parts hashes another's.
  std::vector<InstallFile> files;
  // Runs parallel to files: digests[i] belongs to files[i], so both loops must push to the two
  // lists together.
  std::vector<std::string> digests;
  for (int i = 0; i < 3; ++i) {
    // The sizes are the limit plus 1, plus 300008 and plus 600015, all past the single-threaded
    // range and each with a different tail.
    const std::uint64_t size = kLargestSingleThreadedFile + 1 + static_cast<std::uint64_t>(i) * 300'007;
    std::string bytes(size, '\0');
    // The factor 7 + i gives each file its own contents, so a digest credited to the wrong file is
    // noticed; the shift makes the pattern vary between 8192-byte stretches.
    for (std::uint64_t at = 0; at < size; ++at) bytes[at] = static_cast<char>(at * (7 + i) + (at >> 13));
    files.push_back({"big" + std::to_string(i), size});
    put(files.back().path, bytes);
    digests.push_back(codec::hex_encode(blake3::hash(sign::as_bytes(bytes))));
  }
  for (int i = 0; i < 5; ++i) {
    files.push_back({"small" + std::to_string(i), kSmallestMappedFile + static_cast<std::uint64_t>(i)});
    const std::string bytes(static_cast<std::size_t>(files.back().size), static_cast<char>('k' + i));
    put(files.back().path, bytes);
    digests.push_back(codec::hex_encode(blake3::hash(sign::as_bytes(bytes))));
  }
  // One worker has no helper, two are fewer than the three large files, three match them, and
  // eight make one worker per file.
  for (const unsigned workers : {1u, 2u, 3u, 8u}) {
    SCOPED_TRACE("workers " + std::to_string(workers));
    const auto results = hash_listed_files(root_, files, workers);
    ASSERT_EQ(results.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(results[i].first, files[i].path);
      EXPECT_EQ(results[i].second, digests[i]) << files[i].path;
    }
  }
}

// With 8 processors the pool must hold 7 threads, leaving one processor for the thread that calls
// it; with a single processor it holds none.
TEST_F(IntegrityTest, LargeFileHasAPoolThreadPerOtherProcessor) {
  // Workers out of files may find the large file's parts not given out yet
  // and end: the pool's own threads, not the workers, make its width.
  const std::uint64_t size = kLargestSingleThreadedFile + 1;
  put("big", std::string(static_cast<std::size_t>(size), 'b'));
  const std::vector<InstallFile> files = {{"big", size}};
  // Hashing a tree-mode file comes first, so the pool has been put to use before its threads are
  // counted.
  ASSERT_TRUE(hash_listed_files(root_, files)[0].second.has_value());
  // The floor of 1 keeps a reported count of 0 from making processors - 1 wrap round to the
  // largest unsigned value.
  const unsigned processors = std::max(1u, platform::logical_processor_count());
  EXPECT_EQ(blake3::HashingPool::instance().thread_count(), processors - 1);
}

#if !defined(_WIN32)
// True when this process maps the file at `path`.
bool mapped_here(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  // The kernel lists resolved paths, so a temporary folder reached through a link would not match
  // by its given name.
  const std::string canonical = fs::canonical(path).string();
  for (std::string line; std::getline(maps, line);) {
    // The leading space makes the whole path match, not just the tail of a longer one.
    if (line.ends_with(" " + canonical)) return true;
  }
  return false;
}

// Pins how long mappings live: a call to hash_listed_files keeps its views after returning, and
// the next call drops them while keeping its own. A caller therefore still has files mapped after
// the results are in.
TEST_F(IntegrityTest, ViewsStayMappedUntilTheNextHashing) {
  // Unmapping while other threads hash stalls them, so the views (the
  // tree-mode file's too) outlive the call; the next call lets them go.
  const std::uint64_t big = kLargestSingleThreadedFile + 1;
  put("first/big", std::string(static_cast<std::size_t>(big), 'b'));
  // Exactly the threshold size, the smallest file that is mapped at all.
  put("first/small", std::string(static_cast<std::size_t>(kSmallestMappedFile), 's'));
  put("second/small", std::string(static_cast<std::size_t>(kSmallestMappedFile), 't'));
  const std::vector<InstallFile> first = {{"first/big", big}, {"first/small", kSmallestMappedFile}};
  const std::vector<InstallFile> second = {{"second/small", kSmallestMappedFile}};
  const std::string at = root_ + "/";

  ASSERT_EQ(hash_listed_files(root_, first, 2).size(), 2u);
  EXPECT_TRUE(mapped_here(at + "first/big"));
  EXPECT_TRUE(mapped_here(at + "first/small"));
  ASSERT_EQ(hash_listed_files(root_, second, 2).size(), 1u);
  EXPECT_FALSE(mapped_here(at + "first/big"));
  EXPECT_FALSE(mapped_here(at + "first/small"));
  EXPECT_TRUE(mapped_here(at + "second/small"));
}
#endif

// The built-in version is a floor: a lower, unreadable or absent manifest version gives 1.1.18.
// Parts compare as numbers, so 1.1.5 is below 1.1.18 although it sorts after it as text. "1.2" is
// not accepted as a version, and 9.0.0 does not count because its kind is not "files".
TEST_F(IntegrityTest, InstalledVersionNeverBelowBuiltIn) {
  const struct {
    std::string payload;
    const char* version;
  } cases[] = {
      {payload("{}", "1.1.5"), "1.1.18"},
      {payload("{}", "1.2.0"), "1.2.0"},
      {payload("{}", "+1.1.18"), "+1.1.18"},  // equal: the manifest's own text
      {payload("{}", "1.2"), "1.1.18"},
      {R"({"kind":"files","files":{}})", "1.1.18"},
      {R"({"kind":"release","version":"9.0.0"})", "1.1.18"},
      {R"({"kind":"files","version":9})", "1.1.18"},
  };
  for (const auto& c : cases) {
    put_manifest(c.payload);
    EXPECT_EQ(installed_version(root_), c.version) << c.payload;
  }
}

// The build setting reaches the code, as a version the version rule reads.
TEST(BuiltInVersion, IsTheBuildSetting) {
  EXPECT_EQ(built_in_version(), ZENK_CONFIGURED_BUILT_IN_VERSION);
  EXPECT_TRUE(parse_version(built_in_version()).has_value());
}

// Running out of a resource is the process's fault, never the file's.
TEST(ResourceShortage, OnlyResourceErrorsAreShortages) {
  // An empty kind marks an error of the file itself, for which shortage_of() must return nothing.
  const struct {
    int os_error;
    std::optional<ShortageKind> kind;
  } cases[] = {
#if defined(_WIN32)
      {8, ShortageKind::kMemory},              // ERROR_NOT_ENOUGH_MEMORY
      {14, ShortageKind::kMemory},             // ERROR_OUTOFMEMORY
      {4, ShortageKind::kOpenFiles},           // ERROR_TOO_MANY_OPEN_FILES
      {1450, ShortageKind::kSystemResources},  // ERROR_NO_SYSTEM_RESOURCES
      {2, std::nullopt},                       // ERROR_FILE_NOT_FOUND
      {5, std::nullopt},                       // ERROR_ACCESS_DENIED
      {32, std::nullopt},                      // ERROR_SHARING_VIOLATION: locked stays missing
      {33, std::nullopt},                      // ERROR_LOCK_VIOLATION
#else
      {ENOMEM, ShortageKind::kMemory},
      {ENFILE, ShortageKind::kOpenFiles},
      {EMFILE, ShortageKind::kOpenFiles},
      {ENOENT, std::nullopt},
      {EACCES, std::nullopt},             {EISDIR, std::nullopt},
#endif
      {platform::kNotARegularFile, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto shortage = shortage_of(c.os_error);
    EXPECT_EQ(shortage.has_value(), c.kind.has_value()) << c.os_error;
    // Reads the kinds only when both exist; a mismatch in presence has already failed above and
    // must not lead to reading an empty optional.
    if (shortage && c.kind) {
      EXPECT_EQ(shortage->kind, *c.kind) << c.os_error;
    }
  }
  EXPECT_EQ(memory_shortage().display_text(), "out of memory");
  // Row 2 is an open-files error on both platforms (4 on Windows, EMFILE elsewhere), so rows added
  // to the table must not move it.
  const int open_files = cases[2].os_error;
  EXPECT_EQ(shortage_of(open_files)->display_text(), platform::os_error_text(open_files));
}

TEST(IntegrityText, ShowsFixedMessageAndFiveLines) {
  const std::string page(download_page());
  // Written out again instead of being taken from the function, so a change of wording has to be
  // made in both places.
  const std::string fixed =
      "ملفات Zenk Browser معدّلة أو ناقصة، فلن يعمل حمايةً لك.\n"
      "أعد تثبيته من " + page + "\n\n"
      "Zenk Browser's files were changed or are missing, so it will not start.\n"
      "Reinstall it from " + page + "\n\n";
  EXPECT_EQ(integrity_failure_text({"one"}), fixed + "one");
  // Seven lines are cut to five, joined by newlines with none after the last.
  EXPECT_EQ(integrity_failure_text({"1", "2", "3", "4", "5", "6", "7"}), fixed + "1\n2\n3\n4\n5");
  EXPECT_EQ(integrity_failure_text({}), fixed);
}

}  // namespace
}  // namespace zenk::update
