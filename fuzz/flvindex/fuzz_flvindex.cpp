// The FLV index of a download, on any bytes. What it reports lies inside the bytes read:
// the tags follow one another without gaps from the header's data offset, each one whole
// and of a known type, with the time its header gives; seek points are tags, in time
// order. Learning the bytes as they arrive, in any steps, gives the same index as reading
// them at once; a file cut short or damaged at some point still gives every tag that ends
// before that point. Rewriting the times of a served piece touches the time fields only.
//
// The growth steps, the cut, the damaged byte and the times are drawn from the input's own
// hash, so every input replays the same way.
#include "FuzzCheck.h"
#include "playback/FlvIndex.h"

#include <QBuffer>

#include <cstdint>

namespace {

// A small deterministic generator seeded from the input.
class Draw
{
public:
  explicit Draw(const QByteArray &bytes)
  {
    for (const char c : bytes)
      state_ = (state_ ^ quint8(c)) * 0x100000001b3ULL;
  }
  quint64 next()
  {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  qint64 below(qint64 bound) { return bound <= 0 ? 0 : qint64(next() % quint64(bound)); }

private:
  quint64 state_ = 0xcbf29ce484222325ULL;
};

quint32 be24(const QByteArray &b, qint64 at)
{
  return (quint32(quint8(b[at])) << 16) | (quint32(quint8(b[at + 1])) << 8) | quint8(b[at + 2]);
}

// Reads the file as a download: the bytes arrive in the given steps, each followed by
// a parse of what has arrived so far. The device never holds more than has arrived.
TFlvIndex parseGrowing(const QByteArray &bytes, Draw *steps, qint64 largestStep)
{
  QByteArray arrived;
  QBuffer file(&arrived);
  file.open(QIODevice::ReadOnly);
  TFlvIndex index;
  while (arrived.size() < bytes.size()) {
    const qint64 step = 1 + (steps ? steps->below(largestStep) : bytes.size());
    arrived.append(bytes.mid(arrived.size(), step));
    index.parse(file, arrived.size());
  }
  index.parse(file, arrived.size()); // once more with nothing new: changes nothing
  return index;
}

bool sameTags(const QList<TFlvIndex::Tag> &a, const QList<TFlvIndex::Tag> &b)
{
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i].offset != b[i].offset || a[i].timeMs != b[i].timeMs)
      return false;
  }
  return true;
}

bool sameIndex(const TFlvIndex &a, const TFlvIndex &b)
{
  return a.isFlv() == b.isFlv() && a.undecided() == b.undecided() && a.parsedEnd() == b.parsedEnd()
         && a.lastTimeMs() == b.lastTimeMs() && a.metadataDuration() == b.metadataDuration()
         && a.firstMediaOffset() == b.firstMediaOffset() && sameTags(a.tags(), b.tags())
         && sameTags(a.seekPoints(), b.seekPoints()) && a.streamStart() == b.streamStart();
}

qint64 tagEnd(const QByteArray &bytes, const TFlvIndex::Tag &tag)
{
  return tag.offset + 11 + be24(bytes, tag.offset + 1) + 4;
}

// Everything the index says against the bytes it was given.
void checkAgainstBytes(const TFlvIndex &index, const QByteArray &bytes)
{
  const QList<TFlvIndex::Tag> &tags = index.tags();
  if (!index.isFlv()) {
    FUZZ_CHECK(tags.isEmpty() && index.seekPoints().isEmpty() && index.firstMediaOffset() == -1);
    FUZZ_CHECK(index.undecided() == (bytes.size() < 3 || (bytes.size() < 13 && bytes.startsWith("FLV"))));
    return;
  }
  FUZZ_CHECK(bytes.startsWith("FLV") && bytes.size() >= 13);
  const qint64 dataStart = (qint64(quint8(bytes[5])) << 24 | be24(bytes, 6)) + 4;
  qint64 expectedOffset = dataStart;
  qint64 lastTime = 0;
  qint64 firstMedia = -1;
  for (const TFlvIndex::Tag &tag : tags) {
    FUZZ_CHECK(tag.offset == expectedOffset);
    FUZZ_CHECK(tag.offset + 11 <= bytes.size());
    const quint8 type = quint8(bytes[tag.offset]) & 0x1f;
    FUZZ_CHECK(type == 8 || type == 9 || type == 18);
    FUZZ_CHECK(tag.timeMs == (qint64(be24(bytes, tag.offset + 4)) | qint64(quint8(bytes[tag.offset + 7])) << 24));
    expectedOffset = tagEnd(bytes, tag);
    FUZZ_CHECK(expectedOffset <= bytes.size());
    lastTime = qMax(lastTime, tag.timeMs);
    if (firstMedia < 0 && type != 18)
      firstMedia = tag.offset;
  }
  // The end of the last whole tag, or where the first one starts while there is none.
  FUZZ_CHECK(index.parsedEnd() == expectedOffset);
  FUZZ_CHECK(index.lastTimeMs() == lastTime);
  FUZZ_CHECK(index.firstMediaOffset() == firstMedia);
  FUZZ_CHECK(index.metadataDuration() >= 0);

  // Seek points are tags of the index, in offset and time order.
  const QList<TFlvIndex::Tag> &points = index.seekPoints();
  qsizetype t = 0;
  for (qsizetype i = 0; i < points.size(); ++i) {
    while (t < tags.size() && tags[t].offset < points[i].offset)
      ++t;
    FUZZ_CHECK(t < tags.size() && tags[t].offset == points[i].offset && tags[t].timeMs == points[i].timeMs);
    if (i > 0)
      FUZZ_CHECK(points[i - 1].timeMs <= points[i].timeMs);
  }
}

