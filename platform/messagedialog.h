// The program's two modal message dialogs, "Error" and "Confirm", and a hook
// that lets tests answer them without a nested event loop.
#pragma once

#include <QString>

#include <functional>

enum class MessageKind {
    Error,        // "Error", error icon, one "OK" that Enter and Esc press
    Confirmation, // "Confirm", question icon, "OK" (default) and "Cancel" (Esc)
};

enum class MessageResult { Ok, Cancel };

// Shows the dialog centred on the screen and returns the button that closed
// it; the title-bar button counts as "Cancel". A carriage return in the text
// breaks the line.
MessageResult messageDlg(const QString &text, MessageKind kind);

using MessageDialogHook = std::function<MessageResult(const QString &text, MessageKind kind)>;

// While a hook is set, messageDlg calls it instead of showing a dialog.
// Returns the previous hook.
MessageDialogHook setMessageDialogHook(MessageDialogHook hook);
