/* VexlorProcMsgHelper.dll: an encrypted message channel between two processes on one machine.
 *
 * The main process creates a server object, makes the pipe and passes the short pipe name to
 * the game process by a route of its own; the game process creates a client object and
 * connects with that name. Both then send byte messages each way.
 *
 * Threading: load the DLL, create, drive and release every object on one thread, the owning
 * thread, and let that thread run a window message loop (GetMessage/DispatchMessage, or
 * PeekMessage with hWnd NULL: a loop filtered to one window starves the library's hidden
 * windows). Every observer call arrives on that thread, from its message loop or from inside
 * Connect. SendData alone may be called from any thread of the process: concurrent sends on one
 * object are written one whole message after another, each returning its own result. Every other
 * call from another thread is refused, has no effect and writes a debug text (OutputDebugStringA):
 * the create functions return NULL, the releases 0, Init, WaitConnect, Connect and IsConnected 0,
 * CreatePipe ProcMsgWrongThread, and the calls without a result do nothing. The flat functions
 * are the same calls and keep the same rule.
 *
 * Success is 1 for the yes-or-no calls (Init, WaitConnect, Connect, IsConnected) and ProcMsgOk
 * (0) for those that return a ProcMsgResult (CreatePipe, SendData). The times named below
 * (30 s, 5 s, 2 s) are the defaults of build settings: docs/timeouts.md.
 *
 * Two ways in, over the same objects:
 * - C++: the interfaces IServerProcMsgObject and IClientProcMsgObject and their observer
 *   interfaces, below.
 * - The flat API (ProcMsgServer..., ProcMsgClient...): plain __cdecl functions that take the
 *   object pointer first, with observers as a struct of callbacks and a context pointer. It
 *   serves C and every language with a C foreign-function interface, and it carries what the
 *   interfaces do not: ProcMsgResultText, the last cause of a failure and the peer's process
 *   id. C++ hosts call these functions on their interface pointers just the same.
 *
 * Needs only the standard headers; compiles as C (C89 and later) and C++ with MSVC, clang and
 * mingw-w64, 32-bit and 64-bit.
 *
 * ABI. The interfaces are tables of functions in the slot order in which they are declared
 * below (slot 0 first); the order never changes, and no slot is ever inserted. There is no
 * destructor slot. On 32-bit x86 every slot uses __thiscall (the object in ECX, the other
 * arguments on the stack, the callee pops them); on x86-64 the platform's one convention, with
 * the object as the first argument. PROCMSG_METHOD names that convention. Every exported
 * function is __cdecl (PROCMSG_CALL), on 32-bit x86 exported under its plain name. */
#ifndef VEXLOR_PROC_MSG_HELPER_H
#define VEXLOR_PROC_MSG_HELPER_H

#include <stdint.h>

#if defined(_M_IX86) || defined(__i386__)
#define PROCMSG_METHOD __thiscall
#else
#define PROCMSG_METHOD
#endif
#define PROCMSG_CALL __cdecl

/* MSVC's own C compiler takes __thiscall only on C++ members: under it, a 32-bit C host sees the
 * objects as opaque and uses the flat API (clang and mingw-w64 give C the tables as well). */
#if defined(__cplusplus) || !defined(_MSC_VER) || defined(__clang__) || !defined(_M_IX86)
#define PROCMSG_HAS_C_TABLES 1
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of CreatePipe and SendData, and the code passed to OnConnectFailed. Causes and
 * usual fixes of each: docs/troubleshooting.md (installed in share/doc/VexlorProcMsgHelper/).
 * ProcMsgResultText gives the text of each. */
typedef int32_t ProcMsgResult;

enum {
    ProcMsgOk = 0,                /* pipe created; message written */
    ProcMsgNotSent = 1,           /* not connected, too long, or a write failed */
    ProcMsgNullArgument = 2,      /* data or name buffer is null */
    ProcMsgNotInitialised = 3,    /* Init was not called */
    ProcMsgConnectFailed = 4,     /* server: no client in 30 s, greeting refused */
    ProcMsgNoPipeName = 5,        /* no short name was made (buffer too small) */
    ProcMsgNullPipePath = 6,      /* internal: no pipe path */
    ProcMsgNoSecurityMemory = 7,  /* no memory for the pipe's access list */
    ProcMsgAccessListNotSet = 8,  /* the pipe's access list was not set */
    ProcMsgCreatePipeFailed = 9,  /* CreateNamedPipeA failed */
    ProcMsgTransportMissing = 11, /* both: no memory or no window to connect */
    ProcMsgNoSuchPipe = 12,       /* client: no pipe of that name, or it is busy */
    ProcMsgOpenPipeFailed = 13,   /* client: open failed, another user's server, or no greeting */
    ProcMsgWrongThread = 28,      /* CreatePipe called off the owning thread */

