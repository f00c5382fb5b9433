// Script threads and their call frames.
#pragma once

#include "runtime/value_array.h"
#include "runtime/variable_table.h"

#include <array>
#include <cstdint>

namespace quoril::runtime {

struct ScriptObject;

inline constexpr int kMaxFrames = 256;

// One call frame. Positions are code addresses inside the code buffer of
// `object`; a null position means "return at once".
struct ScriptFrame {
    const uint8_t* position = nullptr;
    ScriptObject* object = nullptr; // the object holding position and the handler targets
    int32_t base = 0;               // stack index of the first local; argc at base - 1
    int32_t top = 0;                // stack index of the first free entry
    int32_t callMode = 0;           // 0 the callee's result stays, 1 it is dropped
    int32_t line = 0;
    const uint8_t* leftHandler = nullptr;
    const uint8_t* rightHandler = nullptr;
    const uint8_t* middleHandler = nullptr;
    const uint8_t* skipTarget = nullptr;
    const uint8_t* returnRedirect = nullptr;
    int32_t scratch[7] = {}; // input-area polls
    void* readMarkCache = nullptr;
    int32_t waitUntil = 0; // 0 not waiting, -1 without time limit
    int32_t waitFrame = 0;
    // The wait can only end through input (its deadline is the next
    // millisecond only so that it is tested again): the run loop may sleep
    // until the next window event instead of polling it.
    bool waitsForInput = false;

    void clearWait()
    {
        waitUntil = 0;
        waitFrame = 0;
        waitsForInput = false;
    }
};

enum ThreadState : int32_t {
    kThreadRunning = 0,
    kThreadEndRequested = 1,
    kThreadRedirecting = 2,
    kThreadRedirectsDone = 3,
    kThreadExiting = 4,
    kThreadFreeNow = -1,
};

struct ScriptThread {
    int32_t depth = 0;
    int32_t number = 0;
    VariableTable globals {1024};
    ValueArray stack {1024};
    ScriptThread* owner = nullptr;
    std::array<ScriptFrame, kMaxFrames> frames;
    const uint8_t* exitFunction = nullptr;
    ScriptObject* exitObject = nullptr;
    int32_t state = kThreadRunning;
    int32_t leftFlag = 0;
    int32_t rightFlag = 0;
    int32_t middleFlag = 0;
    bool alive = true; // false once freed; the record itself lives until the cycle ends
    uint64_t serial = 0;

    ScriptFrame& current() { return frames[depth]; }
    const ScriptFrame& current() const { return frames[depth]; }
    int32_t top() const { return frames[depth].top; }
};

} // namespace quoril::runtime
