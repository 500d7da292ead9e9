// One side of the soak: two of these, a server and a client, exchange random-size messages both
// ways with random pauses, and reconnect every few seconds, for as long as they are told.
//
//   soak_peer server|client SECONDS RENDEZVOUS-FILE
//
// Every data message is a SequencedPayload, numbered on from one connection to the next, so each
// side finds any loss, reordering or damage. A connection ends with a handshake: the client sends
// FIN with its count of sent messages and stops sending; the server answers FIN with its count
// and stops; then one side closes, sometimes right after its last send. The server publishes each
// new pipe name in the rendezvous file. At the end each side prints one line of counts and exits
// non-zero when anything went wrong.
#include "HostEndpoint.h"
#include "MessagePump.h"
#include "ResourceProbe.h"
#include "SequencedPayload.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr DWORD kStepTimeoutMs = 30000;
constexpr size_t kLargest = 65526;
// Control messages are shorter than any SequencedPayload: a tag and a count.
constexpr char kFin[4] = {'F', 'I', 'N', '1'};
constexpr char kFinAck[4] = {'F', 'I', 'N', '2'};
constexpr char kFinal[4] = {'F', 'I', 'N', 'L'};

struct Control {
    char tag[4];
    uint32_t sent;
};
static_assert(sizeof(Control) < SequencedPayload::kMinLen, "control messages are never data");

class SoakSide {
  public:
    SoakSide(bool server, unsigned seconds, std::string rendezvous)
        : server_(server), seconds_(seconds), rendezvous_(std::move(rendezvous)),
          random_(server ? 1u : 2u) {}

    int Run() {
        const ULONGLONG end = GetTickCount64() + ULONGLONG(seconds_) * 1000;
        bool last = false;
        while (!last && ok_) {
            if (!OneConnection(end, &last))
                ok_ = false;
            Sample(true);
        }
        Print();
        return ok_ && tracker_.Clean() && tailLost_ == 0 ? 0 : 1;
    }

  private:
    std::unique_ptr<HostEndpoint> NewEnd() {
        for (const HostEndpointKind& k : HostEndpointKinds()) {
            if (std::strncmp(k.name, server_ ? "Server" : "Client", 6) == 0)
                return k.make();
        }
        return nullptr;
    }

    bool Fail(const char* what) {
        std::fprintf(stderr, "soak %s: %s (connection %lu)\n", server_ ? "server" : "client", what,
                     connections_);
        return false;
    }

