// The event file format: every kind survives writing and reading, and
// damaged lines are refused with their line number.
#include "platform/virtual_keys.h"
#include "shell/event_script.h"

#include <gtest/gtest.h>

using namespace quoril;
using namespace quoril::shell;
using platform::EventKind;

// Feeds text to parseEventScript and checks both what it accepts and how it refuses. Accepted
// lines go through formatEvent and must come back unchanged, which ties the reader and the writer
// to one spelling. Refused lines must give an error that starts with the line number, while the
// events read before them stay in the result. Key names are tested apart, over the codes 0 to 255.
TEST(EventScript, EveryEventKindRoundTrips)
{
    const char* lines[] = {"0 key down Return", "5 key down F4 alt", "5 key down A repeat shift", "6 key up Digit7",
        "7 key down Numpad8", "8 key down 200", "10 button down left 12 -3", "11 button down right 1 2 double",
        "12 button up middle 0 0", "13 move 640 479", "14 leave", "15 wheel up", "16 wheel down", "17 focus in",
        "18 focus out", "19 close", "20 command 40017", "21 menu", "22 drop /tmp/a file.qrs", "23 pad 0 65535 3",
        "24 pad none"};
    std::string text = "# a comment\n\n";
    // The lines end in CR LF: a carriage return left on the line would show in the drop path,
    // which runs to the end of the line and may hold spaces.
    for (const char* l : lines)
        text += std::string(l) + "\r\n";
    EventScript script = parseEventScript(text);
    ASSERT_EQ(script.error, "");
    // The comment and the blank line must yield no event. The loop below indexes both lists by
    // position and needs equal sizes.
    ASSERT_EQ(script.events.size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i)
        EXPECT_EQ(formatEvent(script.events[i]), lines[i]);
    EXPECT_EQ(script.events[0].event.key, platform::Vk::kReturn);
    EXPECT_EQ(script.events[3].event.key, platform::Vk::k0 + 7);
    EXPECT_EQ(script.events[18].event.text, "/tmp/a file.qrs");
}

TEST(EventScript, DamagedLinesAreRefusedWithTheirLineNumber)
{
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        {"x key down A", "1: a line starts with the game time"},
        {"-1 close", "1: a line starts with the game time"},
        {"99999999999 close", "1: a line starts with the game time"},
        {"10 close\n5 close", "2: the time goes back"},
        {"1", "1: an event follows the time"},
        {"1 key down Nope", "1: unknown key name Nope"},
        {"1 key down 256", "1: unknown key name 256"},
        {"1 key sideways A", "1: key takes down or up"},
        {"1 key up A alt", "1: unknown key flag alt"},
        {"1 button down left 1", "1: button takes"},
        {"1 button down thumb 1 2", "1: button takes"},
        {"1 move 1 2 3", "1: move takes x y"},
        {"1 key down A repeat repeat repeat repeat repeat repeat", "1: too many words"},
        {"1 wheel left", "1: wheel takes up or down"},
        {"1 command 70000", "1: command takes"},
        {"1 pad 1 2", "1: pad takes"},
        {"1 drop", "1: drop takes a path"},
        {"1 fly", "1: unknown event fly"},
    };
    for (const Case& c : cases) {
        EventScript s = parseEventScript(c.text);
        // rfind with position 0 can match only at the start, so the expected text may be just the
        // beginning of the message, as in "1: button takes".
        EXPECT_EQ(s.error.rfind(c.error, 0), 0u) << c.text << " -> " << s.error;
    }
    EventScript partial = parseEventScript("1 close\n2 fly\n3 close\n");
    EXPECT_EQ(partial.events.size(), 1u) << "the events before the damage are kept";
}

TEST(EventScript, KeyNamesCoverEveryCode)
{
    for (int code = 0; code < 256; ++code) {
        auto back = platform::parseKeyName(platform::keyName(code));
        // Stops at a name that does not parse, since the next line reads the value.
        ASSERT_TRUE(back.has_value()) << code;
        EXPECT_EQ(*back, code) << platform::keyName(code);
    }
}
