#pragma once
#include <QString>
#include <functional>

class QWidget;

// Every message box of the program goes through here, so that tests can play the
// person who answers them.
namespace Dialogs {

enum class Buttons { Ok, YesNo, OkCancel };
enum class Icon { Information, Warning, Question, Critical };
enum class Answer { Ok, Cancel, Yes, No, Closed };

struct Request {
    QString text;
    QString caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::Information;
};

// Shows a box and returns the answer (Closed when it was dismissed without one).
Answer Ask(QWidget *parent, const Request &request);

// A notice with an OK button and the application's name as caption.
void Notice(QWidget *parent, const QString &text);

// Replaces the real boxes (tests); an empty handler restores them.
using Handler = std::function<Answer(const Request &)>;
void SetHandlerForTesting(Handler handler);

} // namespace Dialogs

// Shows a failure the way the program reports them: a critical box with the program's
// name as caption (tests call it too).
void ReportFailure(const QString &message);
