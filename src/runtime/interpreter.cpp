// The instruction loop: threaded dispatch over the handlers. Hot state
// (position, stack pointers, code range) lives in locals; it is written back
// to the frame before anything that may look at the frame (system calls,
// reports, hooks) and read again afterwards.
#include "runtime/interpreter.h"

#include "base/byte_reader.h"
#include "base/cp932.h"
#include "base/sjis_text.h"
#include "runtime/call_context.h"
#include "runtime/messages.h"
#include "runtime/opcodes.h"
#include "runtime/script_runtime.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#if defined(__GNUC__)
#define QUORIL_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define QUORIL_LIKELY(x) __builtin_expect(!!(x), 1)
#else
#define QUORIL_UNLIKELY(x) (x)
#define QUORIL_LIKELY(x) (x)
#endif

// Each handler ends with its own jump through a table of label addresses,
// which predicts far better than the one jump of a switch. Compilers
// without label addresses, and builds with -DQUORIL_THREADED_DISPATCH=0,
// run every instruction through the switch.
#ifndef QUORIL_THREADED_DISPATCH
#if defined(__GNUC__)
#define QUORIL_THREADED_DISPATCH 1
#else
#define QUORIL_THREADED_DISPATCH 0
#endif
#endif

namespace quoril::runtime {

using base::loadInt32LE;
using base::loadUint16LE;
using base::loadUint32LE;

namespace {

constexpr uint32_t kSwitchSubjectHash = 0x11F91FD3u;

// Flags words of the plain variable references that have fast paths.
constexpr uint16_t kFlagStack = kClassStack << VarFlags::kClassShift;
constexpr uint16_t kFlagGlobal = kClassGlobal << VarFlags::kClassShift;
constexpr uint16_t kFlagFloat = kTypeFloat << VarFlags::kTypeShift;
constexpr uint16_t kFlagIncrementUnary = 0x1F;

// Every opcode lies in [0x100, 0x900): a table of 2048 entries indexed by
// opcode - 0x100 covers them all.
constexpr unsigned kFirstOpcode = 0x100;
constexpr unsigned kDispatchSize = 2048;
constexpr bool opcodesFitDispatch()
{
    for (const OpcodeInfo& info : kOpcodeTable)
        if (info.code < kFirstOpcode || info.code - kFirstOpcode >= kDispatchSize)
            return false;
    return true;
}
static_assert(opcodesFitDispatch(), "an opcode lies outside the dispatch table");

#if QUORIL_THREADED_DISPATCH
using DispatchTable = std::array<const void*, kDispatchSize>;

// The handler of each opcode (`handlers` in the order of the opcode list),
// `undefined` for every other code.
DispatchTable makeDispatchTable(const void* const* handlers, const void* undefined)
{
    DispatchTable table;
    table.fill(undefined);
    for (int i = 0; i < kOpcodeCount; ++i)
        table[kOpcodeTable[i].code - kFirstOpcode] = handlers[i];
    return table;
}
#endif

// Empties a frame. The same as assigning ScriptFrame {}, which the compiler
// turns into a slow string store; a copy of an empty frame becomes a few
// vector stores.
static_assert(std::is_trivially_copyable_v<ScriptFrame>);
inline void clearFrame(ScriptFrame& frame)
{
    static constexpr ScriptFrame kEmpty {};
    std::memcpy(&frame, &kEmpty, sizeof frame);
}

inline int32_t loadInt16LE(const uint8_t* p) { return static_cast<int16_t>(loadUint16LE(p)); }

// Writes the record makeInt or makeFloat builds (hash 0, stack class, the
// 32 bits, the upper payload half 0) as two 8-byte stores; the compiler
// does not always merge the field stores of the record by itself.
static_assert(offsetof(ScriptValue, type) == 4 && offsetof(ScriptValue, cls) == 5 && offsetof(ScriptValue, i) == 8);
inline void storeNumber(ScriptValue* at, uint8_t type, uint32_t bits)
{
    constexpr bool kLittle = std::endian::native == std::endian::little;
    const uint64_t head = kLittle ? (uint64_t(type) << 32 | uint64_t(kClassStack) << 40)
                                  : (uint64_t(type) << 24 | uint64_t(kClassStack) << 16);
    const uint64_t payload = kLittle ? bits : uint64_t(bits) << 32;
    std::memcpy(at, &head, sizeof head);
    std::memcpy(reinterpret_cast<char*>(at) + 8, &payload, sizeof payload);
}
inline void storeInt(ScriptValue* at, int32_t v) { storeNumber(at, kTypeInt, static_cast<uint32_t>(v)); }
inline void storeFloat(ScriptValue* at, float v) { storeNumber(at, kTypeFloat, std::bit_cast<uint32_t>(v)); }

// What a literal push is folded into: the instruction after it, by opcode,
// and the label of the folded handler.
#define QUORIL_INT_FOLDS(X) \
    X(AddInt, foldAddInt) X(SubInt, foldSubInt) X(MulInt, foldMulInt) X(AndInt, foldAndInt) X(LtInt, foldLtInt) \
        X(LeInt, foldLeInt) X(GtInt, foldGtInt) X(GeInt, foldGeInt) X(EqInt, foldEqInt) X(NeInt, foldNeInt) \
            X(AddSetInt, foldAddSetInt) X(AddSetIntDrop, foldAddSetInt) X(SubSetInt, foldSubSetInt) \
                X(SubSetIntDrop, foldSubSetInt)
#define QUORIL_FLOAT_FOLDS(X) \
    X(AddFloat, foldAddFloat) X(SubFloat, foldSubFloat) X(MulFloat, foldMulFloat) X(DivFloat, foldDivFloat)

#if QUORIL_THREADED_DISPATCH
struct FoldEntry {
    Op op;
    const void* handler;
};

// `plain` for every opcode but the listed ones.
DispatchTable makeFoldTable(std::initializer_list<FoldEntry> folds, const void* plain)
{
    DispatchTable table;
    table.fill(plain);
    for (const FoldEntry& e : folds)
        table[static_cast<unsigned>(e.op) - kFirstOpcode] = e.handler;
    return table;
}
#endif

// The stack record at the slot operand at `slotAt` relative to the frame
// base, and whether it lies in [stack, end).
inline ScriptValue* slotAddress(const ScriptValue* bp, const uint8_t* slotAt)
{
    return reinterpret_cast<ScriptValue*>(reinterpret_cast<uintptr_t>(bp) +
        static_cast<uintptr_t>(static_cast<intptr_t>(loadInt16LE(slotAt)) * intptr_t(sizeof(ScriptValue))));
}
inline bool inStack(const ScriptValue* v, const ScriptValue* stack, const ScriptValue* end)
{
    return reinterpret_cast<uintptr_t>(v) >= reinterpret_cast<uintptr_t>(stack) &&
        reinterpret_cast<uintptr_t>(v) < reinterpret_cast<uintptr_t>(end);
}

// An eternal or global variable by its slot hint alone: the entry when the
// hint is a valid index holding the hash, else nullptr (then the lookup
// searches and writes the hint back).
inline ScriptValue* hintedVariable(VariableTable& table, uint32_t hash, int32_t hint)
{
    if (hint >= 0 && hint < table.count()) {
        ScriptValue& v = table.at(hint);
        if (v.hash == hash)
            return &v;
    }
    return nullptr;
}

inline const uint8_t* offsetBy(const uint8_t* p, int64_t delta)
{
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(delta));
}

inline int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t wrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
inline int32_t shl(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)); }
inline int32_t shr(int32_t a, int32_t b) { return a >> (b & 31); }

