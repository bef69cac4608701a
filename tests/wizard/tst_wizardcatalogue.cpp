// The playlist wizard's catalogue and items, on the real window with real files: the exact
// text of every file after each operation, the lists the window shows, and the refusals
// that keep damaged or foreign files as they were.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/FullDisk.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "platform/Dialogs.h"
#include "platform/FolderDialogs.h"
#include "platform/PageClient.h"
#include "platform/ProgramFolder.h"
#include "settings/ListFiles.h"
#include "wizard/WizardForm.h"
#include "WizardListTexts.h"

using namespace WizardLists;

class TestWizardCatalogue : public QObject
{
    Q_OBJECT

private:
    // Recreated by init for every test and dropped in cleanup, so each test starts with its own
    // data folder holding only the empty catalogue that init writes.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<Twizzard> wizard_;
    // The recorder built in init is given no answers, and deleteMiddleEntry shows that it answers
    // a question with OK; removalsAreAskedFirst swaps in one that holds a single chosen answer.
    std::unique_ptr<BoxRecorder> boxes_;
    // Owned here and handed to the wizard as a raw pointer by init, so it must outlive the wizard;
    // cleanup resets the wizard first for that reason.
    std::unique_ptr<TPageClient> pages_;
    // Read by the dialog handler at the moment a dialog opens, so a test sets it before clicking;
    // init clears it, and a cleared value is what the tests treat as a cancelled dialog.
    QString chosenFile_; // what the file dialogs "pick"
    // Every request the handler receives is appended in order, which lets
    // playlistChoicesStartInThePlaylistFolder check that exactly one dialog was opened and with
    // which kind, folder and filter.
    QList<FolderDialogs::Request> asked_; // what the file dialogs were asked

    // Plain concatenation under the data subfolder of the temporary folder; names may contain
    // blanks, as "my list.vsl" does, and are passed through unchanged.
    QString data(const QString &name) const { return folder_->path() + QStringLiteral("/data/") + name; }
    QString catalogue() const { return data(QStringLiteral("usertv.xml")); }
    // QVERIFY inside a void helper only returns from the helper, but QtTest still records the
    // failure, so the calling test is reported as failed.
    void writeCatalogue(const QByteArray &text) { QVERIFY(WriteFile(catalogue(), text)); }
    // Shows the wizard afresh, so it reads the catalogue again.
    void reshow()
    {
        // Hiding first makes the next show a fresh one, so the wizard reads the catalogue again
        // after a test has rewritten it on disk.
        wizard_->hide();
        wizard_->show();
        // Clicks and focus changes later in a test need the window mapped, so this waits until the
        // window system has exposed it.
        QVERIFY(QTest::qWaitForWindowExposed(wizard_.get()));
    }

private slots:
    void init()
    {
        // Order matters here: the folder and its data subfolder must exist and be set as the
        // program folder before the catalogue is written and before the wizard is built and shown.
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        QVERIFY(QDir(folder_->path()).mkpath(QStringLiteral("data")));
        SetProgramFolderForTesting(folder_->path());
        // The starting catalogue is just the declaration and an empty root, with CRLF line ends;
        // tests that need other text overwrite it and call reshow.
        writeCatalogue(crlf({Decl, "<playlists>", "</playlists>"}));
        // Built before the wizard, so a box shown while the wizard first opens is already
        // recorded.
        boxes_ = std::make_unique<BoxRecorder>();
        chosenFile_.clear();
        asked_.clear();
        // The lambda captures this, so cleanup removes the handler before the object's members go;
        // every request is logged and the current chosenFile_ is returned as the picked file.
        FolderDialogs::SetHandlerForTesting([this](const FolderDialogs::Request &request) {
            asked_.append(request);
            return chosenFile_;
        });
        pages_ = std::make_unique<TPageClient>();
        wizard_ = std::make_unique<Twizzard>();
        wizard_->SetPageClient(pages_.get());
        // The first show reads the catalogue written above, so every test starts with an empty
        // playlists list.
        reshow();
    }

    void cleanup()
    {
        // The wizard goes first because it holds a raw pointer to pages_ and may show boxes while
        // it is torn down.
        wizard_.reset();
        pages_.reset();
        boxes_.reset();
        // Cleared before the folder goes, so no later dialog reaches this test object or a path in
        // the removed folder.
        FolderDialogs::SetHandlerForTesting({});
        folder_.reset();
    }

    // Sizes and geometries are compared exactly, so any change to the form's layout fails this
    // test.
    void windowLooksAsLaidOut()
    {
        QCOMPARE(wizard_->windowTitle(), QStringLiteral("User Tv Wizard"));
        QCOMPARE(wizard_->size(), QSize(670, 468));
        QCOMPARE(wizard_->playlists->size(), QSize(191, 209));
        QCOMPARE(wizard_->items->size(), QSize(407, 122));
        QCOMPARE(wizard_->PageControl1->geometry(), QRect(208, 184, 425, 193));
        QCOMPARE(wizard_->PageControl1->count(), 8);
        QVERIFY(!wizard_->PageControl1->isVisible());
        QVERIFY(!wizard_->Button2->isVisible());
        QCOMPARE(wizard_->Button2->text(), QStringLiteral("Edit"));
        QVERIFY(!wizard_->addonline->isVisible());
        QCOMPARE(wizard_->addonline->geometry(), QRect(208, 184, 425, 179));
        QCOMPARE(wizard_->Onlineurl->text(), QStringLiteral("http://"));
        for (QToolButton *speed : {wizard_->SpeedButton1, wizard_->SpeedButton2, wizard_->SpeedButton3,
                                   wizard_->SpeedButton4, wizard_->SpeedButton5, wizard_->SpeedButton6})
            QCOMPARE(speed->focusPolicy(), Qt::NoFocus);
        // Clicking a speed button leaves the keyboard focus where it was.
        wizard_->activateWindow();
        wizard_->Onlineurl->setFocus();
        // SpeedButton5 shows the addonline panel; the focus policy checked above keeps the click
        // from taking the focus away from Onlineurl.
        QTest::mouseClick(wizard_->SpeedButton5, Qt::LeftButton);
        QVERIFY(wizard_->addonline->isVisible());
        // Button1 closes the whole wizard, which is why the window is no longer visible.
        QTest::mouseClick(wizard_->Button1, Qt::LeftButton);
        QVERIFY(!wizard_->isVisible());
    }