void checkSeekPoint(const TFlvIndex &index, qint64 timeMs)
{
  const QList<TFlvIndex::Tag> &points = index.seekPoints();
  const TFlvIndex::Tag point = index.seekPointAtOrBefore(timeMs);
  if (points.isEmpty()) {
    FUZZ_CHECK(point.offset == -1);
    return;
  }
  TFlvIndex::Tag expected = points.first();
  for (const TFlvIndex::Tag &candidate : points) {
    if (candidate.timeMs <= timeMs)
      expected = candidate;
  }
  FUZZ_CHECK(point.offset == expected.offset && point.timeMs == expected.timeMs);
}

// The start of a stream from a seek point is a header and whole tags at time 0: an index
// of it holds those tags and nothing else.
void checkStreamStart(const TFlvIndex &index)
{
  const QByteArray header = index.streamHeader();
  FUZZ_CHECK(header.size() == 13 && header.startsWith("FLV\x01"));
  QByteArray start = index.streamStart();
  FUZZ_CHECK(start.startsWith(header));
  QBuffer file(&start);
  file.open(QIODevice::ReadOnly);
  TFlvIndex again;
  again.parse(file, start.size());
  FUZZ_CHECK(again.isFlv() && again.parsedEnd() == start.size());
  for (const TFlvIndex::Tag &tag : again.tags())
    FUZZ_CHECK(tag.timeMs == 0 && (quint8(start[tag.offset]) & 0x1f) != 18);
}

// Served pieces get their tags' times moved back by baseMs (never below 0); no other
// byte changes.
void checkShiftTimes(const TFlvIndex &index, const QByteArray &bytes, Draw &draw)
{
  const qint64 from = draw.below(bytes.size() + 1);
  const qint64 length = draw.below(bytes.size() - from + 1);
  const qint64 baseMs = draw.below(qint64(1) << (draw.below(33)));
  QByteArray chunk = bytes.mid(from, length);
  index.shiftTimes(chunk, from, baseMs);
  FUZZ_CHECK(chunk.size() == length);

  QByteArray expected = bytes.mid(from, length);
  if (baseMs > 0) {
    for (const TFlvIndex::Tag &tag : index.tags()) {
      const quint32 time = quint32(qMax<qint64>(0, tag.timeMs - baseMs));
      const char field[4] = {char(time >> 16), char(time >> 8), char(time), char(time >> 24)};
      for (int i = 0; i < 4; ++i) {
        const qint64 at = tag.offset + 4 + i - from;
        if (at >= 0 && at < length)
          expected[at] = field[i];
      }
    }
  }
  FUZZ_CHECK(chunk == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  Draw draw(bytes);

  const TFlvIndex whole = parseGrowing(bytes, nullptr, 0);
  checkAgainstBytes(whole, bytes);
  FUZZ_CHECK(sameIndex(parseGrowing(bytes, &draw, 64), whole));
  FUZZ_CHECK(sameIndex(parseGrowing(bytes, &draw, 2048), whole));
  checkSeekPoint(whole, draw.below(qint64(1) << 33) - 1000);
  if (!whole.seekPoints().isEmpty())
    checkSeekPoint(whole, whole.seekPoints().at(draw.below(whole.seekPoints().size())).timeMs);
  checkStreamStart(whole);
  checkShiftTimes(whole, bytes, draw);

  // Cut short: the tags that end within the cut, and nothing else.
  const qint64 cut = draw.below(bytes.size() + 1);
  const TFlvIndex shorter = parseGrowing(bytes.left(cut), &draw, 512);
  checkAgainstBytes(shorter, bytes.left(cut));
  QList<TFlvIndex::Tag> within;
  for (const TFlvIndex::Tag &tag : whole.tags()) {
    if (tagEnd(bytes, tag) <= cut)
      within.append(tag);
  }
  FUZZ_CHECK(sameTags(shorter.tags(), within));

  // One byte damaged after the header: every tag that ends before it is still there.
  if (bytes.size() > 13) {
    QByteArray damaged = bytes;
    const qint64 at = 13 + draw.below(bytes.size() - 13);
    damaged[at] = char(damaged[at] ^ (1 + draw.below(255)));
    const TFlvIndex index = parseGrowing(damaged, &draw, 256);
    checkAgainstBytes(index, damaged);
    qsizetype kept = 0;
    for (const TFlvIndex::Tag &tag : whole.tags()) {
      if (tagEnd(bytes, tag) > at)
        break;
      FUZZ_CHECK(kept < index.tags().size() && index.tags()[kept].offset == tag.offset
                 && index.tags()[kept].timeMs == tag.timeMs);
      ++kept;
    }
  }
  return 0;
}
