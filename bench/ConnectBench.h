#pragma once
#include "IBenchPart.h"

#include <cstdint>

// Setting up a connection, both ends in this process on this thread: the channel from creating
// the server object until both ends have reported OnConnected, against a raw pipe made, connected
// and carrying one 12-byte message as a frame. Beside them, what a channel connection must make
// besides its pipe: a hidden window each for the server's connection and the two receivers
// (class registered, window created), and their three threads. Teardown is not timed.
class ConnectBench : public IBenchPart {
  public:
    static constexpr const char* kGroup = "connect";
    static constexpr const char* kChannel = "channel, CreatePipe to both OnConnected";
    static constexpr const char* kRaw = "raw, create to 12-byte exchange";
    static constexpr const char* kWindows = "3 hidden windows, class and window";
    static constexpr const char* kThreads = "3 threads created";

    // One connection's figures, in microseconds.
    struct Figures {
        double channel, listen, clientConnect, serverDone, raw, windows, threads;
    };
    struct FigureRow {
        const char* name;
        double Figures::*field;
    };

    bool RunOnce(BenchTable& table, bool record) override;
    // Connections that came up as expected, and those that failed or carried a wrong message.
    uint64_t Checked() const { return checked_; }
    uint64_t Faults() const { return faults_; }

  private:
    bool Count(bool ok);
    bool ChannelOnce(Figures& figures);
    bool RawOnce(double& microseconds);
    bool WindowsOnce(double& microseconds);
    static bool ThreadsOnce(double& microseconds);

    uint32_t attempt_ = 0;
    int32_t windowCount_ = 0;
    uint64_t checked_ = 0;
    uint64_t faults_ = 0;
};
