// The dispatch macros of the interpreter loop: how a handler ends (NEXT,
// DISPATCH, JUMP_NEXT), how the loop state is saved and loaded around calls
// out of it (SAVE, LOAD), the stack and range checks and the folding of
// literal pushes into the next instruction. They work on the locals of
// Interpreter::execute (pc, sp, f, stack, codeBegin, codeEnd, ...), so the
// loop includes this file twice: once inside execute() before the loop, and
// once with QUORIL_DISPATCH_UNDEF defined at its end, which takes them back.
// No other file includes it. The macro bodies are laid out by hand, so the
// formatter leaves this file alone.

// clang-format off
#ifndef QUORIL_DISPATCH_UNDEF

#define SET_RANGE() \
    do { \
        const uint8_t* b_ = nullptr; \
        const uint8_t* e_ = nullptr; \
        if (f->object && f->object->rangeOf(pc, b_, e_)) { \
            codeBegin = reinterpret_cast<uintptr_t>(b_); \
            codeEnd = reinterpret_cast<uintptr_t>(e_); \
            rangeObject = f->object; \
        } else { \
            codeBegin = 0; \
            codeEnd = 0; \
            rangeObject = nullptr; \
        } \
    } while (0)
// The buffer found last still holds pc when the object is the same and pc
// lies in it. Only where no object can have been freed since: after calls,
// returns and variable lookups, not after system calls, hooks or reports.
#define KEEP_OR_SET_RANGE() \
    do { \
        if (f->object != rangeObject || reinterpret_cast<uintptr_t>(pc) - codeBegin >= (codeEnd - codeBegin)) \
            SET_RANGE(); \
    } while (0)
#define SAVE() (f->position = pc, f->top = static_cast<int32_t>(sp - stack))
// Before the loop itself allocates (strings, the message text, a larger
// stack): an allocation that fails stops the run there, and a stop that
// unwinds (as the object-running fuzz target ends a run) leaves the thread
// to be freed, which releases exactly the records its frame counts.
#define SAVE_TOP() (f->top = static_cast<int32_t>(sp - stack))
#define LOAD_STATE() \
    do { \
        f = &t.frames[t.depth]; \
        pc = f->position; \
        stack = t.stack.data(); \
        sp = stack + f->top; \
        bp = stack + f->base; \
        limit = stack + t.stack.capacity() - ValueArray::kReserve; \
    } while (0)
#define LOAD() \
    do { \
        LOAD_STATE(); \
        SET_RANGE(); \
    } while (0)
// After a variable lookup or creation, which touches no code.
#define LOAD_AFTER_LOOKUP() \
    do { \
        LOAD_STATE(); \
        KEEP_OR_SET_RANGE(); \
    } while (0)
// After a slow path (one of Interpreter's functions for the general forms):
// the frame state again, and the code range looked up anew when it made a
// report, else kept as after a lookup.
#define LOAD_AFTER_SLOW_PATH(reported) \
    do { \
        LOAD_STATE(); \
        if (QUORIL_UNLIKELY(reported)) \
            SET_RANGE(); \
        else \
            KEEP_OR_SET_RANGE(); \
    } while (0)
// Reports through the script error routine with the frame up to date.
#define REPORT(...) \
    do { \
        SAVE(); \
        errors.ScriptError(__VA_ARGS__); \
        LOAD(); \
    } while (0)
#define GROW() \
    do { \
        if (QUORIL_UNLIKELY(sp >= limit)) { \
            int32_t used = static_cast<int32_t>(sp - stack); \
            int32_t baseIndex = static_cast<int32_t>(bp - stack); \
            f->top = used; \
            t.stack.ensure(used); \
            stack = t.stack.data(); \
            sp = stack + used; \
            bp = stack + baseIndex; \
            limit = stack + t.stack.capacity() - ValueArray::kReserve; \
        } \
    } while (0)
#define PUSH(v) \
    do { \
        *sp++ = (v); \
        GROW(); \
    } while (0)
#define CHECK_STATE() \
    do { \
        if (rt.runState() != kRunContinue) { \
            SAVE(); \
            return; \
        } \
    } while (0)
// The frame's stack record at the slot operand at `slotAt`, when it lies in
// [stack, end); otherwise a jump to `fail`.
#define STACK_SLOT(v, slotAt, end, fail) \
    ScriptValue* v = slotAddress(bp, slotAt); \
    if (QUORIL_UNLIKELY(!inStack(v, stack, end))) \
        goto fail
// Variable-length operands must end inside the code.
#define NEED(n) (static_cast<uintptr_t>(reinterpret_cast<uintptr_t>(pc) + (n) - codeBegin) <= (codeEnd - codeBegin))

// The end of a handler that ran on from its own position without touching
// frames or calling out. pc cannot have dropped below the code (it only
// grew from a checked position), so the checks of the loop's top reduce to
// the end of the code and the stack's bottom; anything else goes to the top.
// NEXT_GREW is for handlers that popped nothing: the stack was above its
// bottom when they started and still is.
#if QUORIL_THREADED_DISPATCH
#define HANDLER(name) L_##name:
#define DISPATCH() \
    do { \
        unsigned index_ = static_cast<unsigned>(loadUint16LE(pc)) - kFirstOpcode; \
        pc += 2; \
        if (QUORIL_UNLIKELY(index_ >= kDispatchSize)) \
            goto undefinedOpcode; \
        goto* kDispatch[index_]; \
    } while (0)