// Integer divide and remainder with the engine's fixed results for a zero
// divisor; the one overflowing case (INT_MIN / -1) wraps instead of trapping.
inline int32_t divInt(int32_t a, int32_t b)
{
    if (b == 0)
        return wrapMul(a, 10000);
    if (b == -1)
        return wrapNeg(a);
    return a / b;
}
inline int32_t modInt(int32_t a, int32_t b)
{
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

inline float divFloat(float a, float b) { return a / (b == 0.0f ? 0.00001f : b); }

// An integer load: applies the increment mode to the variable and the unary
// operator to the loaded value; returns the value to push.
inline int32_t loadIntWithFlags(int32_t& var, uint16_t flags)
{
    int32_t value = var;
    switch (VarFlags::increment(flags)) {
    case 1:
        value = var = wrapAdd(var, 1);
        break;
    case 2:
        value = var = wrapSub(var, 1);
        break;
    case 3:
        var = wrapAdd(var, 1);
        break;
    case 4:
        var = wrapSub(var, 1);
        break;
    default:
        break;
    }
    switch (VarFlags::unary(flags)) {
    case 1:
        value = wrapNeg(value);
        break;
    case 2:
        value = value == 0 ? 1 : 0;
        break;
    case 3:
        value = ~value;
        break;
    default:
        break;
    }
    return value;
}

// Float to integer by truncation; values outside the 32-bit range saturate
// and NaN gives 0 (the C conversion would be undefined there).
inline int32_t truncToInt(float f)
{
    if (!(f == f))
        return 0;
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

inline void setInt(ScriptValue& v, int32_t x)
{
    release(v);
    v.type = kTypeInt;
    v.i = x;
}

inline void setFloat(ScriptValue& v, float x)
{
    release(v);
    v.type = kTypeFloat;
    v.f = x;
}

int compareValues(const ScriptValue& a, const ScriptValue& b, unsigned byType)
{
    if (byType == kTypeFloat) {
        float x = a.asFloat(), y = b.asFloat();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (byType == kTypeString)
        return base::compareTextNoCase(a.text(), b.text());
    return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
}

// The stack record at the slot operand at `slotAt` relative to the frame's
// base, when its index lies in [0, end); otherwise nullptr. The slow paths'
// form of STACK_SLOT, on the saved frame.
inline ScriptValue* localAt(ScriptThread& t, const ScriptFrame& f, const uint8_t* slotAt, int32_t end)
{
    const int32_t index = f.base + loadInt16LE(slotAt);
    return index >= 0 && index < end ? &t.stack[index] : nullptr;
}

// The element that the k indices on top of the stack address (the last
// index on top, the first index the outermost dimension); each index wraps
// into its dimension. The array must have elements (dims[0] != 0).
inline ArrayElement* elementAt(ScriptArray& array, const ScriptValue* top, unsigned k)
{
    const int32_t x = k >= 1 ? top[-1].i : 0;
    const int32_t y = k >= 2 ? top[-2].i : 0;
    const int32_t z = k >= 3 ? top[-3].i : 0;
    int32_t position = wrapIndex(x, array.dims[2]);
    if (k >= 2)
        position += wrapIndex(y, array.dims[1]) * array.dims[2];
    if (k >= 3)
        position += wrapIndex(z, array.dims[0]) * array.dims[1] * array.dims[2];
    return array.elements() + position;
}

// Pushes a record onto the saved frame's stack, taking over its reference.
inline void pushRecord(ScriptThread& t, const ScriptValue& v)
{
    ScriptFrame& f = t.current();
    t.stack.ensure(f.top + 1);
    t.stack[f.top++] = v;
}

// Pops n records off the saved frame's stack, releasing them.
inline void popRecords(ScriptThread& t, unsigned n)
{
    ScriptFrame& f = t.current();
    for (unsigned i = 0; i < n; ++i)
        release(t.stack[--f.top]);
}

// The stack clean-up at the end of a call (a script function's return or a
// system call): the records in [from, top) are released, except that when
// the caller keeps the result, the topmost one moves to `from` (an integer
// 0 when the call left nothing there). Returns the caller's new top.
inline int32_t endCall(ValueArray& stack, int32_t from, int32_t top, bool keepResult)
{
    if (!keepResult) {
        for (int32_t i = from; i < top; ++i)
            release(stack[i]);
        return from;
    }
    if (top <= from) {
        stack.ensure(from + 1);
        stack[from] = ScriptValue::makeInt(0);
    } else {
        for (int32_t i = from; i < top - 1; ++i)
            release(stack[i]);
        stack[from] = stack[top - 1];
    }
    return from + 1;
}

int popCountForControl(char c)
{
    switch (c) {
    case 'd':
    case 's':
    case 't':
    case 'x':
        return 1;
    case 'c':
    case 'l':
    case 'o':
        return 2;
    case 'f':
        return 5;
    case 'g':
        return 6;
    default:
        return 0;
    }
}

} // namespace

bool Interpreter::openFrame(ScriptThread& t)
{
    if (t.depth + 1 >= kMaxFrames) {
        m_runtime.errors().RetryBox(msg::stackOverflow());
        m_runtime.errors().endProgram();
        m_runtime.setRunState(kRunStop);
        return false;
    }
    ScriptFrame& caller = t.frames[t.depth];
    ScriptFrame& callee = t.frames[t.depth + 1];
    clearFrame(callee);
    callee.position = caller.position;
    callee.object = caller.object;
    callee.base = caller.top;
    callee.top = caller.top;
    callee.line = caller.line;
    ++t.depth;
    return true;
}

bool Interpreter::callFromNative(ScriptThread& t, CodeAddress target, int argc, int callMode)
{
    ScriptFrame& caller = t.current();
    caller.callMode = callMode;
    t.stack.ensure(caller.top + 1);
    t.stack[caller.top++] = ScriptValue::makeInt(argc);
    if (!openFrame(t))
        return false;
    t.frames[t.depth - 1].top -= argc + 1;
    t.current().position = target.position;
    t.current().object = target.object;
    return true;
}

void Interpreter::returnFrame(ScriptThread& t)
{
    while (true) {
        ScriptFrame& f = t.frames[t.depth];
        if (f.returnRedirect) {
            f.position = f.returnRedirect;
            f.returnRedirect = nullptr;
            return;
        }
        if (t.depth == 0) {
            switch (t.state) {
            case kThreadRunning:
                t.state = kThreadEndRequested;
                break;
            case kThreadRedirecting:
                t.state = kThreadRedirectsDone;
                break;
            case kThreadExiting:
                t.state = kThreadFreeNow;
                break;
            default:
                // Met again until end processing moves the thread on.
                if (f.position)
                    f.position -= 2;
                break;
            }
            m_runtime.setRunState(kRunYieldEnded);
            return;
        }
        int32_t calleeTop = f.top;
        --t.depth;
        ScriptFrame& caller = t.frames[t.depth];
        int32_t b = caller.top;
        // Damaged code that popped below its frame took records of the
        // caller with it. Their values were released or handed on, so the
        // caller finds plain zeros there instead of references it no longer
        // holds.
        for (int32_t i = std::max(calleeTop, 0); i < b; ++i)
            t.stack[i] = ScriptValue::makeInt(0);
        // Damaged code that left no result gives the caller an integer 0.
        caller.top = endCall(t.stack, b, calleeTop, caller.callMode == 0);
        if (caller.position)
            return;
    }
}

CodeAddress Interpreter::resolveCall(uint8_t* cacheWord, uint32_t hash, ScriptObject* own)
{
    uint32_t cached = loadUint32LE(cacheWord);
    if (cached != 0 && cached <= m_callTargets.size())
        return m_callTargets[cached - 1];
    CodeAddress target = m_runtime.objects().FindFunction(hash, own);
    if (!target)
        return target;
    m_callTargets.push_back(target);
    base::storeUint32LE(cacheWord, static_cast<uint32_t>(m_callTargets.size()));
    return target;
}

namespace {

// A variable of a stored class by name, made with its type's default value
// when it does not exist yet; nullptr when it cannot be made.
ScriptValue* findOrCreate(ScriptRuntime& rt, uint32_t hash, unsigned cls, uint8_t* slot, unsigned type)
{
    if (ScriptValue* v = rt.FindVariable(hash, cls, slot))
        return v;
    return rt.StoreVariable(defaultValue(type), hash, cls, slot);
}

} // namespace

// ---- the slow paths of execute() -------------------------------------
// Each starts on the saved frame, its position just past the opcode, and
// leaves the frame saved; execute() reloads its locals afterwards. They are
// kept out of line so that the loop holds only the fast paths.

bool Interpreter::loadVariable(ScriptThread& t, uint16_t op)
{
    ScriptRuntime& rt = m_runtime;
    ErrorReporter& errors = rt.errors();
    ScriptFrame& f = t.current();
    const uint8_t* operands = f.position;
    const uint16_t flags = loadUint16LE(operands);
    const uint32_t hash = loadUint32LE(operands + 2);
    uint8_t* slot = const_cast<uint8_t*>(operands + 6);
    f.position = operands + 8;
    const unsigned type = VarFlags::valueType(flags);
    const unsigned cls = VarFlags::storageClass(flags);
    // Room for the one record pushed, made first: a failed allocation then
    // finds no reference made for it that the stack does not hold yet.
    t.stack.ensure(f.top + 1);
    bool reported = false;
    ScriptValue* v;
    ScriptValue scratch;
    ArrayElement* element = nullptr;
    if (static_cast<Op>(op) == Op::Load) {
        if (cls == kClassStack) {
            v = localAt(t, f, slot, f.top);
            if (QUORIL_UNLIKELY(!v)) {
                errors.ScriptError(msg::badLocalSlot());
                pushRecord(t, defaultValue(type));
                return true;
            }
        } else {
            v = findOrCreate(rt, hash, cls, slot, type);
            if (!v) {
                pushRecord(t, defaultValue(type));
                return false;
            }
        }
        if (QUORIL_UNLIKELY(v->type != type) && !(type == kTypeFloat && v->type == kTypeInt)) {
            errors.ScriptError(msg::variableTypeMismatch());
            reported = true;
            if (isObjectType(type) || isObjectType(v->type)) {
                pushRecord(t, defaultValue(type));
                return true;
            }
        }
    } else {
        // Element access: find the array, pop the indices.
        const unsigned k = VarFlags::indexCount(flags);
        const unsigned arrayType = type + 3;
        ScriptValue* av = cls == kClassStack ? localAt(t, f, slot, f.top - static_cast<int32_t>(k))
                                             : rt.FindVariable(hash, cls, slot);
        if (!av || av->type != arrayType) {
            errors.ScriptError(msg::uninitialisedArray());
            reported = true;
            if (!av && cls != kClassStack) {
                ScriptValue d = defaultValue(arrayType);
                av = rt.StoreVariable(d, hash, cls, slot);
            } else {
                av = nullptr;
            }
        }
        ScriptArray* array = av && av->type == arrayType ? av->a : nullptr;
        if (array) {
            if (array->dims[0] == 0) {
                errors.ScriptError(msg::arrayNotInitialised());
                reported = true;
            } else {
                element = elementAt(*array, &t.stack[f.top], k);
            }
        }
        popRecords(t, k);
        if (!element) {
            pushRecord(t, defaultValue(type));
            return reported;
        }
        if (type == kTypeString) {
            ScriptString* s = element->s;
            ++s->header.refcount;
            pushRecord(t, ScriptValue::adoptString(s));
            return reported;
        }
        // Numbers go through the same increment and unary rules as plain
        // variables, on a temporary view of the element.
        scratch = ScriptValue::makeInt(element->i);
        scratch.type = static_cast<uint8_t>(type);
        v = &scratch;
    }
    if (type == kTypeInt) {
        const int32_t value = loadIntWithFlags(v->i, flags);
        if (element)
            element->i = v->i;
        pushRecord(t, ScriptValue::makeInt(value));
        return reported;
    }
    if (type == kTypeFloat) {
        float value = v->f;
        switch (VarFlags::increment(flags)) {
        case 1:
            value = v->f = v->f + 1.0f;
            break;
        case 2:
            value = v->f = v->f - 1.0f;
            break;
        case 3:
            v->f = v->f + 1.0f;
            break;
        case 4:
            v->f = v->f - 1.0f;
            break;
        default:
            break;
        }
        if (VarFlags::unary(flags) == 1)
            value = -value;
        if (element)
            element->f = v->f;
        pushRecord(t, ScriptValue::makeFloat(value));
        return reported;
    }
    ScriptValue copy = *v;
    retain(copy);
    copy.cls = kClassStack;
    pushRecord(t, copy);
    return reported;
}

bool Interpreter::assignVariable(ScriptThread& t, uint16_t op)
{
    ScriptRuntime& rt = m_runtime;
    ScriptFrame& f = t.current();
    const bool drop = op >= 0x210;
    const uint16_t base = drop ? op - kDropOffset : op;
    const uint8_t* operands = f.position;
    const uint16_t flags = loadUint16LE(operands);
    const uint32_t hash = loadUint32LE(operands + 2);
    uint8_t* slot = const_cast<uint8_t*>(operands + 6);
    f.position = operands + 8;
    const unsigned cls = VarFlags::storageClass(flags);
    // The variable, found or created with the default of the type the
    // instruction works with.
    unsigned createType = kTypeInt;
    switch (static_cast<Op>(base)) {
    case Op::SetFloat:
    case Op::MulSetFloat:
    case Op::DivSetFloat:
    case Op::AddSetFloat:
    case Op::SubSetFloat:
        createType = kTypeFloat;
        break;
    case Op::AddSetString:
        createType = VarFlags::valueType(flags);
        break;
    default:
        // The string and array assignments replace the default with the
        // value right away.
        break;
    }
    ScriptValue* var;
    if (cls == kClassStack) {
        var = localAt(t, f, slot, f.top - 1);
        if (QUORIL_UNLIKELY(!var)) {
            rt.errors().ScriptError(msg::badLocalSlot());
            if (drop)
                popRecords(t, 1);
            return true;
        }
    } else {
        var = findOrCreate(rt, hash, cls, slot, createType);
        if (!var) {
            if (drop)
                popRecords(t, 1);
            return false;
        }
    }
    ScriptValue& top = t.stack[f.top - 1];
    switch (static_cast<Op>(base)) {
    case Op::SetInt:
    case Op::SetFloat:
    case Op::SetString:
    case Op::SetIntArray:
    case Op::SetFloatArray:
    case Op::SetStringArray: {
        if (base == static_cast<uint16_t>(Op::SetInt) && top.type == kTypeFloat)
            setInt(top, truncToInt(top.f));
        else if (base == static_cast<uint16_t>(Op::SetFloat) && top.type == kTypeInt)
            setFloat(top, static_cast<float>(top.i));
        if (var != &top) {
            retain(top);
            const uint32_t h = var->hash;
            const uint8_t c = var->cls;
            release(*var);
            *var = top;
            if (cls != kClassStack) {
                var->hash = h;
                var->cls = c;
            } else {
                var->cls = kClassStack;
            }
        }
        break;
    }
    case Op::AddSetString: {
        ScriptString* s = ScriptString::concat(var->text(), top.text());
        release(*var);
        var->type = kTypeString;
        var->s = s;
        release(top);
        ++s->header.refcount;
        top = ScriptValue::adoptString(s);
        break;
    }
    case Op::MulSetFloat:
    case Op::DivSetFloat:
    case Op::AddSetFloat:
    case Op::SubSetFloat: {
        const float a = isObjectType(var->type) ? 0.0f : var->asFloat();
        const float b = isObjectType(top.type) ? 0.0f : top.asFloat();
        const float r = base == static_cast<uint16_t>(Op::MulSetFloat) ? a * b
            : base == static_cast<uint16_t>(Op::DivSetFloat)           ? divFloat(a, b)
            : base == static_cast<uint16_t>(Op::AddSetFloat)           ? a + b
                                                                       : a - b;
        setFloat(*var, r);
        setFloat(top, r);
        break;
    }
    default: {
        const int32_t a = isObjectType(var->type) ? 0 : var->i;
        const int32_t b = isObjectType(top.type) ? 0 : top.i;
        int32_t r;
        switch (static_cast<Op>(base)) {
        case Op::MulSetInt:
            r = wrapMul(a, b);
            break;
        case Op::DivSetInt:
            r = divInt(a, b);
            break;
        case Op::ModSetInt:
            r = b == 0 ? a : modInt(a, b);
            break;
        case Op::AddSetInt:
            r = wrapAdd(a, b);
            break;
        case Op::SubSetInt:
            r = wrapSub(a, b);
            break;
        case Op::ShlSetInt:
            r = shl(a, b);
            break;
        case Op::ShrSetInt:
            r = shr(a, b);
            break;
        case Op::AndSetInt:
            r = a & b;
            break;
        case Op::XorSetInt:
            r = a ^ b;
            break;
        default:
            r = a | b;
            break;
        }
        const int32_t result = (base == static_cast<uint16_t>(Op::ModSetInt) && b == 0) ? 0 : r;
        setInt(*var, r);
        setInt(top, result);
        break;
    }
    }
    if (drop)
        popRecords(t, 1);
    return false;
}

bool Interpreter::assignElement(ScriptThread& t, uint16_t op)
{
    ScriptRuntime& rt = m_runtime;
    ErrorReporter& errors = rt.errors();
    ScriptFrame& f = t.current();
    const bool drop = op >= 0x2D0;
    const Op base = static_cast<Op>(drop ? op - kDropOffset : op);
    const uint8_t* operands = f.position;
    const uint16_t flags = loadUint16LE(operands);
    const uint32_t hash = loadUint32LE(operands + 2);
    uint8_t* slot = const_cast<uint8_t*>(operands + 6);
    f.position = operands + 8;
    const unsigned cls = VarFlags::storageClass(flags);
    const unsigned k = VarFlags::indexCount(flags);
    const unsigned arrayType = VarFlags::valueType(flags) + 3;
    const bool stringOp = base == Op::ElemSetString || base == Op::ElemAddString;
    bool reported = false;
    ScriptValue* av = cls == kClassStack ? localAt(t, f, slot, f.top - static_cast<int32_t>(k) - 1)
                                         : rt.FindVariable(hash, cls, slot);
    if (!av || !isArrayType(av->type)) {
        errors.ScriptError(msg::uninitialisedArray());
        reported = true;
        if (!av && cls != kClassStack && isArrayType(arrayType)) {
            ScriptValue d = defaultValue(arrayType);
            av = rt.StoreVariable(d, hash, cls, slot);
        }
    }
    ScriptArray* array = av && isArrayType(av->type) ? av->a : nullptr;
    // String operations need string elements and number operations number
    // elements; anything else would mix references and numbers.
    if (array && (array->elementType == kTypeString) != stringOp) {
        errors.ScriptError(msg::variableTypeMismatch());
        reported = true;
        array = nullptr;
    }
    ArrayElement* e = nullptr;
    if (array && array->dims[0] != 0) {
        e = elementAt(*array, &t.stack[f.top], k);
    } else if (array) {
        errors.ScriptError(msg::arrayNotInitialised());
        reported = true;
    }
    popRecords(t, k);
    ScriptValue& value = t.stack[f.top - 1];
    if (e) {
        const int32_t vi = isObjectType(value.type) ? 0 : value.i;
        const float vf = isObjectType(value.type) ? 0.0f : value.asFloat();
        switch (base) {
        case Op::ElemSetInt:
        case Op::ElemSetFloat:
        case Op::ElemAddFloat:
            e->i = value.i;
            break;
        case Op::ElemSetString: {
            ScriptString* s;
            if (value.type == kTypeString) {
                s = value.s;
                ++s->header.refcount;
            } else {
                s = ScriptString::create({});
            }
            releaseString(e->s);
            e->s = s;
            break;
        }
        case Op::ElemAddString: {
            ScriptString* s = ScriptString::concat(e->s->text(), value.text());
            releaseString(e->s);
            e->s = s;
            release(value);
            ++s->header.refcount;
            value = ScriptValue::adoptString(s);
            break;
        }
        case Op::ElemMulInt:
            e->i = wrapMul(vi, e->i);
            setInt(value, e->i);
            break;
        case Op::ElemMulFloat:
            e->f = static_cast<float>(vi) * e->f;
            break;
        case Op::ElemDivInt:
            e->i = divInt(e->i, vi);
            break;
        case Op::ElemDivFloat:
            e->f = vf == 0.0f ? e->f * 10000.0f : e->f / vf;
            break;
        case Op::ElemModInt:
            e->i = modInt(e->i, vi);
            break;
        case Op::ElemAddInt:
            e->i = wrapAdd(e->i, vi);
            break;
        case Op::ElemSubInt:
            e->i = wrapSub(e->i, vi);
            break;
        case Op::ElemSubFloat:
            e->f = e->f - vf;
            break;
        case Op::ElemShlInt:
            e->i = shl(e->i, vi);
            break;
        case Op::ElemShrInt:
            e->i = shr(e->i, vi);
            break;
        case Op::ElemAndInt:
            e->i &= vi;
            break;
        case Op::ElemXorInt:
            e->i ^= vi;
            break;
        default:
            e->i |= vi;
            break;
        }
    }
    if (drop)
        popRecords(t, 1);
    return reported;
}

bool Interpreter::callSystem(ScriptThread& t, uint32_t hash, int argc, bool keep)
{
    ScriptRuntime& rt = m_runtime;
    const int32_t argBase = t.current().top - argc;
    const SyscallEntry* entry = rt.syscalls().find(hash);
    // The table's probe answers identifier 0 with an empty slot, which has
    // no handler: that is an unknown identifier too.
    if (QUORIL_UNLIKELY(!entry || !entry->handler)) {
        rt.errors().ScriptError(msg::undefinedSyscall(), {int64_t(hash)});
        ScriptFrame& f = t.current();
        f.top = endCall(t.stack, argBase, f.top, keep);
        return true;
    }
    CallContext call(rt, t, argc, keep);
    entry->handler(entry->self, call);
    if (call.waiting() || entry->selfManaging || !t.alive)
        return t.alive;
    ScriptFrame& f = t.current();
    if (!call.returned())
        pushRecord(t, ScriptValue::makeInt(0));
    f.top = endCall(t.stack, argBase, f.top, keep);
    return true;
}

void Interpreter::runSlice(ScriptThread& t)
{
    if (!t.alive)
        return;
    m_runtime.threads().makeCurrent(&t);
    m_runtime.setRunState(kRunContinue);
    execute(t);
    if (t.alive && t.state < 0) {
        bool wasMain = t.number == 0;
        m_runtime.threads().free(t);
        if (wasMain)
            m_runtime.setRunState(kRunStop);
    }
}

// GCC's global common subexpression elimination stretches values across
// the dispatch jumps and then keeps pc and sp in memory; the GCC manual
// advises turning it off for interpreters built on computed goto.
#if QUORIL_THREADED_DISPATCH && !defined(__clang__)
[[gnu::optimize("no-gcse")]]
#endif
void Interpreter::execute(ScriptThread& t)
{
    ScriptRuntime& rt = m_runtime;
    ErrorReporter& errors = rt.errors();
    VariableTable& eternals = rt.eternals();
    VariableTable& globals = rt.globals();

    ScriptFrame* f;
    const uint8_t* pc;
    // The code buffer holding pc, [codeBegin, codeEnd), as found for
    // rangeObject; all 0 when no buffer of the frame's object holds pc.
    uintptr_t codeBegin = 0;
    uintptr_t codeEnd = 0;
    const ScriptObject* rangeObject = nullptr;
    ScriptValue* stack;
    ScriptValue* sp;
    ScriptValue* bp;
    ScriptValue* limit;
    uint16_t op = 0;
    uint64_t jumpsLeft = m_jumpBudget ? m_jumpBudget : UINT64_MAX;

#if QUORIL_THREADED_DISPATCH
    static const void* const kHandlers[] = {
#define QUORIL_HANDLER_ADDRESS(name, code, mnemonic, operands, effect) &&L_##name,
        QUORIL_OPCODES(QUORIL_HANDLER_ADDRESS)
#undef QUORIL_HANDLER_ADDRESS
    };
    // Built once from the opcode list; never changes afterwards.
    static const DispatchTable kDispatch = makeDispatchTable(kHandlers, &&undefinedOpcode);
#define QUORIL_FOLD_ENTRY(op, label) {Op::op, &&label},
    static const DispatchTable kIntFolds = makeFoldTable({QUORIL_INT_FOLDS(QUORIL_FOLD_ENTRY)}, &&pushIntPlain);
    static const DispatchTable kFloatFolds = makeFoldTable({QUORIL_FLOAT_FOLDS(QUORIL_FOLD_ENTRY)}, &&pushFloatPlain);
#undef QUORIL_FOLD_ENTRY
#endif

#include "runtime/interpreter_dispatch.h"

    LOAD();
    for (;;) {
    top:
        COUNT_JUMP();
        if (!pc) {
            SAVE();
            returnFrame(t);
            if (rt.runState() != kRunContinue)
                return;
            LOAD();
            continue;
        }
        if (QUORIL_UNLIKELY(reinterpret_cast<uintptr_t>(pc) - codeBegin >= (codeEnd - codeBegin) || sp <= stack)) {
            // Only damaged code gets here: a jump out of its object, operands
            // that ran past the end of the code, or pops below the stack's
            // bottom. Report it and leave the function.
            bool underflow = sp <= stack;
            if (underflow) {
                // Everything from the top up was popped, the bottom record
                // too: none of it may be released again by whoever sees it
                // next, so the bottom becomes the plain integer it began as.
                t.stack.clearGuard(static_cast<int32_t>(std::max<ptrdiff_t>(sp - stack, -ValueArray::kGuard)));
                stack[0] = ScriptValue::makeInt(0);
                sp = stack + 1;
            }
            f->top = static_cast<int32_t>(sp - stack);
            errors.ScriptError(underflow ? msg::stackUnderflow() : msg::outsideCode());
            f = &t.frames[t.depth];
            f->position = nullptr;
            LOAD();
            continue;
        }
#if !QUORIL_THREADED_DISPATCH
    fetch:
#endif
        op = loadUint16LE(pc);
        pc += 2;
        switch (static_cast<Op>(op)) {
        // ---- integer and float arithmetic -------------------------------
#define INT_BINARY(name, expr) \
    CASE(name) { \
        ScriptValue& l = sp[-2]; \
        ScriptValue& r = sp[-1]; \
        int32_t a = l.i, b = r.i; \
        if (QUORIL_UNLIKELY(((l.type | r.type) & 6) != 0)) { \
            a = isObjectType(l.type) ? 0 : a; \
            b = isObjectType(r.type) ? 0 : b; \
            release(r); \
            release(l); \
        } \
        l.i = (expr); \
        l.type = kTypeInt; \
        --sp; \
        NUMBER_NEXT(SetIntDrop, kTypeInt, PushInt, pushInt); \
    }
            INT_BINARY(MulInt, wrapMul(a, b))
            INT_BINARY(DivInt, divInt(a, b))
            INT_BINARY(ModInt, modInt(a, b))
            INT_BINARY(AddInt, wrapAdd(a, b))
            INT_BINARY(SubInt, wrapSub(a, b))
            INT_BINARY(ShrInt, shr(a, b))
            INT_BINARY(ShlInt, shl(a, b))
            INT_BINARY(XorInt, a ^ b)
            INT_BINARY(LogicalAnd, (a != 0 && b != 0) ? 1 : 0)
            INT_BINARY(LogicalOr, (a != 0 || b != 0) ? 1 : 0)
            INT_BINARY(AndInt, a & b)
            INT_BINARY(OrInt, a | b)
#undef INT_BINARY
// A comparison is nearly always followed by its conditional jump. When the
// next instruction is jt or jf, and the checks its dispatch would make pass,
// it runs here on the integer just computed (popping an integer releases
// nothing), which saves a dispatch and a trip through the stack.
#define FUSED_BRANCH(c) \
    do { \
        if (QUORIL_LIKELY(reinterpret_cast<uintptr_t>(pc) < codeEnd && sp > stack)) { \
            uint16_t next_ = loadUint16LE(pc); \
            if (next_ == static_cast<uint16_t>(Op::JumpIfFalse) || next_ == static_cast<uint16_t>(Op::JumpIfTrue)) { \
                int32_t off_ = loadInt32LE(pc + 2); \
                pc += 6; \
                --sp; \
                if (((c) != 0) == (next_ == static_cast<uint16_t>(Op::JumpIfTrue))) { \
                    pc = offsetBy(pc, off_); \
                    JUMP_NEXT(); \
                } \
                NEXT(); \
            } \
        } \
    } while (0)
#define INT_COMPARE(name, expr) \
    CASE(name) { \
        ScriptValue& l = sp[-2]; \
        ScriptValue& r = sp[-1]; \
        int32_t a = l.i, b = r.i; \
        if (QUORIL_UNLIKELY(((l.type | r.type) & 6) != 0)) { \
            a = isObjectType(l.type) ? 0 : a; \
            b = isObjectType(r.type) ? 0 : b; \
            release(r); \
            release(l); \
        } \
        int32_t c = (expr); \
        l.i = c; \
        l.type = kTypeInt; \
        --sp; \
        FUSED_BRANCH(c); \
        NEXT(); \
    }
            INT_COMPARE(LeInt, a <= b ? 1 : 0)
            INT_COMPARE(LtInt, a < b ? 1 : 0)
            INT_COMPARE(GeInt, a >= b ? -1 : 0)
            INT_COMPARE(GtInt, a > b ? 1 : 0)
            INT_COMPARE(EqInt, a == b ? 1 : 0)
            INT_COMPARE(NeInt, a != b ? 1 : 0)
#undef INT_COMPARE
// Two floats (the common case) go straight; anything else is read as a
// float operand, with objects as 0.0.
#define FLOAT_BINARY(name, expr) \
    CASE(name) { \
        ScriptValue& l = sp[-2]; \
        ScriptValue& r = sp[-1]; \
        if (QUORIL_LIKELY(l.type == kTypeFloat && r.type == kTypeFloat)) { \
            float a = l.f, b = r.f; \
            l.f = (expr); \
            --sp; \
            NUMBER_NEXT(SetFloatDrop, kTypeFloat, PushFloat, pushFloat); \
        } \
        float a = isObjectType(l.type) ? 0.0f : l.asFloat(); \
        float b = isObjectType(r.type) ? 0.0f : r.asFloat(); \
        release(r); \
        setFloat(l, (expr)); \
        --sp; \
        NEXT(); \
    }
            FLOAT_BINARY(MulFloat, a * b)
            FLOAT_BINARY(DivFloat, divFloat(a, b))
            FLOAT_BINARY(AddFloat, a + b)
            FLOAT_BINARY(SubFloat, a - b)
#undef FLOAT_BINARY
#define FLOAT_COMPARE(name, expr) \
    CASE(name) { \
        ScriptValue& l = sp[-2]; \
        ScriptValue& r = sp[-1]; \
        float a = isObjectType(l.type) ? 0.0f : l.asFloat(); \
        float b = isObjectType(r.type) ? 0.0f : r.asFloat(); \
        release(r); \
        setInt(l, (expr)); \
        --sp; \
        NEXT(); \
    }
            FLOAT_COMPARE(LeFloat, a <= b ? 1 : 0)
            FLOAT_COMPARE(LtFloat, a < b ? -1 : 0)
            FLOAT_COMPARE(GeFloat, a >= b ? -1 : 0)
            FLOAT_COMPARE(GtFloat, a > b ? 1 : 0)
            FLOAT_COMPARE(EqFloat, a == b ? 1 : 0)
            FLOAT_COMPARE(NeFloat, a != b ? 1 : 0)
#undef FLOAT_COMPARE
#define STRING_COMPARE(name, expr) \
    CASE(name) { \
        int c = base::compareTextNoCase(sp[-2].text(), sp[-1].text()); \
        release(sp[-1]); \
        setInt(sp[-2], (expr)); \
        --sp; \
        NEXT(); \
    }
            STRING_COMPARE(LeString, c <= 0 ? 1 : 0)
            STRING_COMPARE(LtString, c < 0 ? 1 : 0)
            STRING_COMPARE(GeString, c >= 0 ? 1 : 0)
            STRING_COMPARE(GtString, c > 0 ? 1 : 0)
            STRING_COMPARE(EqString, c == 0 ? 1 : 0)
            STRING_COMPARE(NeString, c != 0 ? 1 : 0)
#undef STRING_COMPARE
#define ARRAY_COMPARE(name, equal) \
    CASE(name) { \
        bool same = sp[-2].object == sp[-1].object && isObjectType(sp[-2].type) && isObjectType(sp[-1].type); \
        release(sp[-1]); \
        setInt(sp[-2], (same == (equal)) ? 1 : 0); \
        --sp; \
        NEXT(); \
    }
            ARRAY_COMPARE(EqIntArray, true)
            ARRAY_COMPARE(EqFloatArray, true)
            ARRAY_COMPARE(EqStringArray, true)
            ARRAY_COMPARE(NeIntArray, false)
            ARRAY_COMPARE(NeFloatArray, false)
            ARRAY_COMPARE(NeStringArray, false)
#undef ARRAY_COMPARE

        CASE(Concat) {
            SAVE_TOP();
            ScriptString* s = ScriptString::concat(sp[-2].text(), sp[-1].text());
            release(sp[-1]);
            release(sp[-2]);
            sp[-2] = ScriptValue::adoptString(s);
            --sp;
            NEXT();
        }

        // ---- unary -------------------------------------------------------
        CASE(Not)
            setInt(sp[-1], isObjectType(sp[-1].type) ? 0 : (sp[-1].i == 0 ? 1 : 0));
            NEXT();
        CASE(BitNot)
            setInt(sp[-1], isObjectType(sp[-1].type) ? -1 : ~sp[-1].i);
            NEXT();
        CASE(NegInt)
            setInt(sp[-1], isObjectType(sp[-1].type) ? 0 : wrapNeg(sp[-1].i));
            NEXT();
        CASE(NegFloat)
            setFloat(sp[-1], isObjectType(sp[-1].type) ? 0.0f : -sp[-1].asFloat());
            NEXT();
        CASE(Nop191)
        CASE(Nop1A8)
        CASE(Nop1A9)
            NEXT();
        CASE(FloatToInt)
            if (sp[-1].type == kTypeFloat)
                setInt(sp[-1], truncToInt(sp[-1].f));
            else if (isObjectType(sp[-1].type))
                setInt(sp[-1], 0);
            NEXT();
        CASE(IntToFloat)
            if (sp[-1].type == kTypeInt)
                setFloat(sp[-1], static_cast<float>(sp[-1].i));
            else if (isObjectType(sp[-1].type))
                setFloat(sp[-1], 0.0f);
            NEXT();

        // ---- literals and loads ------------------------------------------
        CASE(PushInt)
        pushInt:
            // "push.i K" is mostly the right operand of the next instruction.
            // When that is an integer operator, a comparison (with its jump)
            // or an add or subtract assignment that its fast path would take,
            // both run in one of the folded handlers below. The results and
            // the records left on the stack are the same (K is written where
            // the push puts it); a dispatch and a trip through the stack are
            // saved.
            if (QUORIL_LIKELY(reinterpret_cast<uintptr_t>(pc + 4) < codeEnd && sp + 1 < limit))
                FOLD_INTO_NEXT(QUORIL_INT_FOLDS, kIntFolds, pushIntPlain);
        pushIntPlain:
            storeInt(sp, loadInt32LE(pc));
            ++sp;
            GROW();
            pc += 4;
            NEXT_GREW();
        CASE(PushFloat)
        pushFloat:
            // As push.i: "push.f K" folded into the float operator after it
            // when both operands are floats (that operator's fast path).
            if (QUORIL_LIKELY(reinterpret_cast<uintptr_t>(pc + 4) < codeEnd && sp + 1 < limit))
                FOLD_INTO_NEXT(QUORIL_FLOAT_FOLDS, kFloatFolds, pushFloatPlain);
        pushFloatPlain:
            storeFloat(sp, base::loadFloatLE(pc));
            ++sp;
            GROW();
            pc += 4;
            NEXT_GREW();

        // ---- folded literal pushes: pc is at the literal, the next
        // instruction's opcode at pc + 4, and there is room for the literal.
#define FOLD_INT(label, expr) \
    label: { \
        ScriptValue& l = sp[-1]; \
        if (QUORIL_UNLIKELY((l.type & 6) != 0)) \
            goto pushIntPlain; \
        const int32_t a = l.i, b = loadInt32LE(pc); \
        storeInt(sp, b); \
        l.i = (expr); \
        l.type = kTypeInt; \
        pc += 6; \
        NUMBER_NEXT(SetIntDrop, kTypeInt, PushInt, pushInt); \
    }
#define FOLD_COMPARE(label, expr) \
    label: { \
        ScriptValue& l = sp[-1]; \
        if (QUORIL_UNLIKELY((l.type & 6) != 0)) \
            goto pushIntPlain; \
        const int32_t a = l.i, b = loadInt32LE(pc); \
        storeInt(sp, b); \
        const int32_t c = (expr); \
        l.i = c; \
        l.type = kTypeInt; \
        pc += 6; \
        FUSED_BRANCH(c); \
        NEXT_GREW(); \
    }
        FOLD_INT(foldAddInt, wrapAdd(a, b))
        FOLD_INT(foldSubInt, wrapSub(a, b))
        FOLD_INT(foldMulInt, wrapMul(a, b))
        FOLD_INT(foldAndInt, a & b)
        FOLD_COMPARE(foldLtInt, a < b ? 1 : 0)
        FOLD_COMPARE(foldLeInt, a <= b ? 1 : 0)
        FOLD_COMPARE(foldGtInt, a > b ? 1 : 0)
        FOLD_COMPARE(foldGeInt, a >= b ? -1 : 0)
        FOLD_COMPARE(foldEqInt, a == b ? 1 : 0)
        FOLD_COMPARE(foldNeInt, a != b ? 1 : 0)
#undef FOLD_INT
#undef FOLD_COMPARE
// The assignment's variable, as its fast path finds it once K is pushed
// (the variable lies below K); the result is K's record, dropped or kept.
#define FOLD_SET_INT(label, expr) \
    label: { \
        const uint8_t* q = pc + 6; \
        const uint16_t flags = loadUint16LE(q); \
        ScriptValue* var; \
        if (flags == kFlagStack) { \
            STACK_SLOT(v, q + 6, sp, pushIntPlain); \
            var = v; \
        } else if ((flags & ~kFlagGlobal) == 0) { \
            var = hintedVariable(flags ? globals : eternals, loadUint32LE(q + 2), loadInt16LE(q + 6)); \
            if (!var) \
                goto pushIntPlain; \
        } else { \
            goto pushIntPlain; \
        } \
        if (QUORIL_UNLIKELY(var->type != kTypeInt)) \
            goto pushIntPlain; \
        const int32_t a = var->i, b = loadInt32LE(pc); \
        const int32_t r = (expr); \
        var->i = r; \
        storeInt(sp, r); \
        if (loadUint16LE(pc + 4) < 0x210) \
            ++sp; /* the result stays (there is room) */ \
        pc += 14; \
        NEXT_GREW(); \
    }
        FOLD_SET_INT(foldAddSetInt, wrapAdd(a, b))
        FOLD_SET_INT(foldSubSetInt, wrapSub(a, b))
#undef FOLD_SET_INT
#define FOLD_FLOAT(label, expr) \
    label: { \
        ScriptValue& l = sp[-1]; \
        if (QUORIL_UNLIKELY(l.type != kTypeFloat)) \
            goto pushFloatPlain; \
        const float a = l.f, b = base::loadFloatLE(pc); \
        storeFloat(sp, b); \
        l.f = (expr); \
        pc += 6; \
        NUMBER_NEXT(SetFloatDrop, kTypeFloat, PushFloat, pushFloat); \
    }
        FOLD_FLOAT(foldAddFloat, a + b)
        FOLD_FLOAT(foldSubFloat, a - b)
        FOLD_FLOAT(foldMulFloat, a * b)
        FOLD_FLOAT(foldDivFloat, divFloat(a, b))
#undef FOLD_FLOAT

        CASE(PushString) {
            uint16_t n = loadUint16LE(pc);
            pc += 2;
            if (!NEED(n)) {
                REPORT(msg::outsideCode());
                f->position = nullptr;
                LOAD();
                continue;
            }
            // The stored text ends at its closing zero.
            std::string_view text(reinterpret_cast<const char*>(pc), n);
            if (!text.empty() && text.back() == '\0')
                text.remove_suffix(1);
            SAVE_TOP();
            // Text appended at once (by put.add.s to a stack variable, or by
            // add.s) goes straight into the new string: no string of its own
            // is made, copied from and freed.
            const uint8_t* next = pc + n;
            if (QUORIL_LIKELY(reinterpret_cast<uintptr_t>(next) < codeEnd)) {
                const uint16_t nextOp = loadUint16LE(next);
                if (nextOp == static_cast<uint16_t>(Op::AddSetStringDrop) &&
                    VarFlags::storageClass(loadUint16LE(next + 2)) == kClassStack) {
                    ScriptValue* var = slotAddress(bp, next + 8);
                    if (inStack(var, stack, sp)) {
                        ScriptString* joined = ScriptString::concat(var->text(), text);
                        release(*var);
                        var->type = kTypeString;
                        var->s = joined;
                        pc = next + 10;
                        NEXT_GREW();
                    }
                } else if (nextOp == static_cast<uint16_t>(Op::Concat)) {
                    ScriptValue& l = sp[-1];
                    ScriptString* joined = ScriptString::concat(l.text(), text);
                    release(l);
                    l = ScriptValue::adoptString(joined);
                    pc = next + 2;
                    NEXT_GREW();
                }
            }
            PUSH(ScriptValue::adoptString(ScriptString::create(text)));
            pc += n;
            NEXT_GREW();
        }

        CASE(Load) {
            // Numbers from a stack slot, or from an eternal or global
            // variable whose slot hint is right, of the requested type (a
            // float load takes an integer's bits as they are). Everything
            // else, and every case with a report, takes the general path.
            const uint16_t flags = loadUint16LE(pc);
            if (QUORIL_LIKELY(flags == kFlagStack)) {
                STACK_SLOT(v, pc + 6, sp, loadGeneral);
                if (QUORIL_UNLIKELY(v->type != kTypeInt))
                    goto loadGeneral;
                storeInt(sp, v->i);
                ++sp;
                GROW();
                pc += 8;
                LITERAL_NEXT(PushInt, pushInt);
            }
            if (flags == (kFlagStack | kFlagFloat)) {
                STACK_SLOT(v, pc + 6, sp, loadGeneral);
                if (QUORIL_UNLIKELY(v->type > kTypeFloat))
                    goto loadGeneral;
                storeNumber(sp, kTypeFloat, static_cast<uint32_t>(v->i));
                ++sp;
                GROW();
                pc += 8;
                LITERAL_NEXT(PushFloat, pushFloat);
            }
            {
                ScriptValue* v = nullptr;
                if ((flags & ~(kFlagFloat | kFlagIncrementUnary)) == kFlagStack) {
                    STACK_SLOT(w, pc + 6, sp, loadGeneral);
                    v = w;
                } else if ((flags & ~(kFlagFloat | kFlagGlobal | kFlagIncrementUnary)) == 0) {
                    v = hintedVariable(flags & kFlagGlobal ? globals : eternals, loadUint32LE(pc + 2), loadInt16LE(pc + 6));
                }
                if (QUORIL_LIKELY(v != nullptr)) {
                    if ((flags & kFlagFloat) == 0) {
                        if (QUORIL_LIKELY(v->type == kTypeInt)) {
                            int32_t value = (flags & kFlagIncrementUnary) == 0 ? v->i : loadIntWithFlags(v->i, flags);
                            storeInt(sp, value);
                            ++sp;
                            GROW();
                            pc += 8;
                            NEXT_GREW();
                        }
                    } else if ((flags & kFlagIncrementUnary) == 0 && v->type <= kTypeFloat) {
                        storeNumber(sp, kTypeFloat, static_cast<uint32_t>(v->i));
                        ++sp;
                        GROW();
                        pc += 8;
                        NEXT_GREW();
                    }
                }
            }
        }
        loadGeneral:
            [[fallthrough]];
        CASE(LoadElement) {
            // Everything the fast forms leave: other classes and types,
            // missing variables, array elements, reports.
            OPCODE();
            SAVE();
            const bool reported = loadVariable(t, op);
            LOAD_AFTER_SLOW_PATH(reported);
            continue;
        }

        // ---- variable assignment -----------------------------------------
// Fast forms: the variable is a stack slot or an eternal or global variable
// whose slot hint is right, and the variable and the value have the types
// the operation works on without conversion. Everything else goes to the
// general path below, which starts again from the operands.
#define ASSIGN_VARIABLE() \
    const unsigned cls = VarFlags::storageClass(loadUint16LE(pc)); \
    ScriptValue* var; \
    if (cls == kClassStack) { \
        STACK_SLOT(v_, pc + 6, sp - 1, assignGeneral); \
        var = v_; \
    } else if (cls <= kClassGlobal) { \
        var = hintedVariable(cls == kClassGlobal ? globals : eternals, loadUint32LE(pc + 2), loadInt16LE(pc + 6)); \
        if (!var) \
            goto assignGeneral; \
    } else { \
        goto assignGeneral; \
    } \
    ScriptValue& top = sp[-1]
// Integer operation: both integers, so setting the integer results releases
// nothing and keeps both types.
#define INT_ASSIGN(name, newValue, result) \
    CASE(name) \
    CASE(name##Drop) { \
        OPCODE(); \
        ASSIGN_VARIABLE(); \
        if (QUORIL_LIKELY(var->type == kTypeInt && top.type == kTypeInt)) { \
            int32_t a = var->i, b = top.i; \
            int32_t r = (newValue); \
            var->i = r; \
            top.i = (result); \
            pc += 8; \
            if (op >= 0x210) \
                --sp; \
            NEXT(); \
        } \
        goto assignGeneral; \
    }
            INT_ASSIGN(MulSetInt, wrapMul(a, b), r)
            INT_ASSIGN(DivSetInt, divInt(a, b), r)
            INT_ASSIGN(ModSetInt, b == 0 ? a : modInt(a, b), b == 0 ? 0 : r)
            INT_ASSIGN(AddSetInt, wrapAdd(a, b), r)
            INT_ASSIGN(SubSetInt, wrapSub(a, b), r)
            INT_ASSIGN(ShlSetInt, shl(a, b), r)
            INT_ASSIGN(ShrSetInt, shr(a, b), r)
            INT_ASSIGN(AndSetInt, a & b, r)
            INT_ASSIGN(XorSetInt, a ^ b, r)
            INT_ASSIGN(OrSetInt, a | b, r)
#undef INT_ASSIGN
// Plain assignment of a value of the instruction's own type to a variable
// holding no object: the record is copied as the general path copies it.
#define NUMBER_SET(name, valueType) \
    CASE(name) \
    CASE(name##Drop) { \
        OPCODE(); \
        ASSIGN_VARIABLE(); \
        if (QUORIL_LIKELY(!isObjectType(var->type) && top.type == (valueType))) { \
            uint32_t h = var->hash; \
            uint8_t c = var->cls; \
            *var = top; \
            if (cls != kClassStack) { \
                var->hash = h; \
                var->cls = c; \
            } else { \
                var->cls = kClassStack; \
            } \
            pc += 8; \
            if (op >= 0x210) \
                --sp; \
            NEXT(); \
        } \
        goto assignGeneral; \
    }
            NUMBER_SET(SetInt, kTypeInt)
            NUMBER_SET(SetFloat, kTypeFloat)
#undef NUMBER_SET
#undef ASSIGN_VARIABLE
#define ASSIGN_CASES(X) \
    X(SetString) X(SetIntArray) X(SetFloatArray) X(SetStringArray) X(MulSetFloat) X(DivSetFloat) X(AddSetFloat) \
        X(AddSetString) X(SubSetFloat)
#define ASSIGN_CASE(name) \
    CASE(name) \
    CASE(name##Drop)
            ASSIGN_CASES(ASSIGN_CASE)
#undef ASSIGN_CASE
        assignGeneral:
            OPCODE();
            SAVE();
            if (QUORIL_UNLIKELY(assignVariable(t, op))) {
                LOAD_AFTER_SLOW_PATH(true);
                continue;
            }
            LOAD_AFTER_SLOW_PATH(false);
            NEXT();
#undef ASSIGN_CASES

        // ---- array element assignment ------------------------------------
#define ELEMENT_CASES(X) \
    X(ElemSetInt) X(ElemSetFloat) X(ElemSetString) X(ElemMulInt) X(ElemMulFloat) X(ElemDivInt) X(ElemDivFloat) \
        X(ElemModInt) X(ElemAddInt) X(ElemAddFloat) X(ElemAddString) X(ElemSubInt) X(ElemSubFloat) X(ElemShlInt) \
            X(ElemShrInt) X(ElemAndInt) X(ElemXorInt) X(ElemOrInt)
#define ELEMENT_CASE(name) \
    CASE(name) \
    CASE(name##Drop)
            ELEMENT_CASES(ELEMENT_CASE)
#undef ELEMENT_CASE
            {
                OPCODE();
                SAVE();
                const bool reported = assignElement(t, op);
                LOAD_AFTER_SLOW_PATH(reported);
                continue;
            }
#undef ELEMENT_CASES

        // ---- calls and returns -------------------------------------------
        CASE(Call)
        CASE(CallDrop) {
            OPCODE();
            uint32_t hash = loadUint32LE(pc);
            uint8_t* cache = const_cast<uint8_t*>(pc + 4);
            int argc = loadUint16LE(pc + 8);
            pc += 10;
            if (QUORIL_UNLIKELY(argc > sp - stack - 1)) {
                REPORT(msg::stackUnderflow());
                continue;
            }
            // A call site that ran before has its target in the cache word:
            // open the callee's frame here, as openFrame would, with no
            // lookup and no reload of the frame state. The frames are one
            // array, so the callee's frame is the one after f.
            const uint32_t cached = loadUint32LE(cache) - 1; // index; 0 (none) wraps
            if (QUORIL_LIKELY(cached < m_callTargets.size() && t.depth + 1 < kMaxFrames)) {
                const CodeAddress target = m_callTargets[cached];
                f->position = pc;
                f->callMode = static_cast<Op>(op) == Op::Call ? 0 : 1;
                PUSH(ScriptValue::makeInt(argc));
                const int32_t calleeBase = static_cast<int32_t>(sp - stack);
                f->top = calleeBase - (argc + 1);
                ScriptFrame* callee = f + 1;
                clearFrame(*callee);
                callee->position = target.position;
                callee->object = target.object;
                callee->base = calleeBase;
                callee->top = calleeBase;
                callee->line = f->line;
                ++t.depth;
                f = callee;
                pc = target.position;
                bp = sp;
                if (QUORIL_LIKELY(f->object == rangeObject))
                    JUMP_NEXT();
                SET_RANGE();
                JUMP_NEXT();
            }
            SAVE();
            CodeAddress target = resolveCall(cache, hash, f->object);
            if (!target) {
                LOAD();
                continue;
            }
            if (!callFromNative(t, target, argc, static_cast<Op>(op) == Op::Call ? 0 : 1)) {
                SAVE();
                return;
            }
            LOAD();
            continue;
        }
        CASE(Return) {
            // The common return: no redirect, a caller that goes on, and a
            // result to pass or a result to drop. Done here as returnFrame
            // does it, without reloading the frame state from scratch.
            if (QUORIL_LIKELY(!f->returnRedirect && t.depth > 0)) {
                ScriptFrame* caller = f - 1;
                const int32_t calleeTop = static_cast<int32_t>(sp - stack);
                const int32_t b = caller->top;
                const bool keep = caller->callMode == 0;
                // A callee that popped below its frame goes the slow way.
                if (QUORIL_LIKELY(caller->position && calleeTop >= b + (keep ? 1 : 0))) {
                    SAVE();
                    --t.depth;
                    // The callee's records (arguments, count, locals,
                    // temporaries) are released; numbers need nothing, so
                    // look for objects first.
                    ScriptValue* first = stack + b;
                    ScriptValue* last = keep ? sp - 1 : sp;
                    bool objects = false;
                    for (ScriptValue* p = first; p < last; ++p)
                        objects |= isObjectType(p->type);
                    if (QUORIL_UNLIKELY(objects))
                        for (ScriptValue* p = first; p < last; ++p)
                            release(*p);
                    if (keep) {
                        *first = sp[-1];
                        caller->top = b + 1;
                    }
                    if (QUORIL_UNLIKELY(rt.runState() != kRunContinue))
                        return; // the callee's frame was saved as CHECK_STATE saves it
                    f = caller;
                    pc = f->position;
                    sp = stack + f->top;
                    bp = stack + f->base;
                    if (QUORIL_LIKELY(f->object == rangeObject))
                        JUMP_NEXT();
                    SET_RANGE();
                    JUMP_NEXT();
                }
            }
            SAVE();
            returnFrame(t);
            // returnFrame leaves the frames as they must be (an ending
            // thread's outermost return is moved back onto itself), so they
            // are not saved over.
            if (rt.runState() != kRunContinue)
                return;
            LOAD();
            continue;
        }
        CASE(Locals)
        CASE(Params) {
            OPCODE();
            uint16_t n = loadUint16LE(pc);
            pc += 2;
            if (!NEED(n)) {
                REPORT(msg::outsideCode());
                f->position = nullptr;
                LOAD();
                continue;
            }
            const uint8_t* types = pc;
            pc += n;
            if (static_cast<Op>(op) == Op::Locals) {
                for (uint16_t i = 0; i < n; ++i)
                    PUSH(defaultValue(types[i]));
                NEXT_GREW();
            }
            int32_t argc = (bp - 1 > stack) ? bp[-1].i : 0;
            if (argc < n) {
                REPORT(msg::missingParameters());
                for (int i = n - 1; i >= 0; --i)
                    PUSH(defaultValue(types[i]));
                PUSH(ScriptValue::makeInt(n));
                bp = sp;
                f->base = static_cast<int32_t>(sp - stack);
                continue;
            }
            // The first parameter of a wrong type, if any; the reports start
            // there (the parameters before it report nothing).
            int first = 0;
            for (int i = 1; i <= n; ++i) {
                const ScriptValue* param = bp - 1 - i;
                if (param <= stack)
                    break;
                if (param->type != types[i - 1]) {
                    first = i;
                    break;
                }
            }
            if (QUORIL_LIKELY(first == 0))
                NEXT_GREW();
            for (int i = first; i <= n; ++i) {
                const ScriptValue* param = bp - 1 - i;
                if (param <= stack)
                    break;
                if (param->type != types[i - 1])
                    REPORT(msg::wrongParameter(), {int64_t(n), int64_t(i)});
            }
            continue;
        }
        HANDLER(Syscall)
        HANDLER(SyscallDrop)
            OPCODE();
            [[fallthrough]];
        case Op::Syscall:
        case Op::SyscallDrop: {
            const uint32_t hash = loadUint32LE(pc);
            const int argc = loadUint16LE(pc + 4);
            pc += 6;
            if (QUORIL_UNLIKELY(argc > sp - stack - 1)) {
                REPORT(msg::stackUnderflow());
                continue;
            }
            SAVE();
            if (!callSystem(t, hash, argc, static_cast<Op>(op) == Op::Syscall))
                return; // the call ended the thread
            LOAD();
            CHECK_STATE();
            continue;
        }

        // ---- jumps and branches ------------------------------------------
        CASE(Jump)
            pc = offsetBy(pc + 4, loadInt32LE(pc));
            COUNT_JUMP();
            if (QUORIL_UNLIKELY(reinterpret_cast<uintptr_t>(pc) - codeBegin >= (codeEnd - codeBegin)))
                goto top;
            NEXT_GREW();
        CASE(JumpIfTrue)
        CASE(JumpIfFalse) {
            OPCODE();
            bool truth = isTrue(sp[-1]);
            --sp;
            release(*sp);
            int32_t off = loadInt32LE(pc);
            pc += 4;
            if (truth == (static_cast<Op>(op) == Op::JumpIfTrue)) {
                pc = offsetBy(pc, off);
                JUMP_NEXT();
            }
            NEXT();
        }
        CASE(Pop)
            --sp;
            release(*sp);
            NEXT();
        CASE(Switch) {
            SAVE();
            ScriptValue subject = sp[-1];
            --sp;
            f->top = static_cast<int32_t>(sp - stack);
            rt.StoreVariable(subject, kSwitchSubjectHash, kClassThreadGlobal, nullptr);
            LOAD_AFTER_LOOKUP();
            pc = offsetBy(pc + 4, loadInt32LE(pc));
            JUMP_NEXT();
        }
        CASE(CaseNe)
        CASE(CaseLt)
        CASE(CaseGt)
        CASE(CaseGe)
        CASE(CaseLe) {
            OPCODE();
            int32_t off = loadInt32LE(pc);
            pc += 4;
            SAVE();
            ScriptValue* subject = rt.FindVariable(kSwitchSubjectHash, kClassThreadGlobal, nullptr);
            LOAD_AFTER_LOOKUP();
            ScriptValue none = ScriptValue::makeInt(0);
            int c = compareValues(subject ? *subject : none, sp[-1], sp[-1].type);
            bool jump;
            switch (static_cast<Op>(op)) {
            case Op::CaseNe:
                jump = c != 0;
                break;
            case Op::CaseLt:
                jump = !(c < 0);
                break;
            case Op::CaseGt:
                jump = !(c > 0);
                break;
            case Op::CaseGe:
                jump = !(c >= 0);
                break;
            default:
                jump = !(c <= 0);
                break;
            }
            if (jump)
                pc = offsetBy(pc, off);
            JUMP_NEXT();
        }
        CASE(TableJump) {
            uint16_t n = loadUint16LE(pc);
            pc += 2;
            if (!NEED(static_cast<uintptr_t>(n) * 4)) {
                REPORT(msg::outsideCode());
                f->position = nullptr;
                LOAD();
                continue;
            }
            int32_t i = isObjectType(sp[-1].type) ? 0 : sp[-1].i;
            --sp;
            release(*sp);
            if (n == 0)
                NEXT(); // an empty table has no entry to take
            if (i < 0 || i >= n)
                i = n - 1;
            const uint8_t* entry = pc + 4 * i;
            pc = offsetBy(entry + 4, loadInt32LE(entry));
            JUMP_NEXT();
        }

        // ---- line markers and button handlers ----------------------------
        CASE(Line)
            f->line = loadUint16LE(pc);
            pc += 2;
            if (m_lines.isSet()) {
                SAVE();
                m_lines->lineReached(t, *f);
                LOAD();
                CHECK_STATE();
                continue;
            }
            NEXT();
        CASE(OnLeft)
        CASE(OnMiddle)
        CASE(OnRight) {
            OPCODE();
            const uint8_t* target = offsetBy(pc + 4, loadInt32LE(pc));
            pc += 4;
            const uint8_t** handler;
            int32_t* flag;
            if (static_cast<Op>(op) == Op::OnLeft) {
                handler = &f->leftHandler;
                flag = &t.leftFlag;
            } else if (static_cast<Op>(op) == Op::OnMiddle) {
                handler = &f->middleHandler;
                flag = &t.middleFlag;
            } else {
                handler = &f->rightHandler;
                flag = &t.rightFlag;
            }
            *handler = target;
            if (*flag) {
                *flag = 0;
                *handler = nullptr;
                f->clearWait();
                pc = target;
            }
            JUMP_NEXT();
        }
        CASE(OnAll) {
            const uint8_t* target = offsetBy(pc + 4, loadInt32LE(pc));
            pc += 4;
            f->leftHandler = f->middleHandler = f->rightHandler = target;
            struct {
                int32_t* flag;
                const uint8_t** handler;
            } order[] = {{&t.leftFlag, &f->leftHandler}, {&t.middleFlag, &f->middleHandler},
                {&t.rightFlag, &f->rightHandler}};
            for (auto& o : order) {
                if (*o.flag) {
                    pc = *o.handler ? *o.handler : target;
                    *o.handler = nullptr;
                    *o.flag = 0;
                }
            }
            JUMP_NEXT();
        }
        CASE(ClearHandlers)
            f->leftHandler = f->middleHandler = f->rightHandler = nullptr;
            NEXT();
        CASE(SetSkip)
            f->skipTarget = offsetBy(pc + 4, loadInt32LE(pc));
            pc += 4;
            NEXT();
        CASE(Skip) {
            SAVE();
            for (int d = t.depth; d >= 0; --d) {
                ScriptFrame& fr = t.frames[d];
                if (fr.skipTarget && fr.position &&
                    reinterpret_cast<uintptr_t>(fr.position) < reinterpret_cast<uintptr_t>(fr.skipTarget)) {
                    fr.position = fr.skipTarget;
                    fr.skipTarget = nullptr;
                    fr.clearWait();
                    break;
                }
            }
            LOAD();
            continue;
        }
        CASE(Redirect)
            f->returnRedirect = offsetBy(pc + 4, loadInt32LE(pc));
            f->clearWait();
            pc += 4;
            NEXT();

        // ---- message text --------------------------------------------------
        CASE(Text) {
            uint16_t n = loadUint16LE(pc);
            pc += 2;
            if (!NEED(n)) {
                REPORT(msg::outsideCode());
                f->position = nullptr;
                LOAD();
                continue;
            }
            std::string_view text(reinterpret_cast<const char*>(pc), n);
            if (!text.empty() && text.back() == '\0')
                text.remove_suffix(1);
            SAVE_TOP();
            m_pending.append(text);
            pc += n;
            NEXT();
        }
        CASE(Message) {
            SAVE();
            bool again = m_messages->message(m_pending);
            LOAD();
            if (again) {
                pc -= 2;
                SAVE();
                if (rt.runState() == kRunContinue)
                    rt.setRunState(kRunWait);
                return;
            }
            CHECK_STATE();
            continue;
        }
        CASE(MessageControl) {
            uint16_t n = loadUint16LE(pc);
            pc += 2;
            if (!NEED(n)) {
                REPORT(msg::outsideCode());
                f->position = nullptr;
                LOAD();
                continue;
            }
            std::string_view control(reinterpret_cast<const char*>(pc), n);
            if (!control.empty() && control.back() == '\0')
                control.remove_suffix(1);
            pc += n;
            int count = control.empty() ? 0 : popCountForControl(control[0]);
            count = std::min<int>(count, static_cast<int>(sp - stack - 1));
            // The values leave the stack before the console sees them: a
            // command may call a script hook, whose frame starts at the top.
            ScriptValue values[6];
            for (int i = 0; i < count; ++i)
                values[i] = sp[-1 - i];
            sp -= count;
            SAVE();
            m_messages->control(control, std::span<const ScriptValue>(values, count));
            LOAD();
            for (int i = 0; i < count; ++i)
                release(values[i]);
            CHECK_STATE();
            continue;
        }
        default:
            goto undefinedOpcode;
        }
        // Not an instruction of the set: report it and go on with the next word.
    undefinedOpcode:
        OPCODE();
        REPORT(msg::undefinedOpcode(), {int64_t(op)});
    }
budgetSpent:
    SAVE();
    rt.setRunState(kRunStop);
#define QUORIL_DISPATCH_UNDEF
#include "runtime/interpreter_dispatch.h"
#undef FUSED_BRANCH
}

} // namespace quoril::runtime
