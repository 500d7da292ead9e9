/*
 * Plays one sequence against real server and client objects while keeping its own book of what the
 * host did and what the observers heard, then compares the two. Steps enter through Do, observer
 * calls through Observer::Note and OnEvent, and both write into the Party they concern. Settle
 * dispatches messages until the book says that nothing is outstanding, and the Check methods turn
 * a mismatch into the verdict through Fail. At the end the objects are released, server first, and
 * threads, handles, windows and window classes are compared with the state before the run.
 */
#include "LifecycleWorld.h"
#include "PeerProgram.h"
#include "ResourceProbe.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr DWORD kSettleBoundMs = 2000; // what is due arrives well within this, or never
constexpr DWORD kQuietMs = 8;          // and nothing more came for this long
constexpr DWORD kPeerOpenBoundMs = 5000;
constexpr int kHoldingLooks = 15; // threads end a little after their object's release
constexpr int32_t kSmallMessage = 200;
constexpr int kFloodMessages = 200; // 13 MiB: far more than the pipe and the receiver hold
constexpr int kSendsAfterFlood = 3;
constexpr DWORD kReaderTakesMs = 50; // a reader reads and queues what waits in the pipe by then
constexpr char kNeverMadeName[] = "_p_1";
constexpr uint32_t kMagic = 0x4C594645;
constexpr size_t kHeadWords = 5; // magic, sender, connection, index, length

enum class Event { Connected, ConnectFailed, Disconnected, Receive };

// The top-level windows of this process: their class names go into classes.
BOOL CALLBACK NoteWindowClass(HWND window, LPARAM param) {
    // EnumWindows goes through the top-level windows of other processes too, so the process id is
    // compared first. Returning TRUE keeps the enumeration going.
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[64] = {};
    if (pid == GetCurrentProcessId() && GetClassNameA(window, name, sizeof name))
        reinterpret_cast<std::set<std::string>*>(param)->insert(name);
    return TRUE;
}

void NoteWindowClasses(std::set<std::string>* classes) {
    EnumWindows(&NoteWindowClass, reinterpret_cast<LPARAM>(classes));
}

// More threads, handles or windows than before.
bool Holds(const ResourceSample& after, const ResourceSample& before) {
    // A count that fell is no growth, so one kind going down cannot hide another going up.
    return after.threads > before.threads || after.handles > before.handles ||
           after.windows > before.windows;
}

// The head takes 20 bytes, and each later byte depends on its position, the sender and the index,
// so a shifted or mixed frame shows. For sender 1 and index 0, byte 20 is 20 * 31 + 7 = 627,
// stored as 115. ReadMessage recomputes the same pattern, so the two formulas must change
// together.
std::vector<uint8_t> MakeMessage(int sender, int connection, uint32_t index, int32_t length) {
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    const uint32_t head[kHeadWords] = {kMagic, uint32_t(sender), uint32_t(connection), index,
                                       uint32_t(length)};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = i < sizeof head ? reinterpret_cast<const uint8_t*>(head)[i]
                                   : uint8_t(i * 31 + uint32_t(sender) * 7 + index);
    return bytes;
}

// The head words of a whole, undamaged message, or false.
bool ReadMessage(const uint8_t* data, int32_t length, uint32_t head[kHeadWords]) {
    // The length is tested before the head is copied, as a shorter message would be read past its
    // end. The head's own length word must then match the length the observer was given.
    if (length < int32_t(sizeof(uint32_t) * kHeadWords))
        return false;
    std::memcpy(head, data, sizeof(uint32_t) * kHeadWords);
    if (head[0] != kMagic || head[4] != uint32_t(length))
        return false;
    for (int32_t i = int32_t(sizeof(uint32_t) * kHeadWords); i < length; ++i)
        if (data[i] != uint8_t(uint32_t(i) * 31 + head[1] * 7 + head[3]))
            return false;
    return true;
}

class SequenceRun;
struct Party;

// One class serves both interfaces, so a Party needs only one observer whichever kind of object it
// holds. The overloads reduce to Note, which is defined after SequenceRun because it calls into
// it.
class Observer : public IServerProcMsgObjectEventHandler, public IClientProcMsgObjectEventHandler {
  public:
    explicit Observer(Party& party) : party_(party) {}
    void OnConnected(IServerProcMsgObject*) override { Note(Event::Connected, 0, 0, nullptr); }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult code) override {
        Note(Event::ConnectFailed, code, 0, nullptr);
    }
    void OnDisconnected(IServerProcMsgObject*) override {
        Note(Event::Disconnected, 0, 0, nullptr);
    }
    void OnReceive(IServerProcMsgObject*, int32_t length, const void* data) override {
        Note(Event::Receive, 0, length, data);
    }
    void OnConnected(IClientProcMsgObject*) override { Note(Event::Connected, 0, 0, nullptr); }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult code) override {
        Note(Event::ConnectFailed, code, 0, nullptr);
    }
    void OnDisconnected(IClientProcMsgObject*) override {
        Note(Event::Disconnected, 0, 0, nullptr);
    }
    void OnReceive(IClientProcMsgObject*, int32_t length, const void* data) override {
        Note(Event::Receive, 0, length, data);
    }

  private:
    void Note(Event event, int32_t code, int32_t length, const void* data);
    Party& party_;
};

