// The playlist wizard's item editor in the real window: the site tabs and the action button
// add and change items of a real playlist file, and the Stage6, Podnix and Joox tabs read the
// sites' video pages, served on loopback under the sites' own host names. Every written file
// is compared line for line and checked by xmllint.
#include "wizard/SiteTestHosts.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "platform/PageClient.h"
#include "platform/ProgramFolder.h"
#include "settings/SiteHosts.h"
#include "wizard/WizardForm.h"

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Timeout in milliseconds for every QTRY wait and for window exposure in this file: 60000 ms, so a
// page look-up through the loopback server has a full minute to finish before a test fails.
constexpr int kLong = 60000;

// Expected text of the message box when a required title or address is empty;
// addRefusedWithMessage and captionRules compare it whole, changeItem only checks that the box
// contains it.
const QString kFillIn = QStringLiteral("Please Fill In The Title and The URL!");
// Expected text when "+" or the action is used while no playlist is chosen;
// entryWithoutFileOpensNoPlaylist expects it twice in a row, once for each way.
const QString kSelectFirst = QStringLiteral("You have to select or create a playlist on the left first!");

// A Stage6 video page as the site laid them out: the player's parameters with the video
// number, then the heading with a label in a span before the title.
QByteArray Stage6Page(const QByteArray &number, const QByteArray &title)
{
    // The runs of blanks put the markers inside longer text rather than at the page's start. The
    // number ends at "&amp;" and the title lies between the span's closing tag and "</h1>".
    // lookupWritesNothing_data breaks this page by renaming "video_id=" or the closing "</h1>" to
    // get the "no number" and "no title" refusals.
    return "<html><head><title>Stage6 - Video</title></head>\n<body>\n" + QByteArray(400, ' ')
           + "<object><param name=\"flashvars\" value=\"video_id=" + number + "&amp;autoplay=1\"></object>\n"
           + QByteArray(300, ' ') + "<div class=\"video-title\"><h1><span class=\"label\">Video:</span>" + title
           + "</h1></div>\n<p>Uploaded by someone</p></body></html>\n";
}

// The title appears twice: after the "Podnix.test - " prefix inside <title>, and again in <h1>. A
// page whose <title> lacks that prefix is the "page of another site" case in
// lookupWritesNothing_data.
QByteArray PodnixPage(const QByteArray &title)
{
    return "<html>\n<head>\n<title>Podnix.test - " + title + "</title>\n</head>\n<body>"
           + QByteArray(500, ' ') + "<h1>" + title + "</h1></body></html>\n";
}

// Bytes that are no text, with a complete Stage6 page in front of them.
QByteArray BinaryWithStage6Markers(qsizetype size)
{
    // A complete page comes first, so the number and title markers are present and only the check
    // on the bytes themselves can refuse it.
    QByteArray bytes = Stage6Page("1234567", "Looks like a clip");
    // Reserving once keeps the 20 MB case from growing the array step by step.
    bytes.reserve(size);
    // Fills from the page's end up to the asked size, one byte per position computed from the
    // index, so the tail is a spread of byte values rather than text. If size is not larger than
    // the page, the loop does nothing and the page alone is returned.
    for (qsizetype i = bytes.size(); i < size; ++i)
        bytes.append(char((i * 131 + i / 977) & 0xff));
    return bytes;
}

// Shared by the playlist and catalogue texts; it carries no line end, so callers append "\r\n"
// themselves.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// One playlist item as a QTest column value; Q_DECLARE_METATYPE below lets QFETCH read it back.
struct Item {
    QString title, filename, picture; // as the file holds them (escaped)
};

// The text of a playlist whose items were added one after the other to an empty file: the
// first item after the new root starts with four blanks, the later ones with two.
QByteArray PlaylistText(const QList<Item> &items)
{
    // Every line ends in CRLF, because the written file is compared byte for byte. An empty list
    // gives just the declaration, "<playlist>" and "</playlist>".
    QByteArray text = kDeclaration + "\r\n<playlist>\r\n";
    for (qsizetype k = 0; k < items.size(); ++k) {
        // For two items the text has "    <item>" for the first and "  <item>" for the second,
        // while the child lines always use four blanks.
        text += (k == 0 ? "    <item>\r\n" : "  <item>\r\n");
        text += "    <title>" + items[k].title.toUtf8() + "</title>\r\n";
        text += "    <filename>" + items[k].filename.toUtf8() + "</filename>\r\n";
        text += "    <picture>" + items[k].picture.toUtf8() + "</picture>\r\n";
        text += "  </item>\r\n";
    }
    return text + "</playlist>\r\n";
}

// do/while(false) makes the macro one statement, so it can follow an if without braces. QVERIFY2
// returns from the function it expands in, so the macro belongs in the test slot itself. An empty
// xmllint text counts as well-formed; any other text becomes the failure message.
#define VERIFY_WELL_FORMED(path)                                                                    \
    do {                                                                                            \
        const QString lintErrors = XmllintErrors(path);                                             \
        QVERIFY2(lintErrors.isEmpty(), qPrintable(lintErrors));                                     \
    } while (false)

// Every file below a folder with its bytes.
QMap<QString, QByteArray> Snapshot(const QString &folder)
{
    // Keys are paths relative to the folder and QMap sorts them, so two snapshots of the same
    // folder compare equal key by key.
    QMap<QString, QByteArray> files;
    // Hidden files and every subfolder (lists/, data/) are included, so a write anywhere under the
    // program folder changes the snapshot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), ReadFile(path));
    }
    return files;
}

// Clicks a button of the wizard and waits until the page a look-up asked for, if any, has
// come and been used.
void Click(QAbstractButton *button)
{
    // A failing QVERIFY here returns only from this helper; the failure is recorded, but the
    // calling test goes on to its next line.
    QVERIFY(button->isVisible());
    // A real mouse event at the button rather than click(), so the press reaches the wizard the
    // way a user's press does.
    QTest::mouseClick(button, Qt::LeftButton);
    // Buttons in other windows, such as message boxes, give null from qobject_cast and skip the
    // wait. For the wizard, this waits up to kLong until no page request is pending, so the checks
    // that follow see the look-up's result.
    if (const auto *wizard = qobject_cast<const Twizzard *>(button->window()))
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->RequestUnderWay(), kLong);
}

void ClickRow(QListWidget *list, int row)
{
    // The row must exist, and list->item(row) below depends on it.
    QVERIFY(row < list->count());
    // Scrolling first keeps the row's rectangle inside the viewport, so a click at its centre
    // lands on that row and not on whatever sits at that point.
    list->scrollToItem(list->item(row));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // The current row can change after the click event is handled, so this polls until it reaches
    // the clicked row.
    QTRY_COMPARE_WITH_TIMEOUT(list->currentRow(), row, kLong);
}

// A program folder whose User TV catalogue names one playlist file, and the wizard shown
// on it with the page client of the main window. The playlist starts with the given text
// (0 bytes: a playlist just made with "New").
struct Rig {
    // Holds the program folder; by default QTemporaryDir removes it with its contents when the rig
    // is destroyed.
    QTemporaryDir dir;
    // Ends in a slash so that "lists/…" and "data/…" can be appended directly.
    QString program;
    QString playlist;
    // Declared before wizard: members are destroyed in reverse order, so the wizard, which holds a
    // pointer to this client, goes first.
    TPageClient client;
    // Its texts list holds the message-box texts that the tests compare with the expected
    // messages.
    BoxRecorder boxes;
    std::unique_ptr<Twizzard> wizard;

