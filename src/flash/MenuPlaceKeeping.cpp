// The menu's place across loads: every screen change and every item sent to play hands
// the host the levels on show; a new load of the menu in the same host starts there.
#include "flash/MenuNavigator.h"

#include "flash/ShockwaveFlashEx.h"

void TMenuNavigator::keepPlace(int highlighted)
{
    auto *bridge = qobject_cast<TMovieBridge *>(host_);
    if (!bridge)
        return;
    MenuPlace place{levels_};
    if (highlighted >= 0) {
        place.levels.last().topIndex = topIndex_;
        place.levels.last().highlight = highlighted;
    }
    bridge->keep(QLatin1String(kMenuPlaceName), QVariant::fromValue(place));
}

void TMenuNavigator::resume()
{
    auto *bridge = qobject_cast<TMovieBridge *>(host_);
    const QVariant kept = bridge ? bridge->kept(QLatin1String(kMenuPlaceName)) : QVariant();
    const MenuPlace place = kept.value<MenuPlace>();
    if (place.levels.isEmpty()) {
        showHome();
        return;
    }
    levels_ = place.levels;
    const Level last = levels_.last();
    const Restore restore{last.topIndex, last.highlight};
    enter(last, last.source, &restore);
}
