#include "win32/HiddenWindow.h"
#include "MessagePump.h"
#include "WindowRefusal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

constexpr UINT kFirst = WM_APP + 10;
constexpr UINT kLast = WM_APP + 12;
constexpr UINT kOutside = WM_APP + 20;

// What the test window's procedure saw, for the owner it found for the window.
struct Owner {
    std::vector<UINT> seen;
};

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_APP)
        if (Owner* owner = static_cast<Owner*>(HiddenWindow::OwnerOf(hwnd)))
            owner->seen.push_back(message);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool ClassExists(const char* name) {
    WNDCLASSA cls{};
    return GetClassInfoA(GetModuleHandleA(nullptr), name, &cls) != 0;
}

std::string TitleOf(HWND window) {
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    return title;
}

TEST(HiddenWindowTest, MessagesReachTheProcedureWithTheOwnerOfTheWindow) {
    Owner owner;
    HiddenWindow window;
    ASSERT_TRUE(window.Create("VexlorTestHidden", &RecordingProc, &owner,
                              HiddenWindow::Earlier::kUnregister));
    EXPECT_TRUE(window.Exists());
    EXPECT_EQ(HiddenWindow::OwnerOf(window.Get()), &owner);
    EXPECT_EQ(TitleOf(window.Get()), "VexlorTestHidden");
    ASSERT_TRUE(PostMessageA(window.Get(), kFirst, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return !owner.seen.empty(); }, 5000));
}

TEST(HiddenWindowTest, NumberedClassesCountOnFromTheCounter) {
    int32_t counter = 41;
    HiddenWindow first, second;
    ASSERT_TRUE(first.CreateNumbered("VexlorTestNumbered%d", &counter, &DefWindowProcA, nullptr,
                                     HiddenWindow::Earlier::kUnregister));
    ASSERT_TRUE(second.CreateNumbered("VexlorTestNumbered%d", &counter, &DefWindowProcA, nullptr,
                                      HiddenWindow::Earlier::kUnregister));
    EXPECT_EQ(counter, 43);
    EXPECT_EQ(TitleOf(first.Get()), "VexlorTestNumbered42");
    EXPECT_EQ(TitleOf(second.Get()), "VexlorTestNumbered43");
    EXPECT_TRUE(ClassExists("VexlorTestNumbered42"));
}

// Only the messages of the range, and only this window's: each goes to drop, none to the
// procedure; the rest stay queued.
TEST(HiddenWindowTest, DropQueuedTakesTheRangeOfThisWindowOnly) {
    Owner owner, otherOwner;
    HiddenWindow window, other;
    ASSERT_TRUE(window.Create("VexlorTestDrop", &RecordingProc, &owner,
                              HiddenWindow::Earlier::kUnregister));
    ASSERT_TRUE(other.Create("VexlorTestDropOther", &RecordingProc, &otherOwner,
                             HiddenWindow::Earlier::kUnregister));
    for (UINT message : {kFirst, kOutside, kLast, kFirst + 1})
        ASSERT_TRUE(PostMessageA(window.Get(), message, 0, LPARAM(message)));
    ASSERT_TRUE(PostMessageA(other.Get(), kFirst, 0, 0));

    std::vector<UINT> dropped;
    window.DropQueued(kFirst, kLast, [&](const MSG& msg) {
        EXPECT_EQ(msg.hwnd, window.Get());
        EXPECT_EQ(msg.lParam, LPARAM(msg.message));
        dropped.push_back(msg.message);
    });
    EXPECT_EQ(dropped, (std::vector<UINT>{kFirst, kLast, kFirst + 1}));
    PumpFor(50);
    EXPECT_EQ(owner.seen, std::vector<UINT>{kOutside});
    EXPECT_EQ(otherOwner.seen, std::vector<UINT>{kFirst});
}

TEST(HiddenWindowTest, DestroyTakesTheClassWithItAndMayRunTwice) {
    HiddenWindow window;
    ASSERT_TRUE(window.Create("VexlorTestDestroy", &DefWindowProcA, nullptr,
                              HiddenWindow::Earlier::kUnregister));
    const HWND hwnd = window.Get();
    window.Destroy();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(ClassExists("VexlorTestDestroy"));
    EXPECT_FALSE(window.Exists());
    window.Destroy();
    std::vector<UINT> dropped;
    window.DropQueued(0, 0xFFFF, [&](const MSG& msg) { dropped.push_back(msg.message); });
    EXPECT_TRUE(dropped.empty());
}