    // The default empty text writes a 0-byte playlist, the state of a list just made with "New".
    explicit Rig(const QByteArray &playlistText = {})
    {
        program = dir.path() + QLatin1Char('/');
        // The folder has to be set and both files written before the wizard is made, because the
        // playlist count is checked right after it is shown.
        SetProgramFolderForTesting(dir.path());
        // The blank in the file name is deliberate: the same path, blank included, goes into the
        // catalogue and into CurrentPlaylist comparisons.
        playlist = program + QStringLiteral("lists/my list.vsl");
        QVERIFY(WriteFile(playlist, playlistText));
        // A catalogue with a single entry whose filename is the absolute playlist path and whose
        // title is "my list".
        QVERIFY(WriteFile(program + QStringLiteral("data/usertv.xml"),
                          kDeclaration + "\r\n<playlists>\r\n    <Playlist>\r\n    <filename>" + playlist.toUtf8()
                              + "</filename>\r\n    <title>my list</title>\r\n  </Playlist>\r\n</playlists>\r\n"));
        // The page client is attached before show, so any request made once the window appears
        // goes through it.
        wizard = std::make_unique<Twizzard>();
        wizard->SetPageClient(&client);
        wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard.get(), kLong));
        // Exactly one catalogue entry is listed; the tests address it as row 0 of playlists.
        QCOMPARE(wizard->playlists->count(), 1);
    }

    Twizzard &w() { return *wizard; }
    // Read fresh on each call, so a test can take a "before" copy and compare it after an action.
    QByteArray playlistBytes() const { return ReadFile(playlist); }

    // Selects the playlist, as the user does before adding.
    void selectPlaylist()
    {
        // Done with a real click, because the wizard opens a playlist only when a row is chosen;
        // the Rig does not select one on its own.
        ClickRow(wizard->playlists, 0);
        QCOMPARE(wizard->CurrentPlaylist(), playlist);
    }

    // "+" with the playlist selected.
    void startAdd()
    {
        // SpeedButton4 is the "+" button; pressing it shows the tabs (PageControl1) and captions
        // the action button "Add".
        selectPlaylist();
        Click(wizard->SpeedButton4);
        QVERIFY(wizard->PageControl1->isVisible());
        QCOMPARE(wizard->Button2->text(), QStringLiteral("Add"));
    }

    // Only the Stage6, Podnix and Joox tabs have a mode: RadioButton1/2, 4/3 and 6/5 are their
    // look-up/manual pairs, in that order. click() is used rather than setChecked so the button's
    // click handling runs and the fields get enabled or disabled. Other tabs just get made
    // current.
    void selectTab(int tab, bool lookup)
    {
        Twizzard &z = *wizard;
        z.PageControl1->setCurrentIndex(tab);
        if (tab == Twizzard::Stage6Tab)
            (lookup ? z.RadioButton1 : z.RadioButton2)->click();
        else if (tab == Twizzard::PodnixTab)
            (lookup ? z.RadioButton4 : z.RadioButton3)->click();
        else if (tab == Twizzard::JooxTab)
            (lookup ? z.RadioButton6 : z.RadioButton5)->click();
    }

    // Any tab other than Stage6 or Podnix yields the Joox field, so callers pass one of the three
    // look-up tabs.
    QLineEdit *pageField(int tab) const
    {
        return tab == Twizzard::Stage6Tab ? wizard->Stage6 : tab == Twizzard::PodnixTab ? wizard->podnix : wizard->joox;
    }

    // The tab's title, thumbnail and address fields are set directly with setText; no keystrokes
    // are sent.
    void fill(int tab, const QString &title, const QString &thumbnail, const QString &address)
    {
        const Twizzard::TabFields fields = wizard->fieldsOf(tab);
        fields.title->setText(title);
        fields.thumbnail->setText(thumbnail);
        fields.address->setText(address);
    }
};

// Three items, as the wizard writes them.
const QList<Item> kThreeItems = {
    {"Youtube clip", "http://www.youtube.test/watch?v=abc", "http://i.youtube.test/abc.jpg"},
    {"Stage6 clip", "http://video.stage6.test/1111111/.divx", "http://images.stage6.test/video_images/1111111t.jpg"},
    {"Podnix clip", "http://www.podnix.test/en/videos/play/5243.divx", "-"},
};

} // namespace

// Needed so Item can serve as a QTest column type; at global scope it still names the Item of the
// unnamed namespace above.
Q_DECLARE_METATYPE(Item)

class WizardItemsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void addOnManualTab_data();
    void addOnManualTab();
    void addAfterExistingItems();
    void addRefusedWithMessage_data();
    void addRefusedWithMessage();
    void plusWithoutPlaylist();
    void entryWithoutFileOpensNoPlaylist();
    void rowsChosenWithKeysAreClicks();
    void plusPreparesStage6Lookup();
    void addByLookup_data();
    void addByLookup();
    void lookupWritesNothing_data();
    void lookupWritesNothing();
    void changeItem_data();
    void changeItem();
    void editItemChoosesTab_data();
    void editItemChoosesTab();
    void captionRules();
    void onlinePlaylistIsReadOnly();
    void unusualValues_data();
    void unusualValues();

private:
    // One loopback server for every test; each test registers the pages it needs with serve().
    std::unique_ptr<LoopbackHttpServer> server;
    // Routes the application's requests through the server, so the sites' own host names reach
    // loopback.
    std::unique_ptr<ScopedApplicationProxy> viaServer;
};

void WizardItemsTest::initTestCase()
{
    server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server->isListening());
    // The proxy is created only after the server is known to be listening.
    viaServer = std::make_unique<ScopedApplicationProxy>(server->proxy());
}

void WizardItemsTest::init()
{
    // Restores the test host names before each test, so a test never inherits hosts changed by
    // another.
    SetSiteHosts(TestHosts());
    // Empties the server's request log, so requestCount and requests() count only the current
    // test's requests.
    server->clearRequests();
}

void WizardItemsTest::cleanupTestCase()
{
    // Torn down in reverse order of creation: the proxy first, then the server it points to, then
    // the site hosts.
    viaServer.reset();
    server.reset();
    ResetSiteHosts();
}