// One server attempt, from WaitConnect to its outcome.
struct Attempt {
    std::string name;        // the pipe it serves: its object's newest unused CreatePipe, or none
    bool superseded = false; // the host started another on the same object first
    int outcome = 0;         // 0 none yet, 1 OnConnected, 2 OnConnectFailed
    // The server's own connection number, given when the attempt's OnConnected comes; 0 until
    // then. It ties a pipe name to the messages and the end of that connection.
    int connection = 0;
};

// The first three fields come out of the message and are the sender's numbering; connection is the
// receiver's own count at the time of arrival. The two ends can number the same connection
// differently.
struct Received {
    int sender;
    int senderConnection;
    uint32_t index;
    int connection;
};

// One messaging object and everything its observer heard.
struct Party {
    // The observer keeps a reference to this very Party, so a Party must not move or be copied; it
    // lives behind a unique_ptr.
    Party(bool isServer, int id) : server(isServer), serial(id), observer(*this) {}
    bool server;
    int serial;
    IServerProcMsgObject* s = nullptr;
    IClientProcMsgObject* c = nullptr;
    Observer observer;
    SequenceRun* run = nullptr; // null once its run has ended
    // Set when the host asks for the release, while tornDown follows only after the next Settle.
    // Observer calls between the two are tolerated, later ones fail the run.
    bool releaseRequested = false;
    bool tornDown = false;

    int connections = 0;    // OnConnected so far; the current connection's number
    bool connected = false; // OnConnected and no OnDisconnected since
    bool brokenByPeer = false;
    bool hostClosed = false; // ClosePipe since the current connection or attempt began
    std::set<int> broken;    // connections that heard OnDisconnected
    std::set<int> closedByHost;
    std::map<int, std::string> connectionNames; // client: the pipe each connection opened

    std::string unusedPipe; // server: the newest CreatePipe that no WaitConnect took yet
    std::vector<Attempt> attempts;
    // A stack, because an armed step can call Connect from inside an observer call of another
    // Connect. The last entry belongs to the innermost call.
    std::vector<int> callOutcomes; // client: outcomes heard by each Connect still running
    // Keyed by the sender's connection number, with the indexes of the messages that SendData
    // accepted, in sending order.
    std::map<int, std::vector<uint32_t>> sent;
    // Counts refused sends as well, so the indexes in sent can have gaps: 0, 1, 3 when the third
    // send failed.
    uint32_t sendCalls = 0;
    std::vector<Received> received;

    // There is one slot per object: a second Arm before any observer call replaces the first.
    bool armed = false;
    LifecycleStep armedStep = LifecycleStep::Pump;
};

int g_lateCalls = 0; // observer calls for an object whose run had ended

class SequenceRun {
  public:
    SequenceRun(ProcMsgLibrary& library) : library_(library) {}
    ~SequenceRun() {
        // The back pointers go first, so that a late call is counted by Note and does not reach
        // into this run, which is about to be gone.
        for (auto& p : parties_)
            p->run = nullptr;
        // Observers stay alive for the process: a late call must find them.
        for (auto& p : parties_)
            retired_.push_back(std::move(p));
    }

    LifecycleVerdict Run(const LifecycleSequence& sequence);
    void OnEvent(Party& party, Event event, int32_t code, int32_t length, const void* data);

  private:
    Party& NewParty(bool server);
    Party& Server() { return *parties_[currentServer_]; }
    Party& Client() { return *parties_[currentClient_]; }
    void Do(LifecycleStep step);
    void Listen(Party& server);
    void CreatePipe(Party& server);
    void WaitConnect(Party& server);
    void ClosePipe(Party& party);
    int32_t Send(Party& party, int32_t length);
    void Flood(Party& party);
    void Release(Party& party); // and take a fresh object in its place
    void ReleaseOnly(Party& party);
    void Connect(Party& client, const std::string& name);
    void PeerOpen();
    void PeerExit();
    // Makes the host make call from inside p's next observer call.
    void Arm(Party& p, LifecycleStep call);
    void Pump();
    void WaitAgain(Party& server);
    void Reconnect(Party& client);
    const std::string Newest() const;
    const std::string BeforeNewest() const;

