// Every short sequence of host calls and peer events, run against the DLL, with the invariants
// of LifecycleWorld checked after every step and at the end. Sequences run in lifecycle_host
// processes, a batch to each, several at once; a failing sequence prints as one line of step
// names, which is all a regression case needs (lifecycle_host STEP... runs it alone).
#include "LifecycleStep.h"
#include "PeerProgram.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Faults that the explorer finds on today's code and that are still to be mended. Each row is a
// shortest sequence that shows its fault, with the invariant it breaks there. The exhaustive run
// holds back every sequence that holds a row's steps in order (perhaps with others between):
// they would only show the same fault again, at a second or more each. LifecycleKnownFaults
// checks that each row still fails; once its fault is mended, remove the row, and the sequences
// it held back run again.
struct KnownFault {
    const char* fault;
    const char* sequence;
    const char* invariant;
};

const std::vector<KnownFault> kKnownFaults = {};

// Sequences that once broke an invariant and must keep every one of them.
const char* const kRegressions[] = {
    "S.listen C.connect pump S.send C.send",
    // A peer process that stops reading while the server sends past the send bound.
    "S.listen peer.open pump S.flood",
    // A send cut off at the send bound ends the channel, and both ends hear it once.
    "S.listen C.connect pump S.flood",
    // ClosePipe while the attempt is pending closes nothing: the connection it brings is live,
    // also when the host listens again, from the loop or from inside OnConnected.
    "S.listen C.connect S.close pump S.listen",
    "S.listen C.connect @S.listen S.close",
    // A WaitConnect with no new pipe fails, and the connection the object holds stays.
    "S.listen C.connect pump S.wait",
    "S.listen C.connect S.again",
    // ClosePipe while the attempt runs, and the connection it brings carries messages both ways.
    "S.listen S.close C.connect pump S.send C.send",
    // ClosePipe then Connect before the loop ran: what the first connection read, and its end,
    // come before the new outcome, to a new pipe or to none.
    "S.listen C.connect pump S.send S.listen C.reconnect",
    "S.listen C.connect pump S.send C.reconnect",
};

constexpr int kShards = 4;          // ctest cases, which run one after another (pipe-name lock)
constexpr int kProcesses = 6;       // lifecycle_host processes of one shard running at once
constexpr DWORD kSilenceMs = 30000; // a sequence that reports nothing for this long hangs
// Runs of a known fault's sequence, in one host, until it fails: some show only when the host's
// threads fall in the right order, which a host that has run a few sequences makes likely.
constexpr int kKnownFaultRuns = 10;

bool FullCounts() {
    return std::getenv("VEXLOR_FULL_COUNTS") != nullptr;
}

struct Verdict {
    std::string sequence;
    bool passed = false;
    unsigned ms = 0;
    std::string step, invariant, detail;
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::istringstream in(line);
    std::string part;
    while (std::getline(in, part, '\t'))
        parts.push_back(part);
    return parts;
}

// One lifecycle_host process working through a list of sequences, restarted after the one that
// failed, crashed or hung (a crash or hang counts as failed), or, untilFailure, done then.
class Batch {
  public:
    Batch(const std::string& stem, std::vector<std::string> sequences, bool untilFailure)
        : stem_(stem), todo_(std::move(sequences)), untilFailure_(untilFailure) {
        Start();
    }
    ~Batch() {
        process_.reset();
        DeleteFileA((stem_ + ".in").c_str());
        DeleteFileA((stem_ + ".out").c_str());
    }

    bool Done() const { return !process_; }
    const std::vector<Verdict>& Verdicts() const { return verdicts_; }

    // Takes in what the process reported; restarts it when it died or hung.
    void Poll() {
        if (!process_)
            return;
        const int exit = process_->Wait(0);
        const size_t before = verdicts_.size();
        std::string running = Collect();
        if (verdicts_.size() != before || !running.empty())
            lastNews_ = GetTickCount64();
        const bool silent = GetTickCount64() - lastNews_ > kSilenceMs;
        if (exit < 0 && !silent)
            return;
        process_.reset();
        Collect();
        running = Running();
        if (!running.empty()) {
            Verdict v;
            v.sequence = running;
            v.step = "0";
            v.invariant = exit < 0 ? "no-hang" : "no-crash";
            v.detail = exit < 0 ? "no verdict within 30 s"
                                : "the host exited with " + std::to_string(exit);
            verdicts_.push_back(v);
        }
        const bool failed = !verdicts_.empty() && !verdicts_.back().passed;
        if (verdicts_.size() < todo_.size() && !(untilFailure_ && failed))
            Start();
    }

