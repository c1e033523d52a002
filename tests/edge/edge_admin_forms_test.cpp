// The five forms of the edge request screen and the edge servers page as their owners reach them: each
// widget under its object name, of its class, in its parent and layout at its place, with its settings and
// texts; each layout with its spacing and margins; and every text, tool tip and translated property coming
// from the form's own translation context again after retranslateUi.
#include "client/edge/admin/edge_devices_edit_view.h"
#include "client/edge/admin/edge_request_view.h"
#include "client/edge/admin/edge_servers_view.h"
#include "client/widgets/inputs/titled_line_edit.h"
#include "client/widgets/inputs/titled_spin_box.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMetaProperty>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTranslator>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_edge_devices_edit_view.h"
#include "ui_edge_request_view.h"
#include "ui_edge_servers_add_view.h"
#include "ui_edge_servers_edit_view.h"
#include "ui_edge_servers_view.h"

namespace {

// A widget: its class, the widget it lies in, the layout that holds it and its place there (-1: in no
// layout; for a grid, row * 10 + column).
struct EdgeFormWidgetRow {
    const char* name;
    const char* className;
    const char* parent;
    const char* layout;
    int place;
};

// A layout: its class, the widget it is set on (nullptr: nested in the layout `within` at `place`), its
// spacing (-2: not checked) and margins left, top, right, bottom (-2: not checked).
struct EdgeFormLayoutRow {
    const char* name;
    const char* className;
    const char* widget;
    const char* within;
    int place;
    int spacing;
    int margins[4];
};

// One setting read by property name, written as text ("WxH" for sizes, enum keys by name).
struct EdgeFormSettingRow {
    const char* object;
    const char* property;
    const char* value;
};

// A spacer: the layout that holds it, its place, its size hint and its policies.
struct EdgeFormSpacerRow {
    const char* layout;
    int place;
    QSize hint;
    QSizePolicy::Policy horizontal;
    QSizePolicy::Policy vertical;
};

QString edgeFormValueText(const QObject& object, const char* property)
{
    const QVariant value = object.property(property);
    if (!value.isValid()) {
        return QStringLiteral("<none>");
    }
    const int index = object.metaObject()->indexOfProperty(property);
    if (index >= 0) {
        const QMetaProperty meta = object.metaObject()->property(index);
        if (meta.isFlagType()) {
            return QString::fromLatin1(meta.enumerator().valueToKeys(value.toInt()));
        }
        if (meta.isEnumType()) {
            return QString::fromLatin1(meta.enumerator().valueToKey(value.toInt()));
        }
    }
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::QSize:
        return QStringLiteral("%1x%2").arg(value.toSize().width()).arg(value.toSize().height());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

QObject* edgeFormObject(QWidget& top, const char* name)
{
    if (top.objectName() == QLatin1String(name)) {
        return &top;
    }
    return top.findChild<QObject*>(QString::fromLatin1(name));
}

QLayout* edgeFormLayout(QWidget& top, const char* name)
{
    return top.findChild<QLayout*>(QString::fromLatin1(name));
}

// The place of an item in its layout: its index, or row * 10 + column in a grid.
int edgeFormPlace(QLayout& layout, int index)
{
    if (auto* grid = qobject_cast<QGridLayout*>(&layout)) {
        int row = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(rowSpan, 1);
        EXPECT_EQ(columnSpan, 1);
        EXPECT_EQ(grid->itemAt(index)->alignment(), Qt::Alignment());
        return row * 10 + column;
    }
    return index;
}

QLayoutItem* edgeFormItemAt(QLayout& layout, int place)
{
    for (int i = 0; i < layout.count(); ++i) {
        if (edgeFormPlace(layout, i) == place) {
            return layout.itemAt(i);
        }
    }
    return nullptr;
}

void edgeFormCheckWidgets(QWidget& top, const std::vector<EdgeFormWidgetRow>& rows)
{
    for (const EdgeFormWidgetRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto* widget = qobject_cast<QWidget*>(edgeFormObject(top, row.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.parent);
        if (row.layout == nullptr) {
            continue;
        }
        QLayout* layout = edgeFormLayout(top, row.layout);
        ASSERT_NE(layout, nullptr) << row.layout;
        const int index = layout->indexOf(widget);
        ASSERT_GE(index, 0) << "in " << row.layout;
        EXPECT_EQ(edgeFormPlace(*layout, index), row.place);
    }
}

void edgeFormCheckLayouts(QWidget& top, const std::vector<EdgeFormLayoutRow>& rows)
{
    for (const EdgeFormLayoutRow& row : rows) {
        SCOPED_TRACE(row.name);
        QLayout* layout = edgeFormLayout(top, row.name);
        ASSERT_NE(layout, nullptr);
        EXPECT_STREQ(layout->metaObject()->className(), row.className);
        if (row.widget != nullptr) {
            EXPECT_EQ(layout->parentWidget()->objectName().toStdString(), row.widget);
            EXPECT_EQ(layout->parentWidget()->layout(), layout);
        } else {
            QLayout* within = edgeFormLayout(top, row.within);
            ASSERT_NE(within, nullptr) << row.within;
            const int index = within->indexOf(layout);
            ASSERT_GE(index, 0) << "nested in " << row.within;
            EXPECT_EQ(edgeFormPlace(*within, index), row.place);
        }
        if (row.spacing != -2) {
            EXPECT_EQ(layout->spacing(), row.spacing);
        }
        const QMargins margins = layout->contentsMargins();
        const int actual[4] = {margins.left(), margins.top(), margins.right(), margins.bottom()};
        for (int side = 0; side < 4; ++side) {
            if (row.margins[side] != -2) {
                EXPECT_EQ(actual[side], row.margins[side]) << "margin " << side;
            }
        }
    }
}

void edgeFormCheckSettings(QWidget& top, const std::vector<EdgeFormSettingRow>& rows)
{
    for (const EdgeFormSettingRow& row : rows) {
        QObject* object = edgeFormObject(top, row.object);
        ASSERT_NE(object, nullptr) << row.object;
        EXPECT_EQ(edgeFormValueText(*object, row.property).toStdString(), row.value)
            << row.object << "." << row.property;
    }
}

void edgeFormCheckSpacers(QWidget& top, const std::vector<EdgeFormSpacerRow>& rows)
{
    for (const EdgeFormSpacerRow& row : rows) {
        SCOPED_TRACE(std::string(row.layout) + " " + std::to_string(row.place));
        QLayout* layout = edgeFormLayout(top, row.layout);
        ASSERT_NE(layout, nullptr);
        QLayoutItem* item = edgeFormItemAt(*layout, row.place);
        ASSERT_NE(item, nullptr);
        QSpacerItem* spacer = item->spacerItem();
        ASSERT_NE(spacer, nullptr);
        EXPECT_EQ(spacer->sizeHint(), row.hint);
        EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), row.horizontal);
        EXPECT_EQ(spacer->sizePolicy().verticalPolicy(), row.vertical);
    }
}

// Every text in the form's own context comes back marked with that context, so a row's text shows where
// retranslateUi took it from.
class EdgeFormMarkingTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (source == nullptr || *source == '\0') {
            return QString();
        }
        return QStringLiteral("[%1]%2").arg(QString::fromLatin1(context), QString::fromUtf8(source));
    }
};

