#pragma once
#include <QString>
#include <functional>

class QWidget;

// Every message box of the program goes through here, so that tests can play the
// person who answers them.
//
// A box belongs to the window it is asked for, or, without one, to the window the user
// works in or the main window (DialogOwner.h); it is kept above the program's windows
// that stay on top. Its text is shown as plain text, never as markup: many texts carry
// what came from outside (a service's answer, an address, a path), and a page of markup
// or thousands of lines must neither be rendered nor make a box taller than the screen.
// A long text is cut (BoxText) and says so.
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

// A box shows at most this many lines of this many characters (a longer line counts as
// as many lines as it fills), and at most this many characters in all.
constexpr int MaxBoxLines = 30;
constexpr int BoxLineChars = 80;
constexpr int MaxBoxChars = 2000;
// The last line of a text that was cut.
inline constexpr char ShortenedNote[] = "... (shortened)";

// The text a box shows for `text`: the text itself when it fits, else its beginning and,
// on a line of its own, ShortenedNote.
QString BoxText(const QString &text);

// Shows a box and returns the answer (Closed when it was dismissed without one).
Answer Ask(QWidget *parent, const Request &request);

// A notice with an OK button and the application's name as caption.
void Notice(QWidget *parent, const QString &text);

// Replaces the real boxes (tests); an empty handler restores them. The handler is given
// the request as the box would show it (its text as BoxText makes it).
using Handler = std::function<Answer(const Request &)>;
void SetHandlerForTesting(Handler handler);

} // namespace Dialogs

// Shows a failure the way the program reports them: a critical box with the program's
// name as caption (tests call it too).
void ReportFailure(const QString &message);
