// The per-thread message queue: posting, peeking with filters, dispatching to window
// procedures, the quit request and window lifetime.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/message.h"

namespace {

// The arguments of one call to RecordingProc, kept so that a test can check them afterwards.
struct Delivery {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Shared by all tests in the process. Destroying a window adds a WM_DESTROY entry, even during
// TearDown, so a test that counts deliveries has to start by clearing it.
std::vector<Delivery> g_delivered;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_delivered.push_back({window, message, wParam, lParam});
    // The result depends on the message and is never 0 for the messages used here, so a test can
    // tell a procedure's own answer from the 0 returned when no procedure ran.
    return static_cast<LRESULT>(message) + 1000;
}

HWND g_selfDestroyed = nullptr;
LRESULT CALLBACK SelfDestroyingProc(HWND window, UINT message, WPARAM, LPARAM) {
    // DestroyWindow calls the procedure again with WM_DESTROY before it returns. Acting on WM_USER
    // alone keeps that inner call from destroying the window a second time.
    if (message == WM_USER) {
        g_selfDestroyed = window;
        DestroyWindow(window);
    }
    return 0;
}

class MessageQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_delivered.clear();
        window_ = ZentCreateWindow(&RecordingProc);
        ASSERT_NE(window_, nullptr);
    }
    // The queue belongs to the thread, and the tests share one thread, so leftover messages or a
    // pending quit request would reach the next test. The loop removes them until the queue is
    // empty.
    void TearDown() override {
        DestroyWindow(window_);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND window_ = nullptr;
};

TEST_F(MessageQueueTest, PostedMessagesComeOutInOrderAndDispatchToTheWindowProcedure) {
    ASSERT_TRUE(PostMessageA(window_, WM_USER + 1, 11, 21));
    ASSERT_TRUE(PostMessageA(window_, WM_USER + 2, 12, 22));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window_);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, 21);
    // These are not keyboard messages, so there is nothing to translate.
    EXPECT_FALSE(TranslateMessage(&msg));
    EXPECT_EQ(DispatchMessageA(&msg), WM_USER + 1 + 1000);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // Peeking removes a message without calling the procedure. The second message was never
    // dispatched, so only the first is recorded.
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].window, window_);
    EXPECT_EQ(g_delivered[0].wParam, 11u);
    EXPECT_EQ(g_delivered[0].lParam, 21);
}

TEST_F(MessageQueueTest, NoRemoveLeavesTheMessageInPlace) {
    ASSERT_TRUE(PostMessageA(window_, WM_USER, 1, 2));
    MSG msg;
    // Two looks in a row must find the same message, and the one removal after them must empty the
    // queue.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageQueueTest, FiltersSelectByWindowAndRangeWithoutDisturbingTheRest) {
    HWND other = ZentCreateWindow(&RecordingProc);
    ASSERT_TRUE(PostMessageA(window_, WM_USER + 5, 0, 0));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 6, 0, 0));  // thread message
    ASSERT_TRUE(PostMessageA(other, WM_USER + 7, 0, 0));
    // A null filter means any window, so messages posted without a window need a value of their
    // own, the handle -1.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));

    struct Case {
        const char* name;
        HWND filter;
        // Both limits at 0 mean no range filter. Otherwise both ends are included, as the row with
        // WM_USER + 6 at each end shows.
        UINT min, max;
        bool found;
        UINT message;
    } cases[] = {
        {"other window only", other, 0, 0, true, WM_USER + 7},
        {"thread messages only", threadOnly, 0, 0, true, WM_USER + 6},
        {"range excludes everything", nullptr, WM_USER + 8, WM_USER + 9, false, 0},
        {"range picks the second", nullptr, WM_USER + 6, WM_USER + 6, true, WM_USER + 6},
        {"window and range disagree", window_, WM_USER + 6, WM_USER + 7, false, 0},
        {"no filter takes the oldest", nullptr, 0, 0, true, WM_USER + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MSG msg{};
        // Nothing is removed, so each row sees the same three messages, and a row that matches a
        // later one must not disturb those before it.
        EXPECT_EQ(PeekMessageA(&msg, c.filter, c.min, c.max, PM_NOREMOVE) != FALSE, c.found);
        if (c.found) {
            EXPECT_EQ(msg.message, c.message);
        }
    }
    DestroyWindow(other);
}

