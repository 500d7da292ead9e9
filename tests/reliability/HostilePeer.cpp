// A channel peer that speaks the raw wire format and misbehaves on command. It runs the steps of
// its command line in order and ends with 0 when all of them did what they say, or with 100 + the
// number of the step that did not.
//
//   hostile_peer PATH STEP...
//
//   open MS         open PATH as the client, waiting up to MS for a free instance
//   refused MS      opening PATH as a second client must fail within MS
//   listen          create PATH as a single-instance server pipe
//   accept MS       wait up to MS for the client
//   ready EVENT     signal the named event
//   wait EVENT      wait (at most a minute) for the named event
//   greet           write the greeting frame
//   expectgreet     the next frame must be the greeting
//   valid N S       write N sequenced messages of S bytes as frames (N 0: until a write fails)
//   head X          write a head announcing X bytes (0x for hex)
//   bytes N         write N random bytes as one pipe write
//   random N        N pipe writes of 1 to 64 random bytes each
//   half S          write the head of a valid S-byte message and half of its body
//   sink N          read N frames: sequenced messages, in order, unaltered
//   echo N          read N frames and write each back
//   linger MS       read nothing for MS, or until the other end goes
//   gone MS         the other end must go within MS, without a read
//   exit            end the process at once, with whatever is still unwritten
#include "transport/CSymmetryCrypt.h"
#include "transport/KeyBlock.h"
#include "RawPipe.h"
#include "SequenceTracker.h"
#include "SequencedPayload.h"
#include "win32/OverlappedCall.h"
#include "win32/UniqueEvent.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr DWORD kEventWaitMs = 60000;

// The cipher text of message, as the channel frames it.
std::vector<uint8_t> EncryptBody(const std::vector<uint8_t>& message) {
    CSymmetryCrypt cipher;
    std::vector<uint8_t> body(size_t(cipher.GetEncryptLen(int32_t(message.size()))));
    int32_t outLen = 0;
    const KeyBlock key;
    cipher.Encrypt(message.data(), int32_t(message.size()), key.Data(), body.data(), &outLen);
    return body;
}

class Script {
  public:
    Script(int argc, char** argv) : argc_(argc), argv_(argv) {}

    int Run() {
        if (argc_ < 3) {
            std::fprintf(stderr, "usage: hostile_peer PATH STEP...\n");
            return 2;
        }
        path_ = argv_[1];
        for (next_ = 2; next_ < argc_;) {
            const int step = next_;
            const std::string name = argv_[next_++];
            if (!RunStep(name)) {
                std::fprintf(stderr, "hostile_peer: step %d (%s) failed, error %lu\n", step,
                             name.c_str(), GetLastError());
                std::fflush(stderr);
                return 100 + step;
            }
        }
        return 0;
    }

  private:
    const char* Arg() { return next_ < argc_ ? argv_[next_++] : "0"; }
    unsigned long Number() { return std::strtoul(Arg(), nullptr, 0); }

    uint8_t RandomByte() { return uint8_t(random_() >> 24); }

    bool WriteRandom(size_t n) {
        std::vector<uint8_t> bytes(n);
        for (auto& b : bytes)
            b = RandomByte();
        return peer_.Write(bytes);
    }