// Builds the form, checks its texts, installs the marking translator, retranslates and checks that each text
// now comes from the form's context (a text of "" stays "").
template <typename Form>
void edgeFormCheckTexts(QWidget& top, Form& form, const char* context, const std::vector<EdgeFormSettingRow>& texts)
{
    edgeFormCheckSettings(top, texts);
    EdgeFormMarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    form.retranslateUi(&top);
    QCoreApplication::removeTranslator(&translator);
    std::vector<EdgeFormSettingRow> marked;
    std::vector<std::string> values;
    values.reserve(texts.size());
    for (const EdgeFormSettingRow& row : texts) {
        values.push_back(*row.value == '\0' ? std::string() : "[" + std::string(context) + "]" + row.value);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        marked.push_back({texts[i].object, texts[i].property, values[i].c_str()});
    }
    {
        SCOPED_TRACE("retranslated");
        edgeFormCheckSettings(top, marked);
    }
    form.retranslateUi(&top);
    edgeFormCheckSettings(top, texts);
}

constexpr QSizePolicy::Policy kEdgeFormExpanding = QSizePolicy::Expanding;
constexpr QSizePolicy::Policy kEdgeFormMinimum = QSizePolicy::Minimum;
constexpr int kEdgeFormAny = -2;

// Qt's warnings while it lives: connectSlotsByName names each slot that found no widget's signal.
class EdgeFormWarnings {
public:
    EdgeFormWarnings() { previous_ = qInstallMessageHandler(&EdgeFormWarnings::record); }
    ~EdgeFormWarnings() { qInstallMessageHandler(previous_); }
    static std::vector<std::string>& messages()
    {
        static std::vector<std::string> kept;
        return kept;
    }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        messages().push_back(message.toStdString());
    }
    QtMessageHandler previous_ = nullptr;
};