void WizardItemsTest::addOnManualTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("thumbnail");
    QTest::addColumn<QString>("address");
    QTest::addColumn<Item>("written");

    // An empty thumbnail is written as "-".
    QTest::newRow("youtube, no thumbnail")
        << int(Twizzard::YoutubeTab) << "My clip" << "" << "http://www.youtube.test/watch?v=abc"
        << Item{"My clip", "http://www.youtube.test/watch?v=abc", "-"};
    QTest::newRow("google video") << int(Twizzard::GoogleTab) << "G" << "http://g.test/t.jpg"
                                  << "http://video.google.test/videoplay?docid=1"
                                  << Item{"G", "http://video.google.test/videoplay?docid=1", "http://g.test/t.jpg"};
    QTest::newRow("dailymotion") << int(Twizzard::DailymotionTab) << "D" << "" << "http://www.dailymotion.test/video/x1"
                                 << Item{"D", "http://www.dailymotion.test/video/x1", "-"};
    QTest::newRow("guba") << int(Twizzard::GubaTab) << "Gu" << "" << "http://www.guba.test/watch/3"
                          << Item{"Gu", "http://www.guba.test/watch/3", "-"};
    QTest::newRow("other") << int(Twizzard::OtherTab) << "Local" << "" << "/home/user/clip.avi"
                           << Item{"Local", "/home/user/clip.avi", "-"};
    QTest::newRow("stage6 by hand") << int(Twizzard::Stage6Tab) << "S" << "http://images.stage6.test/video_images/1t.jpg"
                                    << "http://video.stage6.test/1/.divx"
                                    << Item{"S", "http://video.stage6.test/1/.divx",
                                            "http://images.stage6.test/video_images/1t.jpg"};
    QTest::newRow("podnix by hand") << int(Twizzard::PodnixTab) << "P" << "" << "http://www.podnix.test/en/videos/play/9.divx"
                                    << Item{"P", "http://www.podnix.test/en/videos/play/9.divx", "-"};
    // The manual Joox tab accepts any address, here a Stage6 media address, and writes it
    // unchanged.
    QTest::newRow("joox by hand") << int(Twizzard::JooxTab) << "J" << "" << "http://video.stage6.test/2/.divx"
                                  << Item{"J", "http://video.stage6.test/2/.divx", "-"};
    // &, < and > are escaped in every field that is written; the read-back checks in
    // addOnManualTab expect the unescaped text again.
    QTest::newRow("&, < and > escaped")
        << int(Twizzard::OtherTab) << "Tom & Jerry <3 > all" << "http://t.test/a.jpg?x=1&y=<2>"
        << "http://site.test/watch?v=1&list=<a>"
        << Item{"Tom &amp; Jerry &lt;3 &gt; all", "http://site.test/watch?v=1&amp;list=&lt;a&gt;",
                "http://t.test/a.jpg?x=1&amp;y=&lt;2&gt;"};
    // Text that already looks like an entity is escaped again: "&amp;" typed becomes "&amp;amp;"
    // in the file.
    QTest::newRow("entity text typed") << int(Twizzard::OtherTab) << "a &amp; b" << "" << "x"
                                       << Item{"a &amp;amp; b", "x", "-"};
}

void WizardItemsTest::addOnManualTab()
{
    QFETCH(int, tab);
    QFETCH(QString, title);
    QFETCH(QString, thumbnail);
    QFETCH(QString, address);
    QFETCH(Item, written);

    // An empty playlist, so the expected file is the one-item text of a playlist that started
    // empty.
    Rig rig;
    rig.startAdd();
    rig.selectTab(tab, false);
    rig.fill(tab, title, thumbnail, address);
    Click(rig.w().Button2);

    // No message box at all on a successful add.
    QCOMPARE(rig.boxes.texts, QStringList());
    QCOMPARE(rig.playlistBytes(), PlaylistText({written}));
    VERIFY_WELL_FORMED(rig.playlist);
    // Read back as typed; the editor closes and the button's next press changes.
    QCOMPARE(rig.w().items->count(), 1);
    QCOMPARE(rig.w().items->item(0)->text(), title);
    // ItemFiles and ItemPictures hold the values as typed, unescaped. An empty thumbnail comes
    // back as "-", matching what was written.
    QCOMPARE(rig.w().ItemFiles(), QStringList{address});
    QCOMPARE(rig.w().ItemPictures(), QStringList{thumbnail.isEmpty() ? QStringLiteral("-") : thumbnail});
    QCOMPARE(rig.w().Button2->text(), QStringLiteral("Edit"));
    QVERIFY(rig.w().PageControl1->isHidden());
    QVERIFY(rig.w().Button2->isHidden());
}

void WizardItemsTest::addAfterExistingItems()
{
    // Starts from the three-item text. The expected four-item text shows that the first item keeps
    // its four-blank indent and the new one is appended with two blanks, everything else
    // unchanged.
    Rig rig(PlaylistText(kThreeItems));
    rig.startAdd();
    rig.selectTab(Twizzard::YoutubeTab, false);
    rig.fill(Twizzard::YoutubeTab, "Fourth", "", "http://www.youtube.test/watch?v=4");
    Click(rig.w().Button2);

    QCOMPARE(rig.playlistBytes(),
             PlaylistText(kThreeItems + QList<Item>{{"Fourth", "http://www.youtube.test/watch?v=4", "-"}}));
    VERIFY_WELL_FORMED(rig.playlist);
    QCOMPARE(rig.w().items->count(), 4);
    QCOMPARE(rig.w().items->item(3)->text(), QStringLiteral("Fourth"));
}

void WizardItemsTest::addRefusedWithMessage_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("lookup");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("message");

    const QString podnixExample =
        QStringLiteral("Please fill in the Podnix Url Field like: http://www.podnix.test/en/videos/show/5243.html!");
    const QString jooxExample =
        QStringLiteral("Please fill in the Joox Url Field like: http://joox.test/cat/244/id/1263283!");

    // The address is filled, so only the missing title causes the refusal.
    QTest::newRow("youtube, no title") << int(Twizzard::YoutubeTab) << false << "" << "http://www.youtube.test/w"
                                       << "" << kFillIn;
    QTest::newRow("other, no address") << int(Twizzard::OtherTab) << false << "T" << "" << "" << kFillIn;
    // A title made only of blanks counts as empty.
    QTest::newRow("guba, blank title") << int(Twizzard::GubaTab) << false << "   " << "http://www.guba.test/w" << ""
                                       << kFillIn;
    QTest::newRow("stage6 by hand, no address") << int(Twizzard::Stage6Tab) << false << "T" << "" << "" << kFillIn;
    QTest::newRow("podnix by hand, no title") << int(Twizzard::PodnixTab) << false << "" << "x" << "" << kFillIn;
    QTest::newRow("joox by hand, no address") << int(Twizzard::JooxTab) << false << "T" << "" << "" << kFillIn;
    // The Stage6 look-up has its own message for an empty page field, unlike the Podnix and Joox
    // examples.
    QTest::newRow("stage6 lookup, no page") << int(Twizzard::Stage6Tab) << true << "" << "" << ""
                                            << QStringLiteral("Please Enter an Url!");
    QTest::newRow("podnix lookup, no page") << int(Twizzard::PodnixTab) << true << "" << "" << "" << podnixExample;
    // An address that is no Podnix video page would give a media address that names nothing.
    QTest::newRow("podnix lookup, other host") << int(Twizzard::PodnixTab) << true << "" << ""
                                               << "http://podnix.test/en/videos/show/5243.html" << podnixExample;
    // The page address has nothing between "show/" and ".html", so no video key can be taken from
    // it.
    QTest::newRow("podnix lookup, no video key") << int(Twizzard::PodnixTab) << true << "" << ""
                                                 << "http://www.podnix.test/en/videos/show/.html" << podnixExample;
    QTest::newRow("joox lookup, no page") << int(Twizzard::JooxTab) << true << "" << "" << "" << jooxExample;
}

