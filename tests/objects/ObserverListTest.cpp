// The observer rules, as sequences of adds, removes and events, run against both objects.
#include "objects/CClientProcMsgObject.h"
#include "objects/CServerProcMsgObject.h"
#include "DebugTextCapture.h"
#include "FakeControllers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

class Observer;

// One messaging object with its fake controller; events come from the controller's side.
class Subject {
  public:
    virtual ~Subject() = default;
    virtual void Add(Observer* observer) = 0;
    virtual void Remove(Observer* observer) = 0;
    virtual void Fire() = 0;
    virtual const char* NullText() const = 0;
};

// Writes its name to the log when it receives a message; the first time, it then runs its
// reactions (adds, removes, a nested event).
class Observer final : public IServerProcMsgObjectEventHandler,
                       public IClientProcMsgObjectEventHandler {
  public:
    // The log is held by reference and shared by the observers of a test, so it must outlive them;
    // their letters land in it in call order.
    Observer(char name, std::string& log) : name_(name), log_(log) {}

    // Taken on the first received message and run once, in the order they were pushed.
    std::vector<std::function<void()>> reactions;

    void OnConnected(IServerProcMsgObject*) override { Unexpected(); }
    void OnConnectFailed(IServerProcMsgObject*, ProcMsgResult) override { Unexpected(); }
    void OnDisconnected(IServerProcMsgObject*) override { Unexpected(); }
    void OnReceive(IServerProcMsgObject*, int32_t, const void*) override { Called(); }
    void OnConnected(IClientProcMsgObject*) override { Unexpected(); }
    void OnConnectFailed(IClientProcMsgObject*, ProcMsgResult) override { Unexpected(); }
    void OnDisconnected(IClientProcMsgObject*) override { Unexpected(); }
    void OnReceive(IClientProcMsgObject*, int32_t, const void*) override { Called(); }

  private:
    // No expected string contains a '?', so a connect, failure or disconnect callback makes the
    // comparison of calls fail.
    void Unexpected() { log_ += '?'; }
    void Called() {
        log_ += name_;
        std::vector<std::function<void()>> once;
        // The list is emptied before the first reaction runs. A reaction may fire a nested event
        // that calls this observer again; that call then only logs its name, where a list still
        // filled would fire without end.
        once.swap(reactions);
        for (auto& react : once)
            react();
    }

    char name_;
    std::string& log_;
};

// Observer has two handler bases, and the conversion to a base can shift the pointer. The named
// function fixes which base the object is handed.
IServerProcMsgObjectEventHandler* AsServerObserver(Observer* o) {
    return o;
}
IClientProcMsgObjectEventHandler* AsClientObserver(Observer* o) {
    return o;
}

const uint8_t kByte = 7;

class ServerSubject : public Subject {
  public:
    ServerSubject() { object_.Init(); }
    void Add(Observer* o) override { object_.AddEvent(o ? AsServerObserver(o) : nullptr); }
    void Remove(Observer* o) override { object_.RemoveEvent(o ? AsServerObserver(o) : nullptr); }
    // Fire goes through the static `last`, not through a pointer of the subject's own, so it
    // counts on `last` being the controller of this object.
    void Fire() override { FakeServerController::last->Face()->OnReceive(1, &kByte); }
    // The same text is expected for a null add and for a null remove: "+0 -0" must give it twice.
    const char* NullText() const override { return "CMainProcMsgObject AddEvent NULL"; }

  private:
    CServerProcMsgObject object_{&FakeServerController::New};
};

class ClientSubject : public Subject {
  public:
    ClientSubject() { object_.Init(); }
    void Add(Observer* o) override { object_.AddEvent(o ? AsClientObserver(o) : nullptr); }
    void Remove(Observer* o) override { object_.RemoveEvent(o ? AsClientObserver(o) : nullptr); }
    void Fire() override { FakeClientController::last->Face()->OnReceive(1, &kByte); }
    const char* NullText() const override { return "CClientProcMsgObject AddEvent NULL"; }

  private:
    CClientProcMsgObject object_{&FakeClientController::New};
};

struct Sequence {
    const char* id;
    // Tokens: +X adds observer X, -X removes it (0 is the null handler), ! is one event.
    const char* steps;
    // X:op runs op (+Y, -Y or !) inside X's first call.
    const char* reactions;
    // The names of the observers called, in call order; | ends each top-level event.
    const char* calls;
};

