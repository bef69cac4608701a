#include "downloads/DownloadForm.h"

// Only the window's interface is here so far; its controls and drawing come next.
TdldForm::TdldForm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("dldForm"));
    setWindowTitle(QStringLiteral("Download"));
}

void TdldForm::ShowForDownload(const QString &title)
{
    setWindowTitle(title);
    show();
}

void TdldForm::IdHTTP1WorkBegin(qint64) {}
void TdldForm::IdHTTP1Work(qint64) {}
void TdldForm::IdHTTP1WorkEnd() {}