class EdgeAdminForms : public ::testing::Test, protected widgets_test::WithApp {};

}  // namespace

TEST_F(EdgeAdminForms, RequestList)
{
    QWidget top;
    Ui_EdgeRequestView form;
    form.setupUi(&top);
    EXPECT_EQ(top.objectName(), "EdgeRequestView");
    edgeFormCheckLayouts(
        top, {
                 {"verticalLayout", "QVBoxLayout", "EdgeRequestView", nullptr, 0, 0, {0, 0, 0, 0}},
                 {"verticalLayout_2",
                  "QVBoxLayout",
                  "frEdgeRequestTable",
                  nullptr,
                  0,
                  kEdgeFormAny,
                  {kEdgeFormAny, kEdgeFormAny, kEdgeFormAny, kEdgeFormAny}},
                 {"frfilter",
                  "QHBoxLayout",
                  nullptr,
                  "verticalLayout_2",
                  0,
                  kEdgeFormAny,
                  {kEdgeFormAny, 0, kEdgeFormAny, kEdgeFormAny}},
                 {"frOperatorButtons",
                  "QHBoxLayout",
                  nullptr,
                  "verticalLayout_2",
                  2,
                  6,
                  {kEdgeFormAny, 0, kEdgeFormAny, kEdgeFormAny}},
                 {"horizontalLayout_3", "QHBoxLayout", "frFilterButtons", nullptr, 0, kEdgeFormAny, {0, 0, 0, 0}},
             });
    edgeFormCheckWidgets(top, {
                                  {"frEdgeRequestTable", "QFrame", "EdgeRequestView", "verticalLayout", 0},
                                  {"frFilterButtons", "QFrame", "frEdgeRequestTable", "frfilter", 0},
                                  {"pbClearFilter", "QPushButton", "frFilterButtons", "horizontalLayout_3", 0},
                                  {"leLocation", "QLineEdit", "frEdgeRequestTable", "frfilter", 1},
                                  {"leDeviceName", "QLineEdit", "frEdgeRequestTable", "frfilter", 2},
                                  {"cbType", "QComboBox", "frEdgeRequestTable", "frfilter", 3},
                                  {"cbStatus", "QComboBox", "frEdgeRequestTable", "frfilter", 4},
                                  {"tvRequests", "QTableView", "frEdgeRequestTable", "verticalLayout_2", 1},
                                  {"pbAbortAll", "QPushButton", "frEdgeRequestTable", "frOperatorButtons", 1},
                                  {"pbRemoveAll", "QPushButton", "frEdgeRequestTable", "frOperatorButtons", 2},
                                  {"pbSyncAll", "QPushButton", "frEdgeRequestTable", "frOperatorButtons", 3},
                              });
    edgeFormCheckSpacers(top, {
                                  {"horizontalLayout_3", 1, {40, 20}, kEdgeFormExpanding, kEdgeFormMinimum},
                                  {"frfilter", 5, {40, 20}, kEdgeFormExpanding, kEdgeFormMinimum},
                                  {"frOperatorButtons", 0, {40, 20}, kEdgeFormExpanding, kEdgeFormMinimum},
                              });
    EXPECT_EQ(form.frfilter->count(), 6);
    EXPECT_EQ(form.frOperatorButtons->count(), 4);
    edgeFormCheckSettings(top, {
                                   {"frEdgeRequestTable", "frameShape", "StyledPanel"},
                                   {"frEdgeRequestTable", "frameShadow", "Raised"},
                                   {"frFilterButtons", "minimumSize", "170x0"},
                                   {"frFilterButtons", "frameShape", "StyledPanel"},
                                   {"frFilterButtons", "frameShadow", "Raised"},
                                   {"pbClearFilter", "minimumSize", "120x25"},
                                   {"pbClearFilter", "maximumSize", "120x25"},
                                   {"leLocation", "minimumSize", "0x25"},
                                   {"leLocation", "maximumSize", "16777215x25"},
                                   {"leLocation", "text", ""},
                                   {"leLocation", "placeholderText", ""},
                                   {"leDeviceName", "minimumSize", "0x25"},
                                   {"leDeviceName", "maximumSize", "16777215x25"},
                                   {"leDeviceName", "placeholderText", ""},
                                   {"cbType", "maximumSize", "16777215x25"},
                                   {"cbType", "minimumSize", "0x25"},
                                   {"cbType", "count", "0"},
                                   {"cbStatus", "maximumSize", "16777215x25"},
                                   {"cbStatus", "count", "0"},
                                   {"tvRequests", "selectionMode", "NoSelection"},
                                   {"tvRequests", "selectionBehavior", "SelectRows"},
                                   {"tvRequests", "sortingEnabled", "true"},
                                   {"pbAbortAll", "minimumSize", "75x25"},
                                   {"pbAbortAll", "maximumSize", "16777215x25"},
                                   {"pbRemoveAll", "minimumSize", "75x25"},
                                   {"pbRemoveAll", "maximumSize", "16777215x25"},
                                   {"pbSyncAll", "minimumSize", "75x25"},
                                   {"pbSyncAll", "maximumSize", "16777215x25"},
                               });
    QHeaderView* header = form.tvRequests->horizontalHeader();
    EXPECT_TRUE(header->property("showSortIndicator").toBool());
    EXPECT_FALSE(header->stretchLastSection());
    EXPECT_FALSE(form.tvRequests->verticalHeader()->isVisibleTo(&top));
    EXPECT_FALSE(form.tvRequests->verticalHeader()->highlightSections());
    edgeFormCheckTexts(top, form, "EdgeRequestView",
                       {
                           {"EdgeRequestView", "windowTitle", "Form"},
                           {"pbClearFilter", "text", "Clear Filter"},
                           {"pbAbortAll", "text", "Abort All"},
                           {"pbRemoveAll", "text", "Remove All"},
                           {"pbSyncAll", "text", "Sync All"},
                       });
}

