#pragma once
#include <QWidget>

// The download progress window (its behaviour comes with the download work).
class TdldForm : public QWidget
{
    Q_OBJECT
public:
    explicit TdldForm(QWidget *parent = nullptr);
};
