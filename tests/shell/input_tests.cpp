// The input model against a scripted cycle: the press window, the down
// test, the debounce, the skip keys, Caps Lock, the pointer rules, focus
// loss, keyboard mode and the joystick's synthetic keys.
#include "platform/virtual_keys.h"
#include "shell/input_state.h"
#include "shell/joystick.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quoril;
using namespace quoril::shell;
namespace Vk = platform::Vk;

namespace {

// Stands in for the scheduling cycle: a game time the test sets, and the
// skip modes as SetSkipMode leaves them.
class FakeCycle final : public InputHost {
public:
    // Tests move this clock by assigning to now; InputState stamps presses with it, which is why
    // take returns 1000 for a click made at 1000.
    int32_t pressTime() override { return now; }
    bool choiceSkip() override { return choice; }
    bool autoActive() override { return mode == 3; }
    // Each call is recorded, even one that sets the mode already in force, so a test can tell no
    // call at all from a call that changed nothing.
    void setSkipMode(int m) override
    {
        mode = m;
        modes.push_back(m);
    }
    void skipModesOff() override { setSkipMode(0); }
    bool blocked() override { return isBlocked; }
    const graphics::PointerMapping* pointerMapping() override { return mapping; }

    // With no mapping set, the tests expect page positions to equal client positions.
    const graphics::PointerMapping* mapping = nullptr;
    // The start is not 0 because TakePress returns the time of the press and 0 for no press; a
    // click at time 0 would look like none.
    int32_t now = 1000;
    bool choice = false;
    bool isBlocked = false;
    int mode = 0;
    std::vector<int> modes;
};

class Input : public ::testing::Test {
protected:
    // Presses and releases at the same game time, so afterwards the button is no longer held and
    // only the recorded press can answer.
    void click(InputState::Button b = InputState::Button::Left, int x = 10, int y = 10)
    {
        input.buttonDown(b, x, y);
        input.buttonUp(b);
    }
    int32_t take(int code) { return input.TakePress(code, cycle.now); }

