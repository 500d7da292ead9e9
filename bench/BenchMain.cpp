// The benchmark: the cipher against its bare block function, the raw pipe, and (on Windows)
// the channel through the DLL, run side by side, printed as one table and written as CSV.
//   vexlor_bench [--reps N] [--warmup N]
//                [--parts cipher,raw,raw+cipher,raw+hop,raw+hop+cipher,channel,pairs,open,
//                         connect,costs]
//                [--csv FILE] [--merge FILE] [--goals FILE]
//   vexlor_bench --peer raw|raw+cipher|raw+hop|raw+hop+cipher|channel NAME   (started by the
//   driver itself)
#include "BenchTable.h"
#include "CipherBench.h"
#include "GoalReport.h"
#include "IBenchPart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include "BenchPeer.h"
#include "ChannelClientLink.h"
#include "ChannelServerLink.h"
#include "ConnectBench.h"
#include "HeapCounter.h"
#include "HopLink.h"
#include "LinkBench.h"
#include "MessageCostBench.h"
#include "OpenConnectionBench.h"
#include "PairsBench.h"
#include "ChildProcess.h"
#include "ProcessMemory.h"
#include "RawPipe.h"
#include "ResourceProbe.h"
#include "RawPipeLink.h"

#include <windows.h>
#endif

namespace {

// The command line after parsing, preset to 25 recorded repetitions after one warm-up. An empty
// csv, merge or goals means that file is not asked for; a non-empty peerKind makes the process a
// peer instead of the driver.
struct Options {
    int reps = 25;
    int warmup = 1;
    std::string parts =
        "cipher,raw,raw+cipher,raw+hop,raw+hop+cipher,channel,pairs,open,connect,costs";
    std::string csv;
    std::string merge;
    std::string goals;
    std::string peerKind;
    std::string peerName;
};

// False sends main to the usage text: an unknown option, a missing value, no repetitions or a
// negative warm-up. atoi reads a word that is no number as 0, so --reps abc is refused while
// --warmup abc means no warm-up.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--reps" && hasValue)
            o.reps = std::atoi(argv[++i]);
        else if (arg == "--warmup" && hasValue)
            o.warmup = std::atoi(argv[++i]);
        else if (arg == "--parts" && hasValue)
            o.parts = argv[++i];
        else if (arg == "--csv" && hasValue)
            o.csv = argv[++i];
        else if (arg == "--merge" && hasValue)
            o.merge = argv[++i];
        else if (arg == "--goals" && hasValue)
            o.goals = argv[++i];
        else if (arg == "--peer" && i + 2 < argc) {
            o.peerKind = argv[++i];
            o.peerName = argv[++i];
        } else
            return false;
    }
    return o.reps > 0 && o.warmup >= 0;
}

// Commas are put round both the list and the part so that only whole names match. With --parts
// raw+cipher the search for ,raw, finds nothing, though raw alone would be found. Spaces are not
// skipped.
bool Wants(const Options& o, const char* part) {
    return ("," + o.parts + ",").find(std::string(",") + part + ",") != std::string::npos;
}

// The label on this run's rows, such as wine-i686. The architecture is that of the build, taken
// from its pointer size, so a 32-bit program on a 64-bit system still gives i686.
std::string Platform() {
    const char* arch = sizeof(void*) == 4 ? "i686" : "x86_64";
#ifdef _WIN32
    // Wine's ntdll exports this; Windows' does not.
    const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version");
    return std::string(wine ? "wine-" : "win-") + arch;
#else
    return std::string("host-") + arch;
#endif
}

#ifdef _WIN32

constexpr uint32_t kConnectTimeoutMs = 30000;
constexpr uint32_t kPeerExitTimeoutMs = 10000;

// Each of these strings serves twice: as the name looked for in --parts and as the kind passed
// after --peer, which RunPeer compares in the child process.
constexpr const char* kRawPeer = "raw";
constexpr const char* kRawCipherPeer = "raw+cipher";
constexpr const char* kHopPeer = "raw+hop";
constexpr const char* kHopCipherPeer = "raw+hop+cipher";

