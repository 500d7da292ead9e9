/* A C host of VexlorProcMsgHelper.dll that uses nothing but the public header: a server driven
 * through the flat API with callbacks and a client driven through the C view of its interface
 * table, with an observer of its own table, connect in one process and carry messages both
 * ways; then the failures a host meets are told apart by their causes. It needs no C runtime,
 * so mingw-w64 and clang in MSVC mode build the same file. Prints "c host: exchange complete"
 * and exits 0 when every check held; otherwise names the first check that failed. */
#include <VexlorProcMsgHelper.h>

#include <stdint.h>

#include "../../examples/msvc/HostSystemCalls.h"

/* The system's GENERIC_READ (0x80000000) and GENERIC_WRITE (0x40000000) bits together. */
#define GENERIC_READ_WRITE 0xC0000000u
#define OPEN_EXISTING 3u
#define BOUND_MS 20000u

/* Counts the length by hand, as there is no C runtime to supply strlen. */
static void Print(const char* text) {
    uint32_t length = 0;
    uint32_t written = 0;
    while (text[length])
        ++length;
    WriteFile(GetStdHandle(HOST_STD_OUTPUT), text, length, &written, 0);
}

static void PrintNumber(int32_t value) {
    /* Ten digits, a sign and the terminating zero are the most that an int32_t needs. */
    char digits[12];
    int i = 11;
    uint32_t rest = value < 0 ? (uint32_t)-value : (uint32_t)value;
    digits[i] = 0;
    /* The digits come out last first, so they are stored backwards from the end of the buffer: 42
       stores 2, then 4, and Print starts at the 4. Testing after the first pass gives the value 0
       its one digit. */
    do {
        digits[--i] = (char)('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (value < 0)
        digits[--i] = '-';
    Print(digits + i);
}

/* A failed check does not end the run: it is counted here, and main turns any count above 0 into
   exit code 1. */
static int failures = 0;

static void Check(int holds, const char* what) {
    if (holds)
        return;
    Print("c host: check failed: ");
    Print(what);
    Print("\n");
    ++failures;
}

/* Prints the cause found and the one expected, by number, then lets Check(0, ...) name the check
   and count the failure, so both kinds of check end up in the same counter. */
static void CheckCause(ProcMsgResult cause, ProcMsgResult expected, const char* what) {
    if (cause == expected)
        return;
    Print("c host: cause ");
    PrintNumber(cause);
    Print(" (");
    Print(ProcMsgResultText(cause));
    Print(") instead of ");
    PrintNumber(expected);
    Print(": ");
    Check(0, what);
}

static int SameBytes(const void* a, const char* b, int32_t length) {
    const char* bytes = (const char*)a;
    int32_t i;
    for (i = 0; i < length; ++i)
        if (bytes[i] != b[i])
            return 0;
    return 1;
}

/* Tries part at each position of text. An empty text contains nothing, not even an empty part,
   because the loop never starts. */
static int Contains(const char* text, const char* part) {
    const char* start;
    for (start = text; *start; ++start) {
        const char* t = start;
        const char* p = part;
        /* The end of text also stops the match: its zero differs from whatever character of part
           is still to be matched. */
        while (*p && *t == *p) {
            ++t;
            ++p;
        }
        if (!*p)
            return 1;
    }
    return 0;
}

/* What one end saw. */
typedef struct EndLog {
    /* Counts only events that name the expected object. The counters double as the flags that
       PumpUntil watches. */
    int connected;
    int failed;
    ProcMsgResult lastCode;
    /* The cause as read while the failure callback is still running, kept apart so that it can be
       checked separately from the cause read afterwards. */
    ProcMsgResult causeInCallback;
    int disconnected;
    int received;
    /* Messages whose object, length and bytes all matched. Since received counts the others too,
       the two differ when a wrong message arrived. */
    int intact;
    const char* expected;
    int32_t expectedLength;
    /* The object that callbacks are expected to name, compared by address. It has to be set before
       the callbacks are registered. */
    void* object;
} EndLog;

static EndLog serverLog;
static EndLog clientLog;
static int condemnedEnded = 0;

/* Both texts are sent with sizeof, so the terminating zero travels too: 27 characters make a
   message of 28 bytes. */
static const char toServer[] = "hello from the game process";
static const char toClient[] = "hello from the main process";
/* One byte more than the longest message, the smallest size that must be refused. */
static char tooLong[ProcMsgMaxMessageLength + 1];

static void Note(EndLog* log, void* object, int32_t length, const void* data) {
    ++log->received;
    /* The length is compared before the bytes: SameBytes reads length bytes from both sides, and a
       longer message would take it past the end of the expected text. */
    if (object == log->object && length == log->expectedLength &&
        SameBytes(data, log->expected, length))
        ++log->intact;
}

/* The server's callbacks: plain functions with the context first. */
static void PROCMSG_CALL ServerConnected(void* context, IServerProcMsgObject* object) {
    EndLog* log = (EndLog*)context;
    if (object == log->object)
        ++log->connected;
}
static void PROCMSG_CALL ServerConnectFailed(void* context, IServerProcMsgObject* object,
                                             ProcMsgResult code) {
    EndLog* log = (EndLog*)context;
    ++log->failed;
    log->lastCode = code;
    log->causeInCallback = ProcMsgServerLastCause(object);
}
static void PROCMSG_CALL ServerDisconnected(void* context, IServerProcMsgObject* object) {
    (void)object;
    ++((EndLog*)context)->disconnected;
}
static void PROCMSG_CALL ServerReceived(void* context, IServerProcMsgObject* object,
                                        int32_t length, const void* data) {
    Note((EndLog*)context, object, length, data);
}

/* The client's observer: a table of the interface's four slots in their order, and an object
 * whose first member points to it. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#endif
/* A table method receives the observer itself instead of a context pointer, so these four write
   straight to clientLog. */
static void PROCMSG_METHOD ClientConnected(IClientProcMsgObjectEventHandler* self,
                                           IClientProcMsgObject* object) {
    (void)self;
    if (object == clientLog.object)
        ++clientLog.connected;
}
static void PROCMSG_METHOD ClientConnectFailed(IClientProcMsgObjectEventHandler* self,
                                               IClientProcMsgObject* object,
                                               ProcMsgResult code) {
    (void)self;
    ++clientLog.failed;
    clientLog.lastCode = code;
    clientLog.causeInCallback = ProcMsgClientLastCause(object);
}
static void PROCMSG_METHOD ClientDisconnected(IClientProcMsgObjectEventHandler* self,
                                              IClientProcMsgObject* object) {
    (void)self;
    (void)object;
    ++clientLog.disconnected;
}
static void PROCMSG_METHOD ClientReceived(IClientProcMsgObjectEventHandler* self,
                                          IClientProcMsgObject* object, int32_t length,
                                          const void* data) {
    (void)self;
    Note(&clientLog, object, length, data);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

/* The slots are filled by position. ClientConnected and ClientDisconnected share a signature, so
   the compiler would not notice if they were swapped. */
static const IClientProcMsgObjectEventHandlerVtbl clientObserverTable = {
    ClientConnected, ClientConnectFailed, ClientDisconnected, ClientReceived};
/* Exchange releases the client with this observer still added, so it must outlive that function;
   static storage sees to it. */
static IClientProcMsgObjectEventHandler clientObserver = {&clientObserverTable};

/* A second server's callbacks: only its failure matters. */
static void PROCMSG_CALL CondemnedFailed(void* context, IServerProcMsgObject* object,
                                         ProcMsgResult code) {
    EndLog* log = (EndLog*)context;
    log->lastCode = code;
    log->causeInCallback = ProcMsgServerLastCause(object);
    ++log->failed;
    /* Set last, once the log is filled in: RefusedGreeting waits for this flag and then reads the
       log. */
    condemnedEnded = 1;
}

/* Empties this thread's queue without waiting. The library posts to its own hidden windows, so
   what it has queued waits until this thread dispatches it. */
static void Pump(void) {
    HostMsg msg;
    while (PeekMessageA(&msg, 0, 0, 0, HOST_PEEK_REMOVE))
        DispatchMessageA(&msg);
}

/* Dispatches messages until *flag is set or the bound passes; nonzero when it was set. */
static int PumpUntil(const int* flag) {
    /* Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFFF0
       to 0x10 is 0x20, or 32 ms. A flag that is already set returns 1 without dispatching
       anything. */
    const uint32_t start = GetTickCount();
    while (!*flag) {
        if (GetTickCount() - start > BOUND_MS)
            return 0;
        /* Sleeps until a message comes, but for 50 ms at most, so that the bound is still looked
           at when none does. */
        MsgWaitForMultipleObjects(0, 0, 0, 50, HOST_WAKE_ALL_INPUT);
        Pump();
    }
    return 1;
}

/* The exchange: connect, a message each way, the peers' process ids, and the causes of the
 * failed sends on both sides, then close and release. */
static void Exchange(void) {
    IServerProcMsgObject* server = CreateServerProcMsgObject();
    IClientProcMsgObject* client = CreateClientProcMsgObject();
    ProcMsgServerCallbacks callbacks;
    char name[32];
    /* Both ends live in this process, so each must report this id as its peer's. */
    const uint32_t self = GetCurrentProcessId();

    Check(server && client, "both objects created");
    if (!server || !client)
        return;
    /* The logs are filled in before any callback is registered, because the callbacks compare what
       they are given with these fields. */
    serverLog.object = server;
    serverLog.expected = toServer;
    serverLog.expectedLength = (int32_t)sizeof toServer;
    clientLog.object = client;
    clientLog.expected = toClient;
    clientLog.expectedLength = (int32_t)sizeof toClient;

    callbacks.context = &serverLog;
    callbacks.OnConnected = ServerConnected;
    callbacks.OnConnectFailed = ServerConnectFailed;
    callbacks.OnDisconnected = ServerDisconnected;
    callbacks.OnReceive = ServerReceived;
    Check(ProcMsgServerInit(server) == 1, "server Init");
    Check(ProcMsgServerAddCallbacks(server, &callbacks) == 1, "server callbacks added");
    /* Adding the same callbacks again is accepted but must not register them twice: a double
       registration would make the connected count 2 further down. */
    Check(ProcMsgServerAddCallbacks(server, &callbacks) == 1, "server callbacks added again");
    CheckCause(ProcMsgServerLastCause(server), ProcMsgOk, "no failure yet");
    Check(ProcMsgServerSendData(server, 3, "abc") == ProcMsgNotSent, "send before connecting");
    CheckCause(ProcMsgServerLastCause(server), ProcMsgNotConnected, "send before connecting");
    Check(ProcMsgServerClientProcessId(server) == 0, "no client process before connecting");
    /* CreatePipe writes the pipe's name into name; the client needs it for its Connect. */
    Check(ProcMsgServerCreatePipe(server, name, sizeof name) == ProcMsgOk, "CreatePipe");
    /* WaitConnect starts the attempt and returns. It could not block here, because the client that
       it waits for connects later on this same thread. */
    Check(ProcMsgServerWaitConnect(server) == 1, "WaitConnect");

    Check(client->vtbl->Init(client) == 1, "client Init through its table");
    client->vtbl->AddEvent(client, &clientObserver);
    Check(client->vtbl->Connect(client, name) == 1, "client Connect through its table");
    /* Nothing is pumped between Connect and this check: the client reports its connection during
       the call. The server's event comes through the message queue, so the next check pumps for
       it. */
    Check(clientLog.connected == 1, "client OnConnected before Connect returned");
    Check(PumpUntil(&serverLog.connected), "server OnConnected");
    Check(serverLog.connected == 1, "server callbacks registered once");

    Check(ProcMsgServerClientProcessId(server) == self, "the server's client is this process");
    Check(ProcMsgClientServerProcessId(client) == self, "the client's server is this process");

    Check(client->vtbl->SendData(client, (int32_t)sizeof toServer, toServer) == ProcMsgOk,
          "client SendData");
    Check(ProcMsgServerSendData(server, (int32_t)sizeof toClient, toClient) == ProcMsgOk,
          "server SendData");
    /* Waiting on intact instead of received means that a damaged message runs into the bound and
       fails here. */
    Check(PumpUntil(&serverLog.intact), "the server received the client's message intact");
    Check(PumpUntil(&clientLog.intact), "the client received the server's message intact");
    /* An extra message would leave intact satisfied; the exact counts rule it out. */
    Check(serverLog.received == 1 && clientLog.received == 1, "one message each way");

    Check(ProcMsgClientSendData(client, (int32_t)sizeof tooLong, tooLong) == ProcMsgNotSent,
          "a message too long");
    CheckCause(ProcMsgClientLastCause(client), ProcMsgTooLong, "a message too long");
    /* The refused message is turned away before it harms the connection, which the close below
       still needs to be open. */
    Check(client->vtbl->IsConnected(client) == 1, "a message too long ends nothing");

    /* One close gives two events: the server learns that its client has gone, and the client is
       told of its own close. */
    client->vtbl->ClosePipe(client);
    Check(PumpUntil(&serverLog.disconnected), "the server saw the client go");
    Check(PumpUntil(&clientLog.disconnected), "the client saw its own close");
    Check(ProcMsgClientSendData(client, 3, "abc") == ProcMsgNotSent, "send after close");
    CheckCause(ProcMsgClientLastCause(client), ProcMsgNotConnected, "send after close");
    /* The server has not closed its own end yet, so its cause is ProcMsgPeerGone, while the
       client, which did close, gets ProcMsgNotConnected. */
    Check(ProcMsgServerSendData(server, 3, "abc") == ProcMsgNotSent, "send to a client gone");
    CheckCause(ProcMsgServerLastCause(server), ProcMsgPeerGone, "send to a client gone");
    ProcMsgServerClosePipe(server);
    Check(ProcMsgServerClientProcessId(server) == 0, "no client process after the close");

    ProcMsgServerRemoveCallbacks(server, &callbacks);
    /* Raises the event by hand after the removal. Were the callbacks still registered, the count
       would go from 1 to 2. */
    ProcMsgServerFireConnected(server);
    Check(serverLog.connected == 1, "removed callbacks are not called");
    Check(ReleaseServerProcMsgObject(server) != 0, "server release queued");
    Check(ReleaseClientProcMsgObject(client) != 0, "client release queued");
    /* The releases above are only queued, as messages to the library's helper window. Pump carries
       them out before the next scenario makes its objects. */
    Pump();
}

/* A client with the wrong settings, played by raw writes: a frame that decrypts to anything but
 * the greeting. The server's cause says so, inside its OnConnectFailed. */
static void RefusedGreeting(void) {
    /* Static storage starts the log zeroed, so only the callback can have filled in what is
       checked below. */
    static EndLog log;
    /* The first number is the size of the body: 15 characters and the terminating zero make 16
       bytes. */
    static const uint32_t head[3] = {16, 0, 0};
    static const char body[16] = "not a greeting!";
    IServerProcMsgObject* server = CreateServerProcMsgObject();
    ProcMsgServerCallbacks callbacks = {0, 0, 0, 0, 0};
    /* The name that CreatePipe gives is only the end of the pipe's path; a raw open has to put
       this prefix in front. */
    static const char prefix[] = "\\\\.\\PIPE\\VEXLOR";
    char name[32];
    char path[64];
    int at;
    int i;
    void* pipe;
    uint32_t written = 0;

    callbacks.context = &log;
    callbacks.OnConnectFailed = CondemnedFailed;
    Check(ProcMsgServerInit(server) == 1, "second server Init");
    Check(ProcMsgServerAddCallbacks(server, &callbacks) == 1, "second server callbacks");
    Check(ProcMsgServerCreatePipe(server, name, sizeof name) == ProcMsgOk, "second CreatePipe");
    Check(ProcMsgServerWaitConnect(server) == 1, "second WaitConnect");
    /* Joins prefix and name by hand, with at carrying the position from one loop to the next. The
       prefix has 15 characters and name at most 31, so with the terminating zero path needs no
       more than 47 of its 64 bytes. */
    for (at = 0; prefix[at]; ++at)
        path[at] = prefix[at];
    for (i = 0; name[i]; ++i)
        path[at++] = name[i];
    path[at] = 0;
    pipe = CreateFileA(path, GENERIC_READ_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
    /* CreateFileA reports failure as INVALID_HANDLE_VALUE, which is -1, and not as null. */
    Check(pipe != (void*)(intptr_t)-1, "raw open of the pipe");
    Check(WriteFile(pipe, head, sizeof head, &written, 0) && written == sizeof head, "raw head");
    Check(WriteFile(pipe, body, sizeof body, &written, 0) && written == sizeof body, "raw body");
    Check(PumpUntil(&condemnedEnded), "the server's attempt ended");
    /* The code says only that connecting failed; the cause tells why. The cause must be readable
       inside the callback and still be the same after it. */
    Check(log.lastCode == ProcMsgConnectFailed, "the code stays ProcMsgConnectFailed");
    CheckCause(log.causeInCallback, ProcMsgGreetingRefused, "the cause inside the callback");
    CheckCause(ProcMsgServerLastCause(server), ProcMsgGreetingRefused, "the cause afterwards");
    CloseHandle(pipe);
    ReleaseServerProcMsgObject(server);
    Pump();
}

/* A client that finds no pipe: code 12 with its cause, and the null-object rules. */
static void NoSuchPipe(void) {
    IClientProcMsgObject* client = CreateClientProcMsgObject();
    /* The Connect to a missing pipe below fails while these callbacks are registered, so the
       library has to skip a null function instead of calling it. */
    ProcMsgClientCallbacks none = {0, 0, 0, 0, 0};
    /* The same name is used before and after Init. Only the cause tells the two refusals apart:
       first ProcMsgNotInitialised, then ProcMsgNoSuchPipe. */
    Check(ProcMsgClientConnect(client, "_p_0") == 0, "Connect before Init");
    CheckCause(ProcMsgClientLastCause(client), ProcMsgNotInitialised, "Connect before Init");
    Check(ProcMsgClientInit(client) == 1, "third client Init");
    Check(ProcMsgClientAddCallbacks(client, &none) == 1, "callbacks without functions");
    Check(ProcMsgClientConnect(client, "_p_0") == 0, "Connect to no pipe");
    CheckCause(ProcMsgClientLastCause(client), ProcMsgNoSuchPipe, "Connect to no pipe");
    Check(ProcMsgClientServerProcessId(client) == 0, "no server process without a pipe");
    Check(ProcMsgClientSendData(0, 1, "x") == ProcMsgNullArgument, "a null object");
    Check(ProcMsgClientAddCallbacks(client, 0) == 0, "null callbacks");
    ReleaseClientProcMsgObject(client);
    Pump();
}

/* Every code and cause has a text of its own. */
static void Texts(void) {
    ProcMsgResult code;
    for (code = ProcMsgOk; code <= ProcMsgServerOtherUser; ++code) {
        const char* text = ProcMsgResultText(code);
        const int known = !Contains(text, "unknown result code");
        /* 10 is a gap in the numbering: there known must be 0, and for each other value in the
           range it must be 1. */
        Check(text != 0 && known == (code != 10), "a text for every code and cause");
    }
    Check(Contains(ProcMsgResultText(ProcMsgGreetingRefused), "settings differ"),
          "the greeting's cause names the settings");
    Check(Contains(ProcMsgResultText(-1), "unknown"), "an unknown code");
}

int main(void) {
    Texts();
    Exchange();
    NoSuchPipe();
    RefusedGreeting();
    Print(failures ? "c host: FAILED\n" : "c host: exchange complete\n");
    /* Ends the process with the result itself, as no C runtime is there to turn main's return
       value into an exit code. The return after it is not reached. */
    ExitProcess(failures ? 1u : 0u);
    return 0;
}
