#include "ConnectBench.h"
#include "BenchMessage.h"
#include "BenchTable.h"
#include "ChannelClientLink.h"
#include "ChannelServerLink.h"
#include "RawPipeLink.h"
#include "Stopwatch.h"

#include <string>
#include <vector>
#include <windows.h>

namespace {

constexpr int kConnectsPerRep = 20;
constexpr uint32_t kConnectTimeoutMs = 10000;
constexpr int32_t kGreetingLen = 12;

} // namespace

bool ConnectBench::RunOnce(BenchTable& table, bool record) {
    double channel = 0, raw = 0;
    for (int i = 0; i < kConnectsPerRep; ++i) {
        double us = 0;
        if (!Count(ChannelOnce(us)))
            return false;
        channel += us;
        if (!Count(RawOnce(us)))
            return false;
        raw += us;
    }
    if (record) {
        table.Add(kGroup, kChannel, 0, "us", channel / kConnectsPerRep);
        table.Add(kGroup, kRaw, 0, "us", raw / kConnectsPerRep);
    }
    return true;
}

bool ConnectBench::Count(bool ok) {
    ++(ok ? checked_ : faults_);
    return ok;
}

bool ConnectBench::ChannelOnce(double& microseconds) {
    // Made and released outside the timing.
    ChannelServerLink server;
    ChannelClientLink client;
    std::string name;
    const Stopwatch watch;
    // The client's Connect reports OnConnected before it returns; the server's comes through its
    // window once the connection thread has checked the greeting.
    const bool ok =
        server.Listen(name) && client.Connect(name) && server.WaitClient(kConnectTimeoutMs);
    microseconds = watch.Seconds() * 1e6;
    return ok;
}

bool ConnectBench::RawOnce(double& microseconds) {
    const std::string path = "\\\\.\\pipe\\VexlorBenchConnect_" +
                             std::to_string(GetCurrentProcessId()) + "_" +
                             std::to_string(++attempt_);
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
