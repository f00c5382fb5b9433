// Headless message boxes: printed, recorded and answered by policy.
#include "platform/headless/headless_dialogs.h"

#include <algorithm>
#include <cstdio>

namespace quoril::platform {

// Answers every dialog at once from values set beforehand and keeps what was shown for later
// inspection. A message box goes to the responder if one is set, else to the policy, and then
// joins m_shown. That history is also input: the policy path searches it to see whether a retry
// box keeps coming back, so clearing it makes the next retry box count as new. File, text and list
// dialogs return their stored answers and do not touch the history.
bool parseAnswerPolicy(const std::string& text, AnswerPolicy& out)
{
    if (text == "retry")
        out = AnswerPolicy::Retry;
    else if (text == "cancel")
        out = AnswerPolicy::Cancel;
    else if (text == "ok")
        out = AnswerPolicy::Ok;
    else if (text == "yes")
        out = AnswerPolicy::Yes;
    else if (text == "no")
        out = AnswerPolicy::No;
    else
        return false;
    return true;
}

bool HeadlessDialogs::retryRepeats(const ShownBox& box) const
{
    auto retried = [&](const ShownBox& b) {
        return b.buttons == BoxButtons::RetryCancel && b.answer == BoxAnswer::Retry && b.text == box.text &&
            b.caption == box.caption;
    };
    // The icon is left out of the comparison; the answer is included, so a box answered
    // differently this time breaks the repetition.
    auto same = [](const ShownBox& a, const ShownBox& b) {
        return a.text == b.text && a.caption == b.caption && a.buttons == b.buttons && a.answer == b.answer;
    };
    // Searches from the newest box back. A retry box that was answered Cancel does not match, so
    // it never counts as a retry.
    auto last = std::find_if(m_shown.rbegin(), m_shown.rend(), retried);
    if (last == m_shown.rend())
        return false;
    // Back as the very next box: the retry changed nothing.
    if (last == m_shown.rbegin())
        return true;
    // Back after the same boxes as the time before: a failure that shows
    // a box of its own before each retry box (a damaged archive before the
    // object that cannot be read from it) repeats as surely.
    auto before = std::find_if(last + 1, m_shown.rend(), retried);
    if (before == m_shown.rend())
        return false;
    // Compares the boxes after the earlier retry with those after the later one. With A a notice
    // and R the retry box, the history A R A R A has its retries at indexes 1 and 3; base() points
    // one past each, so the ranges are [2, 3) and [4, 5), both just A, and the third R is
    // cancelled.
    return std::equal(before.base(), last.base() - 1, last.base(), m_shown.end(), same);
}

BoxAnswer HeadlessDialogs::answerFor(const ShownBox& box) const
{
    bool positive = m_policy == AnswerPolicy::Retry || m_policy == AnswerPolicy::Ok || m_policy == AnswerPolicy::Yes;
    if (box.buttons == BoxButtons::RetryCancel && retryRepeats(box))
        return BoxAnswer::Cancel;
    switch (box.buttons) {
    case BoxButtons::Ok:
        return BoxAnswer::Ok;
    case BoxButtons::OkCancel:
        return positive ? BoxAnswer::Ok : BoxAnswer::Cancel;
    case BoxButtons::YesNo:
        return positive ? BoxAnswer::Yes : BoxAnswer::No;
    case BoxButtons::RetryCancel:
        return positive ? BoxAnswer::Retry : BoxAnswer::Cancel;
    }
    return BoxAnswer::Ok;
}

namespace {

const char* answerName(BoxAnswer a)
{
    switch (a) {
    case BoxAnswer::Ok:
        return "OK";
    case BoxAnswer::Cancel:
        return "Cancel";
    case BoxAnswer::Yes:
        return "Yes";
    case BoxAnswer::No:
        return "No";
    case BoxAnswer::Retry:
        return "Retry";
    }
    return "?";
}

const char* iconName(BoxIcon i)
{
    switch (i) {
    case BoxIcon::None:
        return "message";
    case BoxIcon::Warning:
        return "warning";
    case BoxIcon::Question:
        return "question";
    case BoxIcon::Error:
        return "error";
    }
    return "message";
}

} // namespace

BoxAnswer HeadlessDialogs::messageBox(const std::string& text, const std::string& caption, BoxIcon icon,
    BoxButtons buttons)
{
    ShownBox box {text, caption, icon, buttons, BoxAnswer::Ok};
    // The responder bypasses the repeat check, so a responder that always says Retry is not
    // stopped here.
    box.answer = m_responder ? m_responder(box) : answerFor(box);
    if (m_print)
        std::fprintf(stderr, "[%s] %s: %s -> %s\n", iconName(icon), caption.c_str(), text.c_str(),
            answerName(box.answer));
    // Recorded only once answered, so retryRepeats compares the box with earlier ones alone.
    m_shown.push_back(std::move(box));
    return m_shown.back().answer;
}

std::optional<std::string> HeadlessDialogs::chooseSaveFile(const std::string&, const std::string&, const std::string&,
    const std::string& folder, const std::string& proposedName)
{
    m_lastFolder = folder;
    m_lastProposed = proposedName;
    return m_saveAnswer;
}

std::optional<std::string> HeadlessDialogs::chooseOpenFile(
    const std::string&, const std::string&, const std::string&, const std::string& folder)
{
    m_lastFolder = folder;
    // An open dialog proposes no name; clearing keeps lastProposedName() from reporting one left
    // by an earlier save dialog.
    m_lastProposed.clear();
    return m_openAnswer;
}

std::string HeadlessDialogs::enterText(const std::string&, const std::string&, const std::string& initial)
{
    return m_textAnswer ? *m_textAnswer : initial;
}

bool HeadlessDialogs::showListDialog(ListDialog& dialog)
{
    m_lastListTitle = dialog.title();
    m_lastListTabs = dialog.tabs();
    if (m_listAnswer && m_listAnswer->tab >= 0 && size_t(m_listAnswer->tab) < m_lastListTabs.size())
        dialog.selectTab(m_listAnswer->tab);
    // Read after selectTab so that the rows belong to the chosen tab. Title, tabs and rows are
    // kept even when the dialog is then cancelled.
    m_lastListRows = dialog.rows();
    if (!m_listAnswer)
        return false;
    dialog.selectRow(m_listAnswer->row);
    return dialog.okEnabled();
}

} // namespace quoril::platform
