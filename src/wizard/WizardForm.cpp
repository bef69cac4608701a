#include "wizard/WizardForm.h"

#include "platform/Dialogs.h"
#include "settings/ListFiles.h"
#include "platform/ProgramFolder.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

Twizzard::Twizzard(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("wizzard"));
    setWindowTitle(QStringLiteral("Playlist wizard"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    CheckBox1 = new QCheckBox(QStringLiteral("Remember account information"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Username:"), Edit1);
    layout->addRow(QStringLiteral("Password:"), Edit2);
    layout->addRow(CheckBox1);
}

void Twizzard::addPlaylistEntry(const QString &path, bool createEmpty)
{
    const ListFileResult result =
        AddPlaylistFileToCatalogue(DataFolder() + QStringLiteral("usertv.xml"), path, createEmpty);
    if (result == ListFileResult::SaveFailed)
        Dialogs::Notice(this, WriteFailureMessage);
}
