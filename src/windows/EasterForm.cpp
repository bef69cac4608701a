#include "windows/EasterForm.h"

Teaster::Teaster(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("easter"));
    setWindowTitle(QStringLiteral("Vistrella"));
}
