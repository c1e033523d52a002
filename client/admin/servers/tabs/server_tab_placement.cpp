/*
 * Hands a view over to a frame through the frame's layout, which makes the frame the view's Qt
 * parent.
 */
#include "client/admin/servers/tabs/server_tab_placement.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

void placeServerTabView(QWidget* page, QWidget* view)
{
    if (page == nullptr || view == nullptr) {
        return;
    }
    QLayout* layout = page->layout();
    if (layout == nullptr) {
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(view);
}
