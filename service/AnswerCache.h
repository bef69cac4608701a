#pragma once
#include <QByteArray>
#include <QCache>
#include <QElapsedTimer>

#include <optional>

// The menu's answers, kept for a moment: every player asks for the featured list at start
// and on each return to it, and each answer costs queries and XML writing. An answer is
// dropped when the catalogue has changed here since it was made (the store counts its
// changes), and is never older than the freshness time, so that changes made by other
// instances on a shared database show up within it.
class AnswerCache
{
public:
    static constexpr int kFreshMs = 1000;
    static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;

    AnswerCache();

    // Keyed by the request's body as it came: the same bytes ask for the same list.
    std::optional<QByteArray> find(const QByteArray &request, quint64 catalogueChanges);
    void insert(const QByteArray &request, const QByteArray &answer, quint64 catalogueChanges);

private:
    struct Entry
    {
        QByteArray answer;
        quint64 catalogueChanges = 0;
        qint64 madeAt = 0;  // on clock_
    };

    QCache<QByteArray, Entry> entries_;
    QElapsedTimer clock_;
};
