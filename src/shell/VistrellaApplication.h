#pragma once
#include <QApplication>

// The application object. A failure inside an event handler (a request that failed, a
// file that could not be read) ends that handler and is shown to the user as a message
// box with its text; the program goes on. Every window wears the skin's look.
class VistrellaApplication : public QApplication
{
public:
    VistrellaApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
