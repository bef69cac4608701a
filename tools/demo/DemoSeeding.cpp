#include "DemoSeeding.h"

#include "platform/ProgramError.h"
#include "settings/ListFiles.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace DemoSeeding {

namespace {

const QString kSection = QStringLiteral("demo");
const QString kSeeded = QStringLiteral("seeded");       // the demo was written
const QString kUsersOwn = QStringLiteral("users-own");  // the list had the user's entries

enum class ListState { Empty, HasEntries };

// A list is empty when its file is missing or is a list with the given root and no child
// element. Anything else, also a file that is no XML, counts as the user's.
ListState stateOf(const QString &file, const QString &rootName)
{
    QFile f(file);
    if (!f.exists())
        return ListState::Empty;
    if (!f.open(QIODevice::ReadOnly))
        return ListState::HasEntries;
    QXmlStreamReader xml(&f);
    if (!xml.readNextStartElement() || xml.name() != rootName)
        return ListState::HasEntries;
    if (xml.readNextStartElement())
        return ListState::HasEntries;
    return xml.hasError() ? ListState::HasEntries : ListState::Empty;
}

bool saved(ListFileResult result)
{
    return result == ListFileResult::Saved || result == ListFileResult::Unchanged;
}

// Seeds one list unless it was decided before; remembers the decision.
class ListSeeder
{
public:
    ListSeeder(TIniFile &state, Outcome &outcome)
        : state_(state)
        , outcome_(outcome)
    {
    }

    // False after an error (recorded in the outcome).
    template <typename Write>
    bool seed(const QString &key, const QString &caption, const QString &file, const QString &rootName,
              Write write)
    {
        // The program makes its list files at its first start, so a missing file means a
        // new program folder (one built again from scratch, say): that one gets the demo.
        const QString decided = state_.ReadString(kSection, key, QString()).trimmed();
        if (!decided.isEmpty() && QFileInfo::exists(file)) {
            outcome_.notes << caption + QStringLiteral(": given the demo before, left as it is");
            return true;
        }
        if (stateOf(file, rootName) == ListState::HasEntries) {
            outcome_.notes << caption + QStringLiteral(": has entries of its own, left as it is");
            return remember(key, kUsersOwn);
        }
        QString error;
        if (!write(error)) {
            outcome_.error = caption + QStringLiteral(": ") + error;
            return false;
        }
        outcome_.seeded << caption;
        return remember(key, kSeeded);
    }

private:
    bool remember(const QString &key, const QString &value)
    {
        if (state_.WriteString(kSection, key, value))
            return true;
        outcome_.error = QStringLiteral("cannot write %1: %2").arg(state_.FileName(), state_.LastError());
        return false;
    }

    TIniFile &state_;
    Outcome &outcome_;
};

QString writeFailure(const QString &file)
{
    return QStringLiteral("cannot write %1").arg(file);
}

bool writeLocalContent(const QString &listFile, const QList<DemoClip> &clips, QString &error)
{
    if (!saved(CreateLocalContentIfMissing(listFile))) {
        error = writeFailure(listFile);
        return false;
    }
    for (const DemoClip &clip : clips) {
        if (!saved(AppendLocalContentEntry(listFile, clip.path, clip.picture, clip.title))) {
            error = writeFailure(listFile);
            return false;
        }
    }
    return true;
}

bool writeUserTv(const QString &catalogueFile, const QString &playlistFile, const QList<DemoClip> &clips,
                 QString &error)
{
    // A playlist file of that name that is not the demo's stays the user's.
    if (QFileInfo::exists(playlistFile)) {
        error = QStringLiteral("%1 exists already; not overwritten").arg(playlistFile);
        return false;
    }
    QDir().mkpath(QFileInfo(playlistFile).absolutePath());
    QFile created(playlistFile);
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = writeFailure(playlistFile);
        return false;
    }
    created.close();
    for (const DemoClip &clip : clips) {
        if (!saved(AppendPlaylistItem(playlistFile, clip.title, clip.path, clip.picture.value_or(QString())))) {
            error = writeFailure(playlistFile);
            return false;
        }
    }
    // The catalogue last, so it never names a half-written playlist.
    if (!saved(CreateCatalogueIfMissing(catalogueFile))
        || !saved(AddPlaylistFileToCatalogue(catalogueFile, playlistFile, false))) {
        error = writeFailure(catalogueFile);
        return false;
    }
    return true;
}

} // namespace

Outcome Seed(const QString &programFolder, const QString &statePath, const QList<DemoClip> &clips)
{
    Outcome outcome;
    if (clips.isEmpty()) {
        outcome.error = QStringLiteral("no demo clip found");
        return outcome;
    }
    const QDir folder(programFolder);
    const QString data = folder.filePath(QStringLiteral("data"));
    if (!QDir().mkpath(data)) {
        outcome.error = QStringLiteral("cannot make the folder %1").arg(data);
        return outcome;
    }
    const QString localContent = folder.filePath(QStringLiteral("data/harddisk.xml"));
    const QString catalogue = folder.filePath(QStringLiteral("data/usertv.xml"));
    const QString playlist = folder.absoluteFilePath(QString::fromLatin1(kPlaylistFile));

    TIniFile state(statePath);
    ListSeeder seeder(state, outcome);
    try {
        if (!seeder.seed(QStringLiteral("LocalContent"), QStringLiteral("Local Content"), localContent,
                         QStringLiteral("playlist"),
                         [&](QString &error) { return writeLocalContent(localContent, clips, error); }))
            return outcome;
        if (!seeder.seed(QStringLiteral("UserTv"), QStringLiteral("User TV"), catalogue, QStringLiteral("playlists"),
                         [&](QString &error) { return writeUserTv(catalogue, playlist, clips, error); }))
            return outcome;
    } catch (const ProgramError &e) {
        outcome.error = QString::fromUtf8(e.what());
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace DemoSeeding