// A raw pipe (RawPipeLink or HopLink) to a peer process of its own; the link's pipe goes when
// the peer has gone.
template <typename Link> struct PipePart {
    template <typename... LinkArgs>
    PipePart(const char* group, const char* peerKind, LinkArgs... linkArgs)
        : group(group), peerKind(peerKind), link(linkArgs...) {}

    const char* group;
    const char* peerKind;
    Link link;
    ChildProcess peer;
    std::unique_ptr<LinkBench> bench;

    // Listen comes first so that the pipe exists before the child tries to open it by name. The
    // process id, the tick count and the group keep the names of different runs and parts apart.
    // bench is made only on success, so a null bench later marks a part that was not started.
    bool Start() {
        const std::string path = "\\\\.\\pipe\\VexlorBenchRaw_" +
                                 std::to_string(GetCurrentProcessId()) + "_" +
                                 std::to_string(GetTickCount()) + "_" + group;
        if (!link.Listen(path) || !peer.StartSelf(std::string("--peer ") + peerKind + " " + path) ||
            !link.WaitClient(kConnectTimeoutMs))
            return false;
        bench = std::make_unique<LinkBench>(group, link);
        return true;
    }
    bool Stop() { return bench->StopPeer() && peer.Wait(kPeerExitTimeoutMs) == 0; }
};

constexpr const char* kDllName = "VexlorProcMsgHelper.dll";
constexpr const char* kMemoryGroup = "memory";
constexpr int kHeapMessages = 100;

// Both ends of the library's channel, the peer's host in a process of its own.
struct ChannelPart {
    ChannelServerLink link;
    ChildProcess peer;
    std::unique_ptr<LinkBench> bench;
    uint32_t handles = 0; // what the connected server end holds

    bool Start() {
        // Taken before Listen creates the server object and its pipe, so the difference after the
        // client has connected covers both. With 40 handles before and 47 after, handles becomes
        // 47 - 40 - 1 = 6.
        const uint32_t before = ResourceProbe::Handles();
        std::string name;
        if (!link.Listen(name) || !peer.StartSelf("--peer channel " + name) ||
            !link.WaitClient(kConnectTimeoutMs))
            return false;
        // Less the handle of the peer process, which is the benchmark's own.
        handles = ResourceProbe::Handles() - before - 1;
        bench = std::make_unique<LinkBench>(LinkBench::kChannelGroup, link);
        return true;
    }
    bool Stop() {
        return bench->StopPeer() && link.WaitDisconnected(kPeerExitTimeoutMs) &&
               peer.Wait(kPeerExitTimeoutMs) == 0;
    }
};

// The words of the channel peer's answer to kStats, after the send time that every peer
// gives; its heap figures count from the previous answer.
enum PeerStat {
    kSendTime,
    kPeakWorkingSet,
    kHandles,
    kHeapBlocks,
    kHeapBytesLow,
    kHeapBytesHigh,
    kCount
};

// The words are filled in by their PeerStat index and the first is then dropped, leaving five.
// With the send time back in front, the driver can use the same indexes on the six words it
// receives. The byte count is split because a word has 32 bits.
std::vector<uint32_t> OwnStats(uint32_t handles) {
    std::vector<uint32_t> words(kCount);
    words[kPeakWorkingSet] = ProcessMemory::PeakWorkingSetKiB();
    words[kHandles] = handles;
    words[kHeapBlocks] = uint32_t(HeapCounter::Allocations());
    words[kHeapBytesLow] = uint32_t(HeapCounter::Bytes());
    words[kHeapBytesHigh] = uint32_t(HeapCounter::Bytes() >> 32);
    HeapCounter::Reset();
    words.erase(words.begin()); // BenchPeer puts the send time first
    return words;
}

