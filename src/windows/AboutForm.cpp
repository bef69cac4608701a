#include "windows/AboutForm.h"

Tabout::Tabout(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About"));
}
