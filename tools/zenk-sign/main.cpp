// zenk-sign, the owner's signing tool: makes Ed25519 key files, prints the
// owner key file for the build, signs envelopes, key updates and
// installation manifests.
//
// Secret keys are only ever read from and written to key files (mode 0600,
// never overwritten), or stay inside a PKCS#11 token that signs for the
// tool; they never appear on the command line or in any output, and
// neither does a token's PIN. Results go to standard output; errors go to standard error as
// one "zenk-sign: " line, with exit status 1 (2 for a wrong command line).
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/codec/base64.h"
#include "common/codec/decimal.h"
#include "common/json/reader.h"
#include "common/json/writer.h"
#include "common/platform/command_line.h"
#include "common/platform/file_size_limit.h"
#include "common/platform/standard_streams.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "tools/zenk-sign/key_file.h"
#include "tools/zenk-sign/key_source.h"
#include "tools/zenk-sign/manifest_writer.h"
#include "tools/zenk-sign/pkcs11_uri.h"
#include "tools/zenk-sign/read_file.h"
#include "tools/zenk-sign/token_signer.h"
#include "update/trust/signed_message.h"

namespace zenk::sign {
namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr std::string_view kUsageText =
    "usage:\n"
    "  zenk-sign keygen [TOKEN_OPTIONS] KEY\n"
    "  zenk-sign pubkey [--module PATH] KEY\n"
    "  zenk-sign public-keys [--module PATH] MAIN_KEY BACKUP_KEY\n"
    "  zenk-sign list-keys [--module PATH] PKCS11_URI\n"
    "  zenk-sign sign --key KEY [TOKEN_OPTIONS] --signer NAME [--key-update FILE] PAYLOAD_FILE\n"
    "  zenk-sign key-update --key BACKUP_KEY [TOKEN_OPTIONS] --seq N NEW_MAIN_PUBLIC_KEY\n"
    "  zenk-sign manifest --key KEY [TOKEN_OPTIONS] --signer NAME --version V INSTALL_DIR\n"
    "KEY is a key file or a PKCS#11 URI (pkcs11:token=T;object=L;id=%01?module-path=M);\n"
    "TOKEN_OPTIONS: --module PATH, --pin-file FILE or --pin-env NAME (else the terminal).\n";

int fail(std::string_view message) {
  std::fprintf(stderr, "zenk-sign: %.*s\n", static_cast<int>(message.size()), message.data());
  return kFailed;
}

int usage(std::string_view message) {
  std::fprintf(stderr, "zenk-sign: %.*s\n%.*s", static_cast<int>(message.size()), message.data(),
               static_cast<int>(kUsageText.size()), kUsageText.data());
  return kUsage;
}

// Writes `text` to standard output and makes sure it got there.
int print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return fail("cannot write to standard output");
  }
  return 0;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  return codec::base64_encode<std::string>(bytes);
}

// The command line of one command: "--name value" options and the rest.
struct Arguments {
  std::map<std::string, std::string, std::less<>> options;
  std::vector<std::string> positional;

  std::optional<std::string> option(std::string_view name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
};

// Splits `args` into the options in `allowed` (each takes one value, at most
// once) and positional arguments; "--" ends the options.
std::expected<Arguments, std::string> parse_arguments(std::span<char* const> args,
                                                      std::span<const std::string_view> allowed) {
  Arguments out;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!options_done && arg == "--") {
      options_done = true;
      continue;
    }
    if (options_done || !arg.starts_with("--")) {
      out.positional.emplace_back(arg);
      continue;
    }
    bool known = false;
    for (std::string_view name : allowed) known = known || name == arg;
    if (!known) return std::unexpected("unknown option " + std::string(arg));
    if (i + 1 == args.size()) return std::unexpected(std::string(arg) + " needs a value");
    if (!out.options.emplace(std::string(arg), std::string(args[++i])).second) {
      return std::unexpected(std::string(arg) + " given twice");
    }
  }
  return out;
}

