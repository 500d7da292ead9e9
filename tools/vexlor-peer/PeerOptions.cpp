/*
 * Turns the argument list into a PeerOptions and later builds the command that --launch starts.
 * The first argument selects help, version or a mode, and the remaining ones are checked against
 * that mode from left to right, ending at the first one that does not fit. PeerLoop then reads the
 * options and, once the server's pipe has a name, passes both to LaunchCommandLine.
 */
#include "PeerOptions.h"

// The declaration in the header gives this const array external linkage, which main.cpp needs to
// print it.
const char kPeerUsage[] =
    "usage: vexlor-peer serve [--hex] [--stay] [--quiet] [--launch \"CMD {pipe}\"]\n"
    "       vexlor-peer connect NAME [--hex] [--stay] [--quiet]\n"
    "       vexlor-peer --version\n"
    "\n"
    "serve      create a pipe, print \"pipe NAME\", wait up to 30 s for a client\n"
    "connect    connect to the pipe of that short name\n"
    "\n"
    "Each line of standard input is sent as one message once connected. Output:\n"
    "  pipe NAME, connected, recv LEN TEXT (or recv LEN hex:BYTES), disconnected,\n"
    "  failed CODE NAME.\n"
    "At the end of input the peer hangs up and exits 0 once everything is sent.\n"
    "\n"
    "  --hex        input lines are hex bytes; received messages are printed as hex\n"
    "  --stay       at the end of input, wait for the peer to hang up\n"
    "  --quiet      print received messages only (serve still prints its pipe name\n"
    "               unless --launch passes it on)\n"
    "  --launch C   serve: once the pipe exists, start C with {pipe} replaced by its name\n"
    "  --version    print the versions of the tool and of the DLL beside it, and the DLL's\n"
    "               fingerprint of its key phrase and greeting: builds that connect share it\n"
    "\n"
    "Exit: 0 after a hang-up, 1 when the connection failed or a line was not sent,\n"
    "2 for bad arguments.\n";

// The options are reset first and filled as arguments are read, so after a false return they may
// be partly set; *error is written only on failure.
bool ParsePeerOptions(const std::vector<std::string>& args, PeerOptions* options,
                      std::string* error) {
    *options = PeerOptions();
    // Help and version count only as the sole argument: "serve --help" ends as an unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        options->help = true;
        return true;
    }
    if (args.size() == 1 && args[0] == "--version") {
        options->version = true;
        return true;
    }
    if (args.empty()) {
        *error = "no command given";
        return false;
    }
    if (args[0] == "serve") {
        options->mode = PeerOptions::Mode::kServe;
    } else if (args[0] == "connect") {
        options->mode = PeerOptions::Mode::kConnect;
    } else {
        *error = "unknown command \"" + args[0] + "\"";
        return false;
    }
    // Kept apart from pipeName because an empty argument also counts as the name.
    bool haveName = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--hex") {
            options->hex = true;
        } else if (arg == "--stay") {
            options->stay = true;
        } else if (arg == "--quiet") {
            options->quiet = true;
        } else if (arg == "--launch") {
            if (options->mode != PeerOptions::Mode::kServe) {
                *error = "--launch is for serve only";
                return false;
            }
            // An empty command is refused because PeerLoop takes an empty launch to mean that
            // nothing is to be started.
            if (i + 1 == args.size() || args[i + 1].empty()) {
                *error = "--launch needs a command";
                return false;
            }
            // Takes the next argument whole, even one starting with a dash, and steps past it; a
            // repeated --launch replaces the earlier command.
            options->launch = args[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            *error = "unknown option \"" + arg + "\"";
            return false;
        } else if (options->mode == PeerOptions::Mode::kConnect && !haveName) {
            options->pipeName = arg;
            haveName = true;
        } else {
            *error = "unexpected argument \"" + arg + "\"";
            return false;
        }
    }
    if (options->mode == PeerOptions::Mode::kConnect && !haveName) {
        *error = "connect needs the server's pipe name";
        return false;
    }
    return true;
}

std::string LaunchCommandLine(const PeerOptions& options, const std::string& pipeName) {
    const std::string& command = options.launch;
    static const std::string kMark = "{pipe}";
    std::string expanded;
    size_t from = 0;
    // The search resumes after the mark in the original command, so an inserted name is never
    // scanned again. With "run {pipe} x" and "ab", at is 4 and from becomes 10, giving "run ab"
    // before the tail " x" is added.
    for (size_t at; (at = command.find(kMark, from)) != std::string::npos; from = at + kMark.size())
        expanded.append(command, from, at - from).append(pipeName);
    return expanded.append(command, from, std::string::npos);
}
