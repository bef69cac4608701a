#pragma once
#include <QWidget>

// The about box (its content comes with the about box's own work).
class Tabout : public QWidget
{
    Q_OBJECT
public:
    explicit Tabout(QWidget *parent = nullptr);
};
