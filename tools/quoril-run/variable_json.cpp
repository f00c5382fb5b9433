// JSON lines for the eternal and global variables.
#include "variable_json.h"

#include "base/cp932.h"
#include "runtime/script_runtime.h"

#include <cmath>
#include <cstdio>

namespace quoril::tools {

using namespace quoril::runtime;

namespace {

// Writes the eternal and then the global variables as text, one JSON object to a line.
// variablesAsJson runs appendTable over both tables; that writes class, hash and type and leaves
// the value to appendValue, which picks a writer by type. All of them append to the same string,
// so the pieces must be added in output order. The loop takes bytes as unsigned, since a UTF-8
// byte from 0x80 up could otherwise be negative and be escaped as a control character.
void appendJsonString(std::string& out, std::string_view cp932)
{
    std::string utf8 = base::cp932ToUtf8(cp932);
    out.push_back('"');
    for (unsigned char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

void appendFloat(std::string& out, float f)
{
    // JSON has no infinity or NaN, so both become null.
    if (!std::isfinite(f)) {
        out += "null";
        return;
    }
    char buffer[32];
    // Nine significant digits are enough to read the same float back; 0.1f comes out as
    // 0.100000001.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
    out += buffer;
}

const char* typeName(unsigned type)
{
    static const char* const kNames[] = {"int", "float", "string", "int[]", "float[]", "string[]"};
    // The names follow the order of the type constants; other types are called "int", matching the
    // default case of appendValue.
    return type < 6 ? kNames[type] : "int";
}

void appendValue(std::string& out, const ScriptValue& v)
{
    switch (v.type) {
    case kTypeFloat:
        appendFloat(out, v.f);
        break;
    case kTypeString:
        appendJsonString(out, v.text());
        break;
    case kTypeIntArray:
    case kTypeFloatArray:
    case kTypeStringArray: {
        const ScriptArray& a = *v.a;
        char buffer[64];
        // Three numbers of up to 11 characters make at most 58 characters here, which fits the
        // buffer.
        std::snprintf(buffer, sizeof buffer, "{\"dims\":[%d,%d,%d],\"elements\":[", a.dims[0], a.dims[1], a.dims[2]);
        out += buffer;
        // Elements are written as one flat list whatever the dimensions; a reader rebuilds the
        // shape from "dims".
        for (int64_t i = 0; i < a.count(); ++i) {
            if (i)
                out.push_back(',');
            if (a.elementType == kTypeString)
                appendJsonString(out, a.elements()[i].s->text());
            else if (a.elementType == kTypeFloat)
                appendFloat(out, a.elements()[i].f);
            else
                out += std::to_string(a.elements()[i].i);
        }
        out += "]}";
        break;
    }
    default:
        out += std::to_string(v.i);
        break;
    }
}

void appendTable(std::string& out, const char* cls, const VariableTable& table)
{
    for (int32_t i = 0; i < table.count(); ++i) {
        const ScriptValue& v = table.at(i);
        char head[96];
        std::snprintf(head, sizeof head, "{\"class\":\"%s\",\"hash\":\"0x%08X\",\"type\":\"%s\",\"value\":", cls, v.hash,
            typeName(v.type));
        out += head;
        appendValue(out, v);
        out += "}\n";
    }
}

} // namespace

std::string variablesAsJson(ScriptRuntime& runtime)
{
    std::string out;
    appendTable(out, "eternal", runtime.eternals());
    appendTable(out, "global", runtime.globals());
    return out;
}

} // namespace quoril::tools
