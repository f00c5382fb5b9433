// Message boxes of scripts: skip modes off, the screen presented, the
// argument text in a box owned by the main window; error-icon boxes are
// also logged and stay silent in release mode.
#include "runtime/message_box_calls.h"

#include "runtime/call_context.h"
#include "runtime/debug_calls.h"
#include "runtime/script_runtime.h"

#include <iterator>
#include <utility>

namespace quoril::runtime {

namespace {

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxIcon;

struct BoxCall {
    uint32_t id;
    BoxIcon icon;
    BoxButtons buttons;
};

constexpr BoxCall kBoxCalls[] = {
    {0x4D2D4277, BoxIcon::None, BoxButtons::Ok},
    {0x0D141855, BoxIcon::None, BoxButtons::OkCancel},
    {0x693D9729, BoxIcon::None, BoxButtons::YesNo},
    {0xE218BA5F, BoxIcon::None, BoxButtons::RetryCancel},
    {0xD0F4B51A, BoxIcon::Warning, BoxButtons::Ok},
    {0xEDFD552C, BoxIcon::Warning, BoxButtons::OkCancel},
    {0x8DC0D2CD, BoxIcon::Warning, BoxButtons::YesNo},
    {0x67444F84, BoxIcon::Question, BoxButtons::Ok},
    {0x1576CCEC, BoxIcon::Question, BoxButtons::OkCancel},
    {0x5F7FFD3B, BoxIcon::Question, BoxButtons::YesNo},
    {0x253982F4, BoxIcon::Question, BoxButtons::RetryCancel},
    {0x6E7F7FB7, BoxIcon::Question, BoxButtons::RetryCancel},
    {0xDF644F85, BoxIcon::Error, BoxButtons::Ok},
    {0xB5551FDF, BoxIcon::Error, BoxButtons::OkCancel},
    {0x65D3B77C, BoxIcon::Error, BoxButtons::YesNo},
    {0x4020C370, BoxIcon::Error, BoxButtons::RetryCancel},
};

// 1 when the first button (OK, Yes, Retry) was pressed; single-button
// boxes always answer 0.
int32_t resultOf(BoxButtons buttons, BoxAnswer answer)
{
    switch (buttons) {
    case BoxButtons::Ok:
        return 0;
    case BoxButtons::OkCancel:
        return answer == BoxAnswer::Ok ? 1 : 0;
    case BoxButtons::YesNo:
        return answer == BoxAnswer::Yes ? 1 : 0;
    case BoxButtons::RetryCancel:
        return answer == BoxAnswer::Retry ? 1 : 0;
    }
    return 0;
}

class MessageBoxCalls final : public CallArea {
public:
    explicit MessageBoxCalls(ScriptRuntime& runtime) : m_runtime(runtime) {}

    template <size_t Index>
    void show(CallContext& c)
    {
        constexpr BoxCall kCall = kBoxCalls[Index];
        c.returnInt(showBox(c, kCall.icon, kCall.buttons));
    }

private:
    int32_t showBox(CallContext& c, BoxIcon icon, BoxButtons buttons)
    {
        bool errorIcon = icon == BoxIcon::Error;
        // A shipped game runs on past its error boxes as if the user had
        // pressed the first button.
        if (errorIcon && m_runtime.releaseMode())
            return buttons == BoxButtons::Ok ? 0 : 1;
        Scheduler& scheduler = m_runtime.scheduler();
        scheduler.SetSkipMode(0);
        scheduler.host().presentFrame();
        std::string text = argumentText(c);
        if (errorIcon)
            m_runtime.errors().DebugLog(debugEntry(m_runtime, text));
        BoxAnswer answer = m_runtime.errors().showBox(text, icon, buttons);
        if (errorIcon)
            scheduler.SetSkipMode(0);
        return resultOf(buttons, answer);
    }

    ScriptRuntime& m_runtime;
};

template <size_t... I>
void bindAll(SyscallTable& table, MessageBoxCalls* calls, std::index_sequence<I...>)
{
    (table.bind<&MessageBoxCalls::show<I>>(kBoxCalls[I].id, calls), ...);
}

} // namespace

void registerMessageBoxCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<MessageBoxCalls>(runtime));
    bindAll(table, calls, std::make_index_sequence<std::size(kBoxCalls)>());
}

} // namespace quoril::runtime
