#pragma once
#include "VexlorProcMsgHelper.h"

#include <cstdint>

// The one controller a messaging object owns: made by the first Init, torn down by Uninit.
// Shared by the server and the client object, whose controllers differ only in their types.
template <class Controller, class Face> class OwnedController {
  public:
    using Factory = Controller* (*)();

    explicit OwnedController(Factory factory) : factory_(factory) {}
    ~OwnedController() { Uninit(); }
    OwnedController(const OwnedController&) = delete;
    OwnedController& operator=(const OwnedController&) = delete;

    // Makes the controller once and gives it the object's face. Without memory for it the
    // object stays uninitialised.
    void Init(Face* face) {
        if (controller_)
            return;
        controller_ = factory_();
        if (!controller_)
            return;
        controller_->Init();
        controller_->SetEventHandler(face);
    }

    // Forgets the face first, so no controller event reaches the object during the teardown.
    void Uninit() {
        if (!controller_)
            return;
        controller_->ClearEventHandler();
        controller_->Uninit();
        delete controller_;
        controller_ = nullptr;
    }

    // The host's SendData: null data before the missing controller, then the written/not
    // written truth as a result code.
    ProcMsgResult SendData(int32_t length, const void* data) {
        if (!data)
            return ProcMsgNullArgument;
        if (!controller_)
            return ProcMsgNotInitialised;
        return controller_->SendData(length, static_cast<const uint8_t*>(data)) ? ProcMsgOk
                                                                                : ProcMsgNotSent;
    }

    Controller* operator->() const { return controller_; }
    explicit operator bool() const { return controller_ != nullptr; }

  private:
    Factory factory_;
    Controller* controller_ = nullptr;
};
