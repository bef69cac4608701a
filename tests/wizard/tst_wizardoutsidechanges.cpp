// The playlist wizard while its lists change outside it (the menu removes and adds
// entries of the same files): an edit finds out that the entry it would touch is not the
// one shown and leaves the file as it is, and activating the window reads the lists again.
// Real files in a program folder of the test's own, the real window.
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/TestSupport.h"
#include "platform/PageClient.h"
#include "platform/ProgramFolder.h"
#include "settings/ListFiles.h"
#include "wizard/WizardForm.h"
#include "WizardListTexts.h"

using namespace WizardLists;

class TestWizardOutsideChanges : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<Twizzard> wizard_;
    std::unique_ptr<BoxRecorder> boxes_;
    std::unique_ptr<TPageClient> pages_;

    QString data(const QString &name) const { return folder_->path() + QStringLiteral("/data/") + name; }
    QString catalogue() const { return data(QStringLiteral("usertv.xml")); }
    void writeCatalogue(const QByteArray &text) { QVERIFY(WriteFile(catalogue(), text)); }
    // Shows the wizard afresh, so it reads the catalogue again.
    void reshow()
    {
        wizard_->hide();
        wizard_->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard_.get()));
    }

private slots:
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        QVERIFY(QDir(folder_->path()).mkpath(QStringLiteral("data")));
        SetProgramFolderForTesting(folder_->path());
        boxes_ = std::make_unique<BoxRecorder>();
        pages_ = std::make_unique<TPageClient>();
        wizard_ = std::make_unique<Twizzard>();
        wizard_->SetPageClient(pages_.get());
    }

    void cleanup()
    {
        wizard_.reset();
        pages_.reset();
        boxes_.reset();
        SetProgramFolderForTesting(QString());
        folder_.reset();
    }

    // The lists changed outside the wizard while it showed them (the menu's trash button
    // removed entry 0): an edit of the entry shown as "b" finds "c" at its place in the file,
    // so the file is left as it is, the lists are read again and the user is told. The
    // entry then shown as "b" is the one the next edit takes.
    void editsOfEntriesChangedElsewhere_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("delete a catalogue entry") << "delete entry";
        QTest::newRow("remove an item") << "remove item";
        QTest::newRow("replace an item") << "replace item";
    }

    void editsOfEntriesChangedElsewhere()
    {
        QFETCH(QString, operation);
        const QString list = data(QStringLiteral("abc.vsl"));
        QVERIFY(WriteFile(list, crlf({Decl, "<playlist>"}) + item("a", "/a.avi", "-", "    ") + item("b", "/b.avi", "-")
                                    + item("c", "/c.avi", "-") + crlf({"</playlist>"})));
        writeCatalogue(crlf({Decl, "<playlists>"}) + catalogueEntry("/a.vsl", "a", "    ")
                       + catalogueEntry(list.toUtf8(), "b") + catalogueEntry("/c.vsl", "c") + crlf({"</playlists>"}));
        reshow();
        clickRow(wizard_->playlists, 1);
        const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        const QStringList bc{QStringLiteral("b"), QStringLiteral("c")};
        QCOMPARE(shown(wizard_->playlists), abc);
        QCOMPARE(shown(wizard_->items), abc);

        const bool onCatalogue = operation == QLatin1String("delete entry");
        const QString file = onCatalogue ? catalogue() : list;
        QListWidget *rows = onCatalogue ? wizard_->playlists : wizard_->items;
        // Entry 0 goes, as the menu's trash button removes it.
        QCOMPARE(onCatalogue ? RemoveCatalogueEntry(catalogue(), 0) : RemovePlaylistItem(list, 0), ListFileResult::Saved);
        const QByteArray changedOutside = ReadFile(file);

        // The edit of what the wizard shows as "b" at position 1.
        const auto editShownB = [&](int row) {
            if (operation == QLatin1String("replace item")) {
                clickRow(wizard_->items, row);
                QVERIFY(wizard_->Button2->isVisible());
                wizard_->fieldsOf(wizard_->PageControl1->currentIndex()).title->setText(QStringLiteral("B2"));
                QTest::mouseClick(wizard_->Button2, Qt::LeftButton);
            } else {
                rows->setCurrentRow(row);
                QTest::mouseClick(onCatalogue ? wizard_->SpeedButton2 : wizard_->SpeedButton3, Qt::LeftButton);
            }
        };
        // A removal asks first (answered OK); what it finds then is told.
        const auto withoutQuestions = [this] {
            QStringList told;
            for (const QString &text : std::as_const(boxes_->texts))
                if (!text.startsWith(QLatin1String("Remove ")))
                    told.append(text);
            return told;
        };
        editShownB(1);
        QCOMPARE(ReadFile(file), changedOutside);
        QCOMPARE(boxes_->texts.size(), operation == QLatin1String("replace item") ? 1 : 2);
        QCOMPARE(withoutQuestions(), QStringList{QStringLiteral("The list was changed outside the wizard; it has been "
                                                                "read again. Nothing was changed.")});
        QCOMPARE(shown(rows), bc);
        if (onCatalogue) {
            // The playlist whose items are shown stays selected at its new place.
            QCOMPARE(wizard_->playlists->currentRow(), 0);
            QCOMPARE(wizard_->PlaylistPaths().value(0), list);
        }

        boxes_->texts.clear();
        editShownB(0);
        QVERIFY2(withoutQuestions().isEmpty(), qPrintable(boxes_->texts.join(QLatin1Char('|'))));
        if (onCatalogue)
            QCOMPARE(ReadFile(file), crlf({Decl, "<playlists>"}) + catalogueEntry("/c.vsl", "c") + crlf({"</playlists>"}));
        else if (operation == QLatin1String("remove item"))
            QCOMPARE(ReadFile(file), crlf({Decl, "<playlist>"}) + item("c", "/c.avi", "-") + crlf({"</playlist>"}));
        else
            QCOMPARE(ReadFile(file), crlf({Decl, "<playlist>"}) + item("B2", "/b.avi", "-") + item("c", "/c.avi", "-")
                                         + crlf({"</playlist>"}));
        QVERIFY_WELL_FORMED(file);
    }

    // Activating the window reads the lists again: the catalogue and the shown playlist as
    // they are now, the selected entry still selected. An entry removed outside takes the
    // playlist shown for it along.
    void listsAreReadAgainOnActivation()
    {
        const QString list = data(QStringLiteral("ab.vsl"));
        QVERIFY(WriteFile(list, crlf({Decl, "<playlist>"}) + item("a", "/a.avi", "-", "    ") + item("b", "/b.avi", "-")
                                    + crlf({"</playlist>"})));
        writeCatalogue(crlf({Decl, "<playlists>"}) + catalogueEntry("/a.vsl", "a", "    ")
                       + catalogueEntry(list.toUtf8(), "b") + catalogueEntry("/c.vsl", "c") + crlf({"</playlists>"}));
        reshow();
        clickRow(wizard_->playlists, 1);
        QCOMPARE(shown(wizard_->items), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

        QWidget other;
        other.resize(200, 100);
        other.show();
        const auto elsewhere = [&] {
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        };
        const auto back = [&] {
            wizard_->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(wizard_.get()));
        };

        elsewhere();
        QCOMPARE(RemoveCatalogueEntry(catalogue(), 0), ListFileResult::Saved);
        QCOMPARE(AppendPlaylistItem(list, QStringLiteral("new"), QStringLiteral("/n.avi"), QStringLiteral("-")),
                 ListFileResult::Saved);
        back();
        QTRY_COMPARE(shown(wizard_->playlists), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(wizard_->playlists->currentRow(), 0);
        QVERIFY(wizard_->playlists->currentItem()->isSelected());
        QTRY_COMPARE(shown(wizard_->items), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("new")}));
        QCOMPARE(wizard_->CurrentPlaylist(), list);

        elsewhere();
        QCOMPARE(RemoveCatalogueEntry(catalogue(), 0), ListFileResult::Saved);
        back();
        QTRY_COMPARE(shown(wizard_->playlists), QStringList{QStringLiteral("c")});
        QCOMPARE(wizard_->items->count(), 0);
        QCOMPARE(wizard_->CurrentPlaylist(), QString());
        QVERIFY(boxes_->texts.isEmpty());
    }
};

QTEST_MAIN(TestWizardOutsideChanges)
#include "tst_wizardoutsidechanges.moc"
