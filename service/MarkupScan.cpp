#include "MarkupScan.h"

namespace MarkupScan {

namespace {

// Where the text after from ends with end, or the text's size when it never does.
qsizetype after(QByteArrayView text, qsizetype from, QByteArrayView end)
{
    const qsizetype at = text.indexOf(end, from);
    return at < 0 ? text.size() : at + end.size();
}

} // namespace

bool hasAttributes(QByteArrayView text)
{
    qsizetype i = text.indexOf('<');
    while (i >= 0 && i < text.size()) {
        const QByteArrayView rest = text.sliced(i);
        if (rest.startsWith("<!--")) {
            i = after(text, i + 4, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            i = after(text, i + 9, "]]>");
        } else if (rest.startsWith("<?")) {
            i = after(text, i + 2, "?>");
        } else {
            // A start or end tag, or a declaration (which the readers refuse anyway):
            // no '=' before its end.
            qsizetype j = i + 1;
            while (j < text.size() && text.at(j) != '>') {
                if (text.at(j) == '=')
                    return true;
                ++j;
            }
            i = j + 1;
        }
        if (i >= text.size())
            break;
        i = text.indexOf('<', i);
    }
    return false;
}

} // namespace MarkupScan
