// Making the signed integrity manifest ("zenk-integrity.json") of an
// installation folder: the owner's side of update/integrity/integrity_check.h.
#ifndef ZENK_TOOLS_ZENK_SIGN_MANIFEST_WRITER_H_
#define ZENK_TOOLS_ZENK_SIGN_MANIFEST_WRITER_H_

#include <expected>
#include <string>
#include <string_view>

#include "common/crypto/ed25519_sign.h"
#include "tools/zenk-sign/signer.h"

namespace zenk::sign {

// manifest_payload walks `install_dir` with the integrity check's own walk
// (links are entries, never followed) and returns the compact payload text
// {"kind":"files","hash":"blake3","version":V,"files":{NAME:DIGEST,...}}
// with every walked file except those the check skips (the manifest itself
// and the root-level "unins*" files), names in ascending byte order. Fails,
// naming the path, when a folder cannot be listed, a file cannot be hashed
// (a link to a folder among them), a name is not UTF-8, or `version` is not
// a version. Also fails, naming them, when any walked entry (skipped ones
// included) has a name that platform::parse_temp_file_name takes apart: the
// temp file of an atomic write that was interrupted, which no release owns.
std::expected<std::string, std::string> manifest_payload(const std::string& install_dir,
                                                         std::string_view version);

// write_manifest signs manifest_payload(`install_dir`, `version`) with `key`
// as `signer` and writes the envelope to install_dir/zenk-integrity.json,
// replacing an older manifest. First it removes what killed runs left of
// that write (platform::remove_stale_temp_files of the manifest's path), so
// those are neither signed nor refused.
std::expected<void, std::string> write_manifest(const std::string& install_dir,
                                                const crypto::Ed25519KeyPair& key,
                                                std::string_view signer, std::string_view version);
std::expected<void, std::string> write_manifest(const std::string& install_dir, Signer& key,
                                                std::string_view signer, std::string_view version);

}  // namespace zenk::sign

#endif  // ZENK_TOOLS_ZENK_SIGN_MANIFEST_WRITER_H_
