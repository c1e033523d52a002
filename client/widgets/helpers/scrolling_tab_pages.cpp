#include "client/widgets/helpers/scrolling_tab_pages.h"

#include <QFrame>
#include <QLayout>
#include <QList>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace vexor::ui {

void scrollTabPages(QTabWidget& tabs)
{
    for (int index = 0; index < tabs.count(); ++index) {
        if (QWidget* page = tabs.widget(index)) {
            scrollPage(*page);
        }
    }
}

void scrollPage(QWidget& page)
{
    QLayout* layout = page.layout();
    if (layout == nullptr) {
        return;
    }
    const QList<QWidget*> others = page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    auto* contents = new QWidget;
    contents->setObjectName(page.objectName() + QStringLiteral("Contents"));
    // A widget that takes another's layout takes the widgets in it along (QWidget::setLayout); a widget
    // moved to a parent not yet shown keeps whether it shows.
    contents->setLayout(layout);
    for (QWidget* child : others) {
        if (child->parentWidget() == &page && !child->isWindow()) {
            const QRect place = child->geometry();
            child->setParent(contents);
            child->setGeometry(place);
        }
    }
    auto* area = new QScrollArea(&page);
    area->setObjectName(page.objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The page's own look shows through: the area paints nothing of its own.
    area->viewport()->setAutoFillBackground(false);
    contents->setAutoFillBackground(false);
    area->setWidget(contents);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(area);
}

}  // namespace vexor::ui