    // Dispatches until what is due has come and nothing came for a while (bounded).
    void Settle(const std::function<bool()>& due);
    bool Due();
    void MarkTornDown();
    void CheckQuiet();
    void CheckEnd();
    void CheckServedAfterRelease();
    void CheckMessages();
    void Fail(const char* invariant, const std::string& detail);
    Party* ServerOf(const std::string& name, int* attempt);
    Party* ClientOn(const std::string& name);
    // A client or the peer process opened name with the greeting and has not let it go.
    bool StillOn(const std::string& name);
    bool Ended(const Party& party, int connection) const;

    ProcMsgLibrary& library_;
    // Held by pointer so that a Party& stays valid when Release appends a new object. Replaced
    // objects stay in the list, as the checks still need their names and messages.
    std::vector<std::unique_ptr<Party>> parties_;
    static std::vector<std::unique_ptr<Party>> retired_;
    size_t currentServer_ = 0;
    size_t currentClient_ = 0;
    std::vector<std::string> names_; // every short name CreatePipe wrote, oldest first
    // Names are not taken out when the peer ends, so a name here with no running peer means that
    // the peer has gone.
    std::set<std::string> peerOpened;
    std::unique_ptr<PeerProgram> peer_;
    std::string peerName_;
    // Collected after each step, because a window can be gone by the end while its class is still
    // registered.
    std::set<std::string> classes_;
    std::vector<Party*> releasedSincePump_;
    // The thread that constructs the run is the host thread; observer calls are expected on it
    // alone.
    DWORD hostThread_ = GetCurrentThreadId();
    // Counts from 1 while steps run; 0 marks a failure found after the last step.
    size_t step_ = 0;
    LifecycleVerdict verdict_;
};

std::vector<std::unique_ptr<Party>> SequenceRun::retired_;

void Observer::Note(Event event, int32_t code, int32_t length, const void* data) {
    if (!party_.run) {
        ++g_lateCalls;
        return;
    }
    party_.run->OnEvent(party_, event, code, length, data);
}

Party& SequenceRun::NewParty(bool server) {
    // The serial is the position in the list plus one: the first server is 1, the first client 2,
    // and an object taken after a release 3. Messages carry it as their sender, so it must be
    // unique within the run.
    parties_.push_back(std::unique_ptr<Party>(new Party(server, int(parties_.size()) + 1)));
    Party& p = *parties_.back();
    p.run = this;
    if (server) {
        p.s = library_.CreateServer();
        p.s->Init();
        p.s->AddEvent(&p.observer);
        currentServer_ = parties_.size() - 1;
    } else {
        p.c = library_.CreateClient();
        p.c->Init();
        p.c->AddEvent(&p.observer);
        currentClient_ = parties_.size() - 1;
    }
    return p;
}

void SequenceRun::Fail(const char* invariant, const std::string& detail) {
    // Only the first failure is kept, since later ones may just follow from it. Due also relies on
    // this when it probes with the same checks.
    if (!verdict_.passed)
        return;
    verdict_.passed = false;
    verdict_.step = step_;
    verdict_.invariant = invariant;
    verdict_.detail = detail;
}

std::string PartyName(const Party& p) {
    return std::string(p.server ? "server " : "client ") + std::to_string(p.serial);
}

