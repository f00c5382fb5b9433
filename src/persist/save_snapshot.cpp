// Taking and releasing the snapshot of the main thread.
#include "persist/save_snapshot.h"

#include "persist/value_block.h"
#include "runtime/script_object.h"

#include <unordered_map>

namespace quoril::persist {

using runtime::ScriptArray;
using runtime::ScriptValue;

namespace {

// Copies values for the snapshot: numbers as they are, strings shared,
// each live array copied once and the copy shared by every later reference.
class SnapshotCopier {
public:
    // Returns a value that carries its own reference, which SaveSnapshot::release later drops.
    // Hash, type and class come along unchanged.
    ScriptValue copy(const ScriptValue& v)
    {
        // A null array takes this path too, as the copy below dereferences the pointer.
        if (!runtime::isArrayType(v.type) || !v.a) {
            runtime::retain(v);
            return v;
        }
        ScriptValue out = v;
        // Two variables naming one live array thus end with one copy and two references, so a
        // write through one still shows through the other after a load.
        if (auto it = m_copies.find(v.a); it != m_copies.end()) {
            ++it->second->header.refcount;
            out.a = it->second;
            return out;
        }
        ScriptArray* made = ScriptArray::copy(*v.a);
        m_copies.emplace(v.a, made);
        out.a = made;
        return out;
    }

private:
    // Keyed by the live array's address and holding no references, so it is valid only while those
    // arrays live; take makes a new copier each time.
    std::unordered_map<const ScriptArray*, ScriptArray*> m_copies;
};

} // namespace

uint32_t codeOffset(const runtime::ScriptObject* object, const uint8_t* position)
{
    if (!object || !position || !object->code)
        return 0;
    // Compared as integers, since a position outside the code has no defined pointer order against
    // it.
    auto a = reinterpret_cast<uintptr_t>(position);
    auto b = reinterpret_cast<uintptr_t>(object->codeBegin());
    // The position just past the last instruction is a position too.
    if (a < b || a - b > object->codeSize)
        return 0;
    return static_cast<uint32_t>(a - b);
}

void SaveSnapshot::take(const runtime::ScriptThread& thread, const runtime::VariableTable& globals, int callLength)
{
    // The vectors are appended to below, so the previous snapshot must go first.
    release();
    // One copier serves all three sets, which keeps an array shared between a global and the
    // stack.
    SnapshotCopier copier;
    m_globals.reserve(static_cast<size_t>(globals.count()));
    for (int32_t i = 0; i < globals.count(); ++i)
        m_globals.push_back(copier.copy(globals.at(i)));
    m_threadGlobals.reserve(static_cast<size_t>(thread.globals.count()));
    for (int32_t i = 0; i < thread.globals.count(); ++i)
        m_threadGlobals.push_back(copier.copy(thread.globals.at(i)));
    int32_t top = thread.top();
    m_stack.reserve(static_cast<size_t>(top));
    for (int32_t i = 0; i < top; ++i)
        m_stack.push_back(copier.copy(thread.stack[i]));

    // depth is the index of the innermost frame: depth 2 gives three records.
    m_frames.resize(static_cast<size_t>(thread.depth) + 1);
    for (int32_t d = 0; d <= thread.depth; ++d) {
        const runtime::ScriptFrame& f = thread.frames[d];
        FrameRecord& r = m_frames[static_cast<size_t>(d)];
        r.object = f.object ? f.object->name : std::string();
        uint32_t position = codeOffset(f.object, f.position);
        // Position 120 after a 6-byte call is stored as 114. A position smaller than the call,
        // such as the 0 of a null one, stays as it is instead of wrapping round.
        if (d == thread.depth && position >= static_cast<uint32_t>(callLength))
            position -= static_cast<uint32_t>(callLength);
        // Handlers and jump targets are stored as offsets because their addresses mean nothing in
        // another run.
        r.words = {position, static_cast<uint32_t>(f.base), static_cast<uint32_t>(f.top),
            static_cast<uint32_t>(f.callMode), static_cast<uint32_t>(f.line), codeOffset(f.object, f.leftHandler),
            codeOffset(f.object, f.rightHandler), codeOffset(f.object, f.middleHandler),
            codeOffset(f.object, f.skipTarget), codeOffset(f.object, f.returnRedirect)};
    }
}

void SaveSnapshot::release()
{
    // releaseValues also empties the vector, so a second release drops no reference twice.
    releaseValues(m_globals);
    releaseValues(m_threadGlobals);
    releaseValues(m_stack);
    m_frames.clear();
}

} // namespace quoril::persist