  private:
    void Start() {
        std::ofstream in(stem_ + ".in");
        for (size_t i = verdicts_.size(); i < todo_.size(); ++i)
            in << todo_[i] << "\n";
        in.close();
        DeleteFileA((stem_ + ".out").c_str());
        taken_ = 0;
        running_.clear();
        lastNews_ = GetTickCount64();
        process_.reset(
            new PeerProgram("lifecycle_host", {"--batch", stem_ + ".in", stem_ + ".out"}));
        if (!process_->Started())
            process_.reset();
    }

    // Reads the lines not read yet; returns the sequence started but not judged, if any.
    std::string Collect() {
        std::ifstream out(stem_ + ".out");
        std::string line;
        size_t n = 0;
        while (std::getline(out, line)) {
            if (n++ < taken_ || out.eof())
                continue; // read before, or not yet complete
            ++taken_;
            const std::vector<std::string> parts = SplitTabs(line);
            if (parts.size() >= 2 && parts[0] == "run") {
                running_ = parts[1];
            } else if (parts.size() >= 3 && (parts[0] == "pass" || parts[0] == "fail")) {
                Verdict v;
                v.passed = parts[0] == "pass";
                v.ms = unsigned(std::strtoul(parts[1].c_str(), nullptr, 10));
                v.sequence = parts[2];
                if (parts.size() >= 6) {
                    v.step = parts[3];
                    v.invariant = parts[4];
                    v.detail = parts[5];
                }
                verdicts_.push_back(v);
                running_.clear();
            }
        }
        return running_;
    }
    std::string Running() const { return running_; }

    std::string stem_;
    std::vector<std::string> todo_;
    bool untilFailure_;
    std::vector<Verdict> verdicts_;
    std::unique_ptr<PeerProgram> process_;
    size_t taken_ = 0;
    std::string running_;
    ULONGLONG lastNews_ = 0;
};

// Runs each list of sequences in a host of its own, all at once; their verdicts, in no fixed
// order. untilFailure: a list ends at its first failure.
std::vector<Verdict> RunBatches(const std::vector<std::vector<std::string>>& lists,
                                const std::string& tag, bool untilFailure) {
    std::vector<std::unique_ptr<Batch>> batches;
    for (size_t b = 0; b < lists.size(); ++b)
        if (!lists[b].empty())
            batches.emplace_back(new Batch("lifecycle_" + std::to_string(GetCurrentProcessId()) +
                                               "_" + tag + "_" + std::to_string(b),
                                           lists[b], untilFailure));
    for (bool busy = true; busy;) {
        Sleep(50);
        busy = false;
        for (auto& b : batches) {
            b->Poll();
            busy = busy || !b->Done();
        }
    }
    std::vector<Verdict> all;
    for (auto& b : batches)
        all.insert(all.end(), b->Verdicts().begin(), b->Verdicts().end());
    return all;
}

// Runs the sequences in up to `processes` hosts at once; their verdicts, in no fixed order.
std::vector<Verdict> RunAll(const std::vector<std::string>& sequences, int processes,
                            const std::string& tag) {
    std::vector<std::vector<std::string>> lists(static_cast<size_t>(processes));
    for (size_t i = 0; i < sequences.size(); ++i)
        lists[i % size_t(processes)].push_back(sequences[i]);
    return RunBatches(lists, tag, false);
}

// Whether the steps of `part` occur in `whole` in this order, perhaps with others between.
bool HoldsInOrder(const std::string& whole, const std::string& part) {
    LifecycleSequence w, p;
    if (!ParseSequence(whole, &w) || !ParseSequence(part, &p))
        return false;
    size_t j = 0;
    for (size_t i = 0; i < w.size() && j < p.size(); ++i)
        if (w[i] == p[j])
            ++j;
    return j == p.size();
}

