// The list files under every edit, on any file content. An edit either leaves the file byte
// for byte as it was (refused, nothing to do) or saves it. A saved file that was a readable
// list (or blank) before is a readable list after, holding the entries it held with exactly
// the one change asked for; a saved file that was damaged before changed only in the lines
// the edit writes. Reading a list, as the wizard does, never crashes and agrees with a
// plain reading by QXmlStreamReader.
//
// Input: an operation byte, a parameter byte (entry index, picture, indent), then three
// values separated by NUL bytes and the file content after the third NUL. With fewer NULs
// the values are fixed ones and the rest is the file content.
#include "FuzzCheck.h"
#include "platform/ProgramError.h"
#include "platform/TextDecoding.h"
#include "settings/LineBuffer.h"
#include "settings/ListFiles.h"
#include "wizard/WizardListReading.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace {

QTemporaryDir *workFolder()
{
  // On a memory file system where there is one: every save is synced to the disk.
  static std::unique_ptr<QTemporaryDir> dir = [] {
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    return std::make_unique<QTemporaryDir>(base + QStringLiteral("/fuzz_listfiles-XXXXXX"));
  }();
  FUZZ_CHECK(dir->isValid());
  return dir.get();
}

QByteArray readBytes(const QString &path)
{
  QFile file(path);
  FUZZ_CHECK(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
  QFile file(path);
  FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  FUZZ_CHECK(file.write(bytes) == bytes.size());
}

// Lines as the list files count them: CR LF, LF or CR end a line; a break at the very end
// starts no further line.
QStringList slowLines(const QString &text)
{
  QStringList lines;
  QString line;
  bool open = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\r' || c == u'\n') {
      lines.append(line);
      line.clear();
      open = false;
      if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
        ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open)
    lines.append(line);
  return lines;
}

// One element under the root: its name, its direct children with their texts, and every
// token inside it, so that any change to it shows.
struct Entry {
  QString name;
  QList<QPair<QString, QString>> fields;
  QString tokens;
};

// The file read as XML: the root's children when it is well-formed with the given root.
std::optional<QList<Entry>> readList(const QString &text, const QString &root)
{
  QXmlStreamReader xml(text);
  if (!xml.readNextStartElement() || xml.name() != root)
    return std::nullopt;
  QList<Entry> entries;
  while (xml.readNextStartElement()) {
    Entry entry;
    entry.name = xml.name().toString();
    for (const QXmlStreamAttribute &attribute : xml.attributes())
      entry.tokens += attribute.qualifiedName().toString() + u'=' + attribute.value().toString() + u';';
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
      switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        if (++depth == 2)
          entry.fields.append({xml.name().toString(), QString()});
        entry.tokens += u'<' + xml.qualifiedName().toString();
        for (const QXmlStreamAttribute &attribute : xml.attributes())
          entry.tokens += u' ' + attribute.qualifiedName().toString() + u'=' + attribute.value().toString();
        entry.tokens += u'>';
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        entry.tokens += QStringLiteral("</>");
        break;
      case QXmlStreamReader::Characters:
        if (depth == 2)
          entry.fields.last().second += xml.text().toString();
        entry.tokens += xml.text().toString();
        break;
      case QXmlStreamReader::Comment:
        entry.tokens += QStringLiteral("<!--") + xml.text().toString() + QStringLiteral("-->");
        break;
      case QXmlStreamReader::ProcessingInstruction:
        entry.tokens += QStringLiteral("<?") + xml.processingInstructionTarget().toString() + u' '
                        + xml.processingInstructionData().toString() + QStringLiteral("?>");
        break;
      case QXmlStreamReader::EntityReference:
        entry.tokens += u'&' + xml.name().toString() + u';';
        break;
      default:
        break;
      }
    }
    entries.append(entry);
  }
  while (!xml.atEnd())
    xml.readNext();
  if (xml.hasError())
    return std::nullopt;
  return entries;
}

