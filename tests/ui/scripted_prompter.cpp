/*
 * Each question or folder request is recorded before its scripted reply is taken, oldest first, so
 * even an unanswered one leaves a trace.
 */
#include "tests/ui/scripted_prompter.h"

namespace testing_support {

bool ScriptedPrompter::AskOkCancel(QWidget* owner, const QString& text, const QString& caption,
                                   MessageIcon icon) {
    questions.push_back({text, caption, icon, owner});
    // The hook runs before the queue is looked at, so an answer it queues can still serve this
    // very question.
    if (questionHook_) {
        questionHook_();
    }
    if (answers_.empty()) {
        return false;
    }
    const bool ok = answers_.front();
    answers_.pop_front();
    return ok;
}

void ScriptedPrompter::ShowNotice(QWidget* owner, const QString& text) {
    notices.push_back(text);
    noticeOwner = owner;
}

std::optional<std::string> ScriptedPrompter::BrowseForFolder(QWidget* owner, const QString& title,
                                                             const QString& startFolder) {
    browseTitles.push_back(title);
    browseStarts.push_back(startFolder);
    browseOwner = owner;
    if (folders_.empty()) {
        return std::nullopt;
    }
    // A queued nullopt also reads as a cancel, but it uses up its turn.
    std::optional<std::string> folder = std::move(folders_.front());
    folders_.pop_front();
    return folder;
}

}  // namespace testing_support
