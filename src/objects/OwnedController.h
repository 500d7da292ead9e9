#pragma once
#include "VexlorProcMsgHelper.h"

#include <atomic>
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
            return Failed(ProcMsgNullArgument);
        if (!controller_)
            return Failed(ProcMsgNotInitialised);
        if (controller_->SendData(length, static_cast<const uint8_t*>(data)))
            return ProcMsgOk;
        return FailedInController(ProcMsgNotSent);
    }

    // Records code as the cause of the failure the object reports now, and returns it.
    ProcMsgResult Failed(ProcMsgResult code) {
        lastCause_.store(code);
        return code;
    }
    // The same for a failure of the controller: its own finer cause when it gives one.
    ProcMsgResult FailedInController(ProcMsgResult code) {
        const int32_t finer = controller_ ? controller_->LastCause() : 0;
        lastCause_.store(finer != ProcMsgOk ? finer : code);
        return code;
    }
    // The cause of the latest failure the object reported; ProcMsgOk before any.
    ProcMsgResult LastCause() const { return lastCause_.load(); }

    uint32_t PeerProcessId() const { return controller_ ? controller_->PeerProcessId() : 0; }

    Controller* operator->() const { return controller_; }
    explicit operator bool() const { return controller_ != nullptr; }

  private:
    Factory factory_;
    Controller* controller_ = nullptr;
    // SendData may fail on any thread.
    std::atomic<int32_t> lastCause_{ProcMsgOk};
};
