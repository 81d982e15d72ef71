/*
 * Drives the minisign program and the release signing script through the shell, and hands their
 * output files back as Base64 settings. The constructor makes the key pair that the later calls
 * read from disk, so its folder must outlive the object's use.
 */
#include "support/minisign_cli.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/base64.h"

namespace update::testing_support {
namespace {

// With no standard input, a command that asks a question gets end of file instead of hanging the
// test.
void run(const std::string& command) {
    if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

}  // namespace

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::filesystem::path& file, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next step runs.
    std::ofstream(file, std::ios::binary) << text;
}

MinisignCli::MinisignCli(const std::filesystem::path& folder)
    : public_key_(folder / "update.pub"), secret_key_(folder / "update.key") {
    // -W makes a key without a password, so signing needs no prompt; -f replaces an existing pair.
    run("minisign -G -W -f -p '" + public_key_.string() + "' -s '" + secret_key_.string() + "'");
}

std::string MinisignCli::pubkey_setting() const { return base64(read_text(public_key_)); }

std::string MinisignCli::sign(const std::filesystem::path& file, bool legacy,
                              const std::string& version) const {
    run(std::string("'" BRAKMOOR_SIGN_RELEASE_SCRIPT "' ") + (legacy ? "--legacy " : "") +
        "--key '" + secret_key_.string() + "' --version '" + version + "' '" + file.string() + "'");
    return base64(read_text(file.string() + ".minisig"));
}

std::string MinisignCli::sign_without_version(const std::filesystem::path& file) const {
    const auto signature = file.string() + ".minisig";
    run("minisign -S -s '" + secret_key_.string() + "' -m '" + file.string() + "' -x '" +
        signature + "'");
    return base64(read_text(signature));
}

}  // namespace update::testing_support