    /* Causes: the finer reason behind a failure, as ProcMsgServerLastCause and
     * ProcMsgClientLastCause tell it. No operation returns them and no observer receives them,
     * so the codes above keep their meaning; ProcMsgResultText gives their text too. */
    ProcMsgConnectTimedOut = 14, /* under 4: no client connected within the connect wait */
    ProcMsgGreetingRefused = 15, /* under 4: the client's first message was not the greeting;
                                    most often the two builds' settings differ */
    ProcMsgGreetingMissing = 16, /* under 4: the client sent no greeting within 5 s, or left */
    ProcMsgConnectError = 17,    /* under 4: the wait for a client failed */
    ProcMsgNoWindow = 18,        /* under 11 or WaitConnect 0: no hidden window on this thread */
    ProcMsgNoThread = 19,        /* under 11 or WaitConnect 0: no worker thread could start */
    ProcMsgNoMemory = 20,        /* under 1, 11 or WaitConnect 0: out of memory */
    ProcMsgTooLong = 21,         /* under 1: longer than ProcMsgMaxMessageLength, or negative */
    ProcMsgNotConnected = 22,    /* under 1: no open connection (never, closed, or ended) */
    ProcMsgPeerGone = 23,        /* under 1, or Connect 0: the peer has closed its end */
    ProcMsgSendTimedOut = 24,    /* under 1: the peer read nothing within the send bound; the
                                    channel ends */
    ProcMsgWriteFailed = 25,     /* under 1: the write failed for another reason */
    ProcMsgPipeBusy = 26,        /* under 12: another client held the pipe past the busy wait */
    ProcMsgServerOtherUser = 27  /* under 13: the server runs as another user; refused */
};

/* The longest message the peer accepts, in bytes. */
enum { ProcMsgMaxMessageLength = 65526 };

/* A short English text for any result code or cause, such as "no such pipe"; for a number
 * that is neither, "unknown result code". The text is static: never free it. Export 5. */
const char* PROCMSG_CALL ProcMsgResultText(ProcMsgResult code);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus

class IServerProcMsgObject;
class IClientProcMsgObject;

/* Implemented by the host to hear from a server object. Calls arrive on the thread that
 * drives the object. object is the pointer CreateServerProcMsgObject returned, so one
 * observer can serve several objects. Observers may add or remove observers, themselves
 * included, from inside a call. */
class IServerProcMsgObjectEventHandler {
  public:
    /* slot 0: a client connected and passed the greeting; SendData works from now on. */
    virtual void OnConnected(IServerProcMsgObject* object) = 0;
    /* slot 1: the connection attempt started by WaitConnect failed (code 4 or 11). A connection
     * the object still holds is not touched by it. */
    virtual void OnConnectFailed(IServerProcMsgObject* object, ProcMsgResult code) = 0;
    /* slot 2: the pipe broke: the client went away, or ClosePipe was called. */
    virtual void OnDisconnected(IServerProcMsgObject* object) = 0;
    /* slot 3: one message arrived. data is valid only during the call: copy what you keep. */
    virtual void OnReceive(IServerProcMsgObject* object, int32_t length, const void* data) = 0;

  protected:
    ~IServerProcMsgObjectEventHandler() = default;
};

/* The same for a client object. */
class IClientProcMsgObjectEventHandler {
  public:
    /* slot 0: Connect opened the pipe and sent the greeting; called before Connect returns. It
     * does not mean that the server accepted the greeting: a refused client hears
     * OnDisconnected later. */
    virtual void OnConnected(IClientProcMsgObject* object) = 0;
    /* slot 1: Connect failed (code 11, 12 or 13; 13 also when the greeting could not be
     * written); called before Connect returns. */
    virtual void OnConnectFailed(IClientProcMsgObject* object, ProcMsgResult code) = 0;
    /* slot 2: the pipe broke: the server went away or refused the greeting, or ClosePipe was
     * called. */
    virtual void OnDisconnected(IClientProcMsgObject* object) = 0;
    /* slot 3: one message arrived. data is valid only during the call: copy what you keep. */
    virtual void OnReceive(IClientProcMsgObject* object, int32_t length, const void* data) = 0;

