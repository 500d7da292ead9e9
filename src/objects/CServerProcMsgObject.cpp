/*
 * Makes a named pipe for the host through one controller, waits for a client on it and relays
 * events to the observers. Init must precede CreatePipe and WaitConnect, since both fail without a
 * controller. Controller events go through the public Fire methods, so an event the host fires
 * itself takes the same path. Uninit has to wait while PutOffRelease returns true.
 */
#include "objects/CServerProcMsgObject.h"
#include "transport/PipePath.h"

#include <algorithm>
#include <cstdint>

CServerProcMsgObject::CServerProcMsgObject(ControllerFactory newController)
    : controller(newController), observers("CMainProcMsgObject AddEvent NULL") {}

CServerProcMsgObject::~CServerProcMsgObject() {
    // Members are destroyed in reverse order, so the observer lists would go before the controller
    // that still holds this object as its handler. After this call the controller's owner has
    // nothing left to tear down.
    Uninit();
}

int32_t CServerProcMsgObject::Init() {
    controller.Init(this);
    return 1;
}

ProcMsgResult CServerProcMsgObject::CreatePipe(char* nameOut, uint32_t size) {
    if (!nameOut)
        return controller.Failed(ProcMsgNullArgument);
    if (!controller)
        return controller.Failed(ProcMsgNotInitialised);
    // No name fits in an empty buffer; a size beyond the controller's range is no real buffer.
    if (size == 0)
        return controller.Failed(ProcMsgNoPipeName);
    // The controller takes a signed size, so 4294967295 is passed as 2147483647.
    const int32_t shortSize = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
    // A server of another process may have made the same name within the same tick; every
    // MakePipeName gives a number this process has not used, so the next try is another name.
    for (int32_t tries = 1;; ++tries) {
        char path[kPipePathSize] = {};
        if (!controller->MakePipeName(nameOut, shortSize, path, int32_t(kPipePathSize)))
            return controller.Failed(ProcMsgNoPipeName);
        const ProcMsgResult result = controller->CreatePipe(path);
        if (result == ProcMsgOk)
            return result;
        // Only ProcMsgCreatePipeFailed earns another try, and the eighth such failure is returned;
        // other failures end the loop at once.
        if (result != ProcMsgCreatePipeFailed || tries == kCreatePipeTries)
            return controller.Failed(result);
    }
}

int32_t CServerProcMsgObject::WaitConnect() {
    if (!controller) {
        controller.Failed(ProcMsgNotInitialised);
        return 0;
    }
    const int32_t started = controller->WaitConnect();
    // The host sees just the 0; LastCause tells why, with ProcMsgConnectFailed when the controller
    // has no finer cause.
    if (!started)
        controller.FailedInController(ProcMsgConnectFailed);
    return started;
}

void CServerProcMsgObject::ClosePipe() {
    if (controller)
        controller->ClosePipe();
}

int32_t CServerProcMsgObject::IsConnected() {
    return controller ? controller->IsConnected() : 0;
}

ProcMsgResult CServerProcMsgObject::SendData(int32_t length, const void* data) {
    return controller.SendData(length, data);
}

void CServerProcMsgObject::AddEvent(IServerProcMsgObjectEventHandler* handler) {
    observers.Add(handler);
}

void CServerProcMsgObject::RemoveEvent(IServerProcMsgObjectEventHandler* handler) {
    observers.Remove(handler);
}

void CServerProcMsgObject::FireConnected() {
    observers.FireConnected(this);
}

void CServerProcMsgObject::FireConnectFailed(ProcMsgResult code) {
    observers.FireConnectFailed(this, code);
}

void CServerProcMsgObject::FireReceive(int32_t length, const void* data) {
    observers.FireReceive(this, length, data);
}

void CServerProcMsgObject::FireDisconnected() {
    observers.FireDisconnected(this);
}

bool CServerProcMsgObject::PutOffRelease(void (*whenIdle)(void* face)) {
    if (!observers.Calling())
        return false;
    observers.Silence(whenIdle, static_cast<IServerProcMsgObject*>(this));
    return true;
}

void CServerProcMsgObject::Uninit() {
    // The controller goes first, so it can raise no event while the list is emptied. Clear erases
    // entries outright, which would leave a walk in progress standing on an erased one.
    controller.Uninit();
    observers.Clear();
}

void CServerProcMsgObject::OnConnected() {
    FireConnected();
}

void CServerProcMsgObject::OnConnectFailed(int32_t code) {
    controller.FailedInController(code);
    FireConnectFailed(code);
}

void CServerProcMsgObject::OnReceive(int32_t length, const uint8_t* data) {
    FireReceive(length, data);
}

void CServerProcMsgObject::OnDisconnected() {
    FireDisconnected();
}

int32_t CServerProcMsgObject::AddCallbacks(const ProcMsgServerCallbacks* callbacks) {
    // Registers through this object's AddEvent, so callbacks and handler objects share one list
    // and one calling order.
    return callbackObservers.Add(this, callbacks);
}

void CServerProcMsgObject::RemoveCallbacks(const ProcMsgServerCallbacks* callbacks) {
    callbackObservers.Remove(this, callbacks);
}

ProcMsgResult CServerProcMsgObject::LastCause() const {
    return controller.LastCause();
}

uint32_t CServerProcMsgObject::PeerProcessId() const {
    return controller.PeerProcessId();
}
