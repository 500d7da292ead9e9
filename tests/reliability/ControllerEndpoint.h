#pragma once
#include "HostEndpoint.h"

// What both controller ends share: the controller, owned and torn down as its messaging object
// does it, and the calls that are the same on both.
template <class Controller> class ControllerEndpoint : public HostEndpoint {
  public:
    int32_t Send(const std::vector<uint8_t>& message) override {
        return controller_->SendData(int32_t(message.size()), message.data());
    }
    int32_t IsConnected() override { return controller_->IsConnected(); }
    void ClosePipe() override { controller_->ClosePipe(); }
    void Release() override {
        if (controller_) {
            controller_->ClearEventHandler();
            controller_->Uninit();
            delete controller_;
            controller_ = nullptr;
        }
    }

  protected:
    explicit ControllerEndpoint(Controller* controller) : controller_(controller) {
        controller_->Init();
    }

    Controller* controller_;
};
