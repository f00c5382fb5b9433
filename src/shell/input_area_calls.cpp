// The input-area and pointer-tracking calls: registration, the two polls
// and the handler calls they make as new innermost calls of the thread.
#include "shell/input_area_calls.h"

#include "platform/virtual_keys.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"
#include "runtime/thread_free_listener.h"
#include "shell/program.h"

namespace quoril::shell {

using runtime::CallContext;
using runtime::ScriptThread;
using runtime::ScriptValue;

namespace {

// Connects the script system calls for input areas and pointer tracking to the models that hold
// their state. Area lists are kept per thread under its serial number, while click handlers and
// focus live in the current frame's scratch words, so one poll combines both. Each poll turns the
// thread's button flags and last key, or the tracker's state, into a list of handler calls, and
// finish() puts these on the script stack. Nothing runs inside the poll itself: the handlers are
// left open as new innermost calls.
class InputAreaCalls final : public runtime::CallArea, public runtime::ThreadFreeListener {
public:
    explicit InputAreaCalls(Program& program)
        : m_program(program), m_runtime(program.runtime()), m_input(program.input()), m_areas(program.inputAreas()),
          m_tracking(program.pointerTracking())
    {
        // Paired with the removal in the destructor, so the thread table never keeps a listener
        // that is gone.
        m_runtime.threads().addFreeListener(*this);
    }
    ~InputAreaCalls() override { m_runtime.threads().removeFreeListener(*this); }

    // Lists are keyed by serial, so without this the list of a finished thread would stay in the
    // map.
    void threadFreed(ScriptThread& thread) override { m_areas.forget(thread.serial); }

    int32_t now() { return m_runtime.scheduler().cycleGameTime(); }
    // A view, not a copy: writes go straight into the scratch words of the frame that is current
    // at this moment.
    static AreaFrameSettings frameOf(ScriptThread& t)
    {
        return AreaFrameSettings(std::span<int32_t, 7>(t.current().scratch));
    }

    // Resets the thread's list, its offset included, and all seven words of the current frame.
    // Click handlers set earlier in that frame are lost too, so a script sets them after this
    // call.
    void clear(CallContext& c)
    {
        m_areas.clear(c.thread().serial);
        frameOf(c.thread()).clear();
        m_runtime.scheduler().SetSkipMode(0);
        // Takes pending presses and the last key, so that a key pressed before the clear does not
        // act on the areas registered next.
        m_input.TakePress(platform::Vk::kPageUp, now());
        m_input.TakePress(platform::Vk::kPageDown, now());
        m_input.takeLastKey();
        m_input.setKeyboardMode(false);
        c.returnInt(0);
    }
    void offset(CallContext& c)
    {
        AreaList& list = m_areas.listOf(c.thread().serial);
        list.offsetX = c.argInt(1);
        list.offsetY = c.argInt(2);
        c.returnInt(0);
    }
    // Appends without looking for a duplicate id. Order matters: where areas overlap, hover goes
    // to the one registered first.
    void add(CallContext& c)
    {
        InputArea a;
        a.id = c.argInt(1);
        a.x = c.argInt(2);
        a.y = c.argInt(3);
        a.width = c.argInt(4);
        a.height = c.argInt(5);
        a.onEnter = static_cast<uint32_t>(c.argInt(6));
        a.onLeave = static_cast<uint32_t>(c.argInt(7));
        a.onChoose = static_cast<uint32_t>(c.argInt(8));
        a.key = c.hasArg(9) ? c.argInt(9) : 0;
        // The poll skips areas with a smaller depth than its own for hover and click, so a called
        // function does not trigger its caller's areas.
        a.depth = c.thread().depth;
        m_areas.listOf(c.thread().serial).areas.push_back(a);
        // With navigation off, a left click that arrives together with a key chooses nothing until
        // the keyboard moves the focus again.
        frameOf(c.thread()).navigation() = 0;
        c.returnInt(0);
    }
    // Replaces all four handlers at once; an omitted argument becomes 0, which turns that handler
    // off.
    void clickHandlers(CallContext& c)
    {
        auto handler = [&](int k) { return static_cast<uint32_t>(c.hasArg(k) ? c.argInt(k) : 0); };
        frameOf(c.thread()).setHandlers(handler(1), handler(2), handler(3), handler(4));
        c.returnInt(0);
    }
    void poll(CallContext& c)
    {
        ScriptThread& t = c.thread();
        AreaPollInput in;
        in.depth = t.depth;
        in.left = t.leftFlag != 0;
        in.right = t.rightFlag != 0;
        in.middle = t.middleFlag != 0;
        // Cleared before the poll decides, so a click counts for one poll only, even when another
        // handler wins that poll.
        t.leftFlag = t.rightFlag = t.middleFlag = 0;
        in.lastKey = m_input.takeLastKey();
        std::optional<AreaCall> call = InputAreas::poll(m_areas.listOf(t.serial), frameOf(t), m_input, in, now());
        finish(c, call ? std::vector<AreaCall> {std::move(*call)} : std::vector<AreaCall> {});
    }

