#pragma once
#include <QWidget>

class QCheckBox;
class QLineEdit;

// The playlist wizard: the user's playlists (User TV) and their items, and the account.
// For now it holds the account fields that start-up fills and the catalogue's add.
class Twizzard : public QWidget
{
    Q_OBJECT
public:
    explicit Twizzard(QWidget *parent = nullptr);

    // Adds a playlist file to the User TV catalogue (its title from the file's name);
    // with createEmpty the playlist file is made empty.
    void addPlaylistEntry(const QString &path, bool createEmpty);

    QLineEdit *Edit1 = nullptr;     // user name
    QLineEdit *Edit2 = nullptr;     // password
    QCheckBox *CheckBox1 = nullptr; // "Remember account information"
};