void WizardItemsTest::addRefusedWithMessage()
{
    QFETCH(int, tab);
    QFETCH(bool, lookup);
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, page);
    QFETCH(QString, message);

    // Starts from three items, so an unchanged file shows that the refusal wrote nothing.
    Rig rig(PlaylistText(kThreeItems));
    const QByteArray before = rig.playlistBytes();
    rig.startAdd();
    rig.selectTab(tab, lookup);
    rig.fill(tab, title, "", address);
    // For look-up rows the page field is set after fill(), since in look-up mode that field, not
    // the manual ones, drives the action.
    if (lookup)
        rig.pageField(tab)->setText(page);
    Click(rig.w().Button2);

    QCOMPARE(rig.boxes.texts, QStringList{message});
    QCOMPARE(rig.playlistBytes(), before);
    // The refusal happens before any page is requested.
    QCOMPARE(server->requestCount(), 0);
    // The user can correct the fields and press again.
    QVERIFY(rig.w().PageControl1->isVisible());
    QVERIFY(rig.w().Button2->isVisible());
    QCOMPARE(rig.w().Button2->text(), QStringLiteral("Add"));
    // The title field still holds what was typed.
    QCOMPARE(rig.w().fieldsOf(tab).title->text(), title);
    if (lookup)
        QCOMPARE(rig.pageField(tab)->text(), page);
}

void WizardItemsTest::plusWithoutPlaylist()
{
    // No playlist row is chosen here, so "+" is enabled but has nothing to add to.
    Rig rig(PlaylistText(kThreeItems));
    QVERIFY(rig.w().SpeedButton4->isEnabled());
    Click(rig.w().SpeedButton4);

    QCOMPARE(rig.boxes.texts, QStringList{kSelectFirst});
    QVERIFY(rig.w().PageControl1->isHidden());
    QVERIFY(rig.w().Button2->isHidden());
    // A refused "+" leaves the caption at its initial "Edit".
    QCOMPARE(rig.w().Button2->text(), QStringLiteral("Edit"));
}

// Selecting a catalogue entry that names no playlist file opens none: the items of the
// playlist shown before go, and "+" and "Add" do what they do with no playlist selected
// instead of writing into that playlist.
void WizardItemsTest::entryWithoutFileOpensNoPlaylist()
{
    Rig rig(PlaylistText(kThreeItems));
    Twizzard &w = rig.w();
    // Adds a second catalogue entry with an empty file name; the FirstEntryIndent value is passed
    // through as it stands.
    QCOMPARE(AppendCatalogueEntry(rig.program + QStringLiteral("data/usertv.xml"), QString(),
                                  QStringLiteral("No file"), FirstEntryIndent::Wizard),
             ListFileResult::Saved);
    // Hiding and showing the window again makes the wizard list the catalogue anew; the count of 2
    // right after confirms the new entry is read.
    w.hide();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kLong));
    QCOMPARE(w.playlists->count(), 2);
    // Copied after the catalogue change and before the add, so the comparison at the end covers
    // only what the add attempt could do to the playlist.
    const QByteArray before = rig.playlistBytes();

    // An add begun on the playlist, then the entry without a file is selected.
    rig.startAdd();
    rig.selectTab(Twizzard::YoutubeTab, false);
    rig.fill(Twizzard::YoutubeTab, "T", "", "http://www.youtube.test/watch?v=x");
    ClickRow(w.playlists, 1);
    // Choosing that entry shows exactly one box, and its text names the missing file.
    QCOMPARE(rig.boxes.texts.size(), 1);
    QVERIFY2(rig.boxes.texts.first().contains("names no playlist file"), qPrintable(rig.boxes.texts.first()));
    QCOMPARE(w.CurrentPlaylist(), QString());
    QCOMPARE(w.items->count(), 0);
    QVERIFY(w.ItemFiles().isEmpty());
    QVERIFY(w.PageControl1->isHidden());
    QVERIFY(w.Button2->isHidden());

    // The action button, still captioned "Add", and "+" write nothing and say why.
    QCOMPARE(w.Button2->text(), QStringLiteral("Add"));
    // Called directly because the button is hidden, and Click's visibility check would fail on it.
    w.Button2Click();
    Click(w.SpeedButton4);
    // mid(1) skips the first box; the direct action and "+" each show kSelectFirst once.
    QCOMPARE(rig.boxes.texts.mid(1), (QStringList{kSelectFirst, kSelectFirst}));
    QVERIFY(w.PageControl1->isHidden());
    QCOMPARE(rig.playlistBytes(), before);

    // Selecting the playlist again opens it as before.
    ClickRow(w.playlists, 0);
    QCOMPARE(w.CurrentPlaylist(), rig.playlist);
    // The three items come back, so choosing the empty entry did not harm the playlist.
    QCOMPARE(w.items->count(), 3);
}

// Moving the highlight with the arrow keys chooses the row as a click does: the playlist
// shown and the item in the editor are the highlighted ones, so "Edit" and "+" write where
// the user sees the choice.
void WizardItemsTest::rowsChosenWithKeysAreClicks()
{
    Rig rig(PlaylistText(kThreeItems));
    Twizzard &w = rig.w();
    // A second playlist with one item, listed as the catalogue's second entry after the wizard is
    // shown again.
    const QString second = rig.program + QStringLiteral("lists/second.vsl");
    const QList<Item> secondItems = {{"Other clip", "http://www.youtube.test/watch?v=zzz", "-"}};
    QVERIFY(WriteFile(second, PlaylistText(secondItems)));
    QCOMPARE(AppendCatalogueEntry(rig.program + QStringLiteral("data/usertv.xml"), second, QStringLiteral("second"),
                                  FirstEntryIndent::Wizard),
             ListFileResult::Saved);
    w.hide();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kLong));
    QCOMPARE(w.playlists->count(), 2);
    const QByteArray firstBefore = rig.playlistBytes();

    // An item chosen with a click, the next one with the Down key: the editor shows the
    // second one, and "Edit" without a change writes its own fields back.
    rig.selectPlaylist();
    ClickRow(w.items, 0);
    // The first item is a YouTube item, so its title appears in the YouTube tab's title field.
    QCOMPARE(w.youtubeti->text(), QStringLiteral("Youtube clip"));
    // Down moves the current row to the Stage6 item. Its title appearing in Stage6ti shows that
    // the editor switched to that item and its tab without a click.
    QTest::keyClick(w.items, Qt::Key_Down);
    QCOMPARE(w.items->currentRow(), 1);
    QCOMPARE(w.Stage6ti->text(), QStringLiteral("Stage6 clip"));
    // Pressing "Edit" with fields unchanged rewrites the item with the same text, so the file's
    // bytes stay identical.
    Click(w.Button2);
    QCOMPARE(rig.boxes.texts, QStringList());
    QCOMPARE(rig.playlistBytes(), firstBefore);

    // The second playlist chosen with the Down key is the one shown and added to.
    QTest::keyClick(w.playlists, Qt::Key_Down);
    QCOMPARE(w.playlists->currentRow(), 1);
    QCOMPARE(w.CurrentPlaylist(), second);
    QCOMPARE(w.items->count(), 1);
    Click(w.SpeedButton4);
    rig.selectTab(Twizzard::YoutubeTab, false);
    rig.fill(Twizzard::YoutubeTab, "Added", "", "http://www.youtube.test/watch?v=new");
    Click(w.Button2);
    QCOMPARE(rig.boxes.texts, QStringList());
    // The first playlist is untouched; the add went only to the second file.
    QCOMPARE(rig.playlistBytes(), firstBefore);
    QCOMPARE(ReadFile(second),
             PlaylistText({secondItems[0], {"Added", "http://www.youtube.test/watch?v=new", "-"}}));
}