// Removing only marks an entry, and the purge waits until the outermost event ends. Hence "+A +B
// -A +A !" gives AB, while an event before the second +A drops the entry and A returns at the end.
// In the first nested case the outer walk calls A and B; B removes itself and fires, the inner
// walk calls A and C, and the outer one goes on to C: ABACC.
const Sequence kSequences[] = {
    {"DoubleAddCallsOnce", "+A +A ! !", "", "A|A|"},
    {"ReAddWithoutEventKeepsOrder", "+A +B -A +A !", "", "AB|"},
    {"EventBetweenRemoveAndReAddMovesToEnd", "+A +B -A ! +A !", "", "B|BA|"},
    {"RemovedObserverIsNeverCalled", "+A +B -A ! !", "", "B|B|"},
    {"RemoveUnknownDoesNothing", "-A +B !", "", "B|"},
    {"SelfRemovalFinishesItsCallOnly", "+A +B ! !", "A:-A", "AB|B|"},
    {"RemovingALaterObserverSkipsIt", "+A +B +C ! !", "A:-B", "AC|AC|"},
    {"ObserverAddedInCallbackGetsTheEvent", "+A +B ! !", "A:+C", "ABC|ABC|"},
    {"ReActivatedAheadOfTheWalkIsCalled", "+A +B -B !", "A:+B", "AB|"},
    {"ReActivatedBehindTheWalkWaitsInPlace", "+A +B -A ! !", "B:+A", "B|AB|"},
    {"OnlyInactiveEntriesCallNobodyAndArePurged", "+A +B -A -B ! +B +A !", "", "|BA|"},
    {"EmptyListCallsNobody", "! !", "", "||"},
    {"NullHandlerChangesNothing", "+0 -0 +A !", "", "A|"},
    {"NestedEventKeepsTheOuterWalkOnARemovedEntry", "+A +B +C ! !", "B:-B B:!", "ABACC|AC|"},
    {"NestedEventDefersThePurge", "+A +B ! +A !", "A:-A A:!", "ABB|BA|"},
};

enum class Kind { Server, Client };

class ObserverListTest : public ::testing::TestWithParam<std::tuple<Kind, Sequence>> {
  protected:
    void SetUp() override {
        // The reset precedes the subject, whose constructor already calls Init on the object; a
        // later reset would touch fakes that are in use.
        ResetFakeControllers();
        if (std::get<0>(GetParam()) == Kind::Server)
            subject = std::make_unique<ServerSubject>();
        else
            subject = std::make_unique<ClientSubject>();
    }

    // Makes an observer at the first mention of its letter and returns the same one afterwards, so
    // "-A" can name an observer that was never added. '0' gives the null handler.
    Observer* ByName(char name) {
        if (name == '0')
            return nullptr;
        auto& slot = observers[name];
        if (!slot)
            slot = std::make_unique<Observer>(name, calls);
        return slot.get();
    }

    // Runs one token; a top-level event closes its part of the log.
    void Run(const std::string& token, bool topLevel) {
        // Reactions come through here too, with topLevel false, so a nested event leaves no '|'
        // and its calls stay inside the part of the outer event.
        if (token == "!") {
            subject->Fire();
            if (topLevel)
                calls += '|';
        } else if (token[0] == '+') {
            subject->Add(ByName(token[1]));
        } else if (token[0] == '-') {
            subject->Remove(ByName(token[1]));
        }
    }

    // Members are destroyed from the last to the first: the subject goes while its observers still
    // exist, and the observers go before the log they refer to.
    std::string calls;
    std::map<char, std::unique_ptr<Observer>> observers;
    std::unique_ptr<Subject> subject;
};

TEST_P(ObserverListTest, CallsObserversAsTheRulesSay) {
    const Sequence& seq = std::get<1>(GetParam());
    std::istringstream reactions(seq.reactions);
    for (std::string r; reactions >> r;) {
        // "A:-B" splits into the observer 'A' and the operation "-B". The lambda copies the
        // operation, since the string ends with this turn of the loop.
        const std::string op = r.substr(2);
        ByName(r[0])->reactions.push_back([this, op] { Run(op, false); });
    }
    // Capturing starts after SetUp, so text written while the subject was built is not counted.
    DebugTextCapture texts;
    std::istringstream steps(seq.steps);
    int nulls = 0;
    for (std::string token; steps >> token;) {
        // Only top-level steps are counted here; a reaction that used '0' would upset the expected
        // number.
        nulls += token.size() == 2 && token[1] == '0';
        Run(token, true);
    }
    EXPECT_EQ(calls, seq.calls);
    EXPECT_EQ(texts.Count(subject->NullText()), nulls);
    // With the check above, this proves that no other debug text appeared.
    EXPECT_EQ(int(texts.Texts().size()), nulls);
}

INSTANTIATE_TEST_SUITE_P(BothObjects, ObserverListTest,
                         ::testing::Combine(::testing::Values(Kind::Server, Kind::Client),
                                            ::testing::ValuesIn(kSequences)),
                         [](const ::testing::TestParamInfo<ObserverListTest::ParamType>& info) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // so an id must keep to these. The prefix separates the two runs of
                             // one sequence.
                             return std::string(std::get<0>(info.param) == Kind::Server
                                                    ? "Server_"
                                                    : "Client_") +
                                    std::get<1>(info.param).id;
                         });

} // namespace