bool sameEntries(const QList<Entry> &a, const QList<Entry> &b)
{
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].fields != b[i].fields || a[i].tokens != b[i].tokens)
      return false;
  }
  return true;
}

// A value as it reads back from a list file: line breaks, and the characters a file of
// XML may not hold (controls but tab, U+FFFE, U+FFFF, lone surrogates), are dropped when
// it is written.
QString readBack(const QString &value)
{
  QString kept;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const char16_t c = value.at(i).unicode();
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < value.size() && value.at(i + 1).unicode() >= 0xDC00 && value.at(i + 1).unicode() <= 0xDFFF) {
      kept += value.mid(i, 2);
      ++i;
    } else if (c == u'\t' || (c >= 0x20 && c < 0xD800) || (c > 0xDFFF && c < 0xFFFE)) {
      kept += QChar(c);
    }
  }
  return kept;
}

// The text of a child line as the writers lay it out.
QString childLine(const QString &name, const QString &value)
{
  return QStringLiteral("    <") + name + u'>' + EscapeListValue(value) + QStringLiteral("</") + name + u'>';
}

QString slowTitleFromPath(const QString &path)
{
  qsizetype cut = -1;
  for (qsizetype i = 0; i < path.size(); ++i) {
    if (path.at(i) == u'/' || path.at(i) == u'\\' || path.at(i) == u':')
      cut = i;
  }
  const QString name = path.mid(cut + 1);
  return name.size() > 4 ? name.left(name.size() - 4) : QString();
}

// What the wizard reads, against the plain reading: the same verdict and entry count, and
// every value with its whitespace packed.
void checkWizardReading(const QString &text)
{
  for (const QString &root : {QStringLiteral("playlist"), QStringLiteral("playlists")}) {
    const WizardList list = ReadWizardList(text, root);
    if (text.trimmed().isEmpty()) {
      FUZZ_CHECK(!list.damaged && list.entries.isEmpty());
      continue;
    }
    const std::optional<QList<Entry>> plain = readList(text, root);
    FUZZ_CHECK(list.damaged == !plain.has_value());
    if (plain)
      FUZZ_CHECK(list.entries.size() == plain->size());
    for (const WizardListEntry &entry : list.entries) {
      FUZZ_CHECK(entry.title == entry.title.simplified());
      FUZZ_CHECK(entry.filename == entry.filename.simplified());
      FUZZ_CHECK(entry.picture == entry.picture.simplified());
    }
  }
}

void checkLineBuffer(const QString &text)
{
  const QStringList lines = slowLines(text);
  TLineBuffer buffer;
  buffer.SetText(text);
  FUZZ_CHECK(buffer.Count() == lines.size());
  for (int i = 0; i < buffer.Count(); ++i)
    FUZZ_CHECK(buffer.Line(i) == lines.at(i));
  FUZZ_CHECK(buffer.Line(-1).isEmpty() && buffer.Line(buffer.Count()).isEmpty());
  TLineBuffer again;
  again.SetText(buffer.Text());
  FUZZ_CHECK(again.Text() == buffer.Text() && again.Count() == buffer.Count());
}

enum class Kind { LocalContent, Catalogue, Playlist };

struct Layout {
  QString root;
  QString entry;
  int linesPerEntry;
};

Layout layoutOf(Kind kind)
{
  switch (kind) {
  case Kind::LocalContent:
    return {QStringLiteral("playlist"), QStringLiteral("item"), 5};
  case Kind::Catalogue:
    return {QStringLiteral("playlists"), QStringLiteral("Playlist"), 4};
  case Kind::Playlist:
    break;
  }
  return {QStringLiteral("playlist"), QStringLiteral("item"), 5};
}

// One edit on the file, with what it should come to.
struct Edit {
  Kind kind = Kind::LocalContent;
  enum { Append, Remove, Replace } what = Append;
  bool wizard = false;  // the wizard adds only to a list it reads as undamaged
  int k = 0;
  QList<QPair<QString, QString>> fields; // of the new or replacing entry, as written
};

