/*
 * Keeps answers per request body and returns one only while the change count it was made under
 * still holds and it is under kFreshMs old.
 */
#include "AnswerCache.h"

AnswerCache::AnswerCache()
    : entries_(kMaxBytes)
{
    clock_.start();
}

std::optional<QByteArray> AnswerCache::find(const QByteArray &request, quint64 catalogueChanges)
{
    const Entry *entry = entries_.object(request);
    if (!entry)
        return std::nullopt;
    if (entry->catalogueChanges != catalogueChanges || clock_.elapsed() - entry->madeAt >= kFreshMs) {
        entries_.remove(request);
        return std::nullopt;
    }
    return entry->answer;
}

void AnswerCache::insert(const QByteArray &request, const QByteArray &answer, quint64 catalogueChanges)
{
    // The cost counts key and answer bytes against kMaxBytes, with at least 1 so that an empty
    // pair still has a cost.
    entries_.insert(request, new Entry{answer, catalogueChanges, clock_.elapsed()},
                    qMax<qsizetype>(1, answer.size() + request.size()));
}