    // "New" writes the entry, makes the file empty; the first item opens the root.
    void newPlaylistThenFirstItems()
    {
        // The playlist file exists with some text beforehand, so the size check below proves that
        // New truncates it rather than creating it.
        chosenFile_ = data(QStringLiteral("list.vsl"));
        QVERIFY(WriteFile(chosenFile_, "old content that New replaces"));
        QTest::mouseClick(wizard_->SpeedButton1, Qt::LeftButton);
        const QByteArray path = chosenFile_.toUtf8();
        // The new entry goes between the root's lines, with the path written as UTF-8 and the
        // title "list" taken from the file name without its .vsl suffix.
        QCOMPARE(ReadFile(catalogue()), crlf({Decl, "<playlists>"}) + catalogueEntry(path, "list") + crlf({"</playlists>"}));
        QVERIFY_WELL_FORMED(catalogue());
        QCOMPARE(QFileInfo(chosenFile_).size(), 0);
        QCOMPARE(shown(wizard_->playlists), QStringList{QStringLiteral("list")});
        // PlaylistPaths runs parallel to the shown list, one path per row, which is how a selected
        // row is mapped back to its file.
        QCOMPARE(wizard_->PlaylistPaths(), QStringList{chosenFile_});

        // Loading an empty file gives zero items and no message box, unlike a missing file or a
        // folder (see unreadablePlaylists).
        clickRow(wizard_->playlists, 0);
        QCOMPARE(wizard_->CurrentPlaylist(), chosenFile_);
        QCOMPARE(wizard_->items->count(), 0);
        QVERIFY(boxes_->texts.isEmpty());

        // Appending to an empty file writes the declaration and the playlist root first; an empty
        // picture is stored as "-", and this first item is built with the four-blank form.
        wizard_->appendItem(chosenFile_, QStringLiteral("One"), QStringLiteral("http://a/1.flv"), QString());
        QCOMPARE(ReadFile(chosenFile_), crlf({Decl, "<playlist>"}) + item("One", "http://a/1.flv", "-", "    ")
                                             + crlf({"</playlist>"}));
        // The second item goes just before the closing root line, the first item's lines stay as
        // they were, and a given picture is stored unchanged.
        wizard_->appendItem(chosenFile_, QStringLiteral("Two"), QStringLiteral("/v/2.avi"), QStringLiteral("/v/2.jpg"));
        QCOMPARE(ReadFile(chosenFile_), crlf({Decl, "<playlist>"}) + item("One", "http://a/1.flv", "-", "    ")
                                             + item("Two", "/v/2.avi", "/v/2.jpg") + crlf({"</playlist>"}));
        QVERIFY_WELL_FORMED(chosenFile_);
        QCOMPARE(shown(wizard_->items), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
        // ItemPictures is parallel to the item rows, so "-" at index 0 is the stored placeholder
        // for the item that had no picture.
        QCOMPARE(wizard_->ItemPictures(), (QStringList{QStringLiteral("-"), QStringLiteral("/v/2.jpg")}));
    }

    // The first entry in a catalogue without a root starts with four blanks; "Add" takes the
    // file as it is and twice gives two entries.
    void addExistingFileToEmptyCatalogue()
    {
        // A zero-byte catalogue has no declaration and no root, so the first Add has to write both
        // around the entry.
        writeCatalogue(QByteArray());
        chosenFile_ = data(QStringLiteral("mine.vsl"));
        const QByteArray playlist = crlf({Decl, "<playlist>"}) + item("A", "/a.avi", "-") + crlf({"</playlist>"});
        QVERIFY(WriteFile(chosenFile_, playlist));
        // Two clicks with the same chosen file add two entries: duplicates are not merged.
        QTest::mouseClick(wizard_->SpeedButton6, Qt::LeftButton);
        QTest::mouseClick(wizard_->SpeedButton6, Qt::LeftButton);
        const QByteArray path = chosenFile_.toUtf8();
        // Only the first entry, the one written together with the new root, has the four-blank
        // form; the second has the helper's default.
        QCOMPARE(ReadFile(catalogue()), crlf({Decl, "<playlists>"}) + catalogueEntry(path, "mine", "    ")
                                            + catalogueEntry(path, "mine") + crlf({"</playlists>"}));
        QVERIFY_WELL_FORMED(catalogue());
        // Add only reads the chosen file and never rewrites it, unlike New, which empties it.
        QCOMPARE(ReadFile(chosenFile_), playlist);
        QCOMPARE(shown(wizard_->playlists), (QStringList{QStringLiteral("mine"), QStringLiteral("mine")}));
        // A cancelled dialog adds nothing.
        chosenFile_.clear();
        // With chosenFile_ cleared the handler returns an empty path, and the wizard treats that
        // as a cancel.
        QTest::mouseClick(wizard_->SpeedButton6, Qt::LeftButton);
        QCOMPARE(wizard_->playlists->count(), 2);
    }

    // Each row gives what is typed into the panel, the exact bytes expected on the catalogue's
    // filename and title lines, the text the list shows and the path read back from the file.
    void addOnline_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("filenameLine");
        QTest::addColumn<QByteArray>("titleLine");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QString>("readAddress");
        QTest::newRow("plain") << "http://lists.example/a.vsl" << "Shared" << QByteArray("http://lists.example/a.vsl")
                               << QByteArray("Shared") << "Shared" << "http://lists.example/a.vsl";
        // &, < and > are written as entities on both lines and decoded again when the catalogue is
        // read, so the shown title and path match what was typed.
        QTest::newRow("markup characters") << "http://h/l.php?a=1&b=<2>" << "Tom & Jerry <best>"
                                           << QByteArray("http://h/l.php?a=1&amp;b=&lt;2&gt;")
                                           << QByteArray("Tom &amp; Jerry &lt;best&gt;") << "Tom & Jerry <best>"
                                           << "http://h/l.php?a=1&b=<2>";
        // Blanks are written as typed; the list shows the entry by its address.
        QTest::newRow("blank title") << "http://h/x.vsl" << "   " << QByteArray("http://h/x.vsl") << QByteArray("   ")
                                     << "http://h/x.vsl" << "http://h/x.vsl";
        QTest::newRow("line breaks") << "http://h/\r\nx.vsl" << "two\nlines" << QByteArray("http://h/x.vsl")
                                     << QByteArray("twolines") << "twolines" << "http://h/x.vsl";
    }