void WizardItemsTest::plusPreparesStage6Lookup()
{
    Rig rig(PlaylistText(kThreeItems));
    rig.selectPlaylist();
    // Whatever an earlier item left in the tabs is gone; the look-up tabs keep their mode.
    ClickRow(rig.w().items, 2); // the Podnix item: its tab in manual mode
    // Showing the Podnix item put the Podnix tab in manual mode.
    QVERIFY(rig.w().RadioButton3->isChecked());
    // Text left in three different tabs, to check that "+" empties them all.
    rig.w().youtubeti->setText("left over");
    rig.w().joox->setText("http://joox.test/id/1");
    rig.w().Stage6ti->setText("old");

    Click(rig.w().SpeedButton4);
    Twizzard &w = rig.w();
    QVERIFY(w.PageControl1->isVisible());
    QVERIFY(w.Button2->isVisible());
    // "+" always opens on the Stage6 tab in look-up mode.
    QCOMPARE(w.PageControl1->currentIndex(), int(Twizzard::Stage6Tab));
    QCOMPARE(w.Button2->text(), QStringLiteral("Add"));
    QVERIFY(w.RadioButton1->isChecked());
    QVERIFY(w.Stage6->isEnabled());
    // The Stage6 page field is prefilled with the Stage6 site's address from the test hosts.
    QCOMPARE(w.Stage6->text(), QStringLiteral("http://stage6.site.test/"));
    // In look-up mode the Stage6 title, thumbnail and address fields are disabled.
    for (QLineEdit *field : {w.Stage6ti, w.Stage6th, w.stage6url})
        QVERIFY(!field->isEnabled());
    // Relies on the tab constants running without gaps from Stage6Tab to OtherTab, so every tab's
    // fields are checked.
    for (int tab = Twizzard::Stage6Tab; tab <= Twizzard::OtherTab; ++tab) {
        const Twizzard::TabFields fields = w.fieldsOf(tab);
        QVERIFY(fields.title->text().isEmpty());
        QVERIFY(fields.thumbnail->text().isEmpty());
        QVERIFY(fields.address->text().isEmpty());
    }
    QVERIFY(w.podnix->text().isEmpty());
    QVERIFY(w.joox->text().isEmpty());
    // The Podnix tab stays in manual mode, as the Podnix item left it, and the Joox tab stays in
    // look-up mode.
    QVERIFY(w.RadioButton3->isChecked());
    QVERIFY(w.RadioButton6->isChecked());
}

void WizardItemsTest::addByLookup_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("served");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Item>("written");
    QTest::addColumn<QString>("shownTitle");

    QTest::newRow("stage6") << int(Twizzard::Stage6Tab) << "http://stage6.site.test/user/a/video/1263283/clip"
                            << "http://stage6.site.test/user/a/video/1263283/clip" << Stage6Page("1263283", "Clip name")
                            << Item{"Clip name", "http://video.stage6.test/1263283/.divx",
                                    "http://images.stage6.test/video_images/1263283t.jpg"}
                            << "Clip name";
    // The page's title text is taken as it stands and escaped again for the file, while the list
    // shows it as it stood on the page.
    QTest::newRow("stage6 title with an entity")
        << int(Twizzard::Stage6Tab) << "http://stage6.site.test/video/42" << "http://stage6.site.test/video/42"
        << Stage6Page("4242424", "Tom &amp; Jerry")
        << Item{"Tom &amp;amp; Jerry", "http://video.stage6.test/4242424/.divx",
                "http://images.stage6.test/video_images/4242424t.jpg"}
        << "Tom &amp; Jerry";
    // The key 5243 from ".../show/5243.html" gives ".../play/5243.divx" on the www host. The
    // written title begins with a blank; the list shows it without one.
    QTest::newRow("podnix") << int(Twizzard::PodnixTab) << "http://www.podnix.test/en/videos/show/5243.html"
                            << "http://www.podnix.test/en/videos/show/5243.html" << PodnixPage("My holiday")
                            << Item{" My holiday", "http://www.podnix.test/en/videos/play/5243.divx", "-"}
                            << "My holiday";
    // A page on the beta host still gives a media address on the www host.
    QTest::newRow("podnix beta") << int(Twizzard::PodnixTab) << "http://beta.podnix.test/en/videos/show/77.html"
                                 << "http://beta.podnix.test/en/videos/show/77.html" << PodnixPage("Beta clip")
                                 << Item{" Beta clip", "http://www.podnix.test/en/videos/play/77.divx", "-"}
                                 << "Beta clip";
    // Adding takes the page's own number for both addresses.
    QTest::newRow("joox") << int(Twizzard::JooxTab) << "http://joox.test/cat/244/id/1263283"
                          << "http://stage6.site.test/video/1263283" << Stage6Page("7777777", "Joox clip")
                          << Item{"Joox clip", "http://video.stage6.test/7777777/.divx",
                                  "http://images.stage6.test/video_images/7777777t.jpg"}
                          << "Joox clip";
}

void WizardItemsTest::addByLookup()
{
    QFETCH(int, tab);
    QFETCH(QString, page);
    QFETCH(QString, served);
    QFETCH(QByteArray, body);
    QFETCH(Item, written);
    QFETCH(QString, shownTitle);

    // Registered before the Rig exists, so the page is already served when the look-up asks for
    // it.
    server->serve(served, HttpResponse::text(body));
    Rig rig;
    rig.startAdd();
    rig.selectTab(tab, true);
    rig.pageField(tab)->setText(page);
    Click(rig.w().Button2);

    QCOMPARE(rig.boxes.texts, QStringList());
    QCOMPARE(server->requestCount(), 1);
    // Host plus path must equal the served address without its scheme; for the Joox row that is
    // the Stage6 host.
    QCOMPARE(server->requests().at(0).host + server->requests().at(0).path, QString(served).remove("http://"));
    QCOMPARE(rig.playlistBytes(), PlaylistText({written}));
    VERIFY_WELL_FORMED(rig.playlist);
    QCOMPARE(rig.w().items->count(), 1);
    QCOMPARE(rig.w().items->item(0)->text(), shownTitle);
    QCOMPARE(rig.w().Button2->text(), QStringLiteral("Edit"));
    QVERIFY(rig.w().PageControl1->isHidden());
    // After a Podnix or Joox add the page field is emptied; the Stage6 field is allowed to keep
    // its text.
    QVERIFY(rig.w().podnix->text().isEmpty() || tab == Twizzard::Stage6Tab);
    QVERIFY(rig.w().joox->text().isEmpty() || tab == Twizzard::Stage6Tab);
}

