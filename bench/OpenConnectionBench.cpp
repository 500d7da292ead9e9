/*
 * Opens kConnections pairs of server and client in this process and divides the growth of the
 * process's figures by their number. The connections are opened one after another between two
 * samples and all stay open until the second is taken. The samples cover the whole process, so
 * anything else that changes between them is shared out among the connections too.
 */
#include "OpenConnectionBench.h"
#include "BenchTable.h"
#include "ChannelClientLink.h"
#include "ChannelServerLink.h"
#include "ResourceProbe.h"

#include <memory>
#include <string>

namespace {

constexpr uint32_t kConnectTimeoutMs = 10000;
// A thread that has ended may still be counted for a moment.
constexpr DWORD kSettleMs = 50;

// Members are destroyed in reverse order, so the client end goes before its server.
struct Pair {
    ChannelServerLink server;
    ChannelClientLink client;
};

} // namespace

bool OpenConnectionBench::RunOnce(BenchTable& table, bool record) {
    std::unique_ptr<Pair> pairs[kConnections];
    // The objects are made first: what they hold before they connect is not the connection's.
    for (auto& pair : pairs) {
        pair = std::make_unique<Pair>();
        if (!pair->server.Make() || !pair->client.Make())
            return false;
    }
    // Threads left from an earlier repetition would raise the first sample and make the growth
    // look too small.
    Sleep(kSettleMs);
    const ResourceSample before = ResourceProbe::Take();
    for (auto& pair : pairs) {
        std::string name;
        // Listen supplies the name that Connect uses, so the server end has to come first.
        if (!pair->server.Listen(name) || !pair->client.Connect(name) ||
            !pair->server.WaitClient(kConnectTimeoutMs))
            return false;
    }
    const ResourceSample after = ResourceProbe::Take();
    if (record) {
        // The figures are subtracted as doubles, so one that fell gives a negative result instead
        // of wrapping. Growth from 120 to 200 handles over 8 connections gives 10 each.
        const auto per = [](double more) { return more / kConnections; };
        table.Add(kGroup, "handles per open connection", 0, "handles",
                  per(double(after.handles) - before.handles));
        table.Add(kGroup, "threads per open connection", 0, "threads",
                  per(double(after.threads) - before.threads));
        table.Add(kGroup, "windows per open connection", 0, "windows",
                  per(double(after.windows) - before.windows));
        table.Add(kGroup, "heap per open connection", 0, "bytes",
                  per(double(after.heapBytes) - double(before.heapBytes)));
        table.Add(kGroup, "private memory per connection", 0, "KiB",
                  per(double(after.privateBytes) - double(before.privateBytes)) / 1024);
    }
    return true; // the pairs close as they go
}
