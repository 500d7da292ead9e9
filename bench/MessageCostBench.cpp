/*
 * Times four small operations, each in a loop of its own, and reports the mean time of one pass.
 * The window check runs on a worker thread while the calling thread waits for it; the budget, key
 * block and DefWindowProcA loops then follow on the calling thread, so no two loops compete. The
 * window is made first because the first and the last loop both need its handle.
 */
#include "MessageCostBench.h"
#include "BenchTable.h"
#include "Stopwatch.h"

#include "transport/KeyBlock.h"
#include "transport/QueueBudget.h"
#include "win32/HiddenWindow.h"
#include "win32/PrivateMessages.h"
#include "win32/WorkerThread.h"

#include <atomic>
#include <windows.h>

namespace {

constexpr int kCalls = 200000;
constexpr LONG kBudgetUnits = 1024;

std::atomic<int> g_kept{0}; // so no loop is optimised away

struct CheckParams {
    HWND window;
    double seconds;
    HANDLE stop; // written by WorkerThread; the loop does not wait on it
};

DWORD WINAPI CheckWindow(void* param) {
    CheckParams* p = static_cast<CheckParams*>(param);
    int alive = 0;
    const Stopwatch watch;
    for (int i = 0; i < kCalls; ++i)
        alive += IsWindow(p->window) ? 1 : 0;
    p->seconds = watch.Seconds();
    // Added once after the clock has stopped, so the atomic's cost is not in this figure.
    g_kept += alive;
    return 0;
}

double Nanoseconds(double seconds) {
    // 200000 passes in 0.01 s are 50 ns each.
    return seconds * 1e9 / kCalls;
}

} // namespace

bool MessageCostBench::RunOnce(BenchTable& table, bool record) {
    HiddenWindow window;
    if (!window.Create("VexlorBenchCosts", &DefWindowProcA, nullptr,
                       HiddenWindow::Earlier::kUnregister))
        return false;

    CheckParams check{window.Get(), 0, nullptr};
    WorkerThread reader;
    if (!reader.Start(&CheckWindow, &check, &check.stop))
        return false;
    // check lives on this stack and its seconds are read below, so the thread has to end first.
    reader.WaitEnded();

    QueueBudget budget(kBudgetUnits);
    bool taken = true;
    Stopwatch watch;
    // Each pass gives back the unit it took, so 1024 units last for 200000 passes. A refused take
    // ends the loop and fails the repetition at the end.
    for (int i = 0; i < kCalls && taken; ++i) {
        taken = budget.Take(1, nullptr);
        budget.Give(1);
    }
    const double budgetSeconds = watch.Seconds();

    watch.Restart();
    for (int i = 0; i < kCalls; ++i) {
        // Made and destroyed within the pass, so the loop times both the building and the wiping.
        const KeyBlock key;
        g_kept += key.Data()[i % KeyBlock::kSize];
    }
    const double keySeconds = watch.Seconds();

    watch.Restart();
    for (int i = 0; i < kCalls; ++i)
        g_kept += int(DefWindowProcA(window.Get(), WM_PIPE_DATA, 0, 0));
    const double defSeconds = watch.Seconds();

    if (record) {
        table.Add(kGroup, kWindowCheck, 0, "ns", Nanoseconds(check.seconds));
        table.Add(kGroup, kBudget, 0, "ns", Nanoseconds(budgetSeconds));
        table.Add(kGroup, kKeyBlock, 0, "ns", Nanoseconds(keySeconds));
        table.Add(kGroup, kDefWindowProc, 0, "ns", Nanoseconds(defSeconds));
    }
    return taken && check.seconds > 0;
}