    // False when the name could not be published within the step's bound.
    bool Publish(const std::string& name) {
        const std::string tmp = rendezvous_ + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << ++generation_ << " " << name << "\n";
            if (!out.flush())
                return false;
        }
        // The client may have the file open for a while on a busy machine; then the replace
        // fails and is retried.
        const ULONGLONG deadline = GetTickCount64() + kStepTimeoutMs;
        do {
            if (MoveFileExA(tmp.c_str(), rendezvous_.c_str(), MOVEFILE_REPLACE_EXISTING))
                return true;
            Sleep(1);
        } while (GetTickCount64() < deadline);
        return false;
    }

    // The next name the server published; empty when none came in time.
    std::string AwaitName() {
        const ULONGLONG deadline = GetTickCount64() + kStepTimeoutMs;
        while (GetTickCount64() < deadline) {
            std::ifstream in(rendezvous_);
            unsigned long generation = 0;
            std::string name;
            if (in >> generation >> name && generation > generation_) {
                generation_ = generation;
                return name;
            }
            Sleep(5);
        }
        return std::string();
    }

    size_t RandomSize() {
        const unsigned r = random_() % 100;
        if (r < 70)
            return SequencedPayload::kMinLen + random_() % 200;
        if (r < 95)
            return SequencedPayload::kMinLen + random_() % 8000;
        return kLargest - random_() % 1000;
    }

    void SendControl(HostEndpoint& end, const char* tag) {
        Control c;
        std::memcpy(c.tag, tag, 4);
        c.sent = sent_;
        const std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(&c),
                                         reinterpret_cast<uint8_t*>(&c) + sizeof c);
        if (end.Send(bytes) != 1)
            ok_ = Fail("a control message was not sent");
    }

    void OnControl(const Control& c) {
        if (c.sent > tracker_.Next())
            tailLost_ += c.sent - tracker_.Next(); // sent, never seen
        if (std::memcmp(c.tag, kFinAck, 4) == 0) {
            finAck_ = true;
        } else {
            fin_ = true;
            final_ = std::memcmp(c.tag, kFinal, 4) == 0;
        }
    }

    void SendBurst(HostEndpoint& end) {
        for (unsigned n = 1 + random_() % 8; n > 0; --n) {
            if (end.Send(SequencedPayload::Make(sent_, RandomSize())) == 1)
                ++sent_;
            else
                ++sendFailures_;
        }
    }

    void OnReceive(int32_t length, const uint8_t* data) {
        if (length == int32_t(sizeof(Control))) {
            Control c;
            std::memcpy(&c, data, sizeof c);
            OnControl(c);
        } else {
            tracker_.Accept(data, length);
        }
    }

    static bool Gone(HostEndpoint& end) { return end.Log().Count(HostEventLog::kDisconnected) > 0; }

    // Sends bursts with pauses between them until stop() holds or the connection goes; samples
    // memory about once a second.
    template <typename Stop> void Exchange(HostEndpoint& end, bool sendData, Stop stop) {
        ULONGLONG nextSample = 0;
        while (!stop() && !Gone(end)) {
            if (sendData)
                SendBurst(end);
            PumpFor(random_() % 20);
            if (GetTickCount64() >= nextSample) {
                nextSample = GetTickCount64() + 1000;
                Sample(false);
            }
        }
    }

    bool Connect(HostEndpoint& end) {
        if (server_) {
            std::string name;
            for (int i = 0; i < 100 && name.empty(); ++i) {
                name = end.Prepare(); // another pipe may hold this millisecond's name
                if (name.empty())
                    Sleep(2);
            }
            if (name.empty())
                return Fail("the pipe was not made");
            if (!Publish(name))
                return Fail("the pipe's name could not be published");
            return end.Connect(name, kStepTimeoutMs) || Fail("no client connected");
        }
        const std::string name = AwaitName();
        if (name.empty())
            return Fail("the server published no new pipe");
        return end.Connect(name, kStepTimeoutMs) || Fail("the connect failed");
    }

    bool OneConnection(ULONGLONG end, bool* last) {
        std::unique_ptr<HostEndpoint> conn = NewEnd();
        conn->Log().onReceive = [this](int32_t length, const uint8_t* data) {
            OnReceive(length, data);
        };
        fin_ = finAck_ = false;
        if (!Connect(*conn))
            return false;
        ++connections_;
        // Every other connection the server closes, right after its last send.
        const bool serverCloses = connections_ % 2 == 0;
        if (server_) {
            Exchange(*conn, true, [&] { return fin_; });
            if (!fin_)
                return Fail("the client went without FIN");
            *last = final_;
            SendControl(*conn, kFinAck);
            if (serverCloses)
                conn->ClosePipe();
        } else {
            const ULONGLONG phaseEnd = GetTickCount64() + 1000 + random_() % 4000;
            Exchange(*conn, true,
                     [&] { return GetTickCount64() >= phaseEnd || GetTickCount64() >= end; });
            *last = GetTickCount64() >= end;
            SendControl(*conn, *last ? kFinal : kFin);
            Exchange(*conn, false, [&] { return finAck_; });
            if (!finAck_)
                return Fail("no FIN came back");
            if (!serverCloses)
                conn->ClosePipe();
        }
        if (!PumpUntil([&] { return Gone(*conn); }, kStepTimeoutMs))
            return Fail("the end of the connection was not reported");
        conn->ClosePipe();
        conn->Release();
        PumpFor(0);
        return true;
    }

    void Sample(bool handles) {
        const ResourceSample s = handles ? ResourceProbe::Take() : ResourceProbe::TakeMemory();
        if (handles && s.handles > peakHandles_)
            peakHandles_ = s.handles;
        if (s.privateBytes > peakPrivate_)
            peakPrivate_ = s.privateBytes;
        if (s.heapBytes > peakHeap_)
            peakHeap_ = s.heapBytes;
    }

    void Print() {
        std::printf("%s: sent %lu received %llu lost %llu reordered %llu corrupt %llu "
                    "send-failures %lu reconnects %lu peak-handles %u peak-private-bytes %llu "
                    "peak-heap-bytes %llu\n",
                    server_ ? "server" : "client", sent_,
                    static_cast<unsigned long long>(tracker_.Received()),
                    static_cast<unsigned long long>(tracker_.Lost() + tailLost_),
                    static_cast<unsigned long long>(tracker_.Reordered()),
                    static_cast<unsigned long long>(tracker_.Corrupt()), sendFailures_,
                    connections_ ? connections_ - 1 : 0, peakHandles_,
                    static_cast<unsigned long long>(peakPrivate_),
                    static_cast<unsigned long long>(peakHeap_));
        std::fflush(stdout);
    }

    bool server_;
    unsigned seconds_;
    std::string rendezvous_;
    std::mt19937 random_;
    SequenceTracker tracker_;
    unsigned long generation_ = 0;
    unsigned long sent_ = 0;
    unsigned long sendFailures_ = 0;
    unsigned long connections_ = 0;
    uint64_t tailLost_ = 0;
    bool fin_ = false, finAck_ = false, final_ = false;
    bool ok_ = true;
    uint32_t peakHandles_ = 0;
    uint64_t peakPrivate_ = 0, peakHeap_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "server") != 0 && std::strcmp(argv[1], "client") != 0)) {
        std::fprintf(stderr, "usage: soak_peer server|client SECONDS RENDEZVOUS-FILE\n");
        return 2;
    }
    return SoakSide(std::strcmp(argv[1], "server") == 0, unsigned(std::atoi(argv[2])), argv[3])
        .Run();
}
