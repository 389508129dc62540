// The event and character rings, pollEvent's message rule and the window
// procedure, driven without an X server; and createWindow's failure path.
#include "DisplayInternal.h"

#include <vrex/Display.h>
#include <vrex/VersionInfo.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using vrex::DisplayEvent;

namespace {

// Empties both rings: up to 100 polls, stopping early at the first None so a queued quit is also
// taken, then one-character reads until readChars returns less than 1; the bound of 100 keeps the
// first loop finite.
void drain() {
    for (int i = 0; i < 100 && vrex::pollEvent() != DisplayEvent::None; ++i) {
    }
    char c;
    while (vrex::readChars(&c, 1) == 1) {
    }
}

// The rings are reached only through free functions, so their contents outlive a test; draining in
// SetUp and TearDown keeps each test from seeing what another one left.
class Rings : public ::testing::Test {
protected:
    void SetUp() override { drain(); }
    void TearDown() override { drain(); }
};

// Eight codes, 2 to 9, are pushed and only 2 to 8 come back in push order. The event ring keeps
// seven, and the eighth push is dropped rather than overwriting the oldest.
TEST_F(Rings, EighthEventIsDroppedAndSevenComeOutInOrder) {
    for (int code = 2; code <= 9; ++code)
        vrex::display::pushEvent(code);
    for (int code = 2; code <= 8; ++code)
        EXPECT_EQ(vrex::pollEvent(), code);
    EXPECT_EQ(vrex::pollEvent(), DisplayEvent::None);
}

// The quit message is posted before the two pushes, yet KeyDown and KeyUp come out first:
// pollEvent empties the ring before it turns a queued WM_QUIT into Quit.
TEST_F(Rings, QueuedEventsComeBeforeTheQuitMessage) {
    PostQuitMessage(0);
    vrex::display::pushEvent(DisplayEvent::KeyDown);
    vrex::display::pushEvent(DisplayEvent::KeyUp);
    EXPECT_EQ(vrex::pollEvent(), DisplayEvent::KeyDown);
    EXPECT_EQ(vrex::pollEvent(), DisplayEvent::KeyUp);
    EXPECT_EQ(vrex::pollEvent(), DisplayEvent::Quit);
    EXPECT_EQ(vrex::pollEvent(), DisplayEvent::None);
}

TEST_F(Rings, EachCallReadsAtMostOneMessage) {
    // Two posted thread messages: the first call takes one and, with no
    // event queued, returns None; the second is still in the queue.
    PostMessageA(nullptr, WM_CHAR, 'a', 0);
    PostMessageA(nullptr, WM_CHAR, 'b', 0);
    MSG msg;
    // This call removes 'a' and, with the ring empty, answers None; PM_NOREMOVE below checks that
    // 'b' is still queued without taking it.
    EXPECT_EQ(vrex::pollEvent(), DisplayEvent::None);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('b'));
}

// 128 pushes and 127 reads (3, then 124): the character ring keeps 127, so the push of 127 is
// dropped. Counts of 0 and -5 read nothing and leave the ring as it was, so the 3-character read
// still starts at 0. After it, buffer[0] is 3 and buffer[123] is 3 + 123 = 126.
TEST_F(Rings, The128thCharacterIsDropped) {
    for (int i = 0; i < 128; ++i)
        vrex::display::pushChar(static_cast<char>(i));
    char buffer[200] = {};
    EXPECT_EQ(vrex::readChars(buffer, 0), 0);
    EXPECT_EQ(vrex::readChars(buffer, -5), 0);
    EXPECT_EQ(vrex::readChars(buffer, 3), 3);
    EXPECT_EQ(buffer[2], 2);
    EXPECT_EQ(vrex::readChars(buffer, 200), 124);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(buffer[123], 126);
    EXPECT_EQ(vrex::readChars(buffer, 200), 0);
}

// One push and one read of each kind per round, for 300 rounds, carries both ring indexes past
// their ends many times; a slip at the wrap would show as a wrong value or as an empty read.
TEST_F(Rings, RingsWrapAround) {
    char c = 0;
    for (int i = 0; i < 300; ++i) {
        vrex::display::pushChar(static_cast<char>(i));
        vrex::display::pushEvent(i % 10);
        ASSERT_EQ(vrex::readChars(&c, 1), 1);
        EXPECT_EQ(c, static_cast<char>(i));
        EXPECT_EQ(vrex::pollEvent(), i % 10);
    }
}

// One message at a time through the window procedure (no window: the default
// path answers 0).
struct ProcCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<int> events;  // queued by the message
    std::string characters;   // queued by the message
};