void WizardItemsTest::lookupWritesNothing_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("served");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // a part of the one message shown

    const QString stage6 = QStringLiteral("http://stage6.site.test/video/1263283");
    const QString podnix = QStringLiteral("http://www.podnix.test/en/videos/show/5243.html");
    const QString joox = QStringLiteral("http://joox.test/cat/244/id/1263283");

    // Renaming the closing tag removes the title's end marker; renaming the parameter removes the
    // number's start marker.
    QByteArray noTitle = Stage6Page("1263283", "Clip");
    noTitle.replace("</h1>", "</h2>");
    QByteArray noNumber = Stage6Page("1263283", "Clip");
    noNumber.replace("video_id=", "video=");
    QTest::newRow("stage6 page without title") << int(Twizzard::Stage6Tab) << stage6 << stage6 << 200 << noTitle
                                               << "the page shows no video title";
    QTest::newRow("stage6 page without number") << int(Twizzard::Stage6Tab) << stage6 << stage6 << 200 << noNumber
                                                << "the page shows no video number";
    // The markers are present, but nothing lies between them.
    QTest::newRow("stage6 page with empty title") << int(Twizzard::Stage6Tab) << stage6 << stage6 << 200
                                                  << Stage6Page("1263283", "") << "the video's title on the page is empty";
    // For an error status the message carries the HTTP status line.
    QTest::newRow("stage6 404") << int(Twizzard::Stage6Tab) << stage6 << stage6 << 404 << QByteArray()
                                << "HTTP/1.1 404";
    // A binary page within the page client's size limit is refused as not text; 20 MB is
    // not even read.
    QTest::newRow("stage6 1 MB of binary") << int(Twizzard::Stage6Tab) << stage6 << stage6 << 200
                                           << BinaryWithStage6Markers(1024 * 1024) << "the page is not text";
    QTest::newRow("stage6 20 MB of binary") << int(Twizzard::Stage6Tab) << stage6 << stage6 << 200
                                            << BinaryWithStage6Markers(20 * 1024 * 1024) << "is larger than";
    // The <title> lacks the "Podnix.test - " prefix.
    QTest::newRow("podnix page of another site")
        << int(Twizzard::PodnixTab) << podnix << podnix << 200
        << QByteArray("<html><head><title>Videos.test - My holiday</title></head></html>")
        << "the page is not a podnix.test video page";
    QTest::newRow("podnix 500") << int(Twizzard::PodnixTab) << podnix << podnix << 500 << QByteArray()
                                << "HTTP/1.1 500";
    // The Joox look-up asks for the Stage6 page, and that page answers 404.
    QTest::newRow("joox 404") << int(Twizzard::JooxTab) << joox << stage6 << 404 << QByteArray() << "HTTP/1.1 404";
    QTest::newRow("joox page without title") << int(Twizzard::JooxTab) << joox << stage6 << 200 << noTitle
                                             << "the page shows no video title";
}

void WizardItemsTest::lookupWritesNothing()
{
    QFETCH(int, tab);
    QFETCH(QString, page);
    QFETCH(QString, served);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    // Every 200 page is served as application/octet-stream, including the text pages. Since those
    // still get content-specific messages, the "not text" refusal must rest on the bytes, not on
    // the declared type.
    server->serve(served, status == 200 ? HttpResponse::text(body, "application/octet-stream")
                                        : HttpResponse::error(status));
    Rig rig(PlaylistText(kThreeItems));
    const QByteArray before = rig.playlistBytes();
    rig.startAdd();
    rig.selectTab(tab, true);
    rig.pageField(tab)->setText(page);
    Click(rig.w().Button2);

    // Exactly one request even in the 20 MB case: the page is asked for once and the look-up stops
    // there.
    QCOMPARE(server->requestCount(), 1);
    QCOMPARE(rig.boxes.texts.size(), 1);
    // Only part of the message is checked, because the full box text carries more, such as the
    // status line or a size.
    QVERIFY2(rig.boxes.texts.at(0).contains(message), qPrintable(rig.boxes.texts.at(0)));
    QCOMPARE(rig.playlistBytes(), before);
    QCOMPARE(rig.w().items->count(), 3);
    // The add stays open with what the user typed.
    QCOMPARE(rig.w().Button2->text(), QStringLiteral("Add"));
    QVERIFY(rig.w().PageControl1->isVisible());
    QCOMPARE(rig.pageField(tab)->text(), page);
}

void WizardItemsTest::changeItem_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("lookup");
    QTest::addColumn<QStringList>("fields"); // title, thumbnail, address, page address
    QTest::addColumn<QString>("served");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Item>("written");       // no title: the file stays as it was
    QTest::addColumn<QString>("message");

    const QString stage6Page = QStringLiteral("http://stage6.site.test/video/3333333");
    const QString podnixPage = QStringLiteral("http://www.podnix.test/en/videos/show/5243.html");
    const QString jooxStage6 = QStringLiteral("http://stage6.site.test/video/1263283");
    // A default Item with an empty title marks the rows where the file must stay byte for byte as
    // it was.
    const Item unchanged;

    // An empty thumbnail is again written as "-" when an item is changed.
    QTest::newRow("youtube, thumbnail made -")
        << int(Twizzard::YoutubeTab) << false << QStringList{"Y2", "", "http://www.youtube.test/watch?v=new", ""}
        << "" << QByteArray() << Item{"Y2", "http://www.youtube.test/watch?v=new", "-"} << "";
    QTest::newRow("other, no address") << int(Twizzard::OtherTab) << false << QStringList{"T", "", "", ""} << ""
                                       << QByteArray() << unchanged << kFillIn;
    QTest::newRow("stage6 by hand") << int(Twizzard::Stage6Tab) << false
                                    << QStringList{"New & title", "", "http://video.stage6.test/2/.divx", ""} << ""
                                    << QByteArray()
                                    << Item{"New &amp; title", "http://video.stage6.test/2/.divx", "-"} << "";
    // Without a title the Stage6, Podnix and Joox tabs change nothing, and say nothing.
    QTest::newRow("stage6 by hand, no title") << int(Twizzard::Stage6Tab) << false
                                              << QStringList{"", "", "http://video.stage6.test/2/.divx", ""} << ""
                                              << QByteArray() << unchanged << "";
    QTest::newRow("stage6 lookup") << int(Twizzard::Stage6Tab) << true << QStringList{"", "", "", stage6Page}
                                   << stage6Page << Stage6Page("3333333", "Looked up")
                                   << Item{"Looked up", "http://video.stage6.test/3333333/.divx",
                                           "http://images.stage6.test/video_images/3333333t.jpg"}
                                   << "";
    // Without either marker, the change reports that it could not read a video and writes nothing.
    QTest::newRow("stage6 lookup, page without markers")
        << int(Twizzard::Stage6Tab) << true << QStringList{"", "", "", stage6Page} << stage6Page
        << QByteArray("<html><body>Not found</body></html>") << unchanged << "could not read a video";
    QTest::newRow("podnix lookup") << int(Twizzard::PodnixTab) << true << QStringList{"", "", "", podnixPage}
                                   << podnixPage << PodnixPage("My holiday")
                                   << Item{" My holiday", "http://www.podnix.test/en/videos/play/5243.divx", "-"} << "";
    // At change time the Podnix tab uses its own message for an empty page field, different from
    // the example shown when adding.
    QTest::newRow("podnix lookup, no page") << int(Twizzard::PodnixTab) << true << QStringList{"", "", "", ""} << ""
                                            << QByteArray() << unchanged
                                            << QStringLiteral("Please Fill In The Podnix Url Field!");
    QTest::newRow("podnix by hand") << int(Twizzard::PodnixTab) << false << QStringList{"P", "", "addr", ""} << ""
                                    << QByteArray() << Item{"P", "addr", "-"} << "";
    // Changing takes the media address's number from the Joox address, the thumbnail's
    // from the page.
    QTest::newRow("joox lookup") << int(Twizzard::JooxTab) << true
                                 << QStringList{"", "", "", "http://joox.test/cat/244/id/1263283"} << jooxStage6
                                 << Stage6Page("7777777", "Joox clip")
                                 << Item{"Joox clip", "http://video.stage6.test/1263283/.divx",
                                         "http://images.stage6.test/video_images/7777777t.jpg"}
                                 << "";
    QTest::newRow("joox lookup, no page") << int(Twizzard::JooxTab) << true << QStringList{"", "", "", ""} << ""
                                          << QByteArray() << unchanged
                                          << QStringLiteral("Please Fill In The Joox Url Field!");
    // Thumbnail and address are filled, but with no title the Joox tab changes nothing.
    QTest::newRow("joox by hand, no title") << int(Twizzard::JooxTab) << false << QStringList{"", "t", "a", ""} << ""
                                            << QByteArray() << unchanged << "";
}

