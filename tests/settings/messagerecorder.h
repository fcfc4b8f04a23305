// Answers the program's message dialogs with "OK" and keeps what they said, for as long as it
// lives.
#pragma once

#include "platform/messagedialog.h"

#include <QList>
#include <QStringList>

class MessageRecorder
{
public:
    MessageRecorder()
        : m_previous(SetMessageDialogHook([this](const QString &text, MessageKind kind) {
              texts << text;
              kinds << kind;
              return MessageResult::Ok;
          }))
    {}
    ~MessageRecorder() { SetMessageDialogHook(std::move(m_previous)); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QStringList texts;
    QList<MessageKind> kinds;

private:
    MessageDialogHook m_previous;
};