    // Must stay declared before input, which is constructed from it.
    FakeCycle cycle;
    InputState input {cycle};
};

TEST_F(Input, APressIsTakenOnlyWithin60MsAndOnlyOnce)
{
    struct Case {
        int32_t later;
        bool taken;
    } const cases[] = {{0, true}, {59, true}, {60, false}, {70, false}};
    for (const Case& c : cases) {
        // The previous case left the clock later, so it is set back before the click; the age
        // checked below is then exactly c.later.
        cycle.now = 1000;
        click();
        input.refreshSnapshot();
        cycle.now = 1000 + c.later;
        EXPECT_EQ(take(Code::kLeft) != 0, c.taken) << c.later << " ms later";
        EXPECT_EQ(take(Code::kLeft), 0) << "taken twice";
        // The 60 and 70 ms cases leave a press that was not taken; resetting keeps each case
        // independent of the one before.
        input.reset();
    }
}

TEST_F(Input, TakingReadsTheSnapshotAndClearsTheLiveTableToo)
{
    click();
    EXPECT_EQ(take(Code::kLeft), 0) << "not in the snapshot yet";
    input.refreshSnapshot();
    EXPECT_EQ(take(Code::kLeft), 1000);
    // Copies the live table again with the clock unmoved. Had the take cleared only the snapshot,
    // the press would come back here, still fresh enough to be taken.
    input.refreshSnapshot();
    EXPECT_EQ(take(Code::kLeft), 0) << "the live press was cleared as well";
}

TEST_F(Input, IsDownWhileHeldOrWithin15MsOfAPress)
{
    input.buttonDown(InputState::Button::Right, 5, 5);
    input.refreshSnapshot();
    // The press at 1000 is now 4000 ms old, far beyond the 15 ms window, so only the held button
    // can make the code read as down.
    cycle.now = 5000;
    EXPECT_TRUE(input.IsDown(Code::kRight, cycle.now)) << "held";
    input.buttonUp(InputState::Button::Right);
    input.refreshSnapshot();
    EXPECT_FALSE(input.IsDown(Code::kRight, cycle.now));
    cycle.now = 6000;
    click(InputState::Button::Right);
    input.refreshSnapshot();
    EXPECT_TRUE(input.IsDown(Code::kRight, 6014));
    EXPECT_FALSE(input.IsDown(Code::kRight, 6015));
}

TEST_F(Input, ArmedDebounceDropsTheSecondClickWithin350Ms)
{
    click();
    input.armDebounce(1, 3);
    // This click comes at 1200, 200 ms after the one at 1000, so it falls inside the 350 ms.
    cycle.now += 200;
    click();
    input.refreshSnapshot();
    EXPECT_EQ(take(Code::kLeft), 0) << "the click 200 ms after the last one is dropped";
    // Now 1600: 400 ms after the dropped click and 600 ms after the first, so the click counts
    // whichever of the two the interval is measured from.
    cycle.now += 400;
    click();
    input.refreshSnapshot();
    EXPECT_EQ(take(Code::kLeft), cycle.now) << "400 ms later it counts and ends the debounce";
    EXPECT_EQ(input.debounceMask(), 0u);
    // Not armed for the right button: its quick click goes through.
    input.armDebounce(1, 3);
    // The right click comes at 1700, only 100 ms after the left click at 1600, so a debounce
    // covering both buttons would drop it.
    cycle.now += 100;
    click(InputState::Button::Right);
    input.refreshSnapshot();
    EXPECT_NE(take(Code::kRight), 0);
}

TEST_F(Input, CtrlSkipsWhileHeldAndGivesBackAutoMode)
{
    cycle.mode = 3; // auto mode on
    // The second argument marks a key repeat, the third that Shift is held.
    input.keyDown(Vk::kControl, false, false);
    EXPECT_EQ(cycle.mode, 4) << "force-skip while Ctrl is held";
    // The mode is 4 by now, so autoActive answers false. A repeat that asked again would lose the
    // remembered auto mode, and the release would not return to 3.
    input.keyDown(Vk::kControl, true, false);
    EXPECT_EQ(cycle.mode, 4) << "a repeat does not forget that auto was on";
    input.keyUp(Vk::kControl);
    EXPECT_EQ(cycle.mode, 3);
    cycle.mode = 0;
    input.keyDown(Vk::kShift, false, false);
    EXPECT_EQ(cycle.mode, 2) << "Shift read-skips";
    input.keyUp(Vk::kShift);
    EXPECT_EQ(cycle.mode, 0);
    input.setCtrlKeyDefault(true);
    input.keyDown(Vk::kControl, false, false);
    EXPECT_EQ(cycle.mode, 1) << "CTRLKEYDEF";
}

TEST_F(Input, ClicksAndDecideKeysStopSkippingUnlessSkippingToAChoice)
{
    cycle.mode = 4;
    click();
    EXPECT_EQ(cycle.mode, 0);
    cycle.mode = 4;
    input.keyDown(Vk::kReturn, false, false);
    EXPECT_EQ(cycle.mode, 0) << "Return is mapped to the left button";
    cycle.mode = 6;
    cycle.choice = true;
    // Drops the modes recorded above, so that the list shows only what the next three inputs do.
    cycle.modes.clear();
    click();
    input.keyDown(Vk::kReturn, false, false);
    input.keyDown(Vk::kControl, false, false);
    EXPECT_TRUE(cycle.modes.empty()) << "choiceSkip is left alone";
    input.refreshSnapshot();
    EXPECT_NE(take(Code::kLeft), 0) << "the press itself still registers";
}

TEST_F(Input, KeyMapPressesSharedCodesAndKeyboardMode)
{
    input.mouseMove(3, 3);
    EXPECT_FALSE(input.keyboardMode());
    input.keyDown(Vk::kEscape, false, false);
    EXPECT_TRUE(input.keyboardMode());
    input.refreshSnapshot();
    // One Escape fills two codes, and taking the first leaves the second to be taken.
    EXPECT_NE(take(Code::kRight), 0) << "Escape cancels";
    EXPECT_NE(take(Vk::kEscape), 0) << "and registers its own code";
    input.keyUp(Vk::kEscape);
    input.refreshSnapshot();
    // Looking 100 ms ahead gets past the 15 ms press window, so the answer depends only on whether
    // releasing Escape let go of the right button too.
    EXPECT_FALSE(input.IsDown(Code::kRight, cycle.now + 100));
    input.mouseMove(4, 4);
    EXPECT_FALSE(input.keyboardMode()) << "the pointer ends keyboard mode";

    // A second input state on the same cycle, so that the changed key map does not affect the
    // fixture's own.
    InputState erase(cycle);
    erase.setDefaultKeyMap(true);
    erase.keyDown(Vk::kSpace, false, false);
    erase.refreshSnapshot();
    EXPECT_NE(erase.TakePress(Code::kErase, cycle.now), 0) << "ERASEONSPACE: space presses 147";
    EXPECT_EQ(erase.TakePress(Code::kLeft, cycle.now), 0);

    input.setKeyConfig(1);
    input.keyDown(Vk::kTab, false, true);
    input.refreshSnapshot();
    EXPECT_NE(take(Code::kPrevious), 0) << "Shift+Tab is previous";
    EXPECT_NE(take(Code::kMapped134), 0);
}

TEST_F(Input, KeyboardOffKeepsSkipKeysButRegistersNothing)
{
    // The result tells whether the call changed anything: true on switching off, false when the
    // keyboard is already off.
    EXPECT_TRUE(input.keyboardOff());
    EXPECT_FALSE(input.keyboardOff());
    input.keyDown(Vk::kReturn, false, false);
    input.keyDown(Vk::kControl, false, false);
    input.refreshSnapshot();
    EXPECT_EQ(take(Code::kLeft), 0);
    EXPECT_EQ(cycle.mode, 4);
    input.reset();
    EXPECT_TRUE(input.keyboardOn());
}

TEST_F(Input, PressOutsideTheGameAreaReleasesTheButtons)
{
    input.setGameArea(640, 480);
    input.buttonDown(InputState::Button::Left, 10, 10);
    EXPECT_TRUE(input.downLive(Code::kLeft));
    EXPECT_FALSE(input.buttonDown(InputState::Button::Right, 700, 10)) << "no capture outside";
    // The left button went down inside the area and had no buttonUp; the press at x 700, beyond
    // the width of 640, is what released it.
    EXPECT_FALSE(input.downLive(Code::kLeft));
    EXPECT_FALSE(input.downLive(Code::kRight));
    input.mouseMove(20, 30);
    EXPECT_TRUE(input.mouseInGameArea());
    input.mouseLeave();
    EXPECT_FALSE(input.mouseInGameArea());
}

TEST_F(Input, PointerPositionsGoThroughThePresentationsMapping)
{
    // A picture shown twice as large, 100 pixels from the left, in a
    // window 1480 wide (bars included).
    struct Doubled final : graphics::PointerMapping {
        graphics::PagePoint windowToPage(int x, int y) const override { return {(x - 100) / 2, y / 2}; }
        bool insidePicture(int x, int y) const override { return x >= 0 && x <= 1480 && y >= 0 && y <= 960; }
    } doubled;
    // The cycle keeps only the address, so doubled has to outlive the input calls that follow.
    cycle.mapping = &doubled;
    input.mouseMove(741, 301);
    input.refreshSnapshot();
    // (741 - 100) / 2 is 320 and 301 / 2 is 150, both rounded down by integer division.
    EXPECT_EQ(input.MouseX(), 320);
    EXPECT_EQ(input.MouseY(), 150);
    EXPECT_EQ(input.clientMouseX(), 741);
    // The bars belong to the game area; beyond the window they do not.
    EXPECT_TRUE(input.buttonDown(InputState::Button::Left, 50, 10));
    EXPECT_FALSE(input.buttonDown(InputState::Button::Left, 1500, 10));
}

TEST_F(Input, FocusLossClearsWhatIsHeld)
{
    input.keyDown(Vk::kReturn, false, false);
    // Return is still down here, with no keyUp before it. Both its own code and the left button it
    // is mapped to have to be let go.
    input.focusChanged();
    input.refreshSnapshot();
    EXPECT_FALSE(input.downLive(Vk::kReturn));
    EXPECT_FALSE(input.downLive(Code::kLeft));
}

TEST_F(Input, CapsLockIsOurOwnToggleAndHiddenWhileBlocked)
{
    input.keyDown(Vk::kCapsLock, false, false);
    EXPECT_TRUE(input.capsLockToggle());
    input.keyDown(Vk::kCapsLock, true, false);
    EXPECT_TRUE(input.capsLockToggle()) << "repeats do not flip it";
    cycle.isBlocked = true;
    EXPECT_FALSE(input.capsLockToggle());
    input.refreshSnapshot();
    // The clock has not moved since the key went down, so the press is not too old; being blocked
    // is the only reason for 0.
    EXPECT_EQ(take(Vk::kCapsLock), 0) << "blocked input answers nothing";
    cycle.isBlocked = false;
    input.keyUp(Vk::kCapsLock);
    input.keyDown(Vk::kCapsLock, false, false);
    // Shows that blocking only hid the toggle: it was still on, and this press turned it off. Had
    // blocking cleared it, the press would have turned it on.
    EXPECT_FALSE(input.capsLockToggle());
}

TEST_F(Input, StoredPointerPositionAndTheLastRealOne)
{
    input.mouseMove(100, 50);
    input.setMousePosition(7, 8);
    EXPECT_EQ(input.MouseX(), 7);
    EXPECT_EQ(input.MouseY(), 8);
    // An x of -10000 selects the last position from mouseMove, here (100, 50), instead of storing
    // a new one; the y of 0 is not used as a position.
    input.setMousePosition(-10000, 0);
    EXPECT_EQ(input.MouseX(), 100);
    EXPECT_EQ(input.MouseY(), 50);
}

TEST(Joystick, ModesGiveTheirKeysAndChangesReleaseThem)
{
    FakeCycle cycle;
    InputState input(cycle);
    Joystick pad(input);
    platform::PadState state;
    state.present = true;
    // Low x is left and high y is down. The expected lists also fix the order: vertical key,
    // horizontal key, then button.
    state.x = 0;
    state.y = 60000;
    state.buttons = 2;
    EXPECT_EQ(Joystick::keysFor(state, 1), (std::vector<int> {Vk::kDown, Vk::kLeft, Vk::kReturn}));
    EXPECT_EQ(Joystick::keysFor(state, 2), (std::vector<int> {Vk::numpad(2), Vk::numpad(4), Vk::letter('X')}));
    platform::PadState centre;
    centre.present = true;
    centre.x = 10922; // just right of the left threshold
    centre.y = 10922;
    EXPECT_TRUE(Joystick::keysFor(centre, 1).empty());

    pad.poll(state, 100);
    EXPECT_FALSE(input.downLive(Vk::kReturn)) << "off until used";
    pad.setUse(1);
    // The same time as the poll made while off, yet it takes effect, so that earlier poll did not
    // start the 10 ms interval.
    pad.poll(state, 100);
    EXPECT_TRUE(input.downLive(Vk::kReturn));
    EXPECT_TRUE(input.downLive(Code::kLeft)) << "Return decides";
    // Only 5 ms after the last accepted poll, so the centred state is ignored; at 110 the full 10
    // ms have passed and the keys are released.
    pad.poll(centre, 105);
    EXPECT_TRUE(input.downLive(Vk::kReturn)) << "polled at most every 10 ms";
    pad.poll(centre, 110);
    EXPECT_FALSE(input.downLive(Vk::kReturn));
    pad.poll(state, 120);
    // The release happens in setMode itself, before another poll. Mode 2 gives numpad 2 for the
    // same direction, so Down would otherwise have no matching key in the new mode.
    pad.setMode(2);
    EXPECT_FALSE(input.downLive(Vk::kDown)) << "changing the mode releases the keys";
    pad.poll(state, 130);
    EXPECT_TRUE(input.downLive(Vk::numpad(2)));
}

} // namespace