// Heap taken by the library per message on each side of a stream, then the pair's memory.
bool MeasureMemory(ChannelPart& channel, BenchTable& table) {
    std::vector<uint32_t> peer;
    for (int32_t size : {64, 65526}) {
        double unused = 0;
        if (!channel.bench->PeerStats(peer)) // starts the peer's count afresh
            return false;
        // The count on this side starts after the reply above has come in, so that reply is not
        // part of the figures.
        HeapCounter::Reset();
        if (!channel.bench->OneWay(size, kHeapMessages, unused))
            return false;
        // Read before the peer is asked again, because its answer comes through the same library
        // and could add to this count.
        const double blocks = double(HeapCounter::Allocations()) / kHeapMessages;
        const double bytes = double(HeapCounter::Bytes()) / kHeapMessages;
        if (!channel.bench->PeerStats(peer) || peer.size() != kCount)
            return false;
        const double peerBytes =
            double(uint64_t(peer[kHeapBytesHigh]) << 32 | peer[kHeapBytesLow]) / kHeapMessages;
        table.Add(kMemoryGroup, "heap per message, sending (game)", size, "bytes", peerBytes);
        table.Add(kMemoryGroup, "heap blocks per message, sending", size, "blocks",
                  double(peer[kHeapBlocks]) / kHeapMessages);
        table.Add(kMemoryGroup, "heap per message, receiving (main)", size, "bytes", bytes);
        table.Add(kMemoryGroup, "heap blocks per message, receiving", size, "blocks", blocks);
    }
    table.Add(kMemoryGroup, "peak working set, main process", 0, "KiB",
              ProcessMemory::PeakWorkingSetKiB());
    table.Add(kMemoryGroup, "peak working set, game process", 0, "KiB", peer[kPeakWorkingSet]);
    table.Add(kMemoryGroup, "handles of the connected pair", 0, "handles",
              channel.handles + peer[kHandles]);
    return true;
}

// Runs in the child process and gives its exit code: 1 when the link cannot be opened or fails, 2
// for an unknown kind, 0 after kQuit.
int RunPeer(const Options& o) {
    if (o.peerKind == kRawPeer || o.peerKind == kRawCipherPeer) {
        // Declared before link so that it outlives the link that gets its address; the plain kind
        // gets a null pointer instead.
        CSymmetryCrypt cipher;
        RawPipeLink link(o.peerKind == kRawCipherPeer ? &cipher : nullptr);
        if (!link.Open(o.peerName))
            return 1;
        return BenchPeer(link, nullptr).Run();
    }
    if (o.peerKind == kHopPeer || o.peerKind == kHopCipherPeer) {
        CSymmetryCrypt cipher;
        HopLink link(o.peerKind == kHopCipherPeer ? &cipher : nullptr);
        if (!link.Open(o.peerName))
            return 1;
        return BenchPeer(link, nullptr).Run();
    }
    if (o.peerKind == "channel") {
        HeapCounter::Install(GetModuleHandleA(kDllName));
        ChannelClientLink link;
        const uint32_t before = ResourceProbe::Handles();
        if (!link.Connect(o.peerName))
            return 1;
        const uint32_t handles = ResourceProbe::Handles() - before;
        return BenchPeer(link, [handles] { return OwnStats(handles); }).Run();
    }
    return 2;
}

#endif

} // namespace

// The driver starts the chosen peers, repeats the chosen parts, stops the peers while collecting
// their counts, and only then prints the table and reports. The exit code is 2 for a bad command
// line, and 1 when a peer did not connect, a measurement failed, an output file could not be
// written or a message was faulty.
int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: vexlor_bench [--reps N] [--warmup N] [--parts LIST] "
                             "[--csv FILE] [--merge FILE] [--goals FILE]\n");
        return 2;
    }
#ifdef _WIN32
    if (!options.peerKind.empty())
        return RunPeer(options);
#endif

    BenchTable table(Platform());
    std::vector<IBenchPart*> parts;
    CipherBench cipher;
    if (Wants(options, "cipher"))
        parts.push_back(&cipher);
