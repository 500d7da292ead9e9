#include "PeerLoop.h"
#include "ClientEnd.h"
#include "LaunchCommand.h"
#include "MessageText.h"
#include "ResultName.h"
#include "ServerEnd.h"
#include "StdinReader.h"

#include <cstdio>

namespace {

// Enough to keep the pipe busy without holding much of a fast input in memory.
constexpr size_t kQueuedLines = 64;

// One line per call, flushed, so a script reading the output sees it at once.
void PrintLine(FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// "12 ProcMsgNoSuchPipe: no such pipe, ...", or with a finer cause
// "4 ProcMsgConnectFailed (15 ProcMsgGreetingRefused: greeting refused: ...)".
std::string CodeText(ProcMsgResult code, ProcMsgResult cause) {
    std::string text = std::to_string(code) + " " + ResultName(code);
    if (cause == ProcMsgOk || cause == code)
        return text + ": " + ProcMsgResultText(code);
    return text + " (" + std::to_string(cause) + " " + ResultName(cause) + ": " +
           ProcMsgResultText(cause) + ")";
}

void DispatchQueuedMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

} // namespace

PeerLoop::PeerLoop(const PeerOptions& options)
    : options_(options), input_(std::make_shared<LineQueue>(kQueuedLines)) {}

int PeerLoop::Run() {
    std::unique_ptr<ChannelEnd> end =
        options_.mode == PeerOptions::Mode::kServe ? OpenServer() : OpenClient();
    if (end && !finished_) {
        StartStdinReader(input_);
        Pump(*end);
    }
    end.reset();
    DispatchQueuedMessages(); // carries out the release
    return exitCode_;
}

std::unique_ptr<ChannelEnd> PeerLoop::OpenServer() {
    std::unique_ptr<ServerEnd> server(new ServerEnd(*this));
    const ProcMsgResult created = server->Open();
    if (created != ProcMsgOk) {
        ConnectFailed(created, server->LastCause());
        return server;
    }
    if (!options_.quiet || options_.launch.empty())
        PrintLine(stdout, "pipe " + server->PipeName());
    if (!options_.launch.empty()) {
        const std::string command = LaunchCommandLine(options_, server->PipeName());
        if (const unsigned long error = LaunchCommand(command)) {
            PrintLine(stderr, "vexlor-peer: cannot start \"" + command + "\" (Windows error " +
                                  std::to_string(error) + ")");
            Finish(1);
        }
    }
    return server;
}

std::unique_ptr<ChannelEnd> PeerLoop::OpenClient() {
    std::unique_ptr<ClientEnd> client(new ClientEnd(*this));
    if (!client->Open(options_.pipeName.c_str())) {
        PrintLine(stderr, "vexlor-peer: the DLL gave no client object");
        Finish(1);
    }
    return client;
}

void PeerLoop::Pump(ChannelEnd& end) {
    while (!finished_) {
        DispatchQueuedMessages();
        if (finished_)
            break;
        if (connected_) {
            std::string line;
            if (input_->Pop(&line)) {
                SendLine(end, line);
                continue; // look at the messages again between two sends
            }
            if (input_->Drained() && !options_.stay) {
                hungUp_ = true;
                end.HangUp();
                Finish(lineLost_ ? 1 : 0);
                break;
            }
        }
        // Before the connection, and after the end of input, only window messages matter.
        HANDLE ready = input_->ReadyEvent();
        const DWORD waitCount = connected_ && !input_->Drained() ? 1 : 0;
        MsgWaitForMultipleObjectsEx(waitCount, &ready, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void PeerLoop::SendLine(ChannelEnd& end, const std::string& line) {
    std::vector<uint8_t> bytes;
    if (options_.hex && !ParseHexLine(line, &bytes)) {
        PrintLine(stderr, "vexlor-peer: not a line of hex bytes, not sent: " + line);
        lineLost_ = true;
        return;
    }
    if (!options_.hex)
        bytes.assign(line.begin(), line.end());
    // An empty line is an empty message, which needs a pointer all the same.
    static const uint8_t kNothing = 0;
    const ProcMsgResult sent =
        end.Send(int32_t(bytes.size()), bytes.empty() ? &kNothing : bytes.data());
    if (sent != ProcMsgOk) {
        PrintLine(stderr, "vexlor-peer: message of " + std::to_string(bytes.size()) +
                              " bytes not sent: " + CodeText(sent, end.LastCause()));
        lineLost_ = true;
    }
}

void PeerLoop::Status(const std::string& line) const {
    if (!options_.quiet)
        PrintLine(stdout, line);
}

void PeerLoop::Finish(int exitCode) {
    finished_ = true;
    exitCode_ = exitCode;
}

void PeerLoop::Connected(uint32_t peerProcessId) {
    connected_ = true;
    // Before "connected", which scripts wait for: the peer's process is known by then.
    Status("peer process " + std::to_string(peerProcessId));
    Status("connected");
}

void PeerLoop::ConnectFailed(ProcMsgResult code, ProcMsgResult cause) {
    Status("failed " + CodeText(code, cause));
    Finish(1);
}

void PeerLoop::Disconnected() {
    if (hungUp_ || finished_)
        return;
    Status("disconnected");
    Finish(lineLost_ ? 1 : 0); // a script must learn of a line lost, however the session ended
}

void PeerLoop::Received(int32_t length, const void* data) {
    if (!finished_)
        PrintLine(stdout, FormatReceived(length, data, options_.hex));
}