    // Opens path as a client, waiting up to ms for a free instance.
    static RawPipe OpenWithin(const char* path, DWORD ms) {
        const ULONGLONG deadline = GetTickCount64() + ms;
        for (;;) {
            RawPipe pipe = RawPipe::Open(path);
            if (pipe.Valid() || GetLastError() != ERROR_PIPE_BUSY)
                return pipe;
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline || !WaitNamedPipeA(path, DWORD(deadline - now)))
                return pipe;
        }
    }

    bool Refused(DWORD ms) {
        const ULONGLONG start = GetTickCount64();
        return !OpenWithin(path_, ms).Valid() && GetTickCount64() - start < ms + 2000;
    }

    bool Accept(DWORD ms) {
        const UniqueEvent event = UniqueEvent::Manual();
        OverlappedCall connect(event.Get());
        if (!event.Valid())
            return false;
        if (OverlappedCall::Finished(connect.Connect(peer_.Handle(), ms)))
            return true;
        // A client that opened, wrote and closed before this call: the pipe still holds what
        // it wrote, for the steps after this one to read.
        return GetLastError() == ERROR_NO_DATA;
    }

    bool WaitNamed(const char* name) {
        return UniqueEvent::Open(name, SYNCHRONIZE).Wait(kEventWaitMs);
    }

    bool SignalNamed(const char* name) {
        const UniqueEvent e = UniqueEvent::Open(name, EVENT_MODIFY_STATE);
        e.Set();
        return e.Valid();
    }

    bool Valid(unsigned long count, size_t size) {
        for (unsigned long i = 0; count == 0 || i < count; ++i) {
            if (!peer_.WriteFrame(SequencedPayload::Make(seq_++, size)))
                return count == 0; // a flood ends when the host goes
        }
        return true;
    }

    bool Half(size_t size) {
        const std::vector<uint8_t> body = EncryptBody(SequencedPayload::Make(seq_++, size));
        return peer_.WriteHead(uint32_t(body.size())) && peer_.Write(body.data(), body.size() / 2);
    }

    bool ReadFrames(unsigned long count, bool echo) {
        SequenceTracker tracker;
        std::vector<uint8_t> msg;
        for (unsigned long i = 0; i < count; ++i) {
            if (!peer_.ReadFrame(&msg))
                return false;
            if (echo) {
                if (!peer_.WriteFrame(msg))
                    return false;
            } else {
                tracker.Accept(msg.data(), int32_t(msg.size()));
            }
        }
        return echo || (tracker.Clean() && tracker.Received() == count);
    }

    bool ExpectGreeting() {
        std::vector<uint8_t> msg;
        return peer_.ReadFrame(&msg) && msg == GreetingBytes();
    }

    // Waits for ms, or less when the other end goes; true when it went.
    bool WatchFor(DWORD ms) {
        const ULONGLONG deadline = GetTickCount64() + ms;
        while (GetTickCount64() < deadline) {
            if (peer_.PeerGone())
                return true;
            Sleep(10);
        }
        return false;
    }

    bool RunStep(const std::string& name) {
        if (name == "open")
            return (peer_ = OpenWithin(path_, DWORD(Number()))).Valid();
        if (name == "refused")
            return Refused(DWORD(Number()));
        if (name == "listen")
            return (peer_ = RawPipe::CreateServer(path_)).Valid();
        if (name == "accept")
            return Accept(DWORD(Number()));
        if (name == "ready")
            return SignalNamed(Arg());
        if (name == "wait")
            return WaitNamed(Arg());
        if (name == "greet")
            return peer_.WriteFrame(GreetingBytes());
        if (name == "expectgreet")
            return ExpectGreeting();
        if (name == "valid") {
            const unsigned long count = Number();
            return Valid(count, size_t(Number()));
        }
        if (name == "head")
            return peer_.WriteHead(uint32_t(Number()));
        if (name == "bytes")
            return WriteRandom(size_t(Number()));
        if (name == "random") {
            for (unsigned long n = Number(); n > 0; --n) {
                if (!WriteRandom(1 + RandomByte() % 64))
                    return false;
            }
            return true;
        }
        if (name == "half")
            return Half(size_t(Number()));
        if (name == "sink")
            return ReadFrames(Number(), false);
        if (name == "echo")
            return ReadFrames(Number(), true);
        if (name == "linger") {
            WatchFor(DWORD(Number()));
            return true;
        }
        if (name == "gone")
            return WatchFor(DWORD(Number()));
        if (name == "exit")
            ExitProcess(0);
        return false;
    }

    int argc_;
    char** argv_;
    int next_ = 0;
    const char* path_ = nullptr;
    RawPipe peer_;
    std::mt19937 random_{20261222};
    uint32_t seq_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    return Script(argc, argv).Run();
}