void WizardItemsTest::changeItem()
{
    QFETCH(int, tab);
    QFETCH(bool, lookup);
    QFETCH(QStringList, fields);
    QFETCH(QString, served);
    QFETCH(QByteArray, body);
    QFETCH(Item, written);
    QFETCH(QString, message);

    // Only rows that look up a page register one; the others must make no request.
    if (!served.isEmpty())
        server->serve(served, HttpResponse::text(body));
    Rig rig(PlaylistText(kThreeItems));
    const QByteArray before = rig.playlistBytes();
    rig.selectPlaylist();
    // Row 1 is the Stage6 item; choosing it shows the editor with the "Edit" caption.
    ClickRow(rig.w().items, 1);
    QCOMPARE(rig.w().Button2->text(), QStringLiteral("Edit"));
    QVERIFY(rig.w().Button2->isVisible());
    // The tab is switched after the item is chosen; the change is written from the fields of the
    // tab chosen here.
    rig.selectTab(tab, lookup);
    rig.fill(tab, fields[0], fields[1], fields[2]);
    if (lookup)
        rig.pageField(tab)->setText(fields[3]);
    Click(rig.w().Button2);

    if (message.isEmpty())
        QCOMPARE(rig.boxes.texts, QStringList());
    else
        QVERIFY2(rig.boxes.texts.size() == 1 && rig.boxes.texts[0].contains(message), qPrintable(rig.boxes.texts.join('|')));

    // Rows without a written title end here: the file is unchanged and the editor stays open.
    if (written.title.isEmpty()) {
        QCOMPARE(rig.playlistBytes(), before);
        QVERIFY(rig.w().PageControl1->isVisible());
        return;
    }
    // Item 1's lines replaced in place; the others are as they were.
    QCOMPARE(rig.playlistBytes(), PlaylistText({kThreeItems[0], written, kThreeItems[2]}));
    VERIFY_WELL_FORMED(rig.playlist);
    QCOMPARE(rig.w().items->count(), 3);
    QVERIFY(rig.w().PageControl1->isHidden());
    QCOMPARE(rig.w().Button2->text(), QStringLiteral("Edit"));
    // A change by look-up on the Podnix or Joox tab leaves that tab in manual mode with an
    // empty page-address field.
    if (lookup && tab == Twizzard::PodnixTab) {
        QVERIFY(rig.w().RadioButton3->isChecked());
        QVERIFY(rig.w().podnixti->isEnabled());
        QVERIFY(!rig.w().podnix->isEnabled());
        QVERIFY(rig.w().podnix->text().isEmpty());
    }
    if (lookup && tab == Twizzard::JooxTab) {
        QVERIFY(rig.w().RadioButton5->isChecked());
        QVERIFY(rig.w().jooxti->isEnabled());
        QVERIFY(!rig.w().joox->isEnabled());
        QVERIFY(rig.w().joox->text().isEmpty());
    }
}

void WizardItemsTest::editItemChoosesTab_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("tab");

    // The Stage6 media address chooses the Stage6 tab.
    QTest::newRow("stage6 media") << "http://video.stage6.test/1234567/.divx" << int(Twizzard::Stage6Tab);
    QTest::newRow("youtube") << "http://www.youtube.test/watch?v=abc" << int(Twizzard::YoutubeTab);
    QTest::newRow("google video") << "http://video.google.test/videoplay?docid=1" << int(Twizzard::GoogleTab);
    QTest::newRow("dailymotion") << "http://www.dailymotion.test/video/x1" << int(Twizzard::DailymotionTab);
    QTest::newRow("guba") << "http://www.guba.test/watch/3" << int(Twizzard::GubaTab);
    QTest::newRow("podnix") << "http://www.podnix.test/en/videos/play/5243.divx" << int(Twizzard::PodnixTab);
    QTest::newRow("joox") << "http://www.joox.test/cat/244/id/1263283" << int(Twizzard::JooxTab);
    // An address holding both a YouTube and a Stage6 media address goes to the Stage6 tab.
    QTest::newRow("stage6 marker before youtube")
        << "http://www.youtube.test/watch?next=http://video.stage6.test/1/.divx" << int(Twizzard::Stage6Tab);
    QTest::newRow("none") << "/home/user/videos/clip.avi" << int(Twizzard::OtherTab);
    // The https form of a YouTube address is not recognised and falls to the Other tab.
    QTest::newRow("https youtube") << "https://www.youtube.test/watch?v=abc" << int(Twizzard::OtherTab);
}

void WizardItemsTest::editItemChoosesTab()
{
    QFETCH(QString, address);
    QFETCH(int, tab);

    // PlaylistText writes fields as given, so & is escaped here to make valid file text; the
    // fields are expected to show the unescaped address.
    const Item picked{"Picked", QString(address).replace("&", "&amp;"), "http://thumbs.test/p.jpg"};
    Rig rig(PlaylistText({kThreeItems[0], picked}));
    rig.selectPlaylist();
    // The look-up tabs are in look-up mode until an item of theirs is shown.
    rig.w().RadioButton1->click();
    QVERIFY(rig.w().RadioButton4->isChecked() && rig.w().RadioButton6->isChecked());
    // Leftover text in the Other tab and in the Podnix page field must be cleared when the item is
    // shown.
    rig.w().otherti->setText("left over");
    rig.w().podnix->setText("left over");
    ClickRow(rig.w().items, 1);

    Twizzard &w = rig.w();
    QVERIFY(w.PageControl1->isVisible());
    QVERIFY(w.Button2->isVisible());
    QCOMPARE(w.PageControl1->currentIndex(), tab);
    const Twizzard::TabFields fields = w.fieldsOf(tab);
    QCOMPARE(fields.title->text(), QStringLiteral("Picked"));
    QCOMPARE(fields.thumbnail->text(), QStringLiteral("http://thumbs.test/p.jpg"));
    QCOMPARE(fields.address->text(), address);
    // The Other tab's title field must be empty unless the item itself was shown on that tab.
    if (tab != Twizzard::OtherTab)
        QVERIFY(w.otherti->text().isEmpty());
    QVERIFY(w.podnix->text().isEmpty());
    // Stage6, Podnix and Joox show the item in manual mode.
    if (tab == Twizzard::Stage6Tab || tab == Twizzard::PodnixTab || tab == Twizzard::JooxTab) {
        // The manual radio button of the chosen look-up tab.
        QRadioButton *manual = tab == Twizzard::Stage6Tab ? w.RadioButton2
                               : tab == Twizzard::PodnixTab ? w.RadioButton3
                                                            : w.RadioButton5;
        QVERIFY(manual->isChecked());
        QVERIFY(fields.title->isEnabled() && fields.thumbnail->isEnabled() && fields.address->isEnabled());
        // In manual mode the page field is disabled.
        QVERIFY(!rig.pageField(tab)->isEnabled());
    }
    QCOMPARE(w.Button2->text(), QStringLiteral("Edit"));
    // Showing an item never opens a message box.
    QCOMPARE(rig.boxes.texts, QStringList());
}