void SequenceRun::OnEvent(Party& p, Event event, int32_t code, int32_t length, const void* data) {
    if (GetCurrentThreadId() != hostThread_)
        Fail("host-thread", PartyName(p) + ": an observer call came on another thread");
    if (p.tornDown)
        Fail("after-release", PartyName(p) + ": an observer call after its release was handled");
    switch (event) {
    case Event::Connected:
    case Event::ConnectFailed: {
        const bool ok = event == Event::Connected;
        if (p.server) {
            Attempt* a = nullptr;
            // The newest attempt still waiting gets the outcome. With attempts A and B both open
            // on one object, the first outcome is booked on B and the next on A.
            for (auto it = p.attempts.rbegin(); it != p.attempts.rend() && !a; ++it)
                if (it->outcome == 0)
                    a = &*it;
            if (!a) {
                Fail("one-outcome", PartyName(p) + ": an outcome with no attempt waiting for one");
                break;
            }
            a->outcome = ok ? 1 : 2;
            if (ok) {
                if (a->name.empty())
                    Fail("own-pipe", PartyName(p) + ": an attempt without a pipe of its own "
                                                    "connected");
                else if (!ClientOn(a->name) && !peerOpened.count(a->name))
                    Fail("own-pipe", PartyName(p) + ": connected, but nobody opened " + a->name);
            } else if (!a->name.empty() && StillOn(a->name)) {
                // A client that has gone again may be refused: its end can close before the
                // connection thread took it.
                Fail("greeted-client-served", PartyName(p) + ": refused (code " +
                                                  std::to_string(code) +
                                                  ") the greeted client of " + a->name);
            }
        } else {
            // A client's outcome must come while its Connect is running, and only once for each
            // call. Connect itself checks for the case that none came.
            if (p.callOutcomes.empty())
                Fail("one-outcome", PartyName(p) + ": an outcome outside Connect");
            else if (++p.callOutcomes.back() > 1)
                Fail("one-outcome", PartyName(p) + ": two outcomes for one Connect");
        }
        if (ok) {
            // Every connection's end comes before anything of the next one on the object.
            if (p.connections > 0 && !p.broken.count(p.connections))
                Fail("end-first", PartyName(p) + ": OnConnected before connection " +
                                      std::to_string(p.connections) + " heard OnDisconnected");
            ++p.connections;
            p.connected = true;
            p.brokenByPeer = false;
            if (p.server) {
                // The attempt that has just succeeded is the one with outcome 1 and no number yet.
                // Without the number, CheckEnd and CheckMessages could not find the pipe of this
                // connection.
                for (auto it = p.attempts.rbegin(); it != p.attempts.rend(); ++it)
                    if (it->outcome == 1 && it->connection == 0) {
                        it->connection = p.connections;
                        break;
                    }
                p.hostClosed = false; // a ClosePipe while it was pending closed what was before
            }
        }
        break;
    }
    case Event::Disconnected:
        if (p.connections == 0)
            Fail("one-disconnect", PartyName(p) + ": OnDisconnected without any connection");
        else if (p.broken.count(p.connections))
            Fail("one-disconnect", PartyName(p) + ": a second OnDisconnected for connection " +
                                       std::to_string(p.connections));
        // Booked even when the call was a fault, so the book follows what the observer heard. A
        // ClosePipe by the host beforehand means that the end is not counted as the peer's.
        p.broken.insert(p.connections);
        p.brokenByPeer = !p.hostClosed;
        p.connected = false;
        break;
    case Event::Receive: {
        uint32_t head[kHeadWords];
        if (!ReadMessage(static_cast<const uint8_t*>(data), length, head)) {
            Fail("whole-in-order",
                 PartyName(p) + ": a damaged message of " + std::to_string(length) + " bytes");
            break;
        }
        // Stored in arrival order, which CheckMessages compares with the sending order.
        p.received.push_back(Received{int(head[1]), int(head[2]), head[3], p.connections});
        break;
    }
    }
    // The slot is cleared before the step runs, because the step can cause further observer calls
    // and would otherwise run itself again. Nothing runs once the release was requested, as the
    // step would use an object already handed back.
    if (p.armed && !p.releaseRequested) {
        p.armed = false;
        Do(p.armedStep);
    }
}

bool SequenceRun::StillOn(const std::string& name) {
    // The peer counts as holding the pipe until PeerExit drops it.
    if (peer_ && peerName_ == name)
        return true;
    Party* c = ClientOn(name);
    if (!c)
        return false;
    for (const auto& cn : c->connectionNames)
        if (cn.second == name && !Ended(*c, cn.first))
            return true;
    return false;
}

// A name still finds its client after that connection ended or the client was released. Callers
// that need a live connection have to ask Ended as well.
Party* SequenceRun::ClientOn(const std::string& name) {
    for (auto& p : parties_)
        if (!p->server)
            for (const auto& c : p->connectionNames)
                if (c.second == name)
                    return p.get();
    return nullptr;
}

// The index is written only when a server is found, so callers must test the pointer first.
Party* SequenceRun::ServerOf(const std::string& name, int* attempt) {
    for (auto& p : parties_)
        if (p->server)
            for (size_t i = 0; i < p->attempts.size(); ++i)
                if (p->attempts[i].name == name) {
                    *attempt = int(i);
                    return p.get();
                }
    return nullptr;
}

// The host itself ended this end of the connection (ClosePipe or release), or it broke.
bool SequenceRun::Ended(const Party& p, int connection) const {
    // A release ends each connection of the object at once, so it needs no entry per connection.
    return p.releaseRequested || p.broken.count(connection) || p.closedByHost.count(connection);
}

void SequenceRun::CreatePipe(Party& p) {
    char name[32] = {};
    const ProcMsgResult result = p.s->CreatePipe(name, sizeof name);
    // A written name is remembered even when the call failed, so later connects can aim at it.
    // Only a successful call leaves a pipe for the next WaitConnect.
    if (name[0])
        names_.push_back(name);
    p.unusedPipe = result == ProcMsgOk ? name : "";
}

void SequenceRun::WaitConnect(Party& p) {
    // Taken before the call, since observer calls could change it. A connection that is still up
    // keeps its ClosePipe mark, and OnConnected clears that mark for the next one.
    const bool wasConnected = p.connected;
    if (!p.s->WaitConnect())
        return;
    // An older attempt without an outcome is no longer owed one, so CheckEnd passes over it.
    for (Attempt& a : p.attempts)
        if (a.outcome == 0)
            a.superseded = true;
    Attempt a;
    // The attempt takes the pipe away from the object. After S.listen a further S.wait therefore
    // records an attempt without a name, which must fail and never connect.
    a.name = p.unusedPipe;
    p.unusedPipe.clear();
    p.attempts.push_back(a);
    if (!wasConnected)
        p.hostClosed = false;
}