  protected:
    ~IClientProcMsgObjectEventHandler() = default;
};

/* The main process's end of the channel. Never delete it: give it back with
 * ReleaseServerProcMsgObject. */
class IServerProcMsgObject {
  public:
    /* slot 0: prepares the object; call it once before anything else. Returns 1. */
    virtual int32_t Init() = 0;
    /* slot 1: writes the short pipe name (at most 13 characters and a zero; give 16 bytes or
     * more) to nameOut and creates the pipe. Returns ProcMsgOk, or 2, 3, 5, 7, 8, 9 (5, with
     * nothing written and no pipe made, for a buffer too small for the whole name), or 28 off the
     * owning thread. Several server objects may be between CreatePipe and their outcome at once,
     * each with its own pipe. */
    virtual ProcMsgResult CreatePipe(char* nameOut, uint32_t size) = 0;
    /* slot 2: starts waiting (up to 30 s) for the client on the pipe of the latest CreatePipe.
     * Returns 1 when the wait started, 0 before Init or when it could not be started (nothing
     * is reported then; the last cause says why). The outcome arrives as OnConnected or
     * OnConnectFailed. A running attempt is ended first, unreported. CreatePipe and WaitConnect
     * may listen again at any time: a connection still open stays (a failed attempt leaves it
     * alone) until the new one arrives, and then goes first: its messages already received and
     * its OnDisconnected come before the new OnConnected. */
    virtual int32_t WaitConnect() = 0;
    /* slot 3: closes the connection there is now; OnDisconnected follows from the message loop,
     * before any event of a later connection. An attempt still running goes on, and the
     * connection it brings is usable like any other. */
    virtual void ClosePipe() = 0;
    /* slot 4: 1 while connected and not closed, else 0. Stays 1 after the peer left until
     * ClosePipe. */
    virtual int32_t IsConnected() = 0;
    /* slot 5: sends one message of at most ProcMsgMaxMessageLength bytes; blocks until it is
     * written, at most 5 s for each of its two writes (then ProcMsgNotSent). Returns ProcMsgOk,
     * ProcMsgNotSent, ProcMsgNullArgument or ProcMsgNotInitialised. */
    virtual ProcMsgResult SendData(int32_t length, const void* data) = 0;
    /* slot 6: registers an observer (once, however often it is added). It is borrowed, not
     * owned. */
    virtual void AddEvent(IServerProcMsgObjectEventHandler* handler) = 0;
    /* slot 7: withdraws an observer; it is not called again. */
    virtual void RemoveEvent(IServerProcMsgObjectEventHandler* handler) = 0;
    /* slots 8 to 11: call every observer as if the event had happened. */
    virtual void FireConnected() = 0;
    virtual void FireConnectFailed(ProcMsgResult code) = 0;
    virtual void FireReceive(int32_t length, const void* data) = 0;
    virtual void FireDisconnected() = 0;

  protected:
    ~IServerProcMsgObject() = default;
};

/* The game process's end of the channel. Never delete it: give it back with
 * ReleaseClientProcMsgObject. */
class IClientProcMsgObject {
  public:
    /* slot 0: prepares the object; call it once before anything else. Returns 1. */
    virtual int32_t Init() = 0;
    /* slot 1: opens the server's pipe by its short name. OnConnected or OnConnectFailed has
     * been called when it returns. Returns 1 when connected and the greeting was sent (exactly
     * when OnConnected was called), else 0 (also, with no observer call, for a null name or
     * before Init). OnConnected means the pipe is open and the greeting written, not that the
     * server accepted it: a server that refuses it hangs up, and OnDisconnected follows. A
     * connection the object still holds, or one closed whose end the message loop has not
     * delivered yet, ends first: its messages already received and its OnDisconnected are
     * delivered inside Connect, before the new outcome. */
    virtual int32_t Connect(const char* shortName) = 0;
    /* slot 2: closes the connection; OnDisconnected follows from the message loop (or from the
     * next Connect, if that comes first). */
    virtual void ClosePipe() = 0;
    /* slot 3: 1 while connected and not closed, else 0. Stays 1 after the peer left until
     * ClosePipe. */
    virtual int32_t IsConnected() = 0;
    /* slot 4: sends one message of at most ProcMsgMaxMessageLength bytes; blocks until it is
     * written, at most 5 s for each of its two writes (then ProcMsgNotSent). Returns ProcMsgOk,
     * ProcMsgNotSent, ProcMsgNullArgument or ProcMsgNotInitialised. */
    virtual ProcMsgResult SendData(int32_t length, const void* data) = 0;
    /* slot 5: registers an observer (once, however often it is added). It is borrowed, not
     * owned. */
    virtual void AddEvent(IClientProcMsgObjectEventHandler* handler) = 0;
    /* slot 6: withdraws an observer; it is not called again. */
    virtual void RemoveEvent(IClientProcMsgObjectEventHandler* handler) = 0;