std::string_view text_of(const crypto::SecretBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The key options of a command whose key is `key`.
KeyOptions key_options(const Arguments& args, std::string key) {
  return {std::move(key), args.option("--module"), args.option("--pin-file"),
          args.option("--pin-env")};
}

// The public key of a key file, or of the one Ed25519 public key object
// of a token that the URI selects.
std::expected<update::PublicKey, std::string> public_key_of(const Arguments& args,
                                                            const std::string& key) {
  if (!is_pkcs11_uri(key)) {
    if (args.option("--module")) return std::unexpected("--module goes with a token key only");
    auto pair = read_key_file(key);
    if (!pair) return std::unexpected(std::move(pair.error()));
    return pair->public_key;
  }
  auto request = token_request(key_options(args, key));
  if (!request) return std::unexpected(std::move(request.error()));
  auto keys = list_token_keys(*request);
  if (!keys) return std::unexpected(keys.error().text());
  if (keys->size() != 1) {
    return std::unexpected(
        TokenFailure{TokenError::kNoKey, std::to_string(keys->size()) + " public keys matched"}.text());
  }
  return keys->front().public_key;
}

// URI-encodes a label or id for a pkcs11: address.
std::string uri_escape(std::span<const std::uint8_t> bytes, bool all) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    const bool plain = !all && ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                                (b >= '0' && b <= '9') || b == '-' || b == '_' || b == '.' || b == '~');
    if (plain) {
      out += static_cast<char>(b);
    } else {
      out += '%';
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    }
  }
  return out;
}

// A token key signs as `signer` only when it is that role's key in the
// owner key ring the tool is built with (for "main", the key that a carried
// key update announces, when there is one): a token holds several keys, and
// a release signed with the wrong one would be refused by every installed
// copy. A build with the placeholder ring, as every development build,
// knows no owner keys and checks nothing here.
std::optional<std::string> role_refusal(const KeyOptions& options, std::string_view signer,
                                        const update::PublicKey& key,
                                        const std::optional<update::PublicKey>& announced_main) {
  if (!is_pkcs11_uri(options.key)) return std::nullopt;
  const update::OwnerKeys ring = update::owner_keys();
  if (update::has_placeholder(ring)) return std::nullopt;
  std::optional<update::PublicKey> expected;
  if (signer == "main") expected = announced_main.value_or(ring.main);
  if (signer == "backup") expected = ring.backup;
  if (signer == "test") expected = ring.test;
  if (!expected) return "the owner key ring has no " + std::string(signer) + " key";
  if (*expected == key) return std::nullopt;
  return "the token key " + base64(key) + " is not the " + std::string(signer) + " key " +
         base64(*expected) + " of the owner key ring";
}

// --- commands -------------------------------------------------------------

int keygen(const Arguments& args) {
  if (is_pkcs11_uri(args.positional[0])) {
    auto request = token_request(key_options(args, args.positional[0]));
    if (!request) return usage(request.error());
    auto key = generate_token_key(*request);
    if (!key) return fail(key.error().text());
    return print(base64(*key) + "\n");
  }
  if (args.option("--module") || args.option("--pin-file") || args.option("--pin-env")) {
    return usage("--module, --pin-file and --pin-env go with a token key only");
  }
  auto pair = crypto::ed25519_generate_keypair();
  if (!pair) return fail(crypto::display_text(pair.error()));
  if (auto written = write_key_file(args.positional[0], *pair); !written) {
    return fail(written.error());
  }
  return print(base64(pair->public_key) + "\n");
}

int pubkey(const Arguments& args) {
  auto key = public_key_of(args, args.positional[0]);
  if (!key) return fail(key.error());
  return print(base64(*key) + "\n");
}

// Prints one line per Ed25519 key of the selected tokens: the address that
// selects it, then its public key.
int list_keys(const Arguments& args) {
  if (!is_pkcs11_uri(args.positional[0])) return usage("list-keys takes a PKCS#11 URI");
  auto request = token_request(key_options(args, args.positional[0]));
  if (!request) return usage(request.error());
  auto keys = list_token_keys(*request);
  if (!keys) return fail(keys.error().text());
  std::string out;
  for (const TokenKey& key : *keys) {
    out += "pkcs11:token=" + uri_escape(as_bytes(key.token), false) +
           ";object=" + uri_escape(as_bytes(key.label), false) + ";id=" + uri_escape(key.id, true) +
           " " + base64(key.public_key) + "\n";
  }
  return print(out);
}

int public_keys(const Arguments& args) {
  auto main = public_key_of(args, args.positional[0]);
  if (!main) return fail(main.error());
  auto backup = public_key_of(args, args.positional[1]);
  if (!backup) return fail(backup.error());
  if (*main == *backup) {
    return fail("the main and the backup key are the same key");
  }
  // Base64 needs no JSON escapes, so the file is written as text.
  return print(
      "{\n"
      "  \"_comment\": \"The owner's Ed25519 public keys in Base64; they are safe to publish.\",\n"
      "  \"main\": \"" + base64(*main) + "\",\n"
      "  \"backup\": \"" + base64(*backup) + "\"\n"
      "}\n");
}

