/*
 * Sets the skin look at construction and wraps each event delivery, so that a ProgramError or
 * standard exception thrown by a handler is reported and the event counts as unhandled.
 */
#include "shell/VistrellaApplication.h"

#include "platform/Dialogs.h"
#include "platform/ProgramError.h"
#include "shell/SkinLook.h"

#include <exception>

VistrellaApplication::VistrellaApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    ApplySkinLook(*this);
}

bool VistrellaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const ProgramError &error) {
        ReportFailure(error.message());
    } catch (const std::exception &error) {
        ReportFailure(QString::fromLocal8Bit(error.what()));
    }
    return false;
}