void SequenceRun::Listen(Party& p) {
    CreatePipe(p);
    WaitConnect(p);
}

void SequenceRun::ClosePipe(Party& p) {
    if (p.server)
        p.s->ClosePipe();
    else
        p.c->ClosePipe();
    p.hostClosed = true;
    // With nothing connected only hostClosed is set. If OnDisconnected came during the call, the
    // connection is already in broken, and Ended holds either way.
    if (p.connected)
        p.closedByHost.insert(p.connections);
}

int32_t SequenceRun::Send(Party& p, int32_t length) {
    // The index is used up before the call, so a refused message that arrives all the same does
    // not match sent and is reported by CheckMessages.
    const uint32_t index = p.sendCalls++;
    const std::vector<uint8_t> m = MakeMessage(p.serial, p.connections, index, length);
    const int32_t r = p.server ? p.s->SendData(length, m.data()) : p.c->SendData(length, m.data());
    if (r == ProcMsgOk)
        p.sent[p.connections].push_back(index);
    return r;
}

void SequenceRun::Flood(Party& p) {
    int i = 0;
    // The loop stops at the first refused send or after 200 messages. If all 200 were taken, i is
    // 200 and the small messages below are left out, as no frame was cut off.
    while (i < kFloodMessages && Send(p, ProcMsgMaxMessageLength) == ProcMsgOk)
        ++i;
    // A host goes on sending after a send that failed: what it sends next must not be read as
    // the rest of the frame that was cut off.
    for (int k = 0; i < kFloodMessages && k < kSendsAfterFlood; ++k)
        Send(p, kSmallMessage);
}

void SequenceRun::ReleaseOnly(Party& p) {
    // Set before the library call, so that an observer call from inside the release does not start
    // an armed step on the object.
    p.releaseRequested = true;
    if (p.server)
        library_.ReleaseServer(p.s);
    else
        library_.ReleaseClient(p.c);
    releasedSincePump_.push_back(&p);
}

void SequenceRun::Release(Party& p) {
    ReleaseOnly(p);
    NewParty(p.server);
}

void SequenceRun::Connect(Party& p, const std::string& name) {
    // A client that connects again ends its earlier connection first; its end comes from inside
    // Connect, before the new outcome.
    if (p.connected) {
        p.closedByHost.insert(p.connections);
        p.connected = false;
    }
    p.brokenByPeer = false;
    p.callOutcomes.push_back(0);
    // The count is compared around the call, so a success is recognised by OnConnected and not by
    // the return value alone.
    const size_t before = size_t(p.connections);
    const int32_t r = p.c->Connect(name.c_str());
    const int outcomes = p.callOutcomes.back();
    p.callOutcomes.pop_back();
    if (outcomes != 1)
        Fail("one-outcome", PartyName(p) + ": Connect(" + name + ") heard " +
                                std::to_string(outcomes) + " outcomes");
    const bool connected = size_t(p.connections) > before;
    if (r == 1 && !connected)
        Fail("one-outcome", PartyName(p) + ": Connect returned 1 without OnConnected");
    if (connected) {
        // The name is booked only once Connect has returned; from then on ClientOn can pair this
        // client with the server's attempt.
        p.connectionNames[p.connections] = name;
        p.hostClosed = false;
    }
}

void SequenceRun::PeerOpen() {
    // At most one peer runs at a time. A new peer.open ends the old one first, even when there is
    // no name to open yet.
    PeerExit();
    if (names_.empty())
        return;
    NamedEvent opened;
    peerName_ = names_.back();
    peer_.reset(new PeerProgram({"\\\\.\\PIPE\\VEXLOR" + peerName_, "open", "2000", "greet",
                                 "ready", opened.Name(), "linger", "60000"}));
    const ULONGLONG deadline = GetTickCount64() + kPeerOpenBoundMs;
    // The wait ends with the event, with the peer's exit or after 5 seconds. Only the event puts
    // the name into peerOpened; otherwise the server is not expected to have an outcome for it.
    while (GetTickCount64() < deadline && peer_->Wait(0) < 0)
        if (opened.Wait(5)) {
            peerOpened.insert(peerName_);
            break;
        }
}

void SequenceRun::PeerExit() {
    if (peer_)
        peer_->Kill();
    peer_.reset();
}

void SequenceRun::Arm(Party& p, LifecycleStep call) {
    p.armed = true;
    p.armedStep = call;
}