// Each message goes straight to the procedure with a null window, and every case must answer 0.
// The screen-saver and monitor-power commands, the double click and the system key queue nothing.
// WM_CHAR keeps only the low byte, so 0x1241 gives 0x41, 'A'.
TEST_F(Rings, WindowProcedureTable) {
    const ProcCase cases[] = {
        {"size", WM_SIZE, 0, MAKELPARAM(640, 480), {DisplayEvent::Resize}, ""},
        {"activate", WM_ACTIVATE, WA_ACTIVE, 0, {DisplayEvent::Activate}, ""},
        {"key down", WM_KEYDOWN, VK_ESCAPE, 0, {DisplayEvent::KeyDown}, ""},
        {"key up", WM_KEYUP, VK_ESCAPE, 0, {DisplayEvent::KeyUp}, ""},
        {"character", WM_CHAR, 0x1B, 0, {}, "\x1b"},
        {"character low byte", WM_CHAR, 0x1241, 0, {}, "A"},
        {"screen saver", WM_SYSCOMMAND, SC_SCREENSAVE, 0, {}, ""},
        {"monitor power", WM_SYSCOMMAND, SC_MONITORPOWER, 2, {}, ""},
        {"mouse move", WM_MOUSEMOVE, 0, MAKELPARAM(5, 6), {DisplayEvent::MouseMove}, ""},
        {"left down", WM_LBUTTONDOWN, MK_LBUTTON, 0, {DisplayEvent::MouseDown}, ""},
        {"right up", WM_RBUTTONUP, 0, 0, {DisplayEvent::MouseUp}, ""},
        {"middle down", WM_MBUTTONDOWN, MK_MBUTTON, 0, {DisplayEvent::MouseDown}, ""},
        {"wheel", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, {DisplayEvent::MouseWheel}, ""},
        {"double click", WM_LBUTTONDBLCLK, MK_LBUTTON, 0, {}, ""},
        {"system key", WM_SYSKEYDOWN, VK_MENU, 0, {}, ""},
    };
    for (const ProcCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vrex::display::windowProc(nullptr, c.message, c.wParam, c.lParam), 0);
        for (int event : c.events)
            EXPECT_EQ(vrex::pollEvent(), event);
        EXPECT_EQ(vrex::pollEvent(), DisplayEvent::None);
        char buffer[8] = {};
        int n = vrex::readChars(buffer, 8);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.characters);
    }
}

// Besides queuing events, the procedure keeps the state that getWindowSize and inputState read;
// these checks cover those fields.
TEST_F(Rings, WindowProcedureKeepsSizeStateKeysAndMouse) {
    using vrex::display::windowProc;
    windowProc(nullptr, WM_SIZE, 0, MAKELPARAM(65535, 2));
    EXPECT_EQ(vrex::getWindowSize().width, 65535);  // the words are unsigned
    EXPECT_EQ(vrex::getWindowSize().height, 2);

    // windowState follows WM_ACTIVATE's wParam: active gives 0, inactive gives 1, and active with
    // a nonzero high word gives 2.
    windowProc(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(vrex::display::inputState().windowState, 0);
    windowProc(nullptr, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(vrex::display::inputState().windowState, 1);
    windowProc(nullptr, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0);
    EXPECT_EQ(vrex::display::inputState().windowState, 2);

    windowProc(nullptr, WM_KEYDOWN, 0x141, 0);  // only the low byte indexes
    EXPECT_EQ(vrex::display::inputState().keys[0x41], 1);
    windowProc(nullptr, WM_KEYUP, 0x41, 0);
    EXPECT_EQ(vrex::display::inputState().keys[0x41], 0);

    // The coordinates are signed words, so -3 and -40 come back unchanged. Each MK_ flag sets its
    // VK_ entry to 1, and buttons without a flag are set to 0.
    windowProc(nullptr, WM_MOUSEMOVE, MK_LBUTTON | MK_MBUTTON | MK_XBUTTON2,
               MAKELPARAM(-3, -40));
    vrex::display::InputState s = vrex::display::inputState();
    EXPECT_EQ(s.mouseX, -3);
    EXPECT_EQ(s.mouseY, -40);
    EXPECT_EQ(s.keys[VK_LBUTTON], 1);
    EXPECT_EQ(s.keys[VK_RBUTTON], 0);
    EXPECT_EQ(s.keys[VK_MBUTTON], 1);
    EXPECT_EQ(s.keys[VK_XBUTTON1], 0);
    EXPECT_EQ(s.keys[VK_XBUTTON2], 1);

    // -240, then +120, is a net -120. The sum is compared with its value before these calls
    // because earlier messages in this test may have changed it.
    int before = s.wheelSum;
    windowProc(nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, -240), 0);
    windowProc(nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(vrex::display::inputState().wheelSum, before - 120);
}

// WM_CLOSE is answered 0 and becomes a queued Quit rather than taking the default path.
TEST_F(Rings, CloseMessageBecomesQuit) {
    EXPECT_EQ(vrex::display::windowProc(nullptr, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(vrex::pollEvent(), DisplayEvent::Quit);
}

TEST(Wide, TitleConvertsFromUtf8) {
    // The utility and system layers are set up before converting, as other tests here do before
    // using the library.
    vrexUtilityInit();
    vrexSystemInit();
    EXPECT_EQ(vrex::display::toWideString(vrex::StringRef("Vrex Engine", 11)), L"Vrex Engine");
    // Eight bytes (T, two for the o with stroke, r, a space, three for the check mark) become five
    // wide characters.
    EXPECT_EQ(vrex::display::toWideString(vrex::StringRef("T\xc3\xb8r \xe2\x9c\x93", 8)),
              L"T\u00f8r \u2713");
    // Only length bytes count; no terminator needed.
    EXPECT_EQ(vrex::display::toWideString(vrex::StringRef("abcdef", 3)), L"abc");
}

// With DISPLAY unset, createWindow must fail, write exactly one warning line to stderr and leave
// no window handle.
TEST(CreateWindow, WithoutAnXServerShowsTheWarningAndFails) {
    unsetenv("DISPLAY");
    // ShowCursor returns the count after its own change, so showing and subtracting 1 reads the
    // current count; the hide that follows restores it.
    int before = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(vrex::createWindow(vrex::StringRef("Vrex Engine", 11), 0, 0, 0));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Vrex: Can't create a GL window\n");
    EXPECT_EQ(vrex::display::windowHandle(), nullptr);
    // The full-screen form hid the cursor; destroyWindow showed it again.
    EXPECT_EQ(ShowCursor(TRUE) - 1, before);
    ShowCursor(FALSE);
}

}  // namespace