    void addOnline()
    {
        QFETCH(QString, address);
        QFETCH(QString, title);
        QFETCH(QByteArray, filenameLine);
        QFETCH(QByteArray, titleLine);
        QFETCH(QString, shownTitle);
        QFETCH(QString, readAddress);
        // The panel has to be opened through SpeedButton5 before Button4 can save what is typed in
        // it.
        QTest::mouseClick(wizard_->SpeedButton5, Qt::LeftButton);
        QVERIFY(wizard_->addonline->isVisible());
        wizard_->Onlineurl->setText(address);
        wizard_->onlineti->setText(title);
        QTest::mouseClick(wizard_->Button4, Qt::LeftButton);
        // The catalogue already has a root, so the entry takes the helper's default form and not
        // the four-blank one used when the root is created.
        QCOMPARE(ReadFile(catalogue()), crlf({Decl, "<playlists>"}) + catalogueEntry(filenameLine, titleLine)
                                            + crlf({"</playlists>"}));
        QVERIFY_WELL_FORMED(catalogue());
        // After a successful save the panel is hidden and both fields are emptied, ready for the
        // next entry.
        QVERIFY(!wizard_->addonline->isVisible());
        QVERIFY(wizard_->Onlineurl->text().isEmpty());
        QVERIFY(wizard_->onlineti->text().isEmpty());
        QCOMPARE(shown(wizard_->playlists), QStringList{shownTitle});
        QCOMPARE(wizard_->PlaylistPaths(), QStringList{readAddress});
    }

    void longValuesStayOnTheirLines()
    {
        // Ten thousand characters in each value check that nothing wraps or truncates long text;
        // the expected file keeps each value whole on one line.
        const QString longTitle(10000, QLatin1Char('t'));
        const QString longAddress = QStringLiteral("http://h/") + QString(10000, QLatin1Char('a'));
        wizard_->Onlineurl->setText(longAddress);
        wizard_->onlineti->setText(longTitle);
        QTest::mouseClick(wizard_->Button4, Qt::LeftButton);
        QCOMPARE(ReadFile(catalogue()), crlf({Decl, "<playlists>"})
                                            + catalogueEntry(longAddress.toUtf8(), longTitle.toUtf8())
                                            + crlf({"</playlists>"}));
        QVERIFY_WELL_FORMED(catalogue());
        // The long address is read back in full as the entry's path.
        QCOMPARE(wizard_->PlaylistPaths(), QStringList{longAddress});
    }

    void cancelEmptiesThePanel()
    {
        QTest::mouseClick(wizard_->SpeedButton5, Qt::LeftButton);
        wizard_->Onlineurl->setText(QStringLiteral("http://x/"));
        wizard_->onlineti->setText(QStringLiteral("t"));
        // Button3 hides the panel and empties both fields without writing anything, so the
        // catalogue is still byte for byte what init wrote.
        QTest::mouseClick(wizard_->Button3, Qt::LeftButton);
        QVERIFY(!wizard_->addonline->isVisible());
        QVERIFY(wizard_->Onlineurl->text().isEmpty());
        QVERIFY(wizard_->onlineti->text().isEmpty());
        QCOMPARE(ReadFile(catalogue()), crlf({Decl, "<playlists>", "</playlists>"}));
    }