void SequenceRun::Pump() {
    // Something still missing after the wait is not reported here, since Settle only waits and
    // CheckQuiet looks at IsConnected alone. It shows in the CheckEnd after the last step.
    Settle([this] { return Due(); });
    CheckQuiet();
}

void SequenceRun::WaitAgain(Party& p) {
    // The pump lets the running attempt end first. The earlier WaitConnect took the pipe name, so
    // the next attempt has none.
    Pump();
    WaitConnect(p);
}

void SequenceRun::Reconnect(Party& p) {
    // Sleeping dispatches nothing, so what the reader queued is still undelivered when ClosePipe
    // and Connect follow.
    Sleep(kReaderTakesMs);
    ClosePipe(p);
    // The newest name no client has opened yet: the connection the client closed still holds its
    // own, and a busy pipe would only cost the open's bound.
    std::string name = kNeverMadeName;
    // With names a and b and a client that opened b, the search gives a. If each name was opened
    // before, the never made name stays and the connect is expected to fail.
    for (auto it = names_.rbegin(); it != names_.rend(); ++it)
        if (!ClientOn(*it)) {
            name = *it;
            break;
        }
    Connect(p, name);
}

const std::string SequenceRun::Newest() const {
    return names_.empty() ? kNeverMadeName : names_.back();
}

const std::string SequenceRun::BeforeNewest() const {
    // With one name there is none before it, so the never made name is used; with a, b and c the
    // result is b.
    return names_.size() < 2 ? kNeverMadeName : names_[names_.size() - 2];
}

void SequenceRun::Do(LifecycleStep step) {
    // The table's actions are written against a variable called run, so this alias must keep that
    // name. Each row becomes one case, and a new row needs no change here.
    SequenceRun& run = *this;
    switch (step) {
#define LIFECYCLE_STEP(id, name, tier, role, ...)                                                  \
    case LifecycleStep::id:                                                                        \
        __VA_ARGS__;                                                                               \
        break;
#include "LifecycleStepTable.h"
#undef LIFECYCLE_STEP
    }
    NoteWindowClasses(&classes_);
}

// Returns after 8 ms without a message once due() holds, or after 2 seconds in any case. Running
// into the bound is not a failure by itself; the checks that follow decide.
void SequenceRun::Settle(const std::function<bool()>& due) {
    const ULONGLONG deadline = GetTickCount64() + kSettleBoundMs;
    ULONGLONG lastMessage = GetTickCount64();
    for (;;) {
        MSG msg;
        bool any = false;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            any = true;
        }
        const ULONGLONG now = GetTickCount64();
        if (any)
            lastMessage = now;
        // The quiet time is tested first, so due(), which goes through the whole book, is not run
        // while messages still come in.
        if ((now - lastMessage >= kQuietMs && due()) || now >= deadline)
            break;
        // The wait is cut to 5 ms because due() and the quiet time must be looked at again even
        // when no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    // The messages dispatched above include those of earlier releases, so from here an observer
    // call for such an object is a failure.
    MarkTornDown();
}

void SequenceRun::MarkTornDown() {
    for (Party* p : releasedSincePump_)
        p->tornDown = true;
    releasedSincePump_.clear();
}

// What must have happened by now: every attempt that can end has ended, every message sent on
// a live connection has arrived, every end whose peer went away has heard it.
bool SequenceRun::Due() {
    // CheckEnd is used as a probe: a failure it reports means that something is still outstanding,
    // and the verdict is put back afterwards. After a real failure Fail ignores new ones and the
    // probe could tell nothing, so the answer is yes and no time is lost waiting.
    const bool failedBefore = !verdict_.passed;
    const LifecycleVerdict saved = verdict_;
    CheckEnd();
    const bool due = verdict_.passed || failedBefore;
    verdict_ = saved;
    return due;
}

void SequenceRun::CheckQuiet() {
    for (auto& pp : parties_) {
        Party& p = *pp;
        // A released object must not be asked any more.
        if (p.releaseRequested)
            continue;
        const int32_t is = p.server ? p.s->IsConnected() : p.c->IsConnected();
        int expected = 0;
        bool either = false;
        // Connected and not closed expects 1; closed by the host, or never connected, expects 0.
        if (p.connected)
            expected = p.hostClosed ? 0 : 1;
        else if (p.brokenByPeer)
            either = true; // IsConnected stays 1 after the peer left, until ClosePipe
        if (!either && is != expected)
            Fail("is-connected", PartyName(p) + ": IsConnected " + std::to_string(is) + " after " +
                                     (p.connected ? "OnConnected" : "its last event") +
                                     (p.hostClosed ? " and ClosePipe" : ""));
    }
}

