// Drives one end of the channel on the thread that loaded the DLL: pumps window messages,
// sends the lines the input thread queues once connected, prints what happens, and decides
// when to stop and with which exit code.
#pragma once
#include "ChannelEnd.h"
#include "ChannelEvents.h"
#include "LineQueue.h"
#include "PeerOptions.h"

#include <memory>
#include <string>

class PeerLoop : private ChannelEvents {
  public:
    explicit PeerLoop(const PeerOptions& options);
    PeerLoop(const PeerLoop&) = delete;
    PeerLoop& operator=(const PeerLoop&) = delete;

    // Runs the whole session; returns the exit code (0 after a hang-up, 1 on a failure).
    int Run();

  private:
    std::unique_ptr<ChannelEnd> OpenServer();
    std::unique_ptr<ChannelEnd> OpenClient();
    void Pump(ChannelEnd& end);
    void SendLine(ChannelEnd& end, const std::string& line);
    void Status(const std::string& line) const;
    void Finish(int exitCode);

    void Connected(uint32_t peerProcessId) override;
    void ConnectFailed(ProcMsgResult code, ProcMsgResult cause) override;
    void Disconnected() override;
    void Received(int32_t length, const void* data) override;

    const PeerOptions options_;
    std::shared_ptr<LineQueue> input_;
    bool connected_ = false;
    bool hungUp_ = false;   // this end closed the pipe: its own disconnect is no news
    bool lineLost_ = false; // a line could not be sent
    bool finished_ = false;
    int exitCode_ = 0;
};
