// A fresh runtime with a graphics subsystem bound into its call table, a
// direct way to make one system call, recorded change marks, and pixel
// hashes that write a PNG of the page when a comparison fails.
#pragma once

#include "graphics/graphics.h"
#include "graphics/drawing_calls.h"
#include "graphics/page_calls.h"
#include "graphics/picture_calls.h"
#include "graphics/png_writer.h"
#include "runtime/call_context.h"
#include "runtime/script_fixture.h"

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace quoril::testing {

// Remembers every mark in order.
class RecordedMarks final : public graphics::ChangeMarks {
public:
    struct Mark {
        int32_t page;
        graphics::Rect rect;
    };
    void markChanged(const graphics::Page& page, const graphics::Rect& rect) override
    {
        marks.push_back({page.handle, rect});
    }
    std::vector<Mark> marks;
};

// Sprites as the page calls see them: a set of shown pages and a table of
// sprite handles.
class FakeSprites final : public graphics::SpriteQueries {
public:
    bool showsPage(const graphics::Page& page) override
    {
        for (auto& [sprite, shown] : sprites)
            if (shown == page.handle)
                return true;
        return false;
    }
    graphics::Page* pageOfSprite(int32_t sprite) override
    {
        for (auto& [s, shown] : sprites)
            if (s == sprite)
                return pages ? pages->find(shown) : nullptr;
        return nullptr;
    }
    std::vector<std::pair<int32_t, int32_t>> sprites; // sprite handle, page handle
    graphics::PageList* pages = nullptr;
};

// FNV-1a over the pixel bytes of every row (padding left out), with the
// size and format, so that equal pictures hash equal whatever the stride.
inline uint64_t pixelHash(const graphics::Page& page)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (int32_t v : {page.width, page.height, page.is8bit ? 8 : 24})
        for (int k = 0; k < 4; ++k)
            mix(static_cast<uint8_t>(v >> (8 * k)));
    size_t n = static_cast<size_t>(page.width) * page.bytesPerPixel();
    for (int32_t y = 0; y < page.height; ++y)
        for (size_t i = 0; i < n; ++i)
            mix(page.row(y)[i]);
    return h;
}

// Compares the page's pixel hash with the expected one; on a mismatch the
// page is written as "<name>.png" in the test's temporary folder for a look.
inline ::testing::AssertionResult hashIs(const graphics::Page& page, uint64_t expected, const std::string& name)
{
    uint64_t got = pixelHash(page);
    if (got == expected)
        return ::testing::AssertionSuccess();
    std::string path = (std::filesystem::temp_directory_path() / (name + ".png")).string();
    std::vector<uint8_t> png = graphics::encodePng(page);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
    char text[64];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(got));
    return ::testing::AssertionFailure() << name << ": pixel hash " << text << ", picture written to " << path;
}

class GraphicsFixture : public ScriptFixture {
protected:
    GraphicsFixture()
    {
        graphics::registerPageCalls(rt().syscalls(), rt(), m_graphics);
        graphics::registerPictureCalls(rt().syscalls(), rt(), m_graphics);
        graphics::registerDrawingCalls(rt().syscalls(), rt(), m_graphics);
        m_graphics.pictures().cache().setBudget(64 << 20);
        m_graphics.setChangeMarks(&m_marks);
        m_sprites.pages = &m_graphics.pages();
        m_graphics.setSpriteQueries(&m_sprites);
        rt().createMainThread();
    }

    using Arg = std::variant<int32_t, std::string, std::vector<int32_t>, float>;

    // Makes one system call with the arguments in script order (strings
    // UTF-8) and returns its integer result.
    int32_t call(uint32_t id, std::vector<Arg> args = {}) { return invoke(id, std::move(args)).i; }
    float callFloat(uint32_t id, std::vector<Arg> args = {}) { return invoke(id, std::move(args)).f; }

    // The call's number result as pushed (-12345 when it pushed none).
    runtime::ScriptValue invoke(uint32_t id, std::vector<Arg> args)
    {
        runtime::ScriptThread& t = *rt().threads().current();
        runtime::ScriptFrame& f = t.current();
        int32_t base = f.top;
        t.stack.ensure(base + static_cast<int32_t>(args.size()) + 2);
        // The first argument lies nearest the top.
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            t.stack[f.top++] = toValue(*it);
        const runtime::SyscallEntry* entry = rt().syscalls().find(id);
        EXPECT_NE(entry, nullptr);
        runtime::CallContext c(rt(), t, static_cast<int>(args.size()), false);
        entry->handler(entry->self, c);
        runtime::ScriptValue result = runtime::ScriptValue::makeInt(-12345);
        if (c.returned() && t.stack[f.top - 1].type <= runtime::kTypeFloat)
            result = t.stack[f.top - 1];
        EXPECT_TRUE(c.returned());
        while (f.top > base)
            runtime::release(t.stack[--f.top]);
        return result;
    }

    graphics::Page* page(int32_t handle) { return m_graphics.pages().find(handle); }

    // Box texts shown since the last call, then forgotten.
    std::vector<std::string> takeBoxes()
    {
        std::vector<std::string> all = boxes();
        std::vector<std::string> fresh(all.begin() + static_cast<ptrdiff_t>(m_seenBoxes), all.end());
        m_seenBoxes = all.size();
        return fresh;
    }
    // The one report since the last look contains `part`.
    void expectReport(const std::string& part)
    {
        std::vector<std::string> fresh = takeBoxes();
        ASSERT_EQ(fresh.size(), 1u) << part;
        EXPECT_NE(fresh[0].find(part), std::string::npos) << fresh[0];
    }
    void expectNoReport()
    {
        std::vector<std::string> fresh = takeBoxes();
        EXPECT_TRUE(fresh.empty()) << (fresh.empty() ? "" : fresh[0]);
    }

    graphics::Graphics m_graphics {rt().files(), rt().errors()};
    RecordedMarks m_marks;
    FakeSprites m_sprites;

private:
    static runtime::ScriptValue toValue(const Arg& a)
    {
        if (auto* i = std::get_if<int32_t>(&a))
            return runtime::ScriptValue::makeInt(*i);
        if (auto* f = std::get_if<float>(&a))
            return runtime::ScriptValue::makeFloat(*f);
        if (auto* s = std::get_if<std::string>(&a))
            return runtime::ScriptValue::adoptString(runtime::ScriptString::create(base::utf8ToCp932(*s)));
        const auto& v = std::get<std::vector<int32_t>>(a);
        runtime::ScriptArray* array =
            runtime::ScriptArray::create(runtime::kTypeInt, static_cast<int32_t>(v.size()), 1, 1);
        for (size_t i = 0; i < v.size(); ++i)
            array->elements()[i].i = v[i];
        return runtime::ScriptValue::adoptArray(array);
    }

    size_t m_seenBoxes = 0;
};

} // namespace quoril::testing