void SequenceRun::CheckEnd() {
    for (auto& pp : parties_) {
        Party& p = *pp;
        if (p.server) {
            for (const Attempt& a : p.attempts) {
                // A nameless attempt must have failed by now. One with a pipe is owed an outcome
                // only if somebody opened that pipe; otherwise it may go on waiting.
                if (a.outcome || a.superseded || p.releaseRequested)
                    continue;
                if (a.name.empty())
                    Fail("one-outcome", PartyName(p) + ": an attempt without a pipe of its own "
                                                       "got no outcome");
                else if (ClientOn(a.name) || peerOpened.count(a.name))
                    Fail("one-outcome", PartyName(p) + ": the client opened " + a.name +
                                            ", the attempt got no outcome");
            }
        }
        // The mark must be for the current connection: hostClosed alone does not say which
        // connection was closed.
        if (p.connected && p.hostClosed && !p.releaseRequested &&
            p.closedByHost.count(p.connections))
            Fail("one-disconnect", PartyName(p) + ": ClosePipe while connected, no OnDisconnected");
        if (!p.server && p.connected && !p.releaseRequested) {
            // The server side of this connection: served, still to decide, or gone.
            const std::string& name = p.connectionNames[p.connections];
            int ai = -1;
            Party* s = ServerOf(name, &ai);
            if (s) {
                const Attempt& a = s->attempts[size_t(ai)];
                // A refused attempt or a connection ended on the server's side must have reached
                // this client as OnDisconnected. An attempt still waiting is left alone.
                if (a.outcome == 2 || (a.outcome == 1 && Ended(*s, a.connection)))
                    Fail("peer-break", PartyName(p) + ": its server ended the connection on " +
                                           name + ", no OnDisconnected");
            }
        }
        if (p.server && p.connected && !p.releaseRequested) {
            for (const Attempt& a : p.attempts) {
                // Attempts of earlier connections stay in the list and say nothing about the
                // current one.
                if (a.connection != p.connections)
                    continue;
                Party* c = ClientOn(a.name);
                if (c) {
                    int j = 0;
                    for (const auto& cn : c->connectionNames)
                        if (cn.second == a.name)
                            j = cn.first;
                    if (Ended(*c, j))
                        Fail("peer-break", PartyName(p) + ": its client ended the connection on " +
                                               a.name + ", no OnDisconnected");
                } else if (peerOpened.count(a.name) && !peer_) {
                    // No client object opened this pipe, so the other end was the peer process,
                    // and a null peer_ means that it has been ended.
                    Fail("peer-break",
                         PartyName(p) + ": its peer process ended, no OnDisconnected");
                }
            }
        }
    }
    CheckMessages();
}

// For each connection of each sender, what arrived must be the beginning of what was sent. With 0,
// 1, 3 sent, receiving 0, 1 passes the order test and leaves one missing; receiving 0, 3 fails at
// 3. Missing messages are accepted only if the receiving end of the connection has ended.
void SequenceRun::CheckMessages() {
    for (auto& sp : parties_) {
        for (const auto& s : sp->sent) {
            const std::vector<uint32_t>& sent = s.second;
            Party* receiver = nullptr;
            std::vector<uint32_t> got;
            int gotConnection = 0;
            for (auto& rp : parties_)
                for (const Received& r : rp->received)
                    if (r.sender == sp->serial && r.senderConnection == s.first) {
                        // The search covers all objects, not just the expected receiver, so a
                        // message delivered to the wrong one is noticed.
                        if (receiver && receiver != rp.get()) {
                            Fail("no-crossing", PartyName(*sp) + ": messages of one connection "
                                                                 "reached two objects");
                            return;
                        }
                        receiver = rp.get();
                        gotConnection = r.connection;
                        got.push_back(r.index);
                    }
            for (size_t i = 0; i < got.size(); ++i)
                if (i >= sent.size() || got[i] != sent[i]) {
                    Fail("whole-in-order", PartyName(*sp) + ": message " + std::to_string(got[i]) +
                                               " arrived out of order");
                    return;
                }
            if (got.size() == sent.size())
                continue;
            // Fewer arrived: the connection must have ended at the receiving end.
            if (!receiver) {
                // No arrival names the receiver here, so it is found through the pipe: a server's
                // attempt leads to the client that opened it, a client's connection name to the
                // server's attempt.
                if (sp->server) {
                    for (const Attempt& a : sp->attempts)
                        if (a.connection == s.first && a.outcome == 1) {
                            receiver = ClientOn(a.name);
                            if (receiver)
                                for (const auto& cn : receiver->connectionNames)
                                    if (cn.second == a.name)
                                        gotConnection = cn.first;
                        }
                } else {
                    int ai = -1;
                    receiver = ServerOf(sp->connectionNames[s.first], &ai);
                    if (receiver)
                        gotConnection = receiver->attempts[size_t(ai)].connection;
                }
            }
            // Nothing is claimed when the receiver is the peer process or when the server has not
            // taken the connection yet, which leaves gotConnection at 0.
            if (receiver && gotConnection > 0 && !Ended(*receiver, gotConnection))
                Fail("whole-in-order", PartyName(*sp) + ": " +
                                           std::to_string(sent.size() - got.size()) + " of " +
                                           std::to_string(sent.size()) +
                                           " messages reported sent never arrived, and the "
                                           "connection did not break");
        }
    }
}

