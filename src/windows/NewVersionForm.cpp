#include "windows/NewVersionForm.h"

Tnewversion::Tnewversion(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("newversion"));
    setWindowTitle(QStringLiteral("New version"));
}
