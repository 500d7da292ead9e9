#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Records what a controller reports; serves either controller's event handler interface, whose
// operations have the same names.
template <class Interface> class RecordingHandler : public Interface {
  public:
    void OnConnected() override {
        ++connected;
        order.push_back("connected");
    }
    void OnConnectFailed(int32_t code) override {
        failed.push_back(code);
        order.push_back("failed " + std::to_string(code));
    }
    void OnReceive(int32_t length, const uint8_t* data) override {
        received.emplace_back(data, data + length);
        order.push_back("receive " + std::to_string(length));
    }
    void OnDisconnected() override {
        ++disconnected;
        order.push_back("disconnected");
    }

    int Outcomes() const { return connected + int(failed.size()); }

    int connected = 0;
    int disconnected = 0;
    std::vector<int32_t> failed;
    std::vector<std::vector<uint8_t>> received;
    // Every event in the order it came.
    std::vector<std::string> order;
};
