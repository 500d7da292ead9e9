/*
 * Passes the host's calls down to one pipe controller and the controller's events up to the
 * registered observers. Init must come first: it makes the controller and gives it this object as
 * event handler, and without a controller Connect and SendData fail. Events enter through the
 * private On methods, and the Fire methods walk the observer list with them.
 */
#include "objects/CClientProcMsgObject.h"

CClientProcMsgObject::CClientProcMsgObject(ControllerFactory newController)
    : controller(newController), observers("CClientProcMsgObject AddEvent NULL") {}

int32_t CClientProcMsgObject::Init() {
    controller.Init(this);
    return 1;
}

int32_t CClientProcMsgObject::Connect(const char* shortName) {
    if (!shortName || !controller) {
        // A null name is reported ahead of a missing controller, as SendData does with null data.
        controller.Failed(shortName ? ProcMsgNotInitialised : ProcMsgNullArgument);
        return 0;
    }
    const int32_t connected = controller->Connect(shortName);
    // ProcMsgNotSent is only the fallback: when CPipeClient finds no pipe it has stored
    // ProcMsgNoSuchPipe, and LastCause gives that.
    if (!connected)
        controller.FailedInController(ProcMsgNotSent);
    return connected;
}

void CClientProcMsgObject::ClosePipe() {
    if (controller)
        controller->ClosePipe();
}

int32_t CClientProcMsgObject::IsConnected() {
    return controller ? controller->IsConnected() : 0;
}

ProcMsgResult CClientProcMsgObject::SendData(int32_t length, const void* data) {
    return controller.SendData(length, data);
}

void CClientProcMsgObject::AddEvent(IClientProcMsgObjectEventHandler* handler) {
    observers.Add(handler);
}

void CClientProcMsgObject::RemoveEvent(IClientProcMsgObjectEventHandler* handler) {
    observers.Remove(handler);
}

bool CClientProcMsgObject::PutOffRelease(void (*whenIdle)(void* face)) {
    if (!observers.Calling())
        return false;
    // The cast settles which base's address becomes the void pointer, so whenIdle must cast it
    // back to IClientProcMsgObject.
    observers.Silence(whenIdle, static_cast<IClientProcMsgObject*>(this));
    return true;
}

void CClientProcMsgObject::Uninit() {
    controller.Uninit();
    observers.Clear();
}

void CClientProcMsgObject::OnReceive(int32_t length, const uint8_t* data) {
    FireReceive(length, data);
}

void CClientProcMsgObject::OnConnected() {
    FireConnected();
}

void CClientProcMsgObject::OnConnectFailed(int32_t code) {
    // Recorded before the observers run, so one that asks for LastCause inside its call sees this
    // failure.
    controller.FailedInController(code);
    FireConnectFailed(code);
}

void CClientProcMsgObject::OnDisconnected() {
    FireDisconnected();
}

void CClientProcMsgObject::FireConnected() {
    observers.FireConnected(this);
}

void CClientProcMsgObject::FireConnectFailed(ProcMsgResult code) {
    observers.FireConnectFailed(this, code);
}

void CClientProcMsgObject::FireReceive(int32_t length, const void* data) {
    observers.FireReceive(this, length, data);
}

void CClientProcMsgObject::FireDisconnected() {
    observers.FireDisconnected(this);
}

int32_t CClientProcMsgObject::AddCallbacks(const ProcMsgClientCallbacks* callbacks) {
    return callbackObservers.Add(this, callbacks);
}

void CClientProcMsgObject::RemoveCallbacks(const ProcMsgClientCallbacks* callbacks) {
    callbackObservers.Remove(this, callbacks);
}

ProcMsgResult CClientProcMsgObject::LastCause() const {
    return controller.LastCause();
}

uint32_t CClientProcMsgObject::PeerProcessId() const {
    return controller.PeerProcessId();
}
