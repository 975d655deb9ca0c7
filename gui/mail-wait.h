// Waiting for a mail child (core's start_email_general and the mails built
// on it) without freezing the window: a local event loop ends when the
// child's report pipe says it is done, so the window repaints and its
// timers go on; meanwhile the window's own mouse and keys are held back,
// so no second flow starts inside the first.
#pragma once

#include <QString>
#include <optional>

#include "mail/email-send.h"

class QWidget;

namespace kx7::gui {

// start_result is what the start returned. The mail's result (0, -2, -3, or
// the start's own when no child runs); nullopt when the program was told to
// end meanwhile (the event loops were ended): the child is then stopped and
// reaped, and the caller shows nothing more.
std::optional<int> wait_for_mail(QWidget *window, int start_result, email_sending &sending);

// A failed mail's message with, below it, why the last mail failed as the
// sending path tells it (the server's reply, a refused address).
QString with_mail_reason(const QString &text);

}  // namespace kx7::gui
