#pragma once
#include <QWidget>

// The new-version notice (its page comes with the notice's own work).
class Tnewversion : public QWidget
{
    Q_OBJECT
public:
    explicit Tnewversion(QWidget *parent = nullptr);
};