// The announced main key of a key update envelope, when `envelope` is one
// (signed "backup", payload of kind "key-update" with a 32-byte "main").
// The signature is not checked: the tool does not know which backup key the
// programs trust.
std::optional<update::PublicKey> announced_main_key(const json::Value& envelope) {
  const json::Value* format = envelope.find("format");
  const json::Value* signer = envelope.find("signer");
  const json::Value* payload = envelope.find("payload");
  if (format == nullptr || !format->is_string() || format->as_string() != update::kEnvelopeFormat ||
      signer == nullptr || !signer->is_string() || signer->as_string() != "backup" ||
      payload == nullptr || !payload->is_string()) {
    return std::nullopt;
  }
  auto bytes = codec::base64_decode<std::vector<std::uint8_t>>(payload->as_string());
  if (!bytes) return std::nullopt;
  auto value = json::parse(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
      json::Duplicates::kRefuse);
  if (!value) return std::nullopt;
  const json::Value* kind = value->find("kind");
  const json::Value* main = value->find("main");
  if (kind == nullptr || !kind->is_string() || kind->as_string() != update::kKeyUpdateKind ||
      main == nullptr || !main->is_string()) {
    return std::nullopt;
  }
  auto key = codec::base64_decode<std::vector<std::uint8_t>>(main->as_string());
  if (!key || key->size() != update::kPublicKeyBytes) return std::nullopt;
  update::PublicKey out;
  std::copy(key->begin(), key->end(), out.begin());
  return out;
}

// The names the product's key ring knows; an envelope under any other name
// can never verify, so the tool refuses to make one.
bool known_signer(std::string_view signer) {
  return signer == "main" || signer == "backup" || signer == "test";
}

int sign(const Arguments& args) {
  const std::optional<std::string> key_path = args.option("--key");
  const std::optional<std::string> signer = args.option("--signer");
  if (!key_path || !signer) return usage("sign needs --key and --signer");
  if (!known_signer(*signer)) return usage("--signer must be main, backup or test");
  const KeyOptions key_source = key_options(args, *key_path);
  auto key = open_signer(key_source);
  if (!key) return fail(key.error());

  const std::string& payload_path = args.positional[0];
  auto payload = read_file(payload_path);
  if (!payload) return fail(payload.error());
  // Every payload is a JSON object that names its kind; refusing anything
  // else here keeps unusable or ambiguous files from ever being signed.
  {
    auto value = json::parse(text_of(*payload), json::Duplicates::kRefuse);
    const json::Value* kind = value ? value->find("kind") : nullptr;
    if (kind == nullptr || !kind->is_string()) {
      return fail(payload_path + ": not a JSON object with a string \"kind\"");
    }
  }

  json::Value key_update;
  std::optional<update::PublicKey> announced_main;
  if (const std::optional<std::string> update_path = args.option("--key-update")) {
    auto text = read_file(*update_path);
    if (!text) return fail(text.error());
    auto value = json::parse(text_of(*text), json::Duplicates::kRefuse);
    const std::optional<update::PublicKey> announced =
        value ? announced_main_key(*value) : std::nullopt;
    if (!announced) return fail(*update_path + ": not a key update made by zenk-sign key-update");
    // The launcher trusts a rotated main key only through the key update
    // carried with the envelope, so it must announce the signing key.
    if (*signer == "main" && *announced != (*key)->public_key()) {
      return fail(*update_path + ": announces another main key than --key");
    }
    key_update = *std::move(value);
    announced_main = announced;
  }
  if (auto refusal = role_refusal(key_source, *signer, (*key)->public_key(), announced_main)) {
    return fail(*refusal);
  }

  auto envelope = make_envelope(**key, *signer, payload->span(), key_update);
  if (!envelope) return fail(envelope.error());
  const json::String text = json::to_text(*envelope, json::MemberOrder::kAsInserted);
  return print(std::string(text.begin(), text.end()) + "\n");
}