#else
#define HANDLER(name)
#define DISPATCH() goto fetch
#endif
#define NEXT() \
    do { \
        if (QUORIL_UNLIKELY(reinterpret_cast<uintptr_t>(pc) >= codeEnd || sp <= stack)) \
            goto top; \
        DISPATCH(); \
    } while (0)
#define NEXT_GREW() \
    do { \
        if (QUORIL_UNLIKELY(reinterpret_cast<uintptr_t>(pc) >= codeEnd)) \
            goto top; \
        DISPATCH(); \
    } while (0)
#define CASE(name) \
    case Op::name: \
        HANDLER(name)
// The threaded dispatch does not keep the opcode: handlers that look at it
// read it again, right at their start (pc is just past it).
#define OPCODE() (op = loadUint16LE(pc - 2))
// After a load: a literal push next (an operand for the operator after it)
// goes straight to its handler, which folds it; the checks are the ones the
// dispatch makes (the load popped nothing).
#define LITERAL_NEXT(push, label) \
    do { \
        if (QUORIL_LIKELY(reinterpret_cast<uintptr_t>(pc) < codeEnd) && \
            loadUint16LE(pc) == static_cast<uint16_t>(Op::push)) { \
            pc += 2; \
            goto label; \
        } \
        NEXT_GREW(); \
    } while (0)
// After an instruction that left a number of `valueType` on top (and may have
// popped): a plain assignment of it to a stack variable, dropping it, runs
// here as that assignment's fast path would; a literal push goes straight
// to its handler. The checks are the ones the dispatch would make.
#define NUMBER_NEXT(setDrop, valueType, push, pushLabel) \
    do { \
        if (QUORIL_LIKELY(reinterpret_cast<uintptr_t>(pc) < codeEnd && sp > stack)) { \
            const uint16_t next_ = loadUint16LE(pc); \
            if (next_ == static_cast<uint16_t>(Op::setDrop)) { \
                ScriptValue* var_ = slotAddress(bp, pc + 8); \
                if (VarFlags::storageClass(loadUint16LE(pc + 2)) == kClassStack && inStack(var_, stack, sp - 1) && \
                    !isObjectType(var_->type) && sp[-1].type == (valueType)) { \
                    *var_ = sp[-1]; \
                    var_->cls = kClassStack; \
                    --sp; \
                    pc += 10; \
                    NEXT(); \
                } \
            } else if (next_ == static_cast<uint16_t>(Op::push)) { \
                pc += 2; \
                goto pushLabel; \
            } \
        } \
        NEXT(); \
    } while (0)
// From a literal push to the handler folding it into the next instruction
// (the opcode at pc + 4), or on to the push alone.
#if QUORIL_THREADED_DISPATCH
#define FOLD_INTO_NEXT(folds, table, plain) \
    do { \
        unsigned index_ = static_cast<unsigned>(loadUint16LE(pc + 4)) - kFirstOpcode; \
        if (QUORIL_LIKELY(index_ < kDispatchSize)) \
            goto* table[index_]; \
        goto plain; \
    } while (0)
#else
#define QUORIL_FOLD_CASE(op, label) \
    case Op::op: \
        goto label;
#define FOLD_INTO_NEXT(folds, table, plain) \
    do { \
        switch (static_cast<Op>(loadUint16LE(pc + 4))) { \
            folds(QUORIL_FOLD_CASE) \
        default: \
            goto plain; \
        } \
    } while (0)
#endif
// Every way back to earlier code (jumps, calls, returns) passes here or
// through the loop's top.
#define COUNT_JUMP() \
    do { \
        if (QUORIL_UNLIKELY(--jumpsLeft == 0)) \
            goto budgetSpent; \
    } while (0)
// The end of a handler that moved pc anywhere (a jump): the whole range
// check of the loop's top, then the next instruction.
#define JUMP_NEXT() \
    do { \
        COUNT_JUMP(); \
        if (QUORIL_UNLIKELY(reinterpret_cast<uintptr_t>(pc) - codeBegin >= (codeEnd - codeBegin))) \
            goto top; \
        NEXT(); \
    } while (0)

#else

#undef SAVE
#undef SAVE_TOP
#undef LOAD_STATE
#undef LOAD
#undef LOAD_AFTER_LOOKUP
#undef LOAD_AFTER_SLOW_PATH
#undef SET_RANGE
#undef KEEP_OR_SET_RANGE
#undef REPORT
#undef GROW
#undef PUSH
#undef CHECK_STATE
#undef NEED
#undef STACK_SLOT
#undef HANDLER
#undef NEXT
#undef NEXT_GREW
#undef DISPATCH
#undef CASE
#undef OPCODE
#undef JUMP_NEXT
#undef COUNT_JUMP
#undef FOLD_INTO_NEXT
#undef LITERAL_NEXT
#undef NUMBER_NEXT
#undef QUORIL_FOLD_CASE
#undef QUORIL_DISPATCH_UNDEF

#endif
// clang-format on
