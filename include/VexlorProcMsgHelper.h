// VexlorProcMsgHelper.dll: an encrypted message channel between two processes on one machine.
//
// The main process creates a server object, makes the pipe and passes the short pipe name to
// the game process by a route of its own; the game process creates a client object and
// connects with that name. Both then send byte messages each way.
//
// Threading: load the DLL, create, drive and release every object on one thread, and let that
// thread run a window message loop (GetMessage/DispatchMessage, or PeekMessage with hWnd NULL:
// a loop filtered to one window starves the library's hidden windows). Every observer call
// arrives on that thread, from its message loop or from inside Connect.
//
// The times named below (30 s, 5 s) are the defaults of build settings: docs/timeouts.md.
//
// Success is 1 for the yes-or-no calls (Init, WaitConnect, Connect, IsConnected) and ProcMsgOk
// (0) for those that return a ProcMsgResult (CreatePipe, SendData).
//
// Needs only the standard headers; compiles with MSVC and mingw-w64, 32-bit and 64-bit.
#ifndef VEXLOR_PROC_MSG_HELPER_H
#define VEXLOR_PROC_MSG_HELPER_H

#include <stdint.h>

// Result codes of CreatePipe and SendData, and the code passed to OnConnectFailed. Causes and
// usual fixes of each: docs/troubleshooting.md (installed in share/doc/VexlorProcMsgHelper/).
typedef int32_t ProcMsgResult;

const ProcMsgResult ProcMsgOk = 0;                // pipe created; message written
const ProcMsgResult ProcMsgNotSent = 1;           // not connected, too long, or a write failed
const ProcMsgResult ProcMsgNullArgument = 2;      // data or name buffer is null
const ProcMsgResult ProcMsgNotInitialised = 3;    // Init was not called
const ProcMsgResult ProcMsgConnectFailed = 4;     // server: no client in 30 s, greeting refused
const ProcMsgResult ProcMsgNoPipeName = 5;        // no short name was made
const ProcMsgResult ProcMsgNullPipePath = 6;      // internal: no pipe path
const ProcMsgResult ProcMsgNoSecurityMemory = 7;  // no memory for the pipe's access list
const ProcMsgResult ProcMsgAccessListNotSet = 8;  // the pipe's access list was not set
const ProcMsgResult ProcMsgCreatePipeFailed = 9;  // CreateNamedPipeA failed
const ProcMsgResult ProcMsgTransportMissing = 11; // both: no memory or no window to connect
const ProcMsgResult ProcMsgNoSuchPipe = 12;       // client: no pipe of that name, or it is busy
const ProcMsgResult ProcMsgOpenPipeFailed = 13;   // client: open failed, or another user's server

// The longest message the peer accepts, in bytes.
const int32_t ProcMsgMaxMessageLength = 65526;

class IServerProcMsgObject;
class IClientProcMsgObject;

// Implemented by the host to hear from a server object. Calls arrive on the thread that
// drives the object. object is the pointer CreateServerProcMsgObject returned, so one
// observer can serve several objects. Observers may add or remove observers, themselves
// included, from inside a call.
class IServerProcMsgObjectEventHandler {
  public:
    // A client connected and passed the greeting; SendData works from now on.
    virtual void OnConnected(IServerProcMsgObject* object) = 0;
    // The connection attempt started by WaitConnect failed (code 4 or 11).
    virtual void OnConnectFailed(IServerProcMsgObject* object, ProcMsgResult code) = 0;
    // The pipe broke: the client went away, or ClosePipe was called.
    virtual void OnDisconnected(IServerProcMsgObject* object) = 0;
    // One message arrived. data is valid only during the call: copy what you keep.
    virtual void OnReceive(IServerProcMsgObject* object, int32_t length, const void* data) = 0;

  protected:
    ~IServerProcMsgObjectEventHandler() = default;
};

// The same for a client object.
class IClientProcMsgObjectEventHandler {
  public:
    // Connect opened the pipe and sent the greeting; called before Connect returns. It does not
    // mean that the server accepted the greeting: a refused client hears OnDisconnected later.
    virtual void OnConnected(IClientProcMsgObject* object) = 0;
    // Connect failed (code 11, 12 or 13); called before Connect returns.
    virtual void OnConnectFailed(IClientProcMsgObject* object, ProcMsgResult code) = 0;
    // The pipe broke: the server went away or refused the greeting, or ClosePipe was called.
    virtual void OnDisconnected(IClientProcMsgObject* object) = 0;
    // One message arrived. data is valid only during the call: copy what you keep.
    virtual void OnReceive(IClientProcMsgObject* object, int32_t length, const void* data) = 0;

  protected:
    ~IClientProcMsgObjectEventHandler() = default;
};