// Once every server is released, no client may still hold a connection that nobody serves.
void SequenceRun::CheckServedAfterRelease() {
    for (auto& pp : parties_) {
        Party& p = *pp;
        // A client that closed its pipe itself is left out, as its end does not depend on the
        // server.
        if (!p.server && p.connected && !p.releaseRequested && !p.hostClosed)
            Fail("peer-break", PartyName(p) + ": still connected to " +
                                   p.connectionNames[p.connections] +
                                   " after every server was released");
    }
}

// Plays the steps, judges the book, releases the objects and then looks for leftovers. The release
// and the count also run after a failed step, but the first failure stays the verdict.
LifecycleVerdict SequenceRun::Run(const LifecycleSequence& sequence) {
    const int lateBefore = g_lateCalls;
    // What the last clean run left is what this one starts from.
    static bool known = false;
    static ResourceSample before;
    // The baseline is taken before any object is made. It is carried over from a run that left
    // nothing and taken afresh after one that did, so the same leftover is not charged twice.
    if (!known)
        before = ResourceProbe::TakeCounts();
    NewParty(true);
    NewParty(false);
    // A failure stops the sequence, and its step number has already been stored by Fail.
    for (step_ = 1; step_ <= sequence.size() && verdict_.passed; ++step_)
        Do(sequence[step_ - 1]);
    step_ = 0;
    if (verdict_.passed) {
        Settle([this] { return Due(); });
        CheckQuiet();
        CheckEnd();
    }
    // Release the server first: its clients must hear of it.
    ReleaseOnly(Server());
    // The peer goes too, so that its handles and threads are not counted as left behind.
    PeerExit();
    bool clientsConnected = false;
    for (auto& p : parties_)
        clientsConnected = clientsConnected || (!p->server && p->connected);
    if (clientsConnected) {
        // Waits for the clients still connected to hear of the server's release.
        // CheckServedAfterRelease then names one that did not.
        Settle([this] {
            for (auto& p : parties_)
                if (!p->server && p->connected && !p->releaseRequested && !p->hostClosed)
                    return false;
            return true;
        });
        if (verdict_.passed)
            CheckServedAfterRelease();
    }
    ReleaseOnly(Client());
    // Threads end and handles close a little after the release is handled: look a few times.
    Settle([] { return true; });
    ResourceSample after = ResourceProbe::TakeCounts();
    // Each further look dispatches until 8 ms pass without a message, so 15 looks give at least
    // about 120 ms. The loop ends early once nothing is above the baseline.
    for (int i = 0; i < kHoldingLooks && Holds(after, before); ++i) {
        Settle([] { return true; });
        after = ResourceProbe::TakeCounts();
    }
    // From here an observer call counts as late and is no longer checked as part of the sequence.
    for (auto& p : parties_)
        p->run = nullptr;
    // After a clean run the new counts become the baseline, so the comparisons below find no
    // difference. With 4 threads before and 6 after, the baseline stays and the verdict says 2
    // threads left.
    known = !Holds(after, before);
    if (known)
        before = after;
    if (after.threads > before.threads)
        Fail("nothing-left", std::to_string(after.threads - before.threads) + " threads left");
    else if (after.handles > before.handles)
        Fail("nothing-left", std::to_string(after.handles - before.handles) + " handles left");
    else if (after.windows > before.windows)
        Fail("nothing-left", std::to_string(after.windows - before.windows) + " windows left");
    for (const std::string& c : classes_) {
        WNDCLASSA wc;
        // Searching backwards from position 0 is a test for the prefix, so classes that do not
        // belong to the pipes are passed over.
        if (c.rfind("VexlorProcPipe", 0) == 0 && GetClassInfoA(nullptr, c.c_str(), &wc)) {
            Fail("nothing-left", "window class " + c + " still registered");
            break;
        }
    }
    // The counter is shared by all runs, so only its growth counts. A late call for an object of
    // an earlier run is charged to the run in which it arrives.
    if (g_lateCalls != lateBefore)
        Fail("after-release", "an observer call after its run ended");
    return verdict_;
}

} // namespace

// A fresh SequenceRun gives each sequence empty books. What lives on between runs is static: the
// retired objects, the resource baseline and the count of late calls.
LifecycleVerdict LifecycleWorld::Run(const LifecycleSequence& sequence) {
    SequenceRun run(library_);
    return run.Run(sequence);
}
