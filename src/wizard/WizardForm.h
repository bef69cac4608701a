#pragma once
#include <QWidget>

class QCheckBox;
class QLineEdit;

// The playlist wizard. For now it holds the account fields that start-up fills;
// the catalogue, item editor and account pages are built on top of these.
class Twizzard : public QWidget
{
    Q_OBJECT
public:
    explicit Twizzard(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;     // user name
    QLineEdit *Edit2 = nullptr;     // password
    QCheckBox *CheckBox1 = nullptr; // "Remember account information"
};