TEST_F(MessageQueueTest, ThreadMessagesAreNotDispatched) {
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 3, 4));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    // Without a window there is no procedure to call, so the result is 0.
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_TRUE(g_delivered.empty());
}

TEST_F(MessageQueueTest, QuitComesAfterPostedMessagesOnceWithTheLastExitCode) {
    // Quit is requested before the message is posted, yet the message comes out first. The second
    // request replaces the first instead of adding to it, so the single WM_QUIT carries 7.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageA(window_, WM_USER, 0, 0));
    PostQuitMessage(7);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    // Seeing the quit request with PM_NOREMOVE does not use it up. GetMessageA then takes it and
    // returns 0, the value that ends a message loop.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, QuitPassesEveryRangeFilter) {
    // A loop that reads only its own messages must still see that it is asked to end;
    // posted messages of the range still come first.
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 5, 0));
    PostQuitMessage(3);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    // WM_QUIT is outside this range and is delivered all the same, because the queue holds no
    // posted message that matches.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    PostQuitMessage(4);
    // If the range held the quit request back, this call would wait for a message that nobody
    // posts.
    ASSERT_EQ(GetMessageA(&msg, nullptr, WM_USER + 100, WM_USER + 200), 0);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(MessageQueueTest, BadArgumentsAreRefused) {
    MSG msg;
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
    // 0 already means quit, so GetMessageA reports an error as -1. A loop that tests only for a
    // nonzero result would go on after an error.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x1234), 0, 0), -1);
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
    EXPECT_EQ(ZentCreateWindow(nullptr), nullptr);
}

TEST_F(MessageQueueTest, AFullQueueRefusesFurtherPosts) {
    // Numbering the messages shows which one leaves first. The queue takes exactly the limit and
    // refuses the next, and removing one makes room for one more.
    for (int i = 0; i < ZENT_MAX_POSTED_MESSAGES; ++i) {
        ASSERT_TRUE(PostMessageA(nullptr, WM_USER, static_cast<WPARAM>(i), 0));
    }
    EXPECT_FALSE(PostMessageA(nullptr, WM_USER, 0, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(PostMessageA(nullptr, WM_USER, 0, 0));
}

TEST(WindowTest, DestroyedWindowIsGoneAndItsQueuedMessagesGoNowhere) {
    g_delivered.clear();
    HWND window = ZentCreateWindow(&RecordingProc);
    ASSERT_TRUE(IsWindow(window));
    ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    ASSERT_TRUE(DestroyWindow(window));
    // WM_DESTROY is delivered inside DestroyWindow, before the queue is read, so it is the only
    // entry even though WM_USER was posted earlier.
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));

    MSG msg;
    // The message posted before the destruction is still in the queue and can be removed, but
    // dispatching it calls nobody and returns 0.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_EQ(g_delivered.size(), 1u);

    // A new window never takes over the old handle.
    HWND next = ZentCreateWindow(&RecordingProc);
    // If handles were reused, a stale one would reach an unrelated window and messages could go to
    // the wrong procedure.
    EXPECT_NE(next, window);
    EXPECT_FALSE(IsWindow(window));
    DestroyWindow(next);
}

