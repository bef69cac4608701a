/*
 * Drives the control's QML scene the way a user does. Items are found breadth-first by object name
 * among those that have a window and are visible; waits poll for up to kLong. Clicks are synthetic
 * mouse events at an item's centre, sent only after the scene's "settled" property turns true.
 * card relies on the scene's titles() order matching the "item_<index>" object names.
 */
#include "common/MenuDriver.h"

#include "flash/ShockwaveFlashEx.h"

#include <QQuickItem>
#include <QTest>

namespace {
constexpr int kLong = 60000;  // generous: the machine is shared and media may come over HTTP
}

QQuickItem *MenuDriver::root() const
{
    return control_->scene();
}

QString MenuDriver::text(const char *name) const
{
    return root() ? root()->property(name).toString() : QString();
}

QStringList MenuDriver::titles() const
{
    QVariant result;
    // A missing scene or a failed call shows as the single title "<no scene>", which appears in a
    // test's failure output.
    if (!root() || !QMetaObject::invokeMethod(root(), "titles", Q_RETURN_ARG(QVariant, result)))
        return {QStringLiteral("<no scene>")};
    return result.toStringList();
}

QQuickItem *MenuDriver::find(const QString &name, QQuickItem *from) const
{
    QList<QQuickItem *> todo{from ? from : root()};
    while (!todo.isEmpty()) {
        QQuickItem *it = todo.takeFirst();
        if (!it)
            continue;
        if (it->objectName() == name && it->window() && it->isVisible())
            return it;
        todo.append(it->childItems());
    }
    return nullptr;
}

QQuickItem *MenuDriver::need(const QString &name, QQuickItem *from) const
{
    QQuickItem *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = find(name, from)) != nullptr; }, kLong))
        qWarning("%s did not appear", qPrintable(name));
    return found;
}

QQuickItem *MenuDriver::card(const QString &title) const
{
    // A title not in the list gives null at once, without waiting.
    const qsizetype index = titles().indexOf(title);
    return index < 0 ? nullptr : need(QStringLiteral("item_%1").arg(index));
}

bool MenuDriver::click(QQuickItem *item) const
{
    // False when the item is null or the scene never settles within kLong.
    if (!item || !QTest::qWaitFor([&] { return root()->property("settled").toBool(); }, kLong))
        return false;
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // A centre outside the control, such as a card scrolled out of view, cannot be clicked.
    if (!control_->rect().contains(at))
        return false;
    QTest::mouseMove(control_, at);
    QTest::mouseClick(control_, Qt::LeftButton, {}, at);
    return true;
}
