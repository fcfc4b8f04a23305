// Answers the program's message dialogs and keeps what they said, for as long as it lives.
#pragma once

#include "platform/messagedialog.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <utility>

// Installs the dialog hook on construction and puts the previous one back on
// destruction, so a check that fails and returns early leaves no hook behind.
// onAsk, if given, runs inside each dialog before it is answered.
class MessageRecorder
{
public:
    explicit MessageRecorder(MessageResult answer = MessageResult::Ok,
                             std::function<void()> onAsk = {})
        : m_previous(setMessageDialogHook(
              [this, answer, onAsk = std::move(onAsk)](const QString &text, MessageKind kind) {
                  texts << text;
                  kinds << kind;
                  if (onAsk)
                      onAsk();
                  return answer;
              }))
    {}
    ~MessageRecorder() { setMessageDialogHook(std::move(m_previous)); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QStringList texts;
    QList<MessageKind> kinds;

private:
    MessageDialogHook m_previous;
};
