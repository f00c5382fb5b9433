// Input areas and pointer tracking through the whole program headless:
// replayed pointer and key sequences, and the enter, leave, choose and
// gesture handlers the scripts saw, in order.
#include "program_fixture.h"
#include "script/compiler.h"

using namespace quoril;
using namespace quoril::testing;

namespace {

// Runs small scripts in the whole program with replayed input and compares the order in which
// their handlers were called. source() compiles a script into the scenario folder; runWith() then
// replaces the events, runs the program and returns what trace() finds in the log. The scripts
// collect one short tag per handler call in @trace and log it once at their end, so a test
// compares a single string. The script and the settings must be in place before runWith(), and
// stay for further runs with other events.
class InputAreaTest : public ProgramFixture {
protected:
    // Compiles a source of the script language into scenario/NAME.qro.
    void source(const std::string& name, const std::string& text)
    {
        script::CompileResult r = script::compile(name + ".qrs", text, {});
        for (const std::string& m : r.messages)
            ADD_FAILURE() << m;
        // Leaves only this function: the calling test goes on, but no new object file is written.
        ASSERT_TRUE(r.ok);
        std::filesystem::create_directories(m_dir / "scenario");
        // Binary mode, because object code may hold bytes that text mode would change on Windows.
        std::ofstream out(m_dir / "scenario" / (name + ".qro"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.object.data()), static_cast<std::streamsize>(r.object.size()));
    }
    // The trace the script logged last: the text after "TRACE:" up to the
    // end of that log entry's first line, without the spaces at its end.
    std::string trace()
    {
        std::string text = log();
        // Searches from the end, so that the last trace counts if the log holds several.
        size_t at = text.rfind("TRACE:");
        if (at == std::string::npos)
            return "(no trace)";
        size_t end = text.find('\n', at);
        // Skips the six characters of "TRACE:". With the entry "TRACE:E1 C1 " at position 0 and
        // the line end at 12, the length is 12 - 0 - 6 = 6, which gives "E1 C1 ". Without a line
        // end the rest of the log is taken.
        std::string line = text.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
        // $tag puts a space after each tag, so a trace logged alone would end in one. Spaces at
        // the front stay and count in the comparison.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        return line;
    }
    // One complete run of the program with the given events. It uses EXPECT rather than ASSERT
    // because ASSERT can only be used in functions that return void; after a failed run the trace
    // is still compared.
    std::string runWith(const std::string& eventLines)
    {
        // Without this, a run that logs nothing could pass with the trace of the run before it.
        std::filesystem::remove(m_dir / "debugout.log");
        events(eventLines);
        EXPECT_EQ(run(), 0) << eventLines;
        return trace();
    }
};

// Shared by both scripts: the trace, and the digits of small numbers.
const char* kTraceFunctions = R"(
string @trace

function string $digit(int _n) {
    switch _n {
    case 1 { return "1" }
    case 2 { return "2" }
    case 3 { return "3" }
    case 4 { return "4" }
    }
    return "?"
}

function $tag(string _kind, int _id) {
    @trace += _kind + $digit(_id) + " "
}
)";

// Four areas under an offset of (10, 20), so in window pixels area 1 lies at
// 110..209 x 120..169, area 2 at 310..409 x 120..169, area 3 (overlapping
// area 1, not reachable by keyboard) at 160..259 x 140..189 and area 4 at
// 110..209 x 320..369. Area 1 is the default keyboard focus; B chooses area
// 2 and D area 4. The script polls until a choice or two seconds.
const char* kAreas = R"(
int @done
int @outsideX
int @outsideY

function $init() {
}

entry function $main() {
    clear_input_areas()
    set_input_area_offset(10, 20)
    add_input_area(1, 100, 100, 100, 50, &$enter, &$leave, &$choose, -1)
    add_input_area(2, 300, 100, 100, 50, &$enter, &$leave, &$choose, 0x42)
    add_input_area(3, 150, 120, 100, 50, &$enter, &$leave, &$choose)
    add_input_area(4, 100, 300, 100, 50, &$enter, &$leave, &$choose, 0x44)
    set_click_handlers(&$outside, &$rightClick)
    while @done == 0 && game_time() < 2000 {
        poll_input_areas()
        wait(10)
    }
    debug_log("TRACE:" + @trace, @outsideX, @outsideY)
    end_program()
}