bool HeldBack(const std::string& sequence) {
    for (const KnownFault& k : kKnownFaults)
        if (HoldsInOrder(sequence, k.sequence))
            return true;
    return false;
}

std::string Describe(const Verdict& v) {
    return "{\"" + v.sequence + "\"}  step " + v.step + ", " + v.invariant + ": " + v.detail;
}

class LifecycleExplorer : public ::testing::TestWithParam<int> {};

TEST_P(LifecycleExplorer, EverySequenceKeepsTheInvariants) {
    const size_t core = FullCounts() ? 5 : 4, once = FullCounts() ? 4 : 3;
    const std::vector<LifecycleSequence> every = EnumerateSequences(core, once);
    std::vector<std::string> mine;
    size_t heldBack = 0;
    for (size_t i = size_t(GetParam()); i < every.size(); i += kShards) {
        const std::string s = FormatSequence(every[i]);
        if (HeldBack(s))
            ++heldBack;
        else
            mine.push_back(s);
    }
    const ULONGLONG start = GetTickCount64();
    std::vector<Verdict> verdicts = RunAll(mine, kProcesses, std::to_string(GetParam()));
    ASSERT_EQ(verdicts.size(), mine.size()) << "a host process could not be started";
    // Hosts running side by side can, rarely, take each other's pipe names (they come from the
    // tick count): a sequence counts as failed only when it fails a second time.
    std::vector<std::string> again;
    for (const Verdict& v : verdicts)
        if (!v.passed)
            again.push_back(v.sequence);
    const std::vector<Verdict> confirmed =
        RunAll(again, kProcesses, std::to_string(GetParam()) + "_again");
    size_t failed = 0;
    for (const Verdict& v : confirmed) {
        if (v.passed) {
            // Shown, not failed: a name taken by another host, or a fault that needs its threads
            // to fall just so, which a row of kKnownFaults can then hold.
            for (const Verdict& first : verdicts)
                if (first.sequence == v.sequence)
                    std::printf("failed once, passed again: %s\n", Describe(first).c_str());
            continue;
        }
        ++failed;
        ADD_FAILURE() << Describe(v);
    }
    std::printf("lifecycle shard %d of %d: %zu sequences run (up to %zu core steps, up to %zu with "
                "one other), %zu held back behind known faults, %.1f s; %zu failed once, %zu "
                "twice\n",
                GetParam() + 1, kShards, mine.size(), core, once, heldBack,
                double(GetTickCount64() - start) / 1000.0, again.size(), failed);
}

INSTANTIATE_TEST_SUITE_P(Shards, LifecycleExplorer, ::testing::Range(0, kShards));

// Each known fault still shows; once one is mended its row goes, and its sequence becomes a
// regression case. Some show only when the steps fall in the right order with the host's
// threads, so a row may take a few runs to fail; which invariant breaks first may vary too.
TEST(LifecycleKnownFaults, StillShow) {
    if (kKnownFaults.empty())
        GTEST_SKIP() << "no known fault is held back";
    std::vector<std::vector<std::string>> lists;
    for (const KnownFault& k : kKnownFaults)
        lists.push_back(std::vector<std::string>(size_t(kKnownFaultRuns), k.sequence));
    std::vector<std::string> failed;
    for (const Verdict& v : RunBatches(lists, "known", true))
        if (!v.passed)
            failed.push_back(v.sequence);
    for (const KnownFault& k : kKnownFaults)
        if (std::find(failed.begin(), failed.end(), k.sequence) == failed.end())
            ADD_FAILURE() << "{\"" << k.sequence << "\"} passed " << kKnownFaultRuns
                          << " times: if its fault is mended, remove its row from kKnownFaults";
}

// The regression cases, and VEXLOR_LIFECYCLE_SEQUENCE (step names) when it is set.
TEST(LifecycleRegressions, KeepTheInvariants) {
    std::vector<std::string> sequences(std::begin(kRegressions), std::end(kRegressions));
    if (const char* extra = std::getenv("VEXLOR_LIFECYCLE_SEQUENCE"))
        sequences.push_back(extra);
    for (const Verdict& v : RunAll(sequences, 1, "regressions"))
        EXPECT_TRUE(v.passed) << Describe(v);
}

} // namespace