  protected:
    ~IClientProcMsgObject() = default;
};

#else /* C */

typedef struct IServerProcMsgObject IServerProcMsgObject;
typedef struct IClientProcMsgObject IClientProcMsgObject;

#ifdef PROCMSG_HAS_C_TABLES
/* The interfaces as C sees them: a pointer to the table, then the object's own data. The
 * slots and their meaning are those of the C++ declarations above. GCC applies __thiscall to
 * these C function pointers as asked, but warns that they are no class members. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#endif
typedef struct IServerProcMsgObjectEventHandler IServerProcMsgObjectEventHandler;
typedef struct IClientProcMsgObjectEventHandler IClientProcMsgObjectEventHandler;

typedef struct IServerProcMsgObjectEventHandlerVtbl {
    void(PROCMSG_METHOD* OnConnected)(IServerProcMsgObjectEventHandler* self,
                                      IServerProcMsgObject* object);
    void(PROCMSG_METHOD* OnConnectFailed)(IServerProcMsgObjectEventHandler* self,
                                          IServerProcMsgObject* object, ProcMsgResult code);
    void(PROCMSG_METHOD* OnDisconnected)(IServerProcMsgObjectEventHandler* self,
                                         IServerProcMsgObject* object);
    void(PROCMSG_METHOD* OnReceive)(IServerProcMsgObjectEventHandler* self,
                                    IServerProcMsgObject* object, int32_t length, const void* data);
} IServerProcMsgObjectEventHandlerVtbl;
struct IServerProcMsgObjectEventHandler {
    const IServerProcMsgObjectEventHandlerVtbl* vtbl;
};

typedef struct IClientProcMsgObjectEventHandlerVtbl {
    void(PROCMSG_METHOD* OnConnected)(IClientProcMsgObjectEventHandler* self,
                                      IClientProcMsgObject* object);
    void(PROCMSG_METHOD* OnConnectFailed)(IClientProcMsgObjectEventHandler* self,
                                          IClientProcMsgObject* object, ProcMsgResult code);
    void(PROCMSG_METHOD* OnDisconnected)(IClientProcMsgObjectEventHandler* self,
                                         IClientProcMsgObject* object);
    void(PROCMSG_METHOD* OnReceive)(IClientProcMsgObjectEventHandler* self,
                                    IClientProcMsgObject* object, int32_t length, const void* data);
} IClientProcMsgObjectEventHandlerVtbl;
struct IClientProcMsgObjectEventHandler {
    const IClientProcMsgObjectEventHandlerVtbl* vtbl;
};

typedef struct IServerProcMsgObjectVtbl {
    int32_t(PROCMSG_METHOD* Init)(IServerProcMsgObject* self);
    ProcMsgResult(PROCMSG_METHOD* CreatePipe)(IServerProcMsgObject* self, char* nameOut,
                                              uint32_t size);
    int32_t(PROCMSG_METHOD* WaitConnect)(IServerProcMsgObject* self);
    void(PROCMSG_METHOD* ClosePipe)(IServerProcMsgObject* self);
    int32_t(PROCMSG_METHOD* IsConnected)(IServerProcMsgObject* self);
    ProcMsgResult(PROCMSG_METHOD* SendData)(IServerProcMsgObject* self, int32_t length,
                                            const void* data);
    void(PROCMSG_METHOD* AddEvent)(IServerProcMsgObject* self,
                                   IServerProcMsgObjectEventHandler* handler);
    void(PROCMSG_METHOD* RemoveEvent)(IServerProcMsgObject* self,
                                      IServerProcMsgObjectEventHandler* handler);
    void(PROCMSG_METHOD* FireConnected)(IServerProcMsgObject* self);
    void(PROCMSG_METHOD* FireConnectFailed)(IServerProcMsgObject* self, ProcMsgResult code);
    void(PROCMSG_METHOD* FireReceive)(IServerProcMsgObject* self, int32_t length, const void* data);
    void(PROCMSG_METHOD* FireDisconnected)(IServerProcMsgObject* self);
} IServerProcMsgObjectVtbl;
struct IServerProcMsgObject {
    const IServerProcMsgObjectVtbl* vtbl;
};

typedef struct IClientProcMsgObjectVtbl {
    int32_t(PROCMSG_METHOD* Init)(IClientProcMsgObject* self);
    int32_t(PROCMSG_METHOD* Connect)(IClientProcMsgObject* self, const char* shortName);
    void(PROCMSG_METHOD* ClosePipe)(IClientProcMsgObject* self);
    int32_t(PROCMSG_METHOD* IsConnected)(IClientProcMsgObject* self);
    ProcMsgResult(PROCMSG_METHOD* SendData)(IClientProcMsgObject* self, int32_t length,
                                            const void* data);
    void(PROCMSG_METHOD* AddEvent)(IClientProcMsgObject* self,
                                   IClientProcMsgObjectEventHandler* handler);
    void(PROCMSG_METHOD* RemoveEvent)(IClientProcMsgObject* self,
                                      IClientProcMsgObjectEventHandler* handler);
} IClientProcMsgObjectVtbl;
struct IClientProcMsgObject {
    const IClientProcMsgObjectVtbl* vtbl;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif /* PROCMSG_HAS_C_TABLES */