// The main process's end of the channel. Never delete it: give it back with
// ReleaseServerProcMsgObject.
class IServerProcMsgObject {
  public:
    // Prepares the object; call it once before anything else. Returns 1.
    virtual int32_t Init() = 0;
    // Writes the short pipe name (at most 13 characters and a zero; give 16 bytes or more) to
    // nameOut and creates the pipe. Returns ProcMsgOk, or 2, 3, 5, 7, 8, 9. Several server
    // objects may be between CreatePipe and their outcome at once, each with its own pipe.
    virtual ProcMsgResult CreatePipe(char* nameOut, uint32_t size) = 0;
    // Starts waiting (up to 30 s) for the client on the pipe of the latest CreatePipe. Returns 1
    // when the wait started, 0 before Init or when it could not be started (nothing is reported
    // then). The outcome arrives as OnConnected or OnConnectFailed. After ClosePipe, or once the
    // client has gone, CreatePipe and WaitConnect listen again; a connection still open is
    // closed when the new one arrives.
    virtual int32_t WaitConnect() = 0;
    // Closes the connection; OnDisconnected follows from the message loop.
    virtual void ClosePipe() = 0;
    // 1 while connected and not closed, else 0. Stays 1 after the peer left until ClosePipe.
    virtual int32_t IsConnected() = 0;
    // Sends one message of at most ProcMsgMaxMessageLength bytes; blocks until it is written,
    // at most 5 s for each of its two writes (then ProcMsgNotSent). Returns ProcMsgOk,
    // ProcMsgNotSent, ProcMsgNullArgument or ProcMsgNotInitialised.
    virtual ProcMsgResult SendData(int32_t length, const void* data) = 0;
    // Registers an observer (once, however often it is added). It is borrowed, not owned.
    virtual void AddEvent(IServerProcMsgObjectEventHandler* handler) = 0;
    // Withdraws an observer; it is not called again.
    virtual void RemoveEvent(IServerProcMsgObjectEventHandler* handler) = 0;
    // Call every observer as if the event had happened.
    virtual void FireConnected() = 0;
    virtual void FireConnectFailed(ProcMsgResult code) = 0;
    virtual void FireReceive(int32_t length, const void* data) = 0;
    virtual void FireDisconnected() = 0;

  protected:
    ~IServerProcMsgObject() = default;
};

// The game process's end of the channel. Never delete it: give it back with
// ReleaseClientProcMsgObject.
class IClientProcMsgObject {
  public:
    // Prepares the object; call it once before anything else. Returns 1.
    virtual int32_t Init() = 0;
    // Opens the server's pipe by its short name. OnConnected or OnConnectFailed has been
    // called when it returns. Returns 1 when connected and the greeting was sent, else 0
    // (also, with no observer call, for a null name or before Init).
    virtual int32_t Connect(const char* shortName) = 0;
    // Closes the connection; OnDisconnected follows from the message loop.
    virtual void ClosePipe() = 0;
    // 1 while connected and not closed, else 0. Stays 1 after the peer left until ClosePipe.
    virtual int32_t IsConnected() = 0;
    // Sends one message of at most ProcMsgMaxMessageLength bytes; blocks until it is written,
    // at most 5 s for each of its two writes (then ProcMsgNotSent). Returns ProcMsgOk,
    // ProcMsgNotSent, ProcMsgNullArgument or ProcMsgNotInitialised.
    virtual ProcMsgResult SendData(int32_t length, const void* data) = 0;
    // Registers an observer (once, however often it is added). It is borrowed, not owned.
    virtual void AddEvent(IClientProcMsgObjectEventHandler* handler) = 0;
    // Withdraws an observer; it is not called again.
    virtual void RemoveEvent(IClientProcMsgObjectEventHandler* handler) = 0;

  protected:
    ~IClientProcMsgObject() = default;
};

// The four exports, by name and by ordinal (1 to 4). A release only queues the teardown: it
// happens when the loading thread next dispatches its messages, and observers are not told.
// Treat the pointer as gone once released. Before FreeLibrary, release every object and
// dispatch the queued messages. A release returns nonzero when the teardown was queued.
extern "C" {
IServerProcMsgObject* __cdecl CreateServerProcMsgObject(void);
IClientProcMsgObject* __cdecl CreateClientProcMsgObject(void);
int32_t __cdecl ReleaseServerProcMsgObject(IServerProcMsgObject* object);
int32_t __cdecl ReleaseClientProcMsgObject(IClientProcMsgObject* object);
}

// For hosts that load the DLL with LoadLibraryA and GetProcAddress.
typedef IServerProcMsgObject*(__cdecl* CreateServerProcMsgObjectFn)(void);
typedef IClientProcMsgObject*(__cdecl* CreateClientProcMsgObjectFn)(void);
typedef int32_t(__cdecl* ReleaseServerProcMsgObjectFn)(IServerProcMsgObject* object);
typedef int32_t(__cdecl* ReleaseClientProcMsgObjectFn)(IClientProcMsgObject* object);

#endif
