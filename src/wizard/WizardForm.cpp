#include "wizard/WizardForm.h"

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
