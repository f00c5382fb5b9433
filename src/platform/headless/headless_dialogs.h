// Dialogs without a screen: message boxes are printed to stderr in UTF-8 and
// answered by a fixed policy; file choosers and list dialogs answer what a
// test set, else they are cancelled.
#pragma once

#include "platform/dialogs.h"

#include <functional>
#include <vector>

namespace quoril::platform {

// What a headless message box answers: "retry" (Retry/OK/Yes), "cancel"
// (Cancel/No, OK for single-button boxes), or an explicit button.
enum class AnswerPolicy { Retry, Cancel, Ok, Yes, No };

// Parses "retry", "cancel", "ok", "yes", "no"; false for anything else.
bool parseAnswerPolicy(const std::string& text, AnswerPolicy& out);

struct ShownBox {
    std::string text;
    std::string caption;
    BoxIcon icon;
    BoxButtons buttons;
    BoxAnswer answer;
};

// A retry box answered Retry by the policy that comes back at once with the
// same text and caption is answered Cancel: retrying did not help, and a
// run without a screen must end rather than ask the same question forever.
class HeadlessDialogs final : public Dialogs {
public:
    explicit HeadlessDialogs(AnswerPolicy policy = AnswerPolicy::Retry, bool printToStderr = true)
        : m_policy(policy), m_print(printToStderr)
    {
    }

    BoxAnswer messageBox(const std::string& text, const std::string& caption, BoxIcon icon,
        BoxButtons buttons) override;
    std::optional<std::string> chooseSaveFile(const std::string& title, const std::string& filter,
        const std::string& defaultExtension, const std::string& folder, const std::string& proposedName) override;
    std::optional<std::string> chooseOpenFile(const std::string& title, const std::string& filter,
        const std::string& defaultExtension, const std::string& folder) override;
    std::string enterText(const std::string& title, const std::string& prompt, const std::string& initial) override;

    void setPolicy(AnswerPolicy policy) { m_policy = policy; }
    // Tests may answer individual boxes; the function sees the box and
    // returns the answer (the policy answers when it is empty).
    void setResponder(std::function<BoxAnswer(const ShownBox&)> responder) { m_responder = std::move(responder); }
    // Save dialogs answer this path (nullopt: cancelled).
    void setSaveFileAnswer(std::optional<std::string> path) { m_saveAnswer = std::move(path); }
    // Open dialogs answer this path (nullopt: cancelled).
    void setOpenFileAnswer(std::optional<std::string> path) { m_openAnswer = std::move(path); }
    // What the last file dialog proposed: its folder and file name.
    const std::string& lastDialogFolder() const { return m_lastFolder; }
    const std::string& lastProposedName() const { return m_lastProposed; }
    void setTextAnswer(std::optional<std::string> text) { m_textAnswer = std::move(text); }
    // List dialogs choose this tab and row and answer OK when the dialog
    // allows it (nullopt: cancelled); the rows of the chosen tab are kept.
    struct ListPick {
        int tab = 0;
        int row = 0;
    };
    void setListAnswer(std::optional<ListPick> pick) { m_listAnswer = pick; }
    bool showListDialog(ListDialog& dialog) override;
    const std::string& lastListTitle() const { return m_lastListTitle; }
    const std::vector<std::string>& lastListTabs() const { return m_lastListTabs; }
    const std::vector<std::vector<std::string>>& lastListRows() const { return m_lastListRows; }

    const std::vector<ShownBox>& shown() const { return m_shown; }
    void clearShown() { m_shown.clear(); }

private:
    BoxAnswer answerFor(const ShownBox& box) const;
    // Whether the retry box comes back unchanged after a Retry: as the very
    // next box, or after the same boxes as the time before.
    bool retryRepeats(const ShownBox& box) const;

    AnswerPolicy m_policy;
    bool m_print;
    std::function<BoxAnswer(const ShownBox&)> m_responder;
    std::optional<std::string> m_saveAnswer;
    std::optional<std::string> m_openAnswer;
    std::string m_lastFolder;
    std::string m_lastProposed;
    std::optional<std::string> m_textAnswer;
    std::optional<ListPick> m_listAnswer;
    std::string m_lastListTitle;
    std::vector<std::string> m_lastListTabs;
    std::vector<std::vector<std::string>> m_lastListRows;
    std::vector<ShownBox> m_shown;
};

} // namespace quoril::platform
