// The tabs under a widget that a person cannot read whole, for the pages' tests at each scale: a tab of a
// shown tab bar whose rect leaves its bar or the widget, lies under the bar's scroll arrows, or is narrower
// than its text.
//
//   EXPECT_EQ(widgets_test::cutTabs(*page), std::vector<std::string>{});
#pragma once

#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <string>
#include <vector>

namespace widgets_test {

inline std::vector<std::string> cutTabs(const QWidget& root)
{
    std::vector<std::string> cut;
    for (const QTabBar* bar : root.findChildren<QTabBar*>()) {
        if (!bar->isVisibleTo(&root)) {
            continue;
        }
        const QRect shown = bar->rect().intersected(QRect(bar->mapFrom(&root, QPoint(0, 0)), root.size()));
        std::vector<QRect> arrows;
        for (const QToolButton* arrow : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (arrow->isVisibleTo(bar)) {
                arrows.push_back(arrow->geometry());
            }
        }
        for (int index = 0; index < bar->count(); ++index) {
            const QString text = bar->tabText(index);
            if (!bar->isTabVisible(index) || text.isEmpty()) {
                continue;
            }
            const QRect tab = bar->tabRect(index);
            std::string why;
            if (!shown.contains(tab)) {
                why = "outside its row";
            } else if (bar->fontMetrics().horizontalAdvance(text) > tab.width()) {
                why = "narrower than its text";
            }
            for (const QRect& arrow : arrows) {
                if (why.empty() && arrow.intersects(tab)) {
                    why = "under an arrow";
                }
            }
            if (!why.empty()) {
                cut.push_back(text.toStdString() + ": " + why);
            }
        }
    }
    return cut;
}

}  // namespace widgets_test
