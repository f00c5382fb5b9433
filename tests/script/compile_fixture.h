// A fresh runtime (tests/runtime/script_fixture.h) that also compiles
// sources of the script language into its game folder.
#pragma once

#include "../runtime/script_fixture.h"

#include "script/compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quoril::testing {

// Compiles `source`; failures are test failures that show the messages.
inline std::vector<uint8_t> compiled(const std::string& source, const std::string& name = "test.qrs")
{
    script::CompileResult r = script::compile(name, source, {});
    std::string all;
    for (const auto& m : r.messages)
        all += m;
    EXPECT_TRUE(r.ok) << all;
    return r.object;
}

// The messages of compiling `source` (errors and warnings, in order).
inline std::string messagesOf(const std::string& source, const std::string& name = "test.qrs")
{
    std::string all;
    for (const auto& m : script::compile(name, source, {}).messages)
        all += m;
    return all;
}

class CompileFixture : public ScriptFixture {
protected:
    // Compiles `source` and writes it as NAME.qro.
    void addCompiled(const std::string& name, const std::string& source)
    {
        std::vector<uint8_t> object = compiled(source, name + ".qrs");
        ASSERT_FALSE(object.empty());
        writeFile(name + ".qro", object);
    }

    // A global's type and value as text ("int 45", "string abc",
    // "int[] 0 1 4"), or "missing".
    std::string describe(const std::string& name)
    {
        const runtime::ScriptValue* v = global(name);
        if (!v)
            return "missing";
        switch (v->type) {
        case runtime::kTypeInt: return "int " + std::to_string(v->i);
        case runtime::kTypeFloat: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "float %g", static_cast<double>(v->f));
            return buf;
        }
        case runtime::kTypeString: return "string " + base::cp932ToUtf8(v->text());
        default: break;
        }
        const runtime::ScriptArray* a = v->a;
        std::string out = v->type == runtime::kTypeIntArray ? "int[]" : v->type == runtime::kTypeFloatArray ? "float[]"
                                                                                                             : "string[]";
        for (int64_t k = 0; a && k < a->count(); ++k) {
            const runtime::ArrayElement& e = a->elements()[k];
            if (v->type == runtime::kTypeIntArray) {
                out += " " + std::to_string(e.i);
            } else if (v->type == runtime::kTypeFloatArray) {
                char buf[32];
                std::snprintf(buf, sizeof buf, " %g", static_cast<double>(e.f));
                out += buf;
            } else {
                out += " " + base::cp932ToUtf8(e.s ? e.s->text() : "");
            }
        }
        return out;
    }
};

} // namespace quoril::testing