ListFileResult run(const Edit &edit, const QString &file, const QStringList &values, uint8_t parameter,
                   const QString &playlistPath, bool createEmpty)
{
  switch (edit.kind) {
  case Kind::LocalContent:
    if (edit.what == Edit::Remove)
      return RemoveLocalContentEntry(file, edit.k);
    return AppendLocalContentEntry(file, values[0], parameter & 1 ? std::optional<QString>() : values[1], values[2]);
  case Kind::Catalogue:
    if (edit.what == Edit::Remove)
      return RemoveCatalogueEntry(file, edit.k);
    if (parameter & 2)
      return AddPlaylistFileToCatalogue(file, playlistPath, createEmpty);
    return AppendCatalogueEntry(file, values[0], values[1],
                                edit.wizard ? FirstEntryIndent::Wizard : FirstEntryIndent::MainWindow);
  case Kind::Playlist:
    if (edit.what == Edit::Remove)
      return RemovePlaylistItem(file, edit.k);
    if (edit.what == Edit::Replace)
      return ReplacePlaylistItem(file, edit.k, values[0], values[1], values[2]);
    return AppendPlaylistItem(file, values[0], values[1], values[2]);
  }
  return ListFileResult::SaveFailed;
}

void checkEdit(const QByteArray &before, uint8_t operation, uint8_t parameter, const QStringList &values)
{
  QTemporaryDir *dir = workFolder();
  const QString file = dir->filePath(QStringLiteral("list.xml"));
  writeBytes(file, before);

  Edit edit;
  edit.kind = Kind(operation % 3);
  edit.what = decltype(edit.what)((operation / 3) % (edit.kind == Kind::Playlist ? 3 : 2));
  edit.wizard = edit.kind == Kind::Playlist || (edit.kind == Kind::Catalogue && (parameter & 4));
  edit.k = int(parameter % 9) - 1;
  const Layout layout = layoutOf(edit.kind);

  // A playlist file the wizard adds to the catalogue: a fuzzed path is only named, a file
  // of the work folder may be emptied (and must be left alone when the catalogue is not saved).
  const bool createEmpty = parameter & 8;
  const QString playlistPath = createEmpty ? dir->filePath(QStringLiteral("new.vsl")) : values[0];
  if (createEmpty)
    writeBytes(playlistPath, "kept until the catalogue is saved");
  const bool addsFile = edit.kind == Kind::Catalogue && edit.what == Edit::Append && (parameter & 2);
  if (addsFile)
    edit.wizard = true;
  if (addsFile)
    FUZZ_CHECK(PlaylistTitleFromPath(playlistPath) == slowTitleFromPath(playlistPath));

  switch (edit.kind) {
  case Kind::LocalContent: {
    const bool noPicture = parameter & 1;
    edit.fields = {{QStringLiteral("filename"), readBack(values[0])},
                   {QStringLiteral("picture"), noPicture ? QString() : readBack(values[1])},
                   {QStringLiteral("title"), readBack(values[2])}};
    break;
  }
  case Kind::Catalogue:
    edit.fields = {{QStringLiteral("filename"), readBack(addsFile ? playlistPath : values[0])},
                   {QStringLiteral("title"), readBack(addsFile ? PlaylistTitleFromPath(playlistPath) : values[1])}};
    break;
  case Kind::Playlist:
    edit.fields = {{QStringLiteral("title"), readBack(values[0])},
                   {QStringLiteral("filename"), readBack(values[1])},
                   {QStringLiteral("picture"),
                    readBack(values[2].isEmpty() && edit.what == Edit::Append ? QStringLiteral("-") : values[2])}};
    break;
  }

  const QString beforeText = DecodeText(before);
  const bool blank = beforeText.trimmed().isEmpty();
  const std::optional<QList<Entry>> beforeList = readList(beforeText, layout.root);

  // The wizard's gate before an append; it reads the file as checkWizardReading checks.
  if (edit.wizard && edit.what == Edit::Append && ReadWizardListFile(file, layout.root).damaged)
    return;

  ListFileResult result = ListFileResult::SaveFailed;
  try {
    result = run(edit, file, values, parameter, playlistPath, createEmpty);
  } catch (const ProgramError &) {
    FUZZ_CHECK(!"an edit of a readable file raised an error");
  }
  const QByteArray after = readBytes(file);
  if (createEmpty)
    FUZZ_CHECK(readBytes(playlistPath)
               == (addsFile && result == ListFileResult::Saved ? QByteArray() : QByteArray("kept until the catalogue is saved")));

  if (result != ListFileResult::Saved) {
    // A refused edit, or one with nothing to do, leaves the file alone. Saving in the
    // work folder does not fail.
    FUZZ_CHECK(result != ListFileResult::SaveFailed);
    FUZZ_CHECK(after == before);
    FUZZ_CHECK(edit.what != Edit::Append || !blank);
    return;
  }

  // As the program writes: UTF-8, no byte-order mark, every line ended by CR LF.
  const QString afterText = QString::fromUtf8(after);
  FUZZ_CHECK(afterText.toUtf8() == after && !after.startsWith("\xEF\xBB\xBF"));
  FUZZ_CHECK(after.endsWith("\r\n") && after.count('\r') == after.count("\r\n") && after.count('\n') == after.count("\r\n"));
  const QStringList beforeLines = slowLines(beforeText);
  const QStringList afterLines = slowLines(afterText);

  const std::optional<QList<Entry>> afterList = readList(afterText, layout.root);
  if (edit.what == Edit::Append) {
    // The new entry ends the file: its child lines, its end line and the root's end.
    QStringList tail;
    for (const auto &[name, value] : edit.fields)
      tail.append(name == QLatin1String("picture") && edit.kind == Kind::LocalContent && (parameter & 1)
                      ? QStringLiteral("    <picture />")
                      : childLine(name, value));
    tail << QStringLiteral("  </") + layout.entry + u'>' << QStringLiteral("</") + layout.root + u'>';
    FUZZ_CHECK(afterLines.size() >= tail.size() + 1 && afterLines.mid(afterLines.size() - tail.size()) == tail);
    if (blank || beforeList) {
      FUZZ_CHECK(afterList.has_value());
      FUZZ_CHECK(afterList->size() == (blank ? 0 : beforeList->size()) + 1);
      FUZZ_CHECK(blank || sameEntries(afterList->mid(0, beforeList->size()), *beforeList));
      FUZZ_CHECK(afterList->last().name == layout.entry && afterList->last().fields == edit.fields);
    }
    return;
  }

  // A removal or replacement works on entry k's lines of the fixed layout.
  const int first = layout.linesPerEntry * edit.k + 2;
  FUZZ_CHECK(edit.k >= 0 && first + layout.linesPerEntry <= beforeLines.size());
  if (edit.what == Edit::Remove) {
    FUZZ_CHECK(afterLines == beforeLines.mid(0, first) + beforeLines.mid(first + layout.linesPerEntry));
  } else {
    QStringList expected = beforeLines;
    for (int i = 0; i < 3; ++i)
      expected[first + 1 + i] = childLine(edit.fields[i].first, values[i]);
    FUZZ_CHECK(afterLines == expected);
  }
  if (!beforeList)
    return;
  FUZZ_CHECK(afterList.has_value());
  QList<Entry> expected = *beforeList;
  FUZZ_CHECK(edit.k < expected.size());
  if (edit.what == Edit::Remove) {
    expected.removeAt(edit.k);
    FUZZ_CHECK(sameEntries(*afterList, expected));
  } else {
    FUZZ_CHECK(afterList->size() == expected.size());
    expected.removeAt(edit.k);
    QList<Entry> others = *afterList;
    const Entry replaced = others.takeAt(edit.k);
    FUZZ_CHECK(sameEntries(others, expected));
    FUZZ_CHECK(replaced.name == layout.entry && replaced.fields == edit.fields);
  }
}

