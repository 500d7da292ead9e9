#include "ConnectBench.h"
#include "BenchMessage.h"
#include "BenchTable.h"
#include "ChannelClientLink.h"
#include "ChannelServerLink.h"
#include "RawPipeLink.h"
#include "Stopwatch.h"

#include "win32/HiddenWindow.h"
#include "win32/WorkerThread.h"

#include <string>
#include <vector>
#include <windows.h>

namespace {

constexpr int kConnectsPerRep = 20;
constexpr uint32_t kConnectTimeoutMs = 10000;
constexpr int32_t kGreetingLen = 12;
constexpr int kPerConnection = 3; // the server's connection and the two receivers

const ConnectBench::FigureRow kFigures[] = {
    {ConnectBench::kChannel, &ConnectBench::Figures::channel},
    {"channel: CreatePipe, WaitConnect", &ConnectBench::Figures::listen},
    {"channel: client Connect", &ConnectBench::Figures::clientConnect},
    {"channel: to server OnConnected", &ConnectBench::Figures::serverDone},
    {ConnectBench::kRaw, &ConnectBench::Figures::raw},
    {ConnectBench::kWindows, &ConnectBench::Figures::windows},
    {ConnectBench::kThreads, &ConnectBench::Figures::threads},
};
constexpr size_t kFigureCount = sizeof kFigures / sizeof kFigures[0];

// param: where WorkerThread wrote the stop event.
DWORD WINAPI WaitForStop(void* param) {
    WaitForSingleObject(*static_cast<HANDLE*>(param), INFINITE);
    return 0;
}

} // namespace

bool ConnectBench::RunOnce(BenchTable& table, bool record) {
    Figures sum{}, one{};
    for (int i = 0; i < kConnectsPerRep; ++i) {
        if (!Count(ChannelOnce(one)) || !Count(RawOnce(one.raw)) || !WindowsOnce(one.windows) ||
            !ThreadsOnce(one.threads))
            return false;
        for (size_t f = 0; f < kFigureCount; ++f)
            sum.*kFigures[f].field += one.*kFigures[f].field;
    }
    if (record) {
        for (const FigureRow& row : kFigures)
            table.Add(kGroup, row.name, 0, "us", sum.*row.field / kConnectsPerRep);
    }
    return true;
}

bool ConnectBench::Count(bool ok) {
    ++(ok ? checked_ : faults_);
    return ok;
}

bool ConnectBench::ChannelOnce(Figures& f) {
    // From CreatePipe on: the server object is made, and both links released, untimed.
    ChannelServerLink server;
    ChannelClientLink client;
    std::string name;
    if (!server.Make())
        return false;
    const Stopwatch watch;
    bool ok = server.Listen(name);
    f.listen = watch.Seconds() * 1e6;
    // Connect reports OnConnected before it returns; the server's comes through its window once
    // the connection thread has checked the greeting.
    ok = ok && client.Connect(name);
    f.clientConnect = watch.Seconds() * 1e6 - f.listen;
    ok = ok && server.WaitClient(kConnectTimeoutMs);
    f.channel = watch.Seconds() * 1e6;
    f.serverDone = f.channel - f.listen - f.clientConnect;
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

// As the library makes its windows: a class of its own for each, registered afresh.
bool ConnectBench::WindowsOnce(double& microseconds) {
    HiddenWindow windows[kPerConnection];
    bool ok = true;
    const Stopwatch watch;
    for (HiddenWindow& window : windows)
        ok = window.CreateNumbered("VexlorBenchWindow%d", &windowCount_, &DefWindowProcA, nullptr,
                                   HiddenWindow::Earlier::kUnregister) &&
             ok;
    microseconds = watch.Seconds() * 1e6;
    return ok; // the windows and their classes go with the owners, untimed
}

// As the library starts its workers: each with the event that stops it.
bool ConnectBench::ThreadsOnce(double& microseconds) {
    WorkerThread threads[kPerConnection];
    HANDLE stops[kPerConnection] = {};
    bool ok = true;
    const Stopwatch watch;
    for (int i = 0; i < kPerConnection; ++i)
        ok = threads[i].Start(&WaitForStop, &stops[i], &stops[i]) && ok;
    microseconds = watch.Seconds() * 1e6;
    return ok; // joined by the owners, untimed
}
