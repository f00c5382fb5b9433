// A headless program on a game folder made in the test, with sources of
// the script language compiled into it and the files it leaves read back.
#pragma once

#include "../shell/program_fixture.h"
#include "script/compiler.h"

#include <iterator>

namespace quoril::testing {

class Saves : public ProgramFixture {
protected:
    // Compiles a source of the script language into "scenario".
    void compiledObject(const std::string& name, const std::string& source)
    {
        script::CompileResult r = script::compile(name + ".qrs", source, {});
        std::string all;
        for (const auto& m : r.messages)
            all += m;
        ASSERT_TRUE(r.ok) << all;
        std::filesystem::create_directories(m_dir / "scenario");
        std::ofstream out(m_dir / "scenario" / (name + ".qro"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.object.data()), static_cast<std::streamsize>(r.object.size()));
    }
    std::vector<uint8_t> fileBytes(const std::filesystem::path& rel)
    {
        std::ifstream in(m_dir / rel, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void writeBytes(const std::filesystem::path& rel, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories((m_dir / rel).parent_path());
        std::ofstream out(m_dir / rel, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    bool exists(const std::filesystem::path& rel) { return std::filesystem::exists(m_dir / rel); }
    // Whether the menu item is enabled in the menu the window shows now.
    static bool enabledIn(const std::vector<platform::MenuItem>& items, int id, bool& found)
    {
        for (const platform::MenuItem& item : items) {
            if (item.id == id) {
                found = true;
                return item.enabled;
            }
            if (bool on = enabledIn(item.children, id, found); found)
                return on;
        }
        return false;
    }
    bool menuEnabled(int id)
    {
        bool found = false;
        bool on = enabledIn(m_window.menu().menus, id, found);
        EXPECT_TRUE(found) << id;
        return on;
    }
};

} // namespace quoril::testing