#endif /* __cplusplus */

#ifdef __cplusplus
extern "C" {
#endif

/* The four exports, by name and by ordinal (1 to 4). A release only queues the teardown: it
 * happens when the loading thread next dispatches its messages, and observers are not told.
 * Treat the pointer as gone once released. Before FreeLibrary, release every object and
 * dispatch the queued messages. A release returns nonzero when the teardown was queued. */
IServerProcMsgObject* PROCMSG_CALL CreateServerProcMsgObject(void);
IClientProcMsgObject* PROCMSG_CALL CreateClientProcMsgObject(void);
int32_t PROCMSG_CALL ReleaseServerProcMsgObject(IServerProcMsgObject* object);
int32_t PROCMSG_CALL ReleaseClientProcMsgObject(IClientProcMsgObject* object);

/* For hosts that load the DLL with LoadLibraryA and GetProcAddress. */
typedef IServerProcMsgObject*(PROCMSG_CALL* CreateServerProcMsgObjectFn)(void);
typedef IClientProcMsgObject*(PROCMSG_CALL* CreateClientProcMsgObjectFn)(void);
typedef int32_t(PROCMSG_CALL* ReleaseServerProcMsgObjectFn)(IServerProcMsgObject* object);
typedef int32_t(PROCMSG_CALL* ReleaseClientProcMsgObjectFn)(IClientProcMsgObject* object);

/* The flat API: exports 5 to 28, after the four above. Create and release with the four; every
 * other call of an object is a function here that takes the object first and does what the
 * interface slot of the same name does, with the same results. A null object does nothing and
 * returns ProcMsgNullArgument, or 0 where the slot returns 1 or 0. The same thread rules hold.
 *
 * Observers: a struct of callbacks and a context pointer that every callback receives first.
 * AddCallbacks copies the struct (a null member is skipped); RemoveCallbacks withdraws the
 * registration whose members all equal the given ones. Adding equal callbacks twice registers
 * them once. Registrations go with the object's release. */
typedef struct ProcMsgServerCallbacks {
    void* context;
    void(PROCMSG_CALL* OnConnected)(void* context, IServerProcMsgObject* object);
    void(PROCMSG_CALL* OnConnectFailed)(void* context, IServerProcMsgObject* object,
                                        ProcMsgResult code);
    void(PROCMSG_CALL* OnDisconnected)(void* context, IServerProcMsgObject* object);
    void(PROCMSG_CALL* OnReceive)(void* context, IServerProcMsgObject* object, int32_t length,
                                  const void* data);
} ProcMsgServerCallbacks;

typedef struct ProcMsgClientCallbacks {
    void* context;
    void(PROCMSG_CALL* OnConnected)(void* context, IClientProcMsgObject* object);
    void(PROCMSG_CALL* OnConnectFailed)(void* context, IClientProcMsgObject* object,
                                        ProcMsgResult code);
    void(PROCMSG_CALL* OnDisconnected)(void* context, IClientProcMsgObject* object);
    void(PROCMSG_CALL* OnReceive)(void* context, IClientProcMsgObject* object, int32_t length,
                                  const void* data);
} ProcMsgClientCallbacks;

int32_t PROCMSG_CALL ProcMsgServerInit(IServerProcMsgObject* server);
ProcMsgResult PROCMSG_CALL ProcMsgServerCreatePipe(IServerProcMsgObject* server, char* nameOut,
                                                   uint32_t size);
int32_t PROCMSG_CALL ProcMsgServerWaitConnect(IServerProcMsgObject* server);
void PROCMSG_CALL ProcMsgServerClosePipe(IServerProcMsgObject* server);
int32_t PROCMSG_CALL ProcMsgServerIsConnected(IServerProcMsgObject* server);
ProcMsgResult PROCMSG_CALL ProcMsgServerSendData(IServerProcMsgObject* server, int32_t length,
                                                 const void* data);
/* 1 when registered (or already registered), 0 for a null object or struct, or without
 * memory. */
int32_t PROCMSG_CALL ProcMsgServerAddCallbacks(IServerProcMsgObject* server,
                                               const ProcMsgServerCallbacks* callbacks);
void PROCMSG_CALL ProcMsgServerRemoveCallbacks(IServerProcMsgObject* server,
                                               const ProcMsgServerCallbacks* callbacks);
void PROCMSG_CALL ProcMsgServerFireConnected(IServerProcMsgObject* server);
void PROCMSG_CALL ProcMsgServerFireConnectFailed(IServerProcMsgObject* server, ProcMsgResult code);
void PROCMSG_CALL ProcMsgServerFireReceive(IServerProcMsgObject* server, int32_t length,
                                           const void* data);
void PROCMSG_CALL ProcMsgServerFireDisconnected(IServerProcMsgObject* server);
/* The cause of the object's latest failure: a failed CreatePipe, WaitConnect 0, a SendData
 * that did not return ProcMsgOk, or an OnConnectFailed (ask inside the callback). One of the
 * causes above, or the failure's own code when there is nothing finer to say; ProcMsgOk before
 * the first failure. A success leaves it as it was. */
ProcMsgResult PROCMSG_CALL ProcMsgServerLastCause(IServerProcMsgObject* server);
/* The process id of the connected client, as the system reports it for the pipe; 0 when not
 * connected or when the system cannot tell. */
uint32_t PROCMSG_CALL ProcMsgServerClientProcessId(IServerProcMsgObject* server);

int32_t PROCMSG_CALL ProcMsgClientInit(IClientProcMsgObject* client);
int32_t PROCMSG_CALL ProcMsgClientConnect(IClientProcMsgObject* client, const char* shortName);
void PROCMSG_CALL ProcMsgClientClosePipe(IClientProcMsgObject* client);
int32_t PROCMSG_CALL ProcMsgClientIsConnected(IClientProcMsgObject* client);
ProcMsgResult PROCMSG_CALL ProcMsgClientSendData(IClientProcMsgObject* client, int32_t length,
                                                 const void* data);
int32_t PROCMSG_CALL ProcMsgClientAddCallbacks(IClientProcMsgObject* client,
                                               const ProcMsgClientCallbacks* callbacks);
void PROCMSG_CALL ProcMsgClientRemoveCallbacks(IClientProcMsgObject* client,
                                               const ProcMsgClientCallbacks* callbacks);
/* As for the server; Connect 0 and OnConnectFailed count as failures. */
ProcMsgResult PROCMSG_CALL ProcMsgClientLastCause(IClientProcMsgObject* client);
/* The process id of the server at the other end of the open pipe; 0 when not connected or when
 * the system cannot tell. */
uint32_t PROCMSG_CALL ProcMsgClientServerProcessId(IClientProcMsgObject* client);

#ifdef __cplusplus
}
#endif

#endif