TEST_F(EdgeAdminForms, ServersPage)
{
    QWidget top;
    Ui_EdgeServersView form;
    form.setupUi(&top);
    EXPECT_EQ(top.objectName(), "EdgeServersView");
    edgeFormCheckLayouts(
        top, {
                 {"horizontalLayout_2", "QHBoxLayout", "EdgeServersView", nullptr, 0, kEdgeFormAny, {0, 0, 0, 0}},
                 {"horizontalLayout",
                  "QHBoxLayout",
                  "content",
                  nullptr,
                  0,
                  20,
                  {kEdgeFormAny, 10, kEdgeFormAny, kEdgeFormAny}},
                 {"verticalLayout_4", "QVBoxLayout", "frEdgeServerList", nullptr, 0, 6, {0, 0, 0, 0}},
                 {"verticalLayout", "QVBoxLayout", "listWidgetBorder", nullptr, 0, 0, {0, 0, 0, 0}},
                 {"horizontalLayout_3", "QHBoxLayout", "frame", nullptr, 0, kEdgeFormAny, {15, 10, 15, 10}},
                 {"horizontalLayout_4", "QHBoxLayout", "frListButtons", nullptr, 0, kEdgeFormAny, {0, 0, 0, 0}},
                 {"verticalLayout_3",
                  "QVBoxLayout",
                  "tbEdgeServer",
                  nullptr,
                  0,
                  kEdgeFormAny,
                  {kEdgeFormAny, kEdgeFormAny, kEdgeFormAny, kEdgeFormAny}},
                 {"verticalLayout_2",
                  "QVBoxLayout",
                  "tbEdgeDevice",
                  nullptr,
                  0,
                  kEdgeFormAny,
                  {kEdgeFormAny, kEdgeFormAny, kEdgeFormAny, kEdgeFormAny}},
             });
    EXPECT_EQ(form.horizontalLayout->stretch(0), 0);
    EXPECT_EQ(form.horizontalLayout->stretch(1), 1);
    edgeFormCheckWidgets(top, {
                                  {"content", "QFrame", "EdgeServersView", "horizontalLayout_2", 0},
                                  {"frEdgeServerList", "QFrame", "content", "horizontalLayout", 0},
                                  {"twEdgeServers", "QTabWidget", "content", "horizontalLayout", 1},
                                  {"listWidgetBorder", "QFrame", "frEdgeServerList", "verticalLayout_4", 0},
                                  {"frListButtons", "QFrame", "frEdgeServerList", "verticalLayout_4", 1},
                                  {"frame", "QFrame", "listWidgetBorder", "verticalLayout", 0},
                                  {"Panel1", "QFrame", "listWidgetBorder", "verticalLayout", 1},
                                  {"lvEdgeServers", "QListView", "listWidgetBorder", "verticalLayout", 2},
                                  {"Search", "QLineEdit", "frame", "horizontalLayout_3", 0},
                                  {"btAddEdgeServer", "QPushButton", "frListButtons", "horizontalLayout_4", 0},
                                  {"btDeleteEdgeServer", "QPushButton", "frListButtons", "horizontalLayout_4", 1},
                                  {"tbEdgeServer", "QWidget", "qt_tabwidget_stackedwidget", nullptr, -1},
                                  {"tbEdgeDevice", "QWidget", "qt_tabwidget_stackedwidget", nullptr, -1},
                              });
    edgeFormCheckSpacers(top, {{"horizontalLayout_4", 2, {40, 20}, kEdgeFormExpanding, kEdgeFormMinimum}});
    edgeFormCheckSettings(
        top, {
                 {"EdgeServersView", "styleSheet", ""},
                 {"content", "frameShape", "StyledPanel"},
                 {"content", "frameShadow", "Raised"},
                 {"frEdgeServerList", "frameShape", "StyledPanel"},
                 {"frEdgeServerList", "frameShadow", "Raised"},
                 {"listWidgetBorder", "minimumSize", "350x0"},
                 {"listWidgetBorder", "maximumSize", "350x16777215"},
                 {"frame", "minimumSize", "0x50"},
                 {"frame", "maximumSize", "16777215x50"},
                 {"frame", "styleSheet", "#frame{background: #303030;}"},
                 {"frame", "frameShape", "StyledPanel"},
                 {"frame", "frameShadow", "Raised"},
                 {"Search", "minimumSize", "0x25"},
                 {"Search", "clearButtonEnabled", "true"},
                 {"Search", "text", ""},
                 {"Panel1", "minimumSize", "0x20"},
                 {"Panel1", "maximumSize", "16777215x20"},
                 {"Panel1", "styleSheet",
                  "#Panel1{background-color: #202020; border: 1px solid #242424; color: #ccc; padding-top:5px; "
                  "padding-bottom:5px;}"},
                 {"Panel1", "frameShape", "StyledPanel"},
                 {"Panel1", "frameShadow", "Raised"},
                 {"lvEdgeServers", "verticalScrollBarPolicy", "ScrollBarAsNeeded"},
                 {"lvEdgeServers", "horizontalScrollBarPolicy", "ScrollBarAlwaysOff"},
                 {"lvEdgeServers", "selectionRectVisible", "true"},
                 {"frListButtons", "minimumSize", "0x30"},
                 {"frListButtons", "maximumSize", "16777215x30"},
                 {"btAddEdgeServer", "minimumSize", "25x25"},
                 {"btAddEdgeServer", "maximumSize", "25x25"},
                 {"btAddEdgeServer", "styleSheet", ""},
                 {"btAddEdgeServer", "text", ""},
                 {"btDeleteEdgeServer", "minimumSize", "25x25"},
                 {"btDeleteEdgeServer", "maximumSize", "25x25"},
                 {"btDeleteEdgeServer", "text", ""},
                 {"twEdgeServers", "styleSheet", ""},
                 {"twEdgeServers", "currentIndex", "0"},
                 {"twEdgeServers", "count", "2"},
             });
    EXPECT_EQ(form.twEdgeServers->font().family(), "Avenir Book");
    EXPECT_EQ(form.twEdgeServers->font().pointSize(), 9);
    // The first tab shows, and both pages stay empty until the owner adds its editors.
    EXPECT_EQ(form.twEdgeServers->currentWidget(), form.tbEdgeServer);
    EXPECT_EQ(form.twEdgeServers->widget(1), form.tbEdgeDevice);
    EXPECT_EQ(form.verticalLayout_3->count(), 0);
    EXPECT_EQ(form.verticalLayout_2->count(), 0);
    EXPECT_TRUE(form.tbEdgeServer->findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(form.tbEdgeDevice->findChildren<QWidget*>().isEmpty());
    edgeFormCheckTexts(top, form, "EdgeServersView",
                       {
                           {"EdgeServersView", "windowTitle", "Form"},
                           {"Search", "placeholderText", "Search"},
                       });
    EXPECT_EQ(form.twEdgeServers->tabText(0), "Edge Server Settings");
    EXPECT_EQ(form.twEdgeServers->tabText(1), "Device Table");
}

TEST_F(EdgeAdminForms, AddServerForm)
{
    QWidget top;
    Ui_EdgeServersAddView form;
    form.setupUi(&top);
    EXPECT_EQ(top.objectName(), "EdgeServersAddView");
    edgeFormCheckLayouts(top, {{"verticalLayout",
                                "QVBoxLayout",
                                "EdgeServersAddView",
                                nullptr,
                                0,
                                kEdgeFormAny,
                                {kEdgeFormAny, kEdgeFormAny, kEdgeFormAny, kEdgeFormAny}}});
    edgeFormCheckWidgets(top, {
                                  {"host", "LineEdit", "EdgeServersAddView", "verticalLayout", 0},
                                  {"port", "LineEdit", "EdgeServersAddView", "verticalLayout", 1},
                                  {"username", "LineEdit", "EdgeServersAddView", "verticalLayout", 2},
                                  {"password", "LineEdit", "EdgeServersAddView", "verticalLayout", 3},
                              });
    EXPECT_EQ(form.verticalLayout->count(), 4);
    edgeFormCheckSettings(top, {
                                   {"host", "required", "true"},
                                   {"port", "required", "true"},
                                   {"username", "required", "true"},
                                   {"password", "required", "true"},
                                   // The fields show their titles and no placeholder.
                                   {"host", "placeholder", ""},
                                   {"port", "placeholder", ""},
                                   {"username", "placeholder", ""},
                                   {"password", "placeholder", ""},
                                   {"host", "inputValue", ""},
                                   {"port", "inputValue", ""},
                               });
    edgeFormCheckTexts(top, form, "EdgeServersAddView",
                       {
                           {"EdgeServersAddView", "windowTitle", "Form"},
                           {"host", "title", "Address"},
                           {"port", "title", "Port"},
                           {"username", "title", "Username"},
                           {"password", "title", "Password"},
                       });
}

TEST_F(EdgeAdminForms, ServerEditor)
{
    QWidget top;
    Ui_EdgeServersEditView form;
    form.setupUi(&top);
    EXPECT_EQ(top.objectName(), "EdgeServersEditView");
    edgeFormCheckLayouts(top,
                         {
                             {"gridLayout",
                              "QGridLayout",
                              "EdgeServersEditView",
                              nullptr,
                              0,
                              kEdgeFormAny,
                              {18, kEdgeFormAny, kEdgeFormAny, kEdgeFormAny}},
                             {"horizontalLayout_3",
                              "QHBoxLayout",
                              nullptr,
                              "gridLayout",
                              0,
                              kEdgeFormAny,
                              {kEdgeFormAny, kEdgeFormAny, kEdgeFormAny, kEdgeFormAny}},
                             {"horizontalLayout", "QHBoxLayout", "frIpHost", nullptr, 0, kEdgeFormAny, {0, 0, 0, 0}},
                             {"horizontalLayout_2",
                              "QHBoxLayout",
                              nullptr,
                              "gridLayout",
                              20,
                              kEdgeFormAny,
                              {kEdgeFormAny, 18, kEdgeFormAny, kEdgeFormAny}},
                         });
    for (QBoxLayout* row : {form.horizontalLayout_3, form.horizontalLayout_2}) {
        EXPECT_EQ(row->stretch(0), 0) << row->objectName().toStdString();
        EXPECT_EQ(row->stretch(1), 1) << row->objectName().toStdString();
    }
    EXPECT_EQ(form.horizontalLayout->stretch(0), 3);
    EXPECT_EQ(form.horizontalLayout->stretch(1), 2);
    edgeFormCheckWidgets(top, {
                                  {"laServer", "QLabel", "EdgeServersEditView", "horizontalLayout_3", 0},
                                  {"line", "QFrame", "EdgeServersEditView", "horizontalLayout_3", 1},
                                  {"frIpHost", "QFrame", "EdgeServersEditView", "gridLayout", 10},
                                  {"host", "LineEdit", "frIpHost", "horizontalLayout", 0},
                                  {"port", "LineEdit", "frIpHost", "horizontalLayout", 1},
                                  {"laEdgeOptions", "QLabel", "EdgeServersEditView", "horizontalLayout_2", 0},
                                  {"line_2", "QFrame", "EdgeServersEditView", "horizontalLayout_2", 1},
                                  {"RetentionTime", "SpinBox", "EdgeServersEditView", "gridLayout", 30},
                                  {"MaxEdgeBandwidth", "SpinBox", "EdgeServersEditView", "gridLayout", 40},
                                  {"EdgeRequestTimeout", "SpinBox", "EdgeServersEditView", "gridLayout", 50},
                              });
    edgeFormCheckSpacers(top, {
                                  {"gridLayout", 21, {40, 20}, kEdgeFormExpanding, kEdgeFormMinimum},
                                  {"gridLayout", 60, {20, 40}, kEdgeFormMinimum, kEdgeFormExpanding},
                              });
    EXPECT_EQ(form.gridLayout->count(), 8);
    edgeFormCheckSettings(top, {
                                   {"frIpHost", "maximumSize", "300x16777215"},
                                   {"host", "minimumSize", "0x30"},
                                   {"host", "styleSheet", ""},
                                   {"host", "required", "true"},
                                   {"host", "placeholder", ""},
                                   {"port", "styleSheet", ""},
                                   {"port", "required", "true"},
                                   {"port", "placeholder", ""},
                                   {"port", "minimumSize", "0x0"},
                                   // Of the three spin boxes only the retention time is kept 50 pixels high.
                                   {"RetentionTime", "minimumSize", "0x50"},
                                   {"MaxEdgeBandwidth", "minimumSize", "0x0"},
                                   {"EdgeRequestTimeout", "minimumSize", "0x0"},
                                   {"RetentionTime", "required", "false"},
                                   {"MaxEdgeBandwidth", "required", "false"},
                                   {"EdgeRequestTimeout", "required", "false"},
                                   {"MaxEdgeBandwidth", "divide", "1000"},
                                   {"RetentionTime", "divide", "1"},
                                   {"EdgeRequestTimeout", "divide", "1"},
                                   {"laServer", "styleSheet", ""},
                                   {"laEdgeOptions", "styleSheet", ""},
                                   {"line", "frameShape", "HLine"},
                                   {"line", "frameShadow", "Sunken"},
                                   {"line_2", "frameShape", "HLine"},
                                   {"line_2", "frameShadow", "Sunken"},
                               });
    EXPECT_TRUE(form.laServer->font().bold());
    EXPECT_TRUE(form.laEdgeOptions->font().bold());
    // No minimum or maximum from the form: the spin boxes keep the field's own range.
    SpinBox defaults;
    for (SpinBox* box : {form.RetentionTime, form.MaxEdgeBandwidth, form.EdgeRequestTimeout}) {
        EXPECT_EQ(box->minimum(), defaults.minimum()) << box->objectName().toStdString();
        EXPECT_EQ(box->maximum(), defaults.maximum()) << box->objectName().toStdString();
    }
    // A stored bandwidth shows in kilobytes, whole ones only.
    form.MaxEdgeBandwidth->setInputValue(2500);
    EXPECT_EQ(form.MaxEdgeBandwidth->findChild<QSpinBox*>()->value(), 2);
    edgeFormCheckTexts(
        top, form, "EdgeServersEditView",
        {
            {"EdgeServersEditView", "windowTitle", "Form"},
            {"host", "title", "Address"},
            {"port", "title", "Port"},
            {"MaxEdgeBandwidth", "title", "Max Edge Bandwidth"},
            {"MaxEdgeBandwidth", "suffix", " Kbytes"},
            {"MaxEdgeBandwidth", "toolTip", "The maximum allowed bandwidth when syncing with the Edge Server"},
            {"RetentionTime", "title", "Retention Time"},
            {"RetentionTime", "suffix", " hours"},
            {"RetentionTime", "toolTip", "The rentention time of the Edge Server"},
            {"EdgeRequestTimeout", "title", "Edge Request time out"},
            {"EdgeRequestTimeout", "suffix", " sec"},
            {"EdgeRequestTimeout", "toolTip", ""},
            {"laServer", "text", "Network Settings"},
            {"laEdgeOptions", "text", "Edge options"},
        });
    // The style class of the titles selects their style: a translation must not change it.
    EdgeFormMarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    form.retranslateUi(&top);
    QCoreApplication::removeTranslator(&translator);
    edgeFormCheckSettings(top, {{"laServer", "type", "LabelTitle"}, {"laEdgeOptions", "type", "LabelTitle"}});
    form.retranslateUi(&top);
}

TEST_F(EdgeAdminForms, DeviceEditor)
{
    QWidget top;
    Ui_EdgeDevicesEditView form;
    form.setupUi(&top);
    EXPECT_EQ(top.objectName(), "EdgeDevicesEditView");
    edgeFormCheckLayouts(top, {{"verticalLayout",
                                "QVBoxLayout",
                                "EdgeDevicesEditView",
                                nullptr,
                                0,
                                kEdgeFormAny,
                                {kEdgeFormAny, kEdgeFormAny, kEdgeFormAny, kEdgeFormAny}}});
    edgeFormCheckWidgets(top, {
                                  {"tvEdgeDevices", "QTableView", "EdgeDevicesEditView", "verticalLayout", 0},
                                  {"laCellDescription", "QLabel", "EdgeDevicesEditView", "verticalLayout", 1},
                              });
    EXPECT_EQ(form.verticalLayout->count(), 2);
    edgeFormCheckSettings(top, {
                                   {"tvEdgeDevices", "selectionMode", "NoSelection"},
                                   {"tvEdgeDevices", "selectionBehavior", "SelectRows"},
                                   {"tvEdgeDevices", "sortingEnabled", "true"},
                               });
    EXPECT_EQ(form.tvEdgeDevices->editTriggers(), QAbstractItemView::AllEditTriggers);
    EXPECT_FALSE(form.tvEdgeDevices->verticalHeader()->isVisibleTo(&top));
    EXPECT_FALSE(form.tvEdgeDevices->verticalHeader()->highlightSections());
    edgeFormCheckTexts(top, form, "EdgeDevicesEditView",
                       {
                           {"EdgeDevicesEditView", "windowTitle", "Form"},
                           {"laCellDescription", "text", "Double click the device cell to start editing"},
                       });
}

TEST_F(EdgeAdminForms, TheOwnersTranslateTheirFormsAgainWhenTheLanguageChanges)
{
    edge_recording::EdgeServersView page;
    edge_recording::EdgeRequestView requests;
    const auto text = [](QObject& top, const char* name, const char* property) {
        QObject* object = top.objectName() == QLatin1String(name) ? &top : top.findChild<QObject*>(name);
        return object != nullptr ? object->property(property).toString().toStdString() : std::string("<missing>");
    };
    struct Shown {
        QObject* top;
        const char* object;
        const char* property;
        const char* text;
        const char* context;
    };
    const std::vector<Shown> shown = {
        {&requests, "pbSyncAll", "text", "Sync All", "EdgeRequestView"},
        {&requests, "EdgeRequestView", "windowTitle", "Form", "EdgeRequestView"},
        {&page, "Search", "placeholderText", "Search", "EdgeServersView"},
        {&page.editForm(), "laServer", "text", "Network Settings", "EdgeServersEditView"},
        {&page.editForm(), "laEdgeOptions", "text", "Edge options", "EdgeServersEditView"},
        {&page.addForm(), "host", "title", "Address", "EdgeServersAddView"},
        {&page.devices(), "laCellDescription", "text", "Double click the device cell to start editing",
         "EdgeDevicesEditView"},
        {&page.devices(), "EdgeDevicesEditView", "windowTitle", "Form", "EdgeDevicesEditView"},
    };
    EdgeFormMarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    // The language change reaches the widgets in posted events.
    const bool marked = QTest::qWaitFor(
        [&] {
            for (const Shown& s : shown) {
                if (text(*s.top, s.object, s.property) != "[" + std::string(s.context) + "]" + s.text) {
                    return false;
                }
            }
            return true;
        },
        20000);
    for (const Shown& s : shown) {
        EXPECT_EQ(text(*s.top, s.object, s.property), "[" + std::string(s.context) + "]" + s.text) << s.object;
    }
    EXPECT_TRUE(marked);
    QCoreApplication::removeTranslator(&translator);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Shown& s : shown) {
                if (text(*s.top, s.object, s.property) != s.text) {
                    return false;
                }
            }
            return true;
        },
        20000));
    // The owner's own filling survives: the tab pages hold the editors after the retranslation.
    EXPECT_EQ(page.findChild<QTabWidget*>(QStringLiteral("twEdgeServers"))->widget(0)->layout()->count(), 1);
}

TEST_F(EdgeAdminForms, EverySlotTheOwnersNameFindsItsWidget)
{
    EdgeFormWarnings::messages().clear();
    {
        EdgeFormWarnings warnings;
        edge_recording::EdgeServersView page;
        edge_recording::EdgeRequestView requests;
    }
    for (const std::string& message : EdgeFormWarnings::messages()) {
        EXPECT_EQ(message.find("connectSlotsByName"), std::string::npos) << message;
    }
}