    void startTracking(CallContext& c)
    {
        auto handler = [&](int k) { return static_cast<uint32_t>(c.hasArg(k) ? c.argInt(k) : 0); };
        m_tracking.start(handler(1), handler(2), handler(3));
        // Starting twice leaves one entry, because the chain ignores a handler it already holds.
        m_program.chain().add(&m_tracking);
        c.returnInt(0);
    }
    // Script argument k + 1 fills slot k; missing arguments leave 0 in their slots.
    void buttonHandlers(CallContext& c, PointerTracking::ButtonIndex button)
    {
        std::array<uint32_t, PointerTracking::kSlots> h {};
        for (int k = 0; k < PointerTracking::kSlots; ++k)
            h[static_cast<size_t>(k)] = static_cast<uint32_t>(c.hasArg(k + 1) ? c.argInt(k + 1) : 0);
        m_tracking.setButtonHandlers(button, h);
        c.returnInt(0);
    }
    void leftHandlers(CallContext& c) { buttonHandlers(c, PointerTracking::kLeft); }
    void rightHandlers(CallContext& c) { buttonHandlers(c, PointerTracking::kRight); }
    void pollTracking(CallContext& c) { finish(c, m_tracking.poll()); }
    void stopTracking(CallContext& c)
    {
        m_tracking.stop();
        m_program.chain().remove(&m_tracking);
        c.returnInt(0);
    }

private:
    // What a self-managing poll leaves: its result 0 in place of its
    // arguments (nothing in the drop form), then each handler as a new
    // innermost call whose result is dropped, so the stack ends as after an
    // ordinary call. The last call opened runs first, so they are opened
    // from the last to the first.
    void finish(CallContext& c, const std::vector<AreaCall>& calls)
    {
        ScriptThread& t = c.thread();
        runtime::ScriptFrame& f = t.current();
        // The arguments must be released before top drops below them, as the slots are then
        // reused.
        for (int32_t i = c.argBase(); i < f.top; ++i)
            runtime::release(t.stack[i]);
        f.top = c.argBase();
        if (c.keep()) {
            t.stack.ensure(f.top + 1);
            t.stack[f.top++] = ScriptValue::makeInt(0);
        }
        // With calls A and B, B is opened first and A on top of it, so A runs first and B after
        // it.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            // Fetched anew each turn, since the call opened in the turn before has become the
            // current frame.
            runtime::ScriptFrame& caller = t.current();
            // A function the script named that no object has is its error:
            // the loader reports it, and the poll goes on without it.
            runtime::CodeAddress target = m_runtime.objects().FindFunction(it->function, caller.object);
            if (!target)
                continue;
            runtime::ScriptFrame& top = t.current();
            t.stack.ensure(top.top + static_cast<int32_t>(it->args.size()) + 2);
            // The first argument nearest the top: the first parameter.
            for (auto a = it->args.rbegin(); a != it->args.rend(); ++a)
                t.stack[top.top++] = ScriptValue::makeInt(*a);
            // For an area handler the five values were pushed from height down to id, so id lies
            // on top as the first parameter.
            m_runtime.interpreter().callFromNative(t, target, static_cast<int>(it->args.size()), 1);
        }
    }

    Program& m_program;
    runtime::ScriptRuntime& m_runtime;
    InputState& m_input;
    InputAreas& m_areas;
    PointerTracking& m_tracking;
};

} // namespace

void registerInputAreaCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Program& program)
{
    // The runtime takes ownership; the bindings below use the plain pointer.
    auto* calls = runtime.adoptCallArea(std::make_unique<InputAreaCalls>(program));
    using A = InputAreaCalls;
    namespace sys = runtime::sys;
    using runtime::CallKind;
    runtime::SyscallBinder binder(table, runtime::SyscallOwner::InputAreas);
    binder.bind<&A::clear>(sys::clear_input_areas, calls);
    binder.bind<&A::offset>(sys::set_input_area_offset, calls);
    binder.bind<&A::add>(sys::add_input_area, calls);
    binder.bind<&A::clickHandlers>(sys::set_click_handlers, calls);
    // Both polls are bound as self-managing because finish() rearranges the stack itself, where
    // the other calls just return 0 through the context.
    binder.bind<&A::poll>(sys::poll_input_areas, calls, CallKind::SelfManaging);
    binder.bind<&A::startTracking>(sys::start_pointer_tracking, calls);
    binder.bind<&A::leftHandlers>(sys::set_left_button_handlers, calls);
    binder.bind<&A::rightHandlers>(sys::set_right_button_handlers, calls);
    binder.bind<&A::pollTracking>(sys::poll_pointer_tracking, calls, CallKind::SelfManaging);
    binder.bind<&A::stopTracking>(sys::stop_pointer_tracking, calls);
}

} // namespace quoril::shell