int key_update(const Arguments& args) {
  const std::optional<std::string> key_path = args.option("--key");
  const std::optional<std::string> seq_text = args.option("--seq");
  if (!key_path || !seq_text) return usage("key-update needs --key and --seq");
  const std::optional<std::uint64_t> seq = codec::parse_decimal(*seq_text);
  // A key update takes effect only above the sequence in force, which is at
  // least 0, so 0 would never do anything.
  if (!seq || *seq == 0) return usage("--seq must be a whole number from 1 to 2^64 - 1");
  auto new_main = codec::base64_decode<std::vector<std::uint8_t>>(args.positional[0]);
  if (!new_main || new_main->size() != update::kPublicKeyBytes) {
    return usage("NEW_MAIN_PUBLIC_KEY must be the Base64 of a 32-byte public key");
  }
  update::PublicKey main_key;
  std::copy(new_main->begin(), new_main->end(), main_key.begin());

  const KeyOptions key_source = key_options(args, *key_path);
  auto backup = open_signer(key_source);
  if (!backup) return fail(backup.error());
  if ((*backup)->public_key() == main_key) return fail("the new main key is the backup key itself");
  if (auto refusal = role_refusal(key_source, "backup", (*backup)->public_key(), std::nullopt)) {
    return fail(*refusal);
  }

  auto envelope = make_key_update(**backup, *seq, main_key);
  if (!envelope) return fail(envelope.error());
  const json::String text = json::to_text(*envelope, json::MemberOrder::kAsInserted);
  return print(std::string(text.begin(), text.end()) + "\n");
}

// Writes INSTALL_DIR/zenk-integrity.json: every file of the installation
// (walked and skipped as the launcher's check does) with its BLAKE3 digest,
// and the release version, signed. Prints the manifest's path.
int manifest(const Arguments& args) {
  const auto key_path = args.option("--key");
  const auto signer = args.option("--signer");
  const auto version = args.option("--version");
  if (!key_path || !signer || !version) return usage("manifest needs --key, --signer and --version");
  if (!known_signer(*signer)) return usage("--signer must be main, backup or test");
  const KeyOptions key_source = key_options(args, *key_path);
  auto key = open_signer(key_source);
  if (!key) return fail(key.error());
  if (auto refusal = role_refusal(key_source, *signer, (*key)->public_key(), std::nullopt)) {
    return fail(*refusal);
  }
  const std::string& install_dir = args.positional[0];
  if (auto written = write_manifest(install_dir, **key, *signer, *version); !written) {
    return fail(written.error());
  }
  return print(install_dir + "/zenk-integrity.json\n");
}

struct Command {
  std::string_view name;
  int (*run)(const Arguments&);
  std::span<const std::string_view> options;
  std::size_t positional;  // exact number of positional arguments
};

constexpr std::string_view kTokenOptions[] = {"--module", "--pin-file", "--pin-env"};
constexpr std::string_view kModuleOption[] = {"--module"};
constexpr std::string_view kSignOptions[] = {"--key",      "--signer",   "--key-update",
                                             "--module",   "--pin-file", "--pin-env"};
constexpr std::string_view kKeyUpdateOptions[] = {"--key", "--seq", "--module", "--pin-file",
                                                  "--pin-env"};
constexpr std::string_view kManifestOptions[] = {"--key",    "--signer",   "--version",
                                                 "--module", "--pin-file", "--pin-env"};

// One entry per command.
constexpr Command kCommands[] = {
    {"keygen", keygen, kTokenOptions, 1},
    {"pubkey", pubkey, kModuleOption, 1},
    {"public-keys", public_keys, kModuleOption, 2},
    {"list-keys", list_keys, kModuleOption, 1},
    {"sign", sign, kSignOptions, 1},
    {"key-update", key_update, kKeyUpdateOptions, 1},
    {"manifest", manifest, kManifestOptions, 1},
};

int run(int argc, char** argv) {
  if (argc < 2) return usage("no command given");
  const std::string_view name = argv[1];
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    auto args = parse_arguments(std::span<char* const>(argv + 2, argv + argc), command.options);
    if (!args) return usage(args.error());
    if (args->positional.size() != command.positional) {
      return usage(std::string(name) + " takes " + std::to_string(command.positional) +
                   " argument" + (command.positional == 1 ? "" : "s") + " besides its options");
    }
    return command.run(*args);
  }
  return usage("unknown command " + std::string(name));
}

}  // namespace
}  // namespace zenk::sign

int main(int argc, char** argv) {
  zenk::platform::fail_writes_past_size_limit();
  try {
    // On Windows the arguments come from the UTF-16 command line.
    zenk::platform::Utf8Argv arguments(argc, argv);
    // What the tool prints is data (key files, envelopes) that is saved by
    // redirection: the same bytes on every system, no CR before a line feed.
    zenk::platform::use_binary_standard_streams();
    return zenk::sign::run(arguments.argc(), arguments.argv());
  } catch (const std::exception& e) {
    return zenk::sign::fail(e.what());
  } catch (...) {
    return zenk::sign::fail("unexpected failure");
  }
}