#ifdef _WIN32
    CSymmetryCrypt rawCipher;
    PipePart<RawPipeLink> raws[] = {{LinkBench::kRawGroup, kRawPeer, nullptr},
                                    {LinkBench::kRawCipherGroup, kRawCipherPeer, &rawCipher}};
    PipePart<HopLink> hops[] = {{LinkBench::kHopGroup, kHopPeer, nullptr},
                                {LinkBench::kHopCipherGroup, kHopCipherPeer, &rawCipher}};
    // Generic because the two kinds of pipe part have different types. A part that is not wanted
    // counts as success and keeps its null bench, which stopPipe relies on.
    const auto startPipe = [&](auto& part) {
        if (!Wants(options, part.peerKind))
            return true;
        if (!part.Start()) {
            std::fprintf(stderr, "bench: the %s peer did not connect\n", part.peerKind);
            return false;
        }
        parts.push_back(part.bench.get());
        return true;
    };
    if (!startPipe(raws[0]) || !startPipe(raws[1]) || !startPipe(hops[0]) || !startPipe(hops[1]))
        return 1;
    HeapCounter::Install(GetModuleHandleA(kDllName));
    ChannelPart channel;
    if (Wants(options, "channel")) {
        if (!channel.Start()) {
            std::fprintf(stderr, "bench: the channel peer did not connect\n");
            return 1;
        }
        parts.push_back(channel.bench.get());
    }
    // The array exists even when pairs are not wanted, but only Start creates a library object and
    // a peer process. It is declared before pairs so that the links outlive the object that was
    // given their addresses.
    ChannelPart pairParts[PairsBench::kMaxPairs];
    std::unique_ptr<PairsBench> pairs;
    if (Wants(options, "pairs")) {
        std::vector<ChannelServerLink*> links;
        for (ChannelPart& pair : pairParts) {
            if (!pair.Start()) {
                std::fprintf(stderr, "bench: a peer of the pairs did not connect\n");
                return 1;
            }
            links.push_back(&pair.link);
        }
        pairs = std::make_unique<PairsBench>(links);
        parts.push_back(pairs.get());
    }
    OpenConnectionBench open;
    if (Wants(options, "open"))
        parts.push_back(&open);
    ConnectBench connect;
    if (Wants(options, "connect"))
        parts.push_back(&connect);
    MessageCostBench costs;
    if (Wants(options, "costs"))
        parts.push_back(&costs);
#endif

    bool ok = true;
    // The defaults give 26 passes: rep 0 is the warm-up, with record false, and reps 1 to 25 add
    // samples. Each pass runs every chosen part once, so the samples of the parts are spread over
    // the same stretch of time.
    for (int rep = 0; rep < options.warmup + options.reps && ok; ++rep) {
        std::fprintf(stderr, "bench: %s %d of %d\n",
                     rep < options.warmup ? "warm-up" : "repetition",
                     rep < options.warmup ? rep + 1 : rep - options.warmup + 1,
                     rep < options.warmup ? options.warmup : options.reps);
        // RunOnce stands before && ok, so a failure does not skip the remaining parts of this
        // pass; the loop above then ends before the next one.
        for (IBenchPart* part : parts)
            ok = part->RunOnce(table, rep >= options.warmup) && ok;
    }

    uint64_t checked = 0, faults = 0;
#ifdef _WIN32
    const auto stopPipe = [&](auto& part) {
        if (!part.bench)
            return;
        checked += part.bench->Checked();
        faults += part.bench->Faults();
        ok = part.Stop() && ok;
    };
    stopPipe(raws[0]);
    stopPipe(raws[1]);
    stopPipe(hops[0]);
    stopPipe(hops[1]);
    checked += connect.Checked();
    faults += connect.Faults();
    if (pairs) {
        checked += pairs->Checked();
        faults += pairs->Faults();
        for (ChannelPart& pair : pairParts)
            ok = pair.Stop() && ok;
    }
    if (channel.bench) {
        // Needs the peer alive, so it runs before Stop. It is skipped once something has failed.
        ok = ok && MeasureMemory(channel, table);
        checked += channel.bench->Checked();
        faults += channel.bench->Faults();
        ok = channel.Stop() && ok;
    }
#endif

    // Done after measuring and before printing, so the merged rows appear in the table and the
    // CSV. An unreadable file gives a warning but leaves the exit code alone.
    if (!options.merge.empty() && !table.MergeCsv(options.merge))
        std::fprintf(stderr, "bench: could not read %s\n", options.merge.c_str());
    table.Print(stdout);
    std::printf("\n");
    const GoalReport report(table);
    report.Print(stdout);
    report.PrintContext(stdout);
    report.PrintSweep(stdout);
    if (!options.goals.empty() && !report.WriteCsv(options.goals, Platform())) {
        std::fprintf(stderr, "bench: could not write %s\n", options.goals.c_str());
        ok = false;
    }
    if (checked + faults > 0)
        std::printf("\nmessages checked in order: %llu, lost, cut or out of order: %llu\n",
                    static_cast<unsigned long long>(checked),
                    static_cast<unsigned long long>(faults));
    if (!options.csv.empty() && !table.WriteCsv(options.csv)) {
        std::fprintf(stderr, "bench: could not write %s\n", options.csv.c_str());
        ok = false;
    }
    if (!ok)
        std::fprintf(stderr, "bench: a measurement failed\n");
    return ok && faults == 0 ? 0 : 1;
}
