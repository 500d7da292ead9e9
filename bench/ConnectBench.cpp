#include "ConnectBench.h"
#include "BenchMessage.h"
#include "BenchTable.h"
#include "ChannelClientLink.h"
#include "ChannelServerLink.h"
#include "MandatedConnection.h"
#include "RawPipeLink.h"
#include "Stopwatch.h"

#include <string>
#include <vector>
#include <windows.h>

namespace {

constexpr int kConnectsPerRep = 20;
constexpr uint32_t kConnectTimeoutMs = 10000;
constexpr int32_t kGreetingLen = 12;

struct FigureRow {
    const char* name;
    double (*get)(const ConnectBench::Figures&);
};

const FigureRow kFigures[] = {
    {ConnectBench::kChannel, [](const ConnectBench::Figures& f) { return f.channel.total; }},
    {"channel: CreatePipe, WaitConnect",
     [](const ConnectBench::Figures& f) { return f.channel.listen; }},
    {"channel: client Connect", [](const ConnectBench::Figures& f) { return f.channel.connect; }},
    {"channel: to server OnConnected",
     [](const ConnectBench::Figures& f) { return f.channel.done; }},
    {ConnectBench::kRaw, [](const ConnectBench::Figures& f) { return f.raw; }},
    {ConnectBench::kMandated, [](const ConnectBench::Figures& f) { return f.mandated.total; }},
    {"mandated: server's pipe and thread",
     [](const ConnectBench::Figures& f) { return f.mandated.listen; }},
    {"mandated: client's open and greeting",
     [](const ConnectBench::Figures& f) { return f.mandated.connect; }},
    {"mandated: to the server's receiver",
     [](const ConnectBench::Figures& f) { return f.mandated.done; }},
};

// Times the three steps of one connection in order; a step that fails ends it.
template <class Listen, class Connect, class Complete>
bool TimeSteps(ConnectBench::Steps& s, Listen listen, Connect connect, Complete complete) {
    const Stopwatch watch;
    const auto now = [&] { return watch.Seconds() * 1e6; };
    bool ok = listen();
    s.listen = now();
    ok = ok && connect();
    s.connect = now() - s.listen;
    ok = ok && complete();
    s.total = now();
    s.done = s.total - s.listen - s.connect;
    return ok;
}

} // namespace

bool ConnectBench::RunOnce(BenchTable& table, bool record) {
    std::vector<double> sums(sizeof kFigures / sizeof kFigures[0]);
    Figures one{};
    for (int i = 0; i < kConnectsPerRep; ++i) {
        // The kind that opens a round follows the previous round's teardown straight away, and
        // what that teardown leaves behind under Wine slows its listen step (about 1 ms in a full
        // run): the channel and the anchor take turns at opening, so each pays it equally.
        const auto channel = [&] { return Count(ChannelOnce(one.channel)); };
        const auto mandated = [&] { return Count(MandatedOnce(one.mandated)); };
        const bool channelFirst = i % 2 == 0;
        if (!(channelFirst ? channel() : mandated()) || !Count(RawOnce(one.raw)) ||
            !(channelFirst ? mandated() : channel()))
            return false;
        for (size_t f = 0; f < sums.size(); ++f)
            sums[f] += kFigures[f].get(one);
    }
    if (record) {
        for (size_t f = 0; f < sums.size(); ++f)
            table.Add(kGroup, kFigures[f].name, 0, "us", sums[f] / kConnectsPerRep);
    }
    return true;
}

bool ConnectBench::Count(bool ok) {
    ++(ok ? checked_ : faults_);
    return ok;
}

bool ConnectBench::ChannelOnce(Steps& steps) {
    // From CreatePipe on: the objects are made before, and both links released after, untimed.
    ChannelServerLink server;
    ChannelClientLink client;
    std::string name;
    if (!server.Make() || !client.Make())
        return false;
    // Connect reports OnConnected before it returns; the server's comes through its window once
    // the connection thread has checked the greeting.
    return TimeSteps(
        steps, [&] { return server.Listen(name); }, [&] { return client.Connect(name); },
        [&] { return server.WaitClient(kConnectTimeoutMs); });
}

std::string ConnectBench::NextPath(const char* kind) {
    return std::string("\\\\.\\pipe\\VexlorBench") + kind + "_" +
           std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++attempt_);
}

bool ConnectBench::RawOnce(double& microseconds) {
    const std::string path = NextPath("Connect");
    RawPipeLink server;
    RawPipeLink client;
    std::vector<uint8_t> greeting;
    BenchMessage::Fill(greeting, BenchMessage::kEcho, attempt_, kGreetingLen);
    bool matched = false;
    const Stopwatch watch;
    const bool ok =
        server.Listen(path) && client.Open(path) && server.WaitClient(kConnectTimeoutMs) &&
        client.Send(greeting.data(), kGreetingLen) &&
        server.ReceiveOne(
            [&](const uint8_t* data, int32_t len) {
                matched =
                    BenchMessage::Matches(data, len, BenchMessage::kEcho, attempt_, kGreetingLen);
            },
            kConnectTimeoutMs);
    microseconds = watch.Seconds() * 1e6;
    return ok && matched;
}

bool ConnectBench::MandatedOnce(Steps& steps) {
    const std::string path = NextPath("Mandated");
    MandatedConnection connection(&cipher_, &windowCount_); // torn down untimed
    return TimeSteps(
        steps, [&] { return connection.Listen(path, kConnectTimeoutMs); },
        [&] { return connection.Connect(path); },
        [&] { return connection.Complete(kConnectTimeoutMs); });
}