function $enter(int _id, int _x, int _y, int _w, int _h) { $tag("E", _id) }
function $leave(int _id, int _x, int _y, int _w, int _h) { $tag("L", _id) }
function $choose(int _id, int _x, int _y, int _w, int _h) {
    $tag("C", _id)
    @done = 1
}
function $outside(int _x, int _y) {
    @trace += "O "
    @outsideX = _x
    @outsideY = _y
}
function $rightClick(int _x, int _y) {
    @trace += "R "
    @outsideX = _x
    @outsideY = _y
}
)";

// Drives one script with many event sequences, using the areas laid out above kAreas. In the first
// case (180, 150) lies in areas 1 and 3 and only area 1 is entered; (240, 180) lies in area 3
// alone, so 1 is left and 3 entered; (360, 145) is in area 2, where the click chooses. The choice
// sets @done, which ends the polling loop.
TEST_F(InputAreaTest, PointerAndKeySequencesCallTheAreasHandlersInOrder)
{
    settings();
    // kTraceFunctions supplies @trace, $digit and $tag, which the handlers in kAreas call. The
    // script is compiled once and serves all the cases.
    source("start", std::string(kTraceFunctions) + kAreas);
    // Event times stay inside the two seconds for which the script polls. Keys and buttons are
    // mostly held for 30 ms, longer than the script's wait of 10 ms between polls.
    struct Case {
        const char* what;
        const char* events;
        // The two spaces before the point are the one after the last tag and the one the log puts
        // before each further value. With no tag at all, only the log's space remains, as in " 0
        // 0". The point stays 0 0 unless the outside or right-click handler ran: a click at (50,
        // 60) less the offset (10, 20) gives 40 40.
        const char* trace; // then the outside or right-click point
    } const cases[] = {
        {"the pointer crosses the overlap (the first area registered wins) to area 2 and clicks",
            "200 move 180 150\n400 move 240 180\n600 move 360 145\n"
            "800 button down left 360 145\n830 button up left 360 145\n",
            "E1 L1 E3 L3 E2 C2  0 0"},
        {"a click over no area calls the outside handler with the point minus the offset",
            "200 move 50 60\n300 button down left 50 60\n330 button up left 50 60\n", "O  40 40"},
        {"a right click calls the right handler with the point minus the offset",
            "200 move 60 90\n300 button down right 60 90\n330 button up right 60 90\n", "R  50 70"},
        {"Right from area 1 focuses area 2 and places the pointer on it; Return chooses it",
            "200 move 120 125\n400 key down Right\n430 key up Right\n600 key down Return\n630 key up Return\n",
            "E1 L1 E2 C2  0 0"},
        {"Right at the right edge and Up at the top keep the focus",
            "200 move 360 145\n400 key down Right\n430 key up Right\n500 key down Up\n530 key up Up\n"
            "700 key down Return\n730 key up Return\n",
            "E2 C2  0 0"},
        {"Left at the left edge keeps the focus",
            "200 move 120 125\n400 key down Left\n430 key up Left\n600 key down Return\n630 key up Return\n",
            "E1 C1  0 0"},
        {"Down from area 2 reaches area 4 beyond the gap; Up goes back past the overlap to area 1",
            "200 move 360 145\n400 key down Down\n430 key up Down\n600 key down Up\n630 key up Up\n"
            "800 key down Return\n830 key up Return\n",
            "E2 L2 E4 L4 E1 C1  0 0"},
        {"the numeric keypad moves the focus as the arrows do",
            "200 move 120 125\n400 key down Numpad6\n430 key up Numpad6\n600 key down Return\n630 key up Return\n",
            "E1 L1 E2 C2  0 0"},
        {"keyboard mode starts on the area with a negative key",
            "200 key down Down\n230 key up Down\n400 key down Return\n430 key up Return\n", "E1 C1  0 0"},
        {"a key letter focuses its area and chooses it once the pointer is in it", "200 key down B\n230 key up B\n",
            "E2 C2  0 0"},
        {"moving the pointer away from the keyboard's focus leaves it",
            "200 key down Down\n230 key up Down\n400 move 50 60\n", "E1 L1  0 0"},
        {"a key letter chooses its area even when the pointer moves off it before the next poll",
            "200 key down D\n230 key up D\n232 move 50 60\n", "E4 C4  0 0"},
        {"nothing happens without input", "", " 0 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runWith(c.events), c.trace) << c.what;
}

// The point (120, 120) lies in both areas. Within one function the area registered first would
// win, as the overlap case above shows, but here the caller's area must not count while the callee
// polls. $main does not poll after $inner returns, so no E1 can follow.
TEST_F(InputAreaTest, AreasOfACallerDoNotTakeTheHoverFromTheCallee)
{
    // The caller registers a large area; the called function registers a
    // smaller one inside it and polls: only its own area is entered, once.
    settings();
    source("start", std::string(kTraceFunctions) + R"(
function $init() {
}
entry function $main() {
    clear_input_areas()
    add_input_area(1, 0, 0, 640, 480, &$enter, &$leave, 0)
    $inner()
    debug_log("TRACE:" + @trace)
    end_program()
}
function $inner() {
    add_input_area(2, 100, 100, 50, 50, &$enter, &$leave, 0)
    while game_time() < 800 {
        poll_input_areas()
        wait(10)
    }
}
function $enter(int _id, int _x, int _y, int _w, int _h) { $tag("E", _id) }
function $leave(int _id, int _x, int _y, int _w, int _h) { $tag("L", _id) }
)");
    EXPECT_EQ(runWith("200 move 120 120\n"), "E2");
}

// Both areas cover the same rectangle and the pointer moves just once, at 200 ms, while menu mode
// is on. Area 2 is entered then; after menu mode ends at 400 ms, area 1 must be entered without
// any new pointer event. If area 1 were not set aside, it would come first as the area registered
// earlier.
TEST_F(InputAreaTest, MenuModeSetsTheAreasAsideAndPutsThemBack)
{
    settings();
    source("start", std::string(kTraceFunctions) + R"(
function $init() {
}
entry function $main() {
    clear_input_areas()
    add_input_area(1, 0, 0, 100, 100, &$enter, &$leave, 0)
    enter_menu_mode()
    add_input_area(2, 0, 0, 100, 100, &$enter, &$leave, 0)
    while game_time() < 400 {
        poll_input_areas()
        wait(10)
    }
    leave_menu_mode()
    while game_time() < 800 {
        poll_input_areas()
        wait(10)
    }
    debug_log("TRACE:" + @trace)
    end_program()
}
function $enter(int _id, int _x, int _y, int _w, int _h) { $tag("E", _id) }
function $leave(int _id, int _x, int _y, int _w, int _h) { $tag("L", _id) }
)");
    // There is no L2 between the tags: area 2 goes away with menu mode and its leave handler is
    // not called.
    EXPECT_EQ(runWith("200 move 50 50\n"), "E2 E1");
}

// The handlers do nothing, since the order of calls is not the point here; what counts is that the
// script gets to its last lines. In 32 bits area 1's left edge, 0x7FFFFFFF plus an equal offset,
// wraps to -2, and its top edge, twice the smallest integer, wraps to 0.
TEST_F(InputAreaTest, AreasAtTheEndsOfTheIntegerRangeAreSafe)
{
    // Offsets, corners and sizes at the ends of the range: the positions
    // wrap as script arithmetic does, nothing overflows, the game goes on.
    settings();
    source("start", std::string(kTraceFunctions) + R"(
function $init() {
}
entry function $main() {
    clear_input_areas()
    set_input_area_offset(0x7FFFFFFF, -0x7FFFFFFF - 1)
    add_input_area(1, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0x7FFFFFFF, 0x7FFFFFFF, &$enter, &$leave, &$enter, -1)
    add_input_area(2, -0x7FFFFFFF - 1, 0x7FFFFFFF, -5, 0x7FFFFFFF, &$enter, &$leave, &$enter, 0x42)
    add_input_area(3, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, &$enter, &$leave, &$enter, 1)
    start_pointer_tracking(&$moved)
    set_mouse_position(-0x7FFFFFFF - 1, 0x7FFFFFFF)
    while game_time() < 600 {
        poll_input_areas()
        poll_pointer_tracking()
        wait(10)
    }
    stop_pointer_tracking()
    debug_log("TRACE:done")
    end_program()
}
function $enter(int _id, int _x, int _y, int _w, int _h) { }
function $leave(int _id, int _x, int _y, int _w, int _h) { }
function $moved(int _x, int _y, int _l, int _r) { }
)");
    // The events take the extreme areas through arrow keys, a key letter, pointer hits, a press
    // and Return. If the script stopped early, trace() would return "(no trace)" and the
    // comparison would fail.
    EXPECT_EQ(runWith("100 key down Down\n150 key down Right\n200 key down B\n300 move 5 5\n"
                      "350 button down left 5 5\n400 key down Return\n"),
        "done");
}

// Pointer tracking with every left-button handler logging its tag: P
// pressed, K click, W double click, S drag start, D dragging (counted), X
// drag end, H chord; the tags carry the point's x / 50.
const char* kTracking = R"(
int @dragging

function $init() {
}

entry function $main() {
    start_pointer_tracking()
    set_left_button_handlers(&$pressed, &$click, &$double, &$dragStart, &$drag, &$dragEnd, &$chord)
    while game_time() < 1500 {
        poll_pointer_tracking()
        wait(10)
    }
    stop_pointer_tracking()
    if @dragging > 0 {
        @trace += "dragging"
    }
    debug_log("TRACE:" + @trace)
    end_program()
}

function $pressed(int _x, int _y) { $tag("P", _x / 50) }
function $click(int _x, int _y) { $tag("K", _x / 50) }
function $double(int _x, int _y) { $tag("W", _x / 50) }
function $dragStart(int _x, int _y) { $tag("S", _x / 50) }
function $drag(int _x, int _y) { @dragging += 1 }
function $dragEnd(int _x, int _y) { $tag("X", _x / 50) }
function $chord(int _x, int _y) { $tag("H", _x / 50) }
)";

// Checks which handler each button sequence reaches and which point it is given. The second press
// of the double click comes 60 ms after the first release and no K appears, so a click is not
// reported as soon as the button goes up. The chord reads H2 although the pointer is at 200 by
// then, because it carries the press point at 100.
TEST_F(InputAreaTest, PointerTrackingReportsClicksDragsDoubleClicksAndChords)
{
    settings();
    source("start", std::string(kTraceFunctions) + kTracking);
    struct Case {
        const char* what;
        const char* events;
        // Points are chosen so that x / 50 is 1 to 4, the digits $digit knows; other values become
        // "?". A drag from 100 released at 150 therefore reads S2 and X3. The word dragging only
        // shows that the drag handler ran at least once, so the trace does not depend on how many
        // polls fell into the drag.
        const char* trace;
    } const cases[] = {
        {"a press released within 250 ms and 8 units is a click at the press point",
            "200 move 50 100\n200 button down left 50 100\n300 button up left 50 100\n400 move 56 100\n", "P1 K1"},
        {"a press held past 250 ms starts a drag at the press point, then drags until the release",
            "200 move 100 100\n200 button down left 100 100\n700 move 150 100\n900 button up left 150 100\n",
            "P2 S2 X3 dragging"},
        {"moving more than 8 units while held starts the drag at once",
            "200 move 100 100\n200 button down left 100 100\n250 move 150 100\n400 button up left 150 100\n",
            "P2 S2 X3 dragging"},
        {"a double click is reported instead of the click",
            "200 move 50 100\n200 button down left 50 100\n240 button up left 50 100\n"
            "300 button down left 50 100 double\n340 button up left 50 100\n",
            "P1 P1 W1"},
        {"the right button down during a left drag is a chord at the left press point",
            "200 move 100 100\n200 button down left 100 100\n300 move 200 100\n500 button down right 200 100\n",
            "P2 S2 H2 dragging"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runWith(c.events), c.trace) << c.what;
}

// The script sets no button handlers, so the trace stays empty and the window's own state is
// checked instead. It also ends without stop_pointer_tracking(), so the case without a release
// shows the confinement still in force.
TEST_F(InputAreaTest, APressWhileTrackingKeepsThePointerInThePictureUntilTheRelease)
{
    settings();
    source("start", std::string(kTraceFunctions) + R"(
function $init() {
}
entry function $main() {
    start_pointer_tracking()
    while game_time() < 600 {
        poll_pointer_tracking()
        wait(10)
    }
    debug_log("TRACE:" + @trace)
    end_program()
}
)");
    struct Case {
        const char* events;
        bool confined;
    } const cases[] = {
        {"200 button down left 100 100\n", true},                                 // still held at the end
        {"200 button down left 100 100\n300 button up left 100 100\n", false},    // released
        {"200 button down left 100 100\n300 button down right 100 100\n", false}, // a chord lets go
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the test fails if the exit step never
        // runs.
        bool confined = !c.confined;
        // The state is read in an exit step, during the run. The step holds a reference to this
        // round's local variable, so m_inspect has to be set again for each case.
        m_inspect = [&](shell::Program& p) { p.addExitStep("look", [&] { confined = m_window.confined(); }); };
        // The returned trace is not needed; runWith() still checks that the program ended with 0.
        runWith(c.events);
        EXPECT_EQ(confined, c.confined) << c.events;
    }
}

} // namespace
