// The "||" fields of a scene command's argument: any text splits into one more field than
// it has separators, and joining the fields again gives the text back.
#include "FuzzCheck.h"
#include "flash/CommandFields.h"

#include <cstdint>

namespace {

// Separators as split finds them: from the left, never overlapping ("|||" holds one).
qsizetype separatorsIn(const QString &text, const QString &separator)
{
  qsizetype count = 0;
  for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, at + separator.size()))
    ++count;
  return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  const QString separator = QStringLiteral("||");
  const TStrArray fields = SplitFields(separator, text);
  FUZZ_CHECK(fields.size() == separatorsIn(text, separator) + 1);
  FUZZ_CHECK(fields.join(separator) == text);
  FUZZ_CHECK(FieldAt(fields, int(fields.size())).isEmpty());
  FUZZ_CHECK(FieldAt(fields, -1).isEmpty());
  return 0;
}
