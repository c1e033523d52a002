// The Plugins page's form: names, the style sheets verbatim, the table's and the splitter's settings, the
// two Designer tabs and their texts after set-up and again after the translation step.
#include "client/widgets/base/custom_widget.h"
#include "tests/plugins/plugins_test_app.h"

#include "ui_plugins_page.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace {

TEST(PluginsPageForm, FormHoldsTheTableAboveTheTabs)
{
    plugins_test::application();
    QCustomWidget page;
    Ui_foPlugins ui;
    ui.setupUi(&page);
    for (const char* stage : {"built", "retranslated"}) {
        SCOPED_TRACE(stage);
        EXPECT_EQ(page.objectName(), "foPlugins");
        EXPECT_EQ(page.size(), QSize(1138, 874));
        EXPECT_EQ(page.windowTitle(), "Plugins");
        EXPECT_TRUE(page.toolTip().isEmpty());
        EXPECT_EQ(page.styleSheet(), "QLineEdit, QComboBox{ min-height: 25px; max-width: 250px;}\n"
                                     "QPushButton{ min-height: 25px; max-width: 245px;}");
        EXPECT_EQ(ui.gridLayout->itemAtPosition(0, 0)->widget(), ui.splitter);
        EXPECT_EQ(ui.splitter->orientation(), Qt::Vertical);
        EXPECT_EQ(ui.splitter->handleWidth(), 10);
        EXPECT_FALSE(ui.splitter->childrenCollapsible());
        EXPECT_EQ(ui.splitter->widget(0), ui.installedPlugins);
        EXPECT_EQ(ui.splitter->widget(1), ui.bottomSplitterPane);

        QTableView* table = ui.installedPlugins;
        EXPECT_FALSE(table->hasAutoScroll());
        EXPECT_EQ(table->editTriggers(), QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                             QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        EXPECT_TRUE(table->alternatingRowColors());
        EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_FALSE(table->horizontalHeader()->highlightSections());
        EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
        EXPECT_TRUE(table->verticalHeader()->isHidden());
        EXPECT_FALSE(table->verticalHeader()->highlightSections());

        EXPECT_EQ(ui.bottomSplitterPane->styleSheet(),
                  "#bottomSplitterPane {\n  image: url(:/images/PluginDisabled.png);\n}\n");
        EXPECT_EQ(ui.bottomSplitterPane->frameShape(), QFrame::StyledPanel);
        EXPECT_EQ(ui.bottomSplitterPane->frameShadow(), QFrame::Raised);
        EXPECT_EQ(ui.verticalLayout->spacing(), 0);
        EXPECT_EQ(ui.verticalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
        EXPECT_EQ(ui.verticalLayout->indexOf(ui.tabs), 0);
        ASSERT_EQ(ui.tabs->count(), 2);
        EXPECT_EQ(ui.tabs->currentIndex(), 0);
        EXPECT_EQ(ui.tabs->widget(0), ui.Settings);
        EXPECT_EQ(ui.tabs->tabText(0), "Settings");
        EXPECT_EQ(ui.tabs->widget(1), ui.Calendar);
        EXPECT_EQ(ui.tabs->tabText(1), "Calendar");
        ui.retranslateUi(&page);
    }
}

}  // namespace