void WizardItemsTest::captionRules()
{
    Rig rig(PlaylistText(kThreeItems));
    Twizzard &w = rig.w();
    QCOMPARE(w.Button2->text(), QStringLiteral("Edit"));

    // A failed add keeps "Add".
    rig.startAdd();
    rig.selectTab(Twizzard::YoutubeTab, false);
    Click(w.Button2);
    QCOMPARE(rig.boxes.texts, QStringList{kFillIn});
    QCOMPARE(w.Button2->text(), QStringLiteral("Add"));

    // Selecting an item does not change the caption: pressing then adds a new item made
    // from the item shown.
    ClickRow(w.items, 0);
    QCOMPARE(w.PageControl1->currentIndex(), int(Twizzard::YoutubeTab));
    QCOMPARE(w.Button2->text(), QStringLiteral("Add"));
    Click(w.Button2);
    // A copy of the first item is appended as a fourth item, and the original first item stays in
    // place.
    QCOMPARE(rig.playlistBytes(), PlaylistText(kThreeItems + QList<Item>{kThreeItems[0]}));
    VERIFY_WELL_FORMED(rig.playlist);
    // A successful add sets the caption back to "Edit".
    QCOMPARE(w.Button2->text(), QStringLiteral("Edit"));

    // "+" makes it "Add" again.
    Click(w.SpeedButton4);
    QCOMPARE(w.Button2->text(), QStringLiteral("Add"));
}

void WizardItemsTest::onlinePlaylistIsReadOnly()
{
    // The server offers the three-item playlist as an online list.
    server->serve("/list.vsl", HttpResponse::text(PlaylistText(kThreeItems), "application/xml"));
    Rig rig(PlaylistText(kThreeItems));
    Twizzard &w = rig.w();

    // An add begun on the local list, then the online list is shown.
    rig.startAdd();
    rig.selectTab(Twizzard::YoutubeTab, false);
    rig.fill(Twizzard::YoutubeTab, "T", "", "http://www.youtube.test/watch?v=x");
    // Loaded by its address instead of a catalogue row; the wait covers the request that fetches
    // the list.
    const QString online = server->url("/list.vsl");
    w.loadItems(online);
    QTRY_VERIFY_WITH_TIMEOUT(!w.RequestUnderWay(), kLong);
    QVERIFY(w.OnlineList());
    QCOMPARE(w.items->count(), 3);
    // "+" and SpeedButton3 are disabled for an online list.
    QVERIFY(!w.SpeedButton4->isEnabled());
    QVERIFY(!w.SpeedButton3->isEnabled());
    // A snapshot of the whole program folder, catalogue included, so any write at all is caught.
    const QMap<QString, QByteArray> before = Snapshot(rig.dir.path());
    const int requestsBefore = server->requestCount();

    // Its items are shown, but the action button stays hidden.
    ClickRow(w.items, 1);
    QVERIFY(w.PageControl1->isVisible());
    QCOMPARE(w.PageControl1->currentIndex(), int(Twizzard::Stage6Tab));
    QVERIFY(w.Button2->isHidden());
    // A bare mouse click without Click's wait; pressing the disabled "+" must not bring the action
    // button back.
    QTest::mouseClick(w.SpeedButton4, Qt::LeftButton);
    QVERIFY(w.Button2->isHidden());

    // And the action itself writes nothing, in either mode.
    w.Button2->setText(QStringLiteral("Add"));
    w.Button2Click();
    rig.selectTab(Twizzard::Stage6Tab, true);
    w.Stage6->setText("http://stage6.site.test/video/1");
    w.Button2Click();
    // Then the edit path, with filled Other-tab fields.
    w.Button2->setText(QStringLiteral("Edit"));
    rig.selectTab(Twizzard::OtherTab, false);
    rig.fill(Twizzard::OtherTab, "T", "", "x");
    w.Button2Click();

    QCOMPARE(Snapshot(rig.dir.path()), before);
    // Even the look-up did not ask for any page.
    QCOMPARE(server->requestCount(), requestsBefore);
    QCOMPARE(rig.boxes.texts, QStringList());
    // The online list stays the current playlist after all of this.
    QCOMPARE(w.CurrentPlaylist(), online);
}

void WizardItemsTest::unusualValues_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("writtenTitle");
    QTest::addColumn<QString>("writtenAddress");

    const QString longTitle = QString(10000, QLatin1Char('t'));
    // 17 characters of prefix plus 9983 make an address of 10000 characters.
    const QString longAddress = "http://site.test/" + QString(9983, QLatin1Char('a'));
    // Line breaks are removed outright, not turned into blanks: "First\nsecond\r\nthird\r" becomes
    // "Firstsecondthird".
    QTest::newRow("line breaks") << "First\nsecond\r\nthird\r" << "http://site.test/a\nb"
                                 << "Firstsecondthird" << "http://site.test/ab";
    QTest::newRow("10,000 characters") << longTitle << longAddress << longTitle << longAddress;
    QString escapes;
    // 2000 repeats of four characters: 8000 characters, 2000 of them line breaks.
    for (int i = 0; i < 2000; ++i)
        escapes += QStringLiteral("&<>\n");
    // The expected text removes the line breaks first, then replaces & before < and >, so the
    // ampersands in "&lt;" and "&gt;" are not escaped a second time.
    QTest::newRow("10,000 characters to escape")
        << escapes << "x" << QString(escapes).remove('\n').replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        << "x";
}

void WizardItemsTest::unusualValues()
{
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, writtenTitle);
    QFETCH(QString, writtenAddress);

    // Added at the end, then written over the middle item: the other items stay whole.
    Rig rig(PlaylistText(kThreeItems));
    // Added on the Other tab, which accepts any title and address.
    rig.startAdd();
    rig.selectTab(Twizzard::OtherTab, false);
    rig.fill(Twizzard::OtherTab, title, "", address);
    QCOMPARE(rig.w().otherti->text(), title); // the field takes the value whole
    Click(rig.w().Button2);
    QCOMPARE(rig.boxes.texts, QStringList());
    QCOMPARE(rig.playlistBytes(), PlaylistText(kThreeItems + QList<Item>{{writtenTitle, writtenAddress, "-"}}));
    VERIFY_WELL_FORMED(rig.playlist);
    QCOMPARE(rig.w().items->count(), 4);

    // Row 1 is the Stage6 item. It is rewritten from the Other tab with the address also used as
    // thumbnail, so its picture is expected to equal the written address.
    ClickRow(rig.w().items, 1);
    rig.selectTab(Twizzard::OtherTab, false);
    rig.fill(Twizzard::OtherTab, title, address, address);
    Click(rig.w().Button2);
    QCOMPARE(rig.boxes.texts, QStringList());
    QCOMPARE(rig.playlistBytes(),
             PlaylistText({kThreeItems[0], {writtenTitle, writtenAddress, writtenAddress}, kThreeItems[2],
                           {writtenTitle, writtenAddress, "-"}}));
    VERIFY_WELL_FORMED(rig.playlist);
    QCOMPARE(rig.w().items->count(), 4);
    // The third item in memory still holds the Podnix item's address, so the change replaced only
    // row 1.
    QCOMPARE(rig.w().ItemFiles().at(2), kThreeItems[2].filename);
}

QTEST_MAIN(WizardItemsTest)
#include "tst_wizarditems.moc"