TEST(WindowTest, SendMessageCallsAtOnceAndAProcedureMayDestroyItsOwnWindow) {
    g_delivered.clear();
    HWND window = ZentCreateWindow(&RecordingProc);
    // The procedure's result comes straight back, with no peek or dispatch between. Once the
    // window is destroyed, the same call returns 0.
    EXPECT_EQ(SendMessageA(window, WM_USER + 3, 1, 2), WM_USER + 3 + 1000);
    DestroyWindow(window);
    EXPECT_EQ(SendMessageA(window, WM_USER + 3, 1, 2), 0);

    HWND selfish = ZentCreateWindow(&SelfDestroyingProc);
    ASSERT_TRUE(PostMessageA(selfish, WM_USER, 0, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // The window disappears while its own procedure is running, and the dispatch must still return
    // normally.
    DispatchMessageA(&msg);
    EXPECT_EQ(g_selfDestroyed, selfish);
    EXPECT_FALSE(IsWindow(selfish));
}

TEST(WindowTest, OtherThreadsSeeAndPostToAWindowWhoseThreadDispatches) {
    g_delivered.clear();
    HWND window = ZentCreateWindow(&RecordingProc);
    // Each flag starts at the opposite of what is expected, so a check can pass only if the thread
    // really stored its result.
    BOOL seenElsewhere = FALSE;
    BOOL postedElsewhere = FALSE;
    MSG peekedElsewhere{};
    BOOL foundElsewhere = TRUE;
    std::thread other([&] {
        seenElsewhere = IsWindow(window);
        postedElsewhere = PostMessageA(window, WM_USER + 7, 70, 71);
        // The message went to the window's thread, not to this one.
        foundElsewhere = PeekMessageA(&peekedElsewhere, nullptr, 0, 0, PM_REMOVE);
    });
    // Joining first makes the thread's writes visible here and guarantees that its post is already
    // in the queue.
    other.join();
    EXPECT_TRUE(seenElsewhere);
    EXPECT_TRUE(postedElsewhere);
    EXPECT_FALSE(foundElsewhere);

    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, window);
    // The message was posted elsewhere, but its procedure runs here, on the thread that made the
    // window and dispatches.
    EXPECT_EQ(DispatchMessageA(&msg), WM_USER + 7 + 1000);
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].wParam, 70u);
    EXPECT_EQ(g_delivered[0].lParam, 71);
    DestroyWindow(window);
}

TEST(WindowTest, APostFromAnotherThreadWakesAWaitingGetMessage) {
    HWND window = ZentCreateWindow(&RecordingProc);
    std::thread poster([window] {
        // The pause gives the main thread time to be waiting inside GetMessageA, so the post has
        // to wake it. If the post comes first, the call simply finds it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageA(window, WM_USER + 9, 1, 2);
    });
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    poster.join();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
    EXPECT_EQ(msg.hwnd, window);
    DestroyWindow(window);
}

// A thread that peeks without waiting, while another posts as fast as it can, sees every
// message once and in order: a read of an empty queue never hides a post made beside it.
TEST(WindowTest, PeekingWhileAnotherThreadPostsMissesNothing) {
    HWND window = ZentCreateWindow(&RecordingProc);
    constexpr WPARAM kPosts = 20000;
    std::thread poster([window] {
        // The number advances only after an accepted post. A refused one is tried again with the
        // same number, so a full queue leaves no gap in the sequence.
        for (WPARAM n = 0; n < kPosts;) {
            if (PostMessageA(window, WM_USER + 3, n, 0)) {
                ++n;
            } else {
                std::this_thread::yield();  // the queue is full: let the reader catch up
            }
        }
    });
    WPARAM expected = 0;
    // If the last message were lost, the loop below would never end; the time limit turns that
    // into a failed check.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (expected < kPosts && std::chrono::steady_clock::now() < giveUp) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The messages are numbered from 0, so a lost, repeated or swapped one shows at the
            // first number that differs.
            ASSERT_EQ(msg.wParam, expected);
            ++expected;
        }
    }
    poster.join();
    EXPECT_EQ(expected, kPosts);
    MSG rest;
    // With all the numbers seen, anything still queued would be a duplicate.
    EXPECT_FALSE(PeekMessageA(&rest, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(window);
}

TEST(WindowTest, WindowsGoWithTheirThreadAndOnlyTheirThreadDestroysThem) {
    HWND window = nullptr;
    std::thread maker([&] { window = ZentCreateWindow(&RecordingProc); });
    // The join makes the handle stored by the thread readable here and ensures that the thread has
    // ended before its window is checked.
    maker.join();
    EXPECT_FALSE(IsWindow(window)) << "a thread's windows end with it";
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));

    HWND mine = ZentCreateWindow(&RecordingProc);
    // Starts as TRUE, so the check below needs a real refusal from the other thread. The window
    // must survive that refusal and still be destroyed by its owner.
    BOOL destroyedElsewhere = TRUE;
    std::thread other([&] { destroyedElsewhere = DestroyWindow(mine); });
    other.join();
    EXPECT_FALSE(destroyedElsewhere);
    EXPECT_TRUE(IsWindow(mine));
    EXPECT_TRUE(DestroyWindow(mine));
}

}  // namespace
