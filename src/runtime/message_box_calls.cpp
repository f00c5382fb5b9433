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

// A table pairs each call id with an icon and a button set, and registration binds one handler per
// row. A running call goes from show, which has its row fixed at compile time, through showBox,
// which prepares the screen and asks the user, to resultOf, which turns the answer into 0 or 1.
// One MessageBoxCalls object, owned by the runtime, serves every row and holds nothing but the
// runtime reference.
struct BoxCall {
    SyscallId id;
    BoxIcon icon;
    BoxButtons buttons;
};

// A row's index picks both the id in bindAll and the icon and buttons in show, so rows can move
// freely. The table must stay constexpr because show reads it at compile time.
constexpr BoxCall kBoxCalls[] = {
    {sys::box_plain_ok, BoxIcon::None, BoxButtons::Ok},
    {sys::box_plain_ok_cancel, BoxIcon::None, BoxButtons::OkCancel},
    {sys::box_plain_yes_no, BoxIcon::None, BoxButtons::YesNo},
    {sys::box_plain_retry_cancel, BoxIcon::None, BoxButtons::RetryCancel},
    {sys::box_warning_ok, BoxIcon::Warning, BoxButtons::Ok},
    {sys::box_warning_ok_cancel, BoxIcon::Warning, BoxButtons::OkCancel},
    {sys::box_warning_yes_no, BoxIcon::Warning, BoxButtons::YesNo},
    {sys::box_question_ok, BoxIcon::Question, BoxButtons::Ok},
    {sys::box_question_ok_cancel, BoxIcon::Question, BoxButtons::OkCancel},
    {sys::box_question_yes_no, BoxIcon::Question, BoxButtons::YesNo},
    {sys::box_question_retry_cancel, BoxIcon::Question, BoxButtons::RetryCancel},
    {sys::box_question_retry_cancel_alt, BoxIcon::Question, BoxButtons::RetryCancel},
    {sys::box_error_ok, BoxIcon::Error, BoxButtons::Ok},
    {sys::box_error_ok_cancel, BoxIcon::Error, BoxButtons::OkCancel},
    {sys::box_error_yes_no, BoxIcon::Error, BoxButtons::YesNo},
    {sys::box_error_retry_cancel, BoxIcon::Error, BoxButtons::RetryCancel},
};

// 1 when the first button (OK, Yes, Retry) was pressed; single-button
// boxes always answer 0.
int32_t resultOf(BoxButtons buttons, BoxAnswer answer)
{
    // The answer counts only against its own set: Retry gives 1 under RetryCancel, while Cancel
    // gives 0.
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
        // The release check comes before everything else, so a silenced error box changes no skip
        // mode, presents no frame and logs nothing. A silenced yes/no box returns 1 and an OK box
        // 0, just as resultOf gives for the first button.
        bool errorIcon = icon == BoxIcon::Error;
        // A shipped game runs on past its error boxes as if the user had
        // pressed the first button.
        if (errorIcon && m_runtime.releaseMode())
            return buttons == BoxButtons::Ok ? 0 : 1;
        Scheduler& scheduler = m_runtime.scheduler();
        scheduler.SetSkipMode(0);
        scheduler.presenter().presentFrame();
        std::string text = argumentText(c);
        // The log entry is made before the box opens, so it does not wait for the user's answer.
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
void bindAll(SyscallBinder& binder, MessageBoxCalls* calls, std::index_sequence<I...>)
{
    (binder.bind<&MessageBoxCalls::show<I>>(kBoxCalls[I].id, calls), ...);
}

} // namespace

void registerMessageBoxCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    // The runtime takes ownership; the raw pointer is what the bound handlers run on, so the
    // object has to last as long as the table can call it.
    auto* calls = runtime.adoptCallArea(std::make_unique<MessageBoxCalls>(runtime));
    SyscallBinder binder(table, SyscallOwner::General);
    // The sequence length comes from the table, so an added row is bound without a change here.
    bindAll(binder, calls, std::make_index_sequence<std::size(kBoxCalls)>());
}

} // namespace quoril::runtime
