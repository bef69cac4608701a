#include "downloads/DownloadForm.h"

TdldForm::TdldForm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("dldForm"));
    setWindowTitle(QStringLiteral("Download"));
}