    // Removing entry 1 of three takes lines 6 to 9 and leaves its playlist file on disk.
    void deleteMiddleEntry()
    {
        // The playlist file for the middle entry exists on disk, so the check after the removal
        // shows that only the catalogue line goes and the file stays.
        const QString second = data(QStringLiteral("b.vsl"));
        QVERIFY(WriteFile(second, QByteArray()));
        writeCatalogue(crlf({Decl, "<playlists>"}) + catalogueEntry("/a.vsl", "a", "    ")
                       + catalogueEntry(second.toUtf8(), "b") + catalogueEntry("http://c/", "c")
                       + crlf({"</playlists>"}));
        // The catalogue was replaced on disk after init, so the wizard has to read it again before
        // the three rows appear.
        reshow();
        QCOMPARE(shown(wizard_->playlists), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // Nothing selected: nothing removed.
        QTest::mouseClick(wizard_->SpeedButton2, Qt::LeftButton);
        QCOMPARE(wizard_->playlists->count(), 3);
        QVERIFY(boxes_->texts.isEmpty());
        wizard_->playlists->setCurrentRow(1);
        QTest::mouseClick(wizard_->SpeedButton2, Qt::LeftButton);
        // The entries around the removed one keep their own form, the first with four blanks and
        // the last with the default, so the removal takes the middle entry's lines and rewrites
        // nothing else.
        QCOMPARE(ReadFile(catalogue()), crlf({Decl, "<playlists>"}) + catalogueEntry("/a.vsl", "a", "    ")
                                            + catalogueEntry("http://c/", "c") + crlf({"</playlists>"}));
        QVERIFY_WELL_FORMED(catalogue());
        QVERIFY(QFileInfo::exists(second));
        QCOMPARE(shown(wizard_->playlists), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(wizard_->PlaylistPaths(), (QStringList{QStringLiteral("/a.vsl"), QStringLiteral("http://c/")}));
        // Only the question (answered OK) was shown.
        QCOMPARE(boxes_->texts.size(), 1);
    }

    // "Delete" and "-" ask first, as the menu's trash buttons do: OK removes the entry,
    // Cancel (or closing the box) leaves the file byte for byte as it was.
    void removalsAreAskedFirst_data()
    {
        // The answer is carried as an int because QtTest data columns need a registered type; it
        // is cast back to Dialogs::Answer where it is used.
        QTest::addColumn<bool>("onCatalogue");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        // The question shows the title decoded, "Tom & Jerry", although the catalogue stores it as
        // "Tom &amp; Jerry".
        const QString entry = QStringLiteral("Remove the playlist \"Tom & Jerry\" from User TV?\n"
                                             "The playlist itself is not deleted.");
        // The item question names the playlist by its file name without the suffix, "my list", not
        // by its catalogue title.
        const QString item = QStringLiteral("Remove \"Two\" from the playlist \"my list\"?\n"
                                            "The video itself is not deleted.");
        QTest::newRow("Delete, OK") << true << int(Dialogs::Answer::Ok) << entry;
        QTest::newRow("Delete, Cancel") << true << int(Dialogs::Answer::Cancel) << entry;
        QTest::newRow("Delete, box closed") << true << int(Dialogs::Answer::Closed) << entry;
        QTest::newRow("-, OK") << false << int(Dialogs::Answer::Ok) << item;
        QTest::newRow("-, Cancel") << false << int(Dialogs::Answer::Cancel) << item;
        QTest::newRow("-, box closed") << false << int(Dialogs::Answer::Closed) << item;
    }

    void removalsAreAskedFirst()
    {
        QFETCH(bool, onCatalogue);
        QFETCH(int, answer);
        QFETCH(QString, question);
        const QString list = data(QStringLiteral("my list.vsl"));
        QVERIFY(WriteFile(list, crlf({Decl, "<playlist>"}) + item("One", "/1.avi", "-", "    ")
                                    + item("Two", "/2.avi", "-") + crlf({"</playlist>"})));
        writeCatalogue(crlf({Decl, "<playlists>"}) + catalogueEntry("/a.vsl", "a", "    ")
                       + catalogueEntry(list.toUtf8(), "Tom &amp; Jerry") + crlf({"</playlists>"}));
        reshow();
        // Clicking row 1 loads the items of "my list.vsl", which the "-" rows need; it also sets
        // the catalogue selection that Delete acts on.
        clickRow(wizard_->playlists, 1);
        // The rows check only the file they act on: the catalogue for Delete, the playlist for
        // "-".
        const QString file = onCatalogue ? catalogue() : list;
        const QByteArray before = ReadFile(file);

        boxes_.reset(); // before the next one takes the boxes over
        // The new recorder holds exactly one answer, the one for this row, and starts with no
        // texts, so anything shown while the playlist was loading is not counted.
        boxes_ = std::make_unique<BoxRecorder>(QList<Dialogs::Answer>{static_cast<Dialogs::Answer>(answer)});
        if (onCatalogue) {
            QTest::mouseClick(wizard_->SpeedButton2, Qt::LeftButton);
        } else {
            wizard_->items->setCurrentRow(1);
            QTest::mouseClick(wizard_->SpeedButton3, Qt::LeftButton);
        }
        // Exactly one box with this text and the caption Caution: nothing else is shown, whatever
        // the answer.
        QCOMPARE(boxes_->texts, QStringList{question});
        QCOMPARE(boxes_->captions, QStringList{QStringLiteral("Caution")});
        // Only OK removes; Cancel and closing the box both leave things as they were.
        const bool removed = static_cast<Dialogs::Answer>(answer) == Dialogs::Answer::Ok;
        if (!removed) {
            QCOMPARE(ReadFile(file), before);
            QCOMPARE(shown(onCatalogue ? wizard_->playlists : wizard_->items).size(), 2);
        } else if (onCatalogue) {
            // Removing the last entry leaves the first entry's four-blank line as it was.
            QCOMPARE(ReadFile(catalogue()), crlf({Decl, "<playlists>"}) + catalogueEntry("/a.vsl", "a", "    ")
                                                + crlf({"</playlists>"}));
            QCOMPARE(shown(wizard_->playlists), QStringList{QStringLiteral("a")});
        } else {
            // Removing "Two" leaves "One" with its four-blank form, so only the removed item's
            // lines leave the file.
            QCOMPARE(ReadFile(list), crlf({Decl, "<playlist>"}) + item("One", "/1.avi", "-", "    ")
                                         + crlf({"</playlist>"}));
            QCOMPARE(shown(wizard_->items), QStringList{QStringLiteral("One")});
        }
    }

    // Entries with an empty or blank title or filename keep their places, so a removal after
    // them hits the entry the user selected.
    void entriesWithEmptyFieldsKeepTheirPlaces()
    {
        // The first entry has a blank title and the second an empty filename; neither is skipped
        // on reading, so rows and entries keep the same indexes.
        writeCatalogue(crlf({Decl, "<playlists>"}) + catalogueEntry("/a.vsl", "   ", "    ")
                       + catalogueEntry("", "No file") + catalogueEntry("/c.vsl", "c") + crlf({"</playlists>"}));
        reshow();
        // A blank title falls back to the path, "/a.vsl", while an entry with no file still shows
        // its title.
        QCOMPARE(shown(wizard_->playlists),
                 (QStringList{QStringLiteral("/a.vsl"), QStringLiteral("No file"), QStringLiteral("c")}));
        // The entry with no file gets an empty path in PlaylistPaths rather than being dropped,
        // which keeps row 1 matched to entry 1.
        QCOMPARE(wizard_->PlaylistPaths(), (QStringList{QStringLiteral("/a.vsl"), QString(), QStringLiteral("/c.vsl")}));
        // Selecting the entry with no file shows one message and loads no items.
        clickRow(wizard_->playlists, 1);
        QCOMPARE(boxes_->texts.size(), 1);
        QVERIFY(boxes_->texts.constLast().contains(QStringLiteral("names no playlist file")));
        // Row 2 is the "/c.vsl" entry; if the empty entries had been skipped, the wrong entry
        // would be removed.
        wizard_->playlists->setCurrentRow(2);
        QTest::mouseClick(wizard_->SpeedButton2, Qt::LeftButton);
        QCOMPARE(ReadFile(catalogue()), crlf({Decl, "<playlists>"}) + catalogueEntry("/a.vsl", "   ", "    ")
                                            + catalogueEntry("", "No file") + crlf({"</playlists>"}));
        // The entry with no file can itself be removed from row 1, leaving only the blank-titled
        // one.
        wizard_->playlists->setCurrentRow(1);
        QTest::mouseClick(wizard_->SpeedButton2, Qt::LeftButton);
        QCOMPARE(ReadFile(catalogue()),
                 crlf({Decl, "<playlists>"}) + catalogueEntry("/a.vsl", "   ", "    ") + crlf({"</playlists>"}));
    }

    // Removing items: the lists stay in step with the file; the last removal leaves the bare
    // root, after which a new item starts with two blanks.
    void removeItems()
    {
        const QString list = data(QStringLiteral("three.vsl"));
        QVERIFY(WriteFile(list, crlf({Decl, "<playlist>"}) + item("One", "/1.avi", "/1.jpg", "    ")
                                    + item("Two &amp; more", "/2.avi", "-") + item("Three", "http://h/3.flv", "-")
                                    + crlf({"</playlist>"})));
        // loadItems reads the file directly, with no catalogue entry involved.
        wizard_->loadItems(list);
        // The shown title is decoded, "Two & more", while the file keeps "&amp;".
        QCOMPARE(shown(wizard_->items), (QStringList{QStringLiteral("One"), QStringLiteral("Two & more"),
                                                      QStringLiteral("Three")}));
        // Nothing selected: a message, nothing removed.
        QTest::mouseClick(wizard_->SpeedButton3, Qt::LeftButton);
        // Without a selection "-" shows this exact message, unlike Delete, which stays silent (see
        // deleteMiddleEntry).
        QCOMPARE(boxes_->texts, QStringList{QStringLiteral("No item selected! Please select an item first!")});
        wizard_->items->setCurrentRow(0);
        // The default recorder answers the removal question with OK, so the item is removed.
        QTest::mouseClick(wizard_->SpeedButton3, Qt::LeftButton);
        // "Two" and "Three" keep their own lines; the removal takes out only the first item's
        // lines and does not rewrite the rest.
        QCOMPARE(ReadFile(list), crlf({Decl, "<playlist>"}) + item("Two &amp; more", "/2.avi", "-")
                                     + item("Three", "http://h/3.flv", "-") + crlf({"</playlist>"}));
        QCOMPARE(shown(wizard_->items), (QStringList{QStringLiteral("Two & more"), QStringLiteral("Three")}));
        // ItemFiles and ItemPictures shrink along with the rows, so index 0 now belongs to "Two &
        // more".
        QCOMPARE(wizard_->ItemFiles(), (QStringList{QStringLiteral("/2.avi"), QStringLiteral("http://h/3.flv")}));
        QCOMPARE(wizard_->ItemPictures(), (QStringList{QStringLiteral("-"), QStringLiteral("-")}));
        // Removing row 1 and then row 0 empties the playlist, leaving only the declaration and the
        // root lines.
        wizard_->items->setCurrentRow(1);
        QTest::mouseClick(wizard_->SpeedButton3, Qt::LeftButton);
        wizard_->items->setCurrentRow(0);
        QTest::mouseClick(wizard_->SpeedButton3, Qt::LeftButton);
        QCOMPARE(ReadFile(list), crlf({Decl, "<playlist>", "</playlist>"}));
        QCOMPARE(wizard_->items->count(), 0);
        // A bare root already exists, so the item goes inside it in the helper's default form
        // rather than the four-blank one used when appending to an empty file.
        wizard_->appendItem(list, QStringLiteral("New"), QStringLiteral("/n.avi"), QStringLiteral("-"));
        QCOMPARE(ReadFile(list), crlf({Decl, "<playlist>"}) + item("New", "/n.avi", "-") + crlf({"</playlist>"}));
        QVERIFY_WELL_FORMED(list);
    }

    void replaceItemInPlace()
    {
        const QString list = data(QStringLiteral("two.vsl"));
        QVERIFY(WriteFile(list, crlf({Decl, "<playlist>"}) + item("One", "/1.avi", "-", "    ")
                                    + item("Two", "/2.avi", "-") + crlf({"</playlist>"})));
        wizard_->loadItems(list);
        // replaceItem rewrites the lines of the item at index 1 in place, escaping <, > and & as
        // it writes.
        wizard_->replaceItem(1, QStringLiteral("<2>"), QStringLiteral("http://h/?a=1&b=2"), QStringLiteral("-"));
        QCOMPARE(ReadFile(list), crlf({Decl, "<playlist>"}) + item("One", "/1.avi", "-", "    ")
                                     + item("&lt;2&gt;", "http://h/?a=1&amp;b=2", "-") + crlf({"</playlist>"}));
        QVERIFY_WELL_FORMED(list);
        // Reading back decodes the entities, so the stored path and the row text match what was
        // passed in.
        QCOMPARE(wizard_->ItemFiles().value(1), QStringLiteral("http://h/?a=1&b=2"));
        QCOMPARE(wizard_->items->item(1)->text(), QStringLiteral("<2>"));
    }

    // Files the positional edits cannot work on are refused with a message and left byte
    // for byte as they were.
    void damagedFilesAreLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("operation");
        // The whole playlist sits on one line, so the line-by-line edits cannot find the item's
        // lines, although both items still load.
        const QByteArray oneLine = Decl + "<playlist><item><title>A</title><filename>/a</filename>"
                                          "<picture>-</picture></item><item><title>B</title>"
                                          "<filename>/b</filename><picture>-</picture></item></playlist>";
        // An empty line after the root shifts the lines each item is expected on.
        const QByteArray blankLine = crlf({Decl, "<playlist>", ""}) + item("A", "/a", "-")
                                     + item("B", "/b", "-") + crlf({"</playlist>"});
        // The file ends without the closing root line, so there is no place to insert a new item.
        const QByteArray truncated = crlf({Decl, "<playlist>"}) + item("A", "/a", "-");
        // Well formed, but the root is not a playlist.
        const QByteArray foreign = crlf({Decl, "<html><body>not a list</body></html>"});
        QTest::newRow("one line: remove") << oneLine << "remove";
        QTest::newRow("one line: replace") << oneLine << "replace";
        QTest::newRow("extra blank line: remove") << blankLine << "remove";
        QTest::newRow("extra blank line: replace") << blankLine << "replace";
        QTest::newRow("truncated: append") << truncated << "append";
        QTest::newRow("foreign root: append") << foreign << "append";
        // The array is built with an explicit length of six bytes because it holds zero bytes; the
        // char-pointer constructor alone would stop at the first zero.
        QTest::newRow("utf-16: append") << QByteArray("\xff\xfe<\0p\0", 6) << "append";
    }

    void damagedFilesAreLeftAlone()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, operation);
        // Each row writes its own content to the same file name in its own fresh folder.
        const QString list = data(QStringLiteral("odd.vsl"));
        QVERIFY(WriteFile(list, content));
        wizard_->loadItems(list);
        if (operation == QLatin1String("remove")) {
            // The one-line and blank-line files still load both items, which shows that the
            // refusal happens at editing time, not at reading time.
            QCOMPARE(wizard_->items->count(), 2);
            wizard_->items->setCurrentRow(1);
            QTest::mouseClick(wizard_->SpeedButton3, Qt::LeftButton);
            // The rows stay as they were after the refused removal.
            QCOMPARE(wizard_->items->count(), 2);
        } else if (operation == QLatin1String("replace")) {
            wizard_->replaceItem(1, QStringLiteral("X"), QStringLiteral("/x"), QStringLiteral("-"));
        } else {
            wizard_->appendItem(list, QStringLiteral("X"), QStringLiteral("/x"), QStringLiteral("-"));
        }
        // A removal asks first; then, as every edit here, it says why the file stays.
        QCOMPARE(boxes_->texts.size(), operation == QLatin1String("remove") ? 2 : 1);
        // The last box must be the refusal, not the question, which starts with "Remove".
        QVERIFY(!boxes_->texts.constLast().startsWith(QStringLiteral("Remove")));
        // A refused edit leaves the file's bytes exactly as they were written.
        QCOMPARE(ReadFile(list), content);
    }

    void catalogueInAnotherLayoutIsLeftAlone()
    {
        // The catalogue is on one line, with the element named Playlist and the filename before
        // the title, yet both entries are still read.
        const QByteArray oneLine = Decl + "<playlists><Playlist><filename>/a.vsl</filename><title>a</title></Playlist>"
                                          "<Playlist><filename>/b.vsl</filename><title>b</title></Playlist></playlists>";
        writeCatalogue(oneLine);
        reshow();
        QCOMPARE(shown(wizard_->playlists), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        wizard_->playlists->setCurrentRow(1);
        // The question comes first and is answered OK; only after it does the layout refusal
        // appear, as the second text.
        QTest::mouseClick(wizard_->SpeedButton2, Qt::LeftButton);
        QCOMPARE(boxes_->texts, (QStringList{QStringLiteral("Remove the playlist \"b\" from User TV?\n"
                                                           "The playlist itself is not deleted."),
                                            QString::fromUtf8(ListLayoutMessage)}));
        // The catalogue is not rewritten, so the other layout survives untouched.
        QCOMPARE(ReadFile(catalogue()), oneLine);
        QCOMPARE(wizard_->playlists->count(), 2);
    }

    void unreadablePlaylists_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expectedMessagePart");
        QTest::newRow("missing") << "missing" << "can not be found!";
        QTest::newRow("a folder") << "folder" << "it is a folder";
    }

    void unreadablePlaylists()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expectedMessagePart);
        // For the missing row nothing is created at this path; for the folder row a directory
        // takes the playlist's name.
        const QString path = data(QStringLiteral("x.vsl"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        writeCatalogue(crlf({Decl, "<playlists>"}) + catalogueEntry(path.toUtf8(), "x", "    ") + crlf({"</playlists>"}));
        reshow();
        // The one box is the failure message; selecting the row still sets CurrentPlaylist to the
        // path.
        clickRow(wizard_->playlists, 0);
        QCOMPARE(boxes_->texts.size(), 1);
        QVERIFY2(boxes_->texts.constFirst().contains(expectedMessagePart), qPrintable(boxes_->texts.constFirst()));
        if (kind == QLatin1String("missing"))
            QCOMPARE(boxes_->texts.constFirst(), path + QStringLiteral(" can not be found!"));
        QCOMPARE(wizard_->items->count(), 0);
        QCOMPARE(wizard_->CurrentPlaylist(), path);
        // A failed load leaves the wizard open.
        QVERIFY(wizard_->isVisible());
    }

    // A playlist written by the earlier Windows program in its code page reads right, and
    // an item added to it keeps the other titles.
    void windowsCodePagePlaylist()
    {
        const QString list = data(QStringLiteral("cp.vsl"));
        // The title holds the single byte 0xE9, which is not valid UTF-8, so the read below has to
        // fall back to another encoding.
        QVERIFY(WriteFile(list, crlf({Decl, "<playlist>"}) + item("Caf\xe9", "/c.avi", "-", "    ")
                                    + crlf({"</playlist>"})));
        wizard_->loadItems(list);
        // The byte reads as U+00E9.
        QCOMPARE(shown(wizard_->items), QStringList{QStringLiteral("Caf\u00e9")});
        // After the append both titles are still shown correctly, so the existing bytes were not
        // damaged when the file was written.
        wizard_->appendItem(list, QStringLiteral("Cr\u00eape"), QStringLiteral("/d.avi"), QStringLiteral("-"));
        QCOMPARE(shown(wizard_->items), (QStringList{QStringLiteral("Caf\u00e9"), QStringLiteral("Cr\u00eape")}));
        QVERIFY_WELL_FORMED(list);
    }

    // An online playlist is fetched and shown read-only; a failed fetch leaves the list
    // empty and the buttons enabled.
    void onlinePlaylist()
    {
        LoopbackHttpServer server;
        // The served body is a normal playlist sent as application/xml, with one escaped title and
        // one item that has a picture.
        server.serve(QStringLiteral("/shared.vsl"),
                     HttpResponse::text(crlf({Decl, "<playlist>"}) + item("Web &amp; one", "http://h/1.flv", "-", "    ")
                                            + item("Web two", "http://h/2.flv", "http://h/2.jpg") + crlf({"</playlist>"}),
                                        "application/xml"));
        writeCatalogue(crlf({Decl, "<playlists>"}) + catalogueEntry(server.url(QStringLiteral("/shared.vsl")).toUtf8(), "web", "    ")
                       + crlf({"</playlists>"}));
        reshow();
        clickRow(wizard_->playlists, 0);
        // The fetch runs asynchronously, so the test polls for up to thirty seconds until no
        // request is under way.
        QTRY_VERIFY_WITH_TIMEOUT(!wizard_->RequestUnderWay(), 30000);
        QCOMPARE(shown(wizard_->items), (QStringList{QStringLiteral("Web & one"), QStringLiteral("Web two")}));
        QVERIFY(wizard_->OnlineList());
        // While the list shown is an online one, SpeedButton4 and SpeedButton3 are disabled.
        QVERIFY(!wizard_->SpeedButton4->isEnabled());
        QVERIFY(!wizard_->SpeedButton3->isEnabled());
        QCOMPARE(wizard_->CurrentPlaylist(), server.url(QStringLiteral("/shared.vsl")));
        // "-" refuses to change it even when called.
        wizard_->items->setCurrentRow(0);
        // Calling the slot directly gets round the disabled button; the wizard still removes
        // nothing and shows no box.
        wizard_->SpeedButton3Click();
        QCOMPARE(wizard_->items->count(), 2);
        QVERIFY(boxes_->texts.isEmpty());
    }

    // A list that cannot be fetched is named by its title, with the reason in a few words
    // and its address; the items stay empty and "+" and "-" enabled (after a list that
    // was shown read-only).
    void aFailedOnlineListSaysWhichAndWhy_data()
    {
        QTest::addColumn<int>("status"); // 0: nobody listens
        QTest::addColumn<QString>("reason");
        QTest::newRow("not found") << 404 << QStringLiteral("HTTP 404 (Not Found)");
        QTest::newRow("server error") << 500 << QStringLiteral("HTTP 500 (Internal Server Error)");
        QTest::newRow("refused") << 0 << QStringLiteral("Connection refused");
    }

    void aFailedOnlineListSaysWhichAndWhy()
    {
        QFETCH(int, status);
        QFETCH(QString, reason);
        LoopbackHttpServer server;
        // The first entry fetches successfully, so the wizard is in its read-only online state
        // before the failing fetch is tried.
        server.serve(QStringLiteral("/shared.vsl"), HttpResponse::text(crlf({Decl, "<playlist>"})
                                                                       + item("Web", "http://h/1.flv", "-", "    ")
                                                                       + crlf({"</playlist>"})));
        // For status 0 nothing is served under /gone.vsl; the address uses ClosedPort instead,
        // where nothing listens.
        if (status != 0)
            server.serve(QStringLiteral("/gone.vsl"), HttpResponse::error(status));
        const QString gone = status != 0 ? server.url(QStringLiteral("/gone.vsl"))
                                         : QStringLiteral("http://127.0.0.1:%1/gone.vsl").arg(ClosedPort());
        // The failing entry's title is stored escaped; the message below has to show it decoded.
        writeCatalogue(crlf({Decl, "<playlists>"}) + catalogueEntry(server.url(QStringLiteral("/shared.vsl")).toUtf8(), "web", "    ")
                       + catalogueEntry(gone.toUtf8(), "Friday &amp; films") + crlf({"</playlists>"}));
        reshow();
        clickRow(wizard_->playlists, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!wizard_->RequestUnderWay(), 30000);
        QVERIFY(wizard_->OnlineList());
        QCOMPARE(wizard_->items->count(), 1);

        clickRow(wizard_->playlists, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!wizard_->RequestUnderWay(), 30000);
        // The first list loaded with no message, so this single box is the failure.
        QCOMPARE(boxes_->texts.size(), 1);
        QCOMPARE(boxes_->texts.constFirst(),
                 QStringLiteral("The online list \"Friday & films\" could not be fetched: %1\n%2").arg(reason, gone));
        QCOMPARE(wizard_->items->count(), 0);
        // The failure clears the online state left by the first list, so the items are empty and
        // both buttons are enabled again.
        QVERIFY(!wizard_->OnlineList());
        QVERIFY(wizard_->SpeedButton4->isEnabled());
        QVERIFY(wizard_->SpeedButton3->isEnabled());
    }

    // "New" and "Add" choose among the program's own playlists, whatever folder the
    // program was started from; the file type is named with its pattern once.
    void playlistChoicesStartInThePlaylistFolder_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("filter");
        // New asks through a save dialog and Add through an open dialog; the two filters differ in
        // their wording.
        QTest::newRow("New") << true << int(FolderDialogs::Kind::SaveFile)
                             << QStringLiteral("Vistrella Playlist File (*.vsl)");
        QTest::newRow("Add") << false << int(FolderDialogs::Kind::OpenFile)
                             << QStringLiteral("Vistrella Playlist (*.vsl)");
    }

    void playlistChoicesStartInThePlaylistFolder()
    {
        QFETCH(bool, isNew);
        QFETCH(int, kind);
        QFETCH(QString, filter);
        // The working folder is elsewhere, as when started from a source checkout.
        QTemporaryDir elsewhere;
        const QString before = QDir::currentPath();
        // The guard restores the working folder even when a QVERIFY below returns early, so later
        // tests are not run from the removed folder.
        const auto restore = qScopeGuard([before] { QDir::setCurrent(before); });
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        // The playlists folder does not exist before the click.
        QVERIFY(!QFileInfo::exists(data(QStringLiteral("playlists"))));

        QTest::mouseClick(isNew ? wizard_->SpeedButton1 : wizard_->SpeedButton6, Qt::LeftButton);
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(int(asked_.constFirst().kind), kind);
        // The start folder is the cleaned path of data/playlists under the program folder, not
        // under the working folder.
        QCOMPARE(asked_.constFirst().startFolder, QDir::cleanPath(data(QStringLiteral("playlists"))));
        // Opening the dialog created the playlists folder.
        QVERIFY(QFileInfo(asked_.constFirst().startFolder).isDir());
        QCOMPARE(asked_.constFirst().filter, filter);
        // The handler returns the cleared chosenFile_, which counts as a cancel, so nothing is
        // written and no box is shown.
        QVERIFY(boxes_->texts.isEmpty());
    }

    // Selecting a playlist after removing item 0 shows the former item 1 at position 0.
    void selectionAfterRemovalShowsTheNextItem()
    {
        const QString list = data(QStringLiteral("s.vsl"));
        QVERIFY(WriteFile(list, crlf({Decl, "<playlist>"}) + item("One", "/1.avi", "/1.jpg", "    ")
                                    + item("Two", "http://other.example/2.flv", "/2.jpg") + item("Three", "/3.avi", "-")
                                    + crlf({"</playlist>"})));
        writeCatalogue(crlf({Decl, "<playlists>"}) + catalogueEntry(list.toUtf8(), "s", "    ") + crlf({"</playlists>"}));
        reshow();
        // The first click loads all three items; the second click, after the removal, reads the
        // file again.
        clickRow(wizard_->playlists, 0);
        wizard_->items->setCurrentRow(0);
        QTest::mouseClick(wizard_->SpeedButton3, Qt::LeftButton);
        clickRow(wizard_->playlists, 0);
        // The row text, the file and the picture at index 0 all belong to "Two", so the three
        // lists moved together.
        QCOMPARE(wizard_->items->item(0)->text(), QStringLiteral("Two"));
        QCOMPARE(wizard_->ItemFiles().value(0), QStringLiteral("http://other.example/2.flv"));
        QCOMPARE(wizard_->ItemPictures().value(0), QStringLiteral("/2.jpg"));
    }

    // A catalogue that cannot be saved (a full disk): the message, the file as it was, and
    // the panel keeps what the user typed.
    void catalogueThatCannotBeSaved()
    {
        const QByteArray before = ReadFile(catalogue());
        wizard_->Onlineurl->setText(QStringLiteral("http://h/l.vsl"));
        wizard_->onlineti->setText(QStringLiteral("l"));
        {
            // The limit sits only ten bytes above the current catalogue's size, too little for the
            // new entry, so the save fails; it is lifted when this scope ends.
            FileSizeLimit full(before.size() + 10);
            // If the limit could not be set the test fails here, rather than passing with a save
            // that was never blocked.
            QVERIFY(full.active());
            QTest::mouseClick(wizard_->Button4, Qt::LeftButton);
        }
        // The only box is the write-failure message.
        QCOMPARE(boxes_->texts, QStringList{QString::fromUtf8(WriteFailureMessage)});
        // The failed save left the old catalogue whole rather than a partly written one.
        QCOMPARE(ReadFile(catalogue()), before);
        // The typed address stays in the panel, so the user can try again.
        QCOMPARE(wizard_->Onlineurl->text(), QStringLiteral("http://h/l.vsl"));
    }
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because this
// Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestWizardCatalogue)
#include "tst_wizardcatalogue.moc"
