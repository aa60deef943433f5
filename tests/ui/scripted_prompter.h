#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/prompter.h"

namespace testing_support {

// Answers the window's questions and folder browser from a script, and records what was asked.
// Without a scripted answer a question is cancelled and so is the browser. Interface thread only.
class ScriptedPrompter : public Prompter {
  public:
    struct Question {
        QString text;
        QString caption;
        MessageIcon icon;
        QWidget* owner;
    };

    bool AskOkCancel(QWidget* owner, const QString& text, const QString& caption,
                     MessageIcon icon) override;
    void ShowNotice(QWidget* owner, const QString& text) override;
    std::optional<std::string> BrowseForFolder(QWidget* owner, const QString& title,
                                               const QString& startFolder) override;

    void QueueAnswer(bool ok) { answers_.push_back(ok); }
    void QueueFolder(std::optional<std::string> folder) { folders_.push_back(std::move(folder)); }
    // Runs while a question is up, before its answer is given.
    void OnQuestion(std::function<void()> hook) { questionHook_ = std::move(hook); }

    std::vector<Question> questions;
    std::vector<QString> notices;
    std::vector<QString> browseTitles;
    std::vector<QString> browseStarts;  // the folder each browser opened in
    QWidget* noticeOwner = nullptr;
    QWidget* browseOwner = nullptr;

  private:
    std::deque<bool> answers_;
    std::deque<std::optional<std::string>> folders_;
    std::function<void()> questionHook_;
};

}  // namespace testing_support