// The empty lists of start-up are made only where there is no file.
void checkCreateIfMissing(const QByteArray &before, uint8_t parameter)
{
  QTemporaryDir *dir = workFolder();
  const bool catalogue = parameter & 1;
  const QString file = dir->filePath(QStringLiteral("start.xml"));
  const QByteArray made = catalogue ? QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlists>\r\n</playlists>\r\n")
                                    : QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<playlist>\r\n</playlist>\r\n");
  const auto create = [&] { return catalogue ? CreateCatalogueIfMissing(file) : CreateLocalContentIfMissing(file); };
  QFile::remove(file);
  FUZZ_CHECK(create() == ListFileResult::Saved && readBytes(file) == made);
  writeBytes(file, before);
  FUZZ_CHECK(create() == ListFileResult::Unchanged && readBytes(file) == before);
}

// The playlist index lists the folder's playlist files, whatever their names.
void checkPlaylistIndex(const QStringList &values)
{
  QTemporaryDir *dir = workFolder();
  const QString data = dir->filePath(QStringLiteral("data"));
  QDir(data + QStringLiteral("/playlists")).removeRecursively();
  QDir().mkpath(data + QStringLiteral("/playlists"));
  QStringList names;
  for (QString name : values) {
    name.remove(u'/');
    name.remove(QChar(0));
    // Through UTF-8 and back: a pair of surrogates cut in two becomes what the folder lists.
    name = QString::fromUtf8(name.left(40).toUtf8()) + QStringLiteral(".vsl");
    if (name.toUtf8().size() > 200 || names.contains(name) || name.startsWith(u'.'))
      continue;
    writeBytes(data + QStringLiteral("/playlists/") + name, "");
    names.append(name);
  }
  FUZZ_CHECK(BuildPlaylistIndex(data) == ListFileResult::Saved);
  const std::optional<QList<Entry>> index =
      readList(QString::fromUtf8(readBytes(data + QStringLiteral("/playlists.xml"))), QStringLiteral("playlists"));
  FUZZ_CHECK(index.has_value() && index->size() == names.size());
  // Sorted as the folder lists them; a character XML cannot hold is left out of the value.
  for (const Entry &entry : *index) {
    FUZZ_CHECK(entry.name == QLatin1String("playlist") && entry.fields.size() == 2);
    FUZZ_CHECK(entry.fields[0].first == QLatin1String("filename") && entry.fields[1].first == QLatin1String("title"));
    bool named = false;
    for (const QString &name : std::as_const(names))
      named = named || (entry.fields[0].second == readBack(name) && entry.fields[1].second == readBack(name.chopped(4)));
    FUZZ_CHECK(named);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 2)
    return 0;
  const uint8_t operation = data[0];
  const uint8_t parameter = data[1];
  const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

  QStringList values{QStringLiteral("Clip"), QStringLiteral("http://www.example.test/v/1.flv"),
                     QStringLiteral("-")};
  QByteArray content = rest;
  qsizetype from = 0;
  QList<qsizetype> nuls;
  for (qsizetype at = rest.indexOf('\0'); at >= 0 && nuls.size() < 3; at = rest.indexOf('\0', at + 1))
    nuls.append(at);
  if (nuls.size() == 3) {
    for (int i = 0; i < 3; ++i) {
      values[i] = QString::fromUtf8(rest.mid(from, nuls[i] - from));
      from = nuls[i] + 1;
    }
    content = rest.mid(from);
  }

  const QString text = DecodeText(content);
  checkLineBuffer(text);
  checkWizardReading(text);

  // 0..13: the edits (the list kind is operation % 3, the edit (operation / 3) % 2 or % 3).
  if (operation % 16 < 14)
    checkEdit(content, operation % 16, parameter, values);
  else if (operation % 16 == 14)
    checkCreateIfMissing(content, parameter);
  else
    checkPlaylistIndex(values);
  return 0;
}