// A numbered class is an atom of the process: a window that cannot be made keeps none.
TEST(HiddenWindowTest, AWindowThatCannotBeMadeLeavesNoClass) {
    HiddenWindow window;
    {
        const WindowRefusal refuse("VexlorTestRefused");
        ASSERT_TRUE(refuse.Active());
        EXPECT_FALSE(window.Create("VexlorTestRefused", &DefWindowProcA, nullptr,
                                   HiddenWindow::Earlier::kUnregister));
        EXPECT_EQ(refuse.Refused(), 1);
    }
    EXPECT_FALSE(ClassExists("VexlorTestRefused"));
    EXPECT_FALSE(window.Exists());
}

// A class left registered with another procedure: with kKeep the window still gets its own; with
// kUnregister the class is made afresh.
TEST(HiddenWindowTest, ALeftoverClassNeverTakesTheWindowsProcedure) {
    for (const HiddenWindow::Earlier earlier :
         {HiddenWindow::Earlier::kKeep, HiddenWindow::Earlier::kUnregister}) {
        SCOPED_TRACE(earlier == HiddenWindow::Earlier::kKeep ? "kKeep" : "kUnregister");
        WNDCLASSA leftover{};
        leftover.lpfnWndProc = &DefWindowProcA;
        leftover.lpszClassName = "VexlorTestLeftover";
        ASSERT_NE(RegisterClassA(&leftover), 0);
        Owner owner;
        HiddenWindow window;
        ASSERT_TRUE(window.Create("VexlorTestLeftover", &RecordingProc, &owner, earlier));
        ASSERT_TRUE(PostMessageA(window.Get(), kFirst, 0, 0));
        EXPECT_TRUE(PumpUntil([&] { return !owner.seen.empty(); }, 5000));
        window.Destroy();
        EXPECT_FALSE(ClassExists("VexlorTestLeftover"));
    }
}

// The guard for a window of another thread: Destroy from here cannot destroy it, so its
// procedure is taken away at once and the owning thread closes it.
TEST(HiddenWindowTest, AWindowOfAnotherThreadIsMadeHarmlessAndClosedByItsThread) {
    Owner owner;
    HiddenWindow window;
    std::promise<void> made;
    std::promise<void> destroyed;
    auto thread = std::async(std::launch::async, [&] {
        const bool ok = window.Create("VexlorTestForeign", &RecordingProc, &owner,
                                      HiddenWindow::Earlier::kUnregister);
        const HWND hwnd = window.Get();
        made.set_value();
        destroyed.get_future().wait();
        // What the window is sent now goes to the default procedure; the posted close ends it.
        SendMessageA(hwnd, kFirst, 0, 0);
        PumpUntil([&] { return !IsWindow(hwnd); }, 5000);
        return ok && !IsWindow(hwnd);
    });
    made.get_future().wait();
    const HWND hwnd = window.Get();
    window.Destroy();
    EXPECT_TRUE(IsWindow(hwnd)); // not destroyed from here
    destroyed.set_value();
    EXPECT_TRUE(thread.get());
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_FALSE(window.Exists());
}

// What anybody can do to the window: read it, close it, send it messages from another thread.
// The window shows nothing of its owner, stays, and its procedure sees only what came through
// this thread's own queue or calls.
TEST(HiddenWindowTest, ShowsNoOwnerRefusesClosingAndIgnoresWhatOtherThreadsSend) {
    Owner owner;
    HiddenWindow window;
    ASSERT_TRUE(window.Create("VexlorTestGuard", &RecordingProc, &owner,
                              HiddenWindow::Earlier::kUnregister));
    const HWND hwnd = window.Get();
    EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 0);
    EXPECT_EQ(SendMessageA(hwnd, WM_CLOSE, 0, 0), 0);
    SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageA(hwnd, WM_ENDSESSION, TRUE, 0);
    ASSERT_TRUE(PostMessageA(hwnd, WM_CLOSE, 0, 0));
    ASSERT_TRUE(PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0));
    // This thread pumps while the other sends: a sent message waits for the window's thread.
    auto sender = std::async(std::launch::async, [hwnd] {
        SendMessageA(hwnd, kFirst, 0, 0);
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
    });
    ASSERT_TRUE(PumpUntil(
        [&] { return sender.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        5000));
    PumpFor(50);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(window.Exists());
    EXPECT_TRUE(owner.seen.empty());
    ASSERT_TRUE(PostMessageA(hwnd, kLast, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return owner.seen == std::vector<UINT>{kLast}; }, 5000));
    window.Destroy();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(HiddenWindow::OwnerOf(hwnd), nullptr);
}

} // namespace
