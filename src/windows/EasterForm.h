#pragma once
#include <QWidget>

// The hidden easter-egg window (its content comes with the about box's work).
class Teaster : public QWidget
{
    Q_OBJECT
public:
    explicit Teaster(QWidget *parent = nullptr);
};
