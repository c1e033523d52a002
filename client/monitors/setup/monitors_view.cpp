/*
 * Builds a page with a header strip above a list of monitor rows, and turns the change codes of a
 * monitors model into work on those rows. A code is either applied at once or, while the page is
 * hidden, folded into a pending model pointer and two flags that showEvent() replays. Both row
 * routines silence the list while they work, so a change coming from the model is not reported
 * back as a choice of the user. Key presses and row changes leave the page through two optional
 * callbacks.
 */
#include "client/monitors/setup/monitors_view.h"

#include "client/mainwindow/forms/form_parts.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/monitor_row_view.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A width of 0 leaves the size open, so the caller sets its own limits; a positive width fixes the
// cell at the 43 pixel height of the header strip.
QFrame* monitorsHeaderCell(QWidget* parent, const char* name, int width)
{
    QFrame* cell = styledPanel(parent, name);
    if (width > 0) {
        cell->setFixedSize(width, 43);
    }
    return cell;
}

// The label gets no text here: retranslateUi() supplies it, so a label added to the header needs a
// line there as well.
QCustomLabel* monitorsHeaderLabel(QWidget* parent, const char* name, const char* style)
{
    auto* label = new QCustomLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

}  // namespace

// Widgets come first, then the texts, then the slot connections. retranslateUi() dereferences the
// labels and the button, and connectSlotsByName() finds children by object name, so both need the
// finished tree.
void Ui_MonitorsView::setupUi(QWidget* form)
{
    // A name the form already carries is kept.
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("MonitorsView"));
    }
    form->resize(1680, 950);
    form->setStyleSheet(QStringLiteral("outline:none;"));
    verticalLayout = formBox<QVBoxLayout>(form, "verticalLayout", -1, QMargins(-1, -1, -1, -1));

    paMonitorRowHeader = styledPanel(form, "paMonitorRowHeader");
    paMonitorRowHeader->setFixedHeight(43);
    horizontalLayout = formBox<QHBoxLayout>(paMonitorRowHeader, "horizontalLayout", 0, QMargins(0, 0, 0, 0));
    tbNr = monitorsHeaderCell(paMonitorRowHeader, "tbNr", 59);
    horizontalLayout->addWidget(tbNr);
    tbStart = monitorsHeaderCell(paMonitorRowHeader, "tbStart", 43);
    horizontalLayout->addWidget(tbStart);
    tbActive = monitorsHeaderCell(paMonitorRowHeader, "tbActive", 43);
    horizontalLayout->addWidget(tbActive);
    IpTitleBar1 = monitorsHeaderCell(paMonitorRowHeader, "IpTitleBar1", 0);
    IpTitleBar1->setFixedHeight(43);
    IpTitleBar1->setMinimumWidth(43);
    IpTitleBar1->setMaximumWidth(20);
    horizontalLayout->addWidget(IpTitleBar1);
    paMonitorName = monitorsHeaderCell(paMonitorRowHeader, "paMonitorName", 130);
    horizontalLayout_2 = formBox<QHBoxLayout>(paMonitorName, "horizontalLayout_2", -1, QMargins(-1, -1, -1, -1));
    laName = monitorsHeaderLabel(paMonitorName, "laName", "color:#ccc;\nfont-weight:bold;");
    setWindowTextInAllGroups(laName, QColor(0xCC, 0xCC, 0xCC));
    horizontalLayout_2->addWidget(laName);
    horizontalLayout->addWidget(paMonitorName);
    // "Properties" heads the three columns of the rows' properties cell, each heading above its column: the
    // rows place their resolution, type and address 10, 146 and 291 pixels into that cell.
    tbProperties = monitorsHeaderCell(paMonitorRowHeader, "tbProperties", 421);
    auto* propertiesColumn = formBox<QVBoxLayout>(tbProperties, "verticalLayout_properties", 1, QMargins(10, 3, 0, 3));
    laProperties = monitorsHeaderLabel(tbProperties, "laProperties", "color:#ccc;\nfont-weight:bold;");
    propertiesColumn->addWidget(laProperties);
    // Created without a parent widget; it joins the cell when propertiesColumn takes it through
    // addLayout(). The labels are children of tbProperties from the start.
    horizontalLayout_3 = formBox<QHBoxLayout>(nullptr, "horizontalLayout_3", 0, QMargins(0, 0, 0, 0));
    laResolution = monitorsHeaderLabel(tbProperties, "laResolution", "color:#ccc;");
    // The widths produce the column offsets: the left margin of 10 plus 136 gives 146, plus 145
    // gives 291, and plus 130 gives 421, the fixed width of the cell. Changing one width moves the
    // headings after it away from their columns.
    laResolution->setFixedWidth(136);
    horizontalLayout_3->addWidget(laResolution);
    laType = monitorsHeaderLabel(tbProperties, "laType", "color:#ccc;");
    laType->setFixedWidth(145);
    horizontalLayout_3->addWidget(laType);
    laAddress = monitorsHeaderLabel(tbProperties, "laAddress", "color:#ccc;");
    laAddress->setFixedWidth(130);
    horizontalLayout_3->addWidget(laAddress);
    propertiesColumn->addLayout(horizontalLayout_3);
    horizontalLayout->addWidget(tbProperties);
    paDeviceSettingsHeader = styledPanel(paMonitorRowHeader, "paDeviceSettingsHeader");
    paDeviceSettingsHeader->setFixedHeight(43);
    horizontalLayout_4 =
        formBox<QHBoxLayout>(paDeviceSettingsHeader, "horizontalLayout_4", -1, QMargins(-1, -1, -1, -1));
    // The neighbouring cells have limited widths, so this expanding spacer lets the last cell take
    // up what is left of the header.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(horizontalSpacer);
    horizontalLayout->addWidget(paDeviceSettingsHeader);
    verticalLayout->addWidget(paMonitorRowHeader);

    horizontalLayout_5 = formBox<QHBoxLayout>(nullptr, "horizontalLayout_5", -1, QMargins(-1, -1, -1, -1));
    lwMonitorList = new QListWidget(form);
    // The name is part of the slot name on_lwMonitorList_currentRowChanged. If the two differ, the
    // code still compiles but the slot is no longer connected; the same goes for btDeviceSettings.
    lwMonitorList->setObjectName(QStringLiteral("lwMonitorList"));
    lwMonitorList->setFixedWidth(740);
    lwMonitorList->setProperty("showDropIndicator", QVariant(true));
    lwMonitorList->setAlternatingRowColors(true);
    lwMonitorList->setSelectionMode(QAbstractItemView::SingleSelection);
    lwMonitorList->setSelectionBehavior(QAbstractItemView::SelectRows);
    horizontalLayout_5->addWidget(lwMonitorList);
    frame = styledPanel(form, "frame");
    verticalLayout_2 = formBox<QVBoxLayout>(frame, "verticalLayout_2", -1, QMargins(-1, -1, -1, -1));
    // This spacer and verticalSpacer_2 expand alike above and below frame_2, which keeps the
    // button in the vertical middle.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_2->addItem(verticalSpacer);
    frame_2 = styledPanel(frame, "frame_2");
    verticalLayout_3 = formBox<QVBoxLayout>(frame_2, "verticalLayout_3", -1, QMargins(-1, -1, -1, -1));
    btDeviceSettings = new QCustomPushButton(frame_2);
    btDeviceSettings->setObjectName(QStringLiteral("btDeviceSettings"));
    btDeviceSettings->setFixedSize(240, 25);
    verticalLayout_3->addWidget(btDeviceSettings);
    verticalLayout_2->addWidget(frame_2);
    verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_2->addItem(verticalSpacer_2);
    horizontalLayout_5->addWidget(frame);
    // The stretch of 1 gives spare height to the list and the button panel; the header stays at
    // 43.
    verticalLayout->addLayout(horizontalLayout_5, 1);

    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

// Runs once from setupUi() and again on a language change, so it may set texts but must not create
// or connect anything.
void Ui_MonitorsView::retranslateUi(QWidget* form)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("MonitorsView", text); };
    form->setWindowTitle(tr("Monitors"));
    laName->setText(tr("Name"));
    laProperties->setText(tr("Properties"));
    laResolution->setText(tr("Resolution"));
    laType->setText(tr("Type"));
    laAddress->setText(tr("Address"));
    for (QCustomLabel* label : {laName, laProperties, laResolution, laType, laAddress}) {
        label->setToolTip(QString());
    }
    btDeviceSettings->setText(tr("Open Device Settings"));
}

// ui_ holds plain pointers to widgets that are children of this page. Qt deletes those with the
// page, so destroying ui_ does not touch them.
MonitorsView::MonitorsView(IMonitorInteraction* interaction, QWidget* parent)
    : QCustomWidget(parent), interaction_(interaction), ui_(std::make_unique<Ui_MonitorsView>())
{
    ui_->setupUi(this);
}

MonitorsView::~MonitorsView() = default;

void MonitorsView::update(const GenericModel* /*model*/)
{
}

void MonitorsView::update(const GenericModel* model, int code)
{
    // A null model, or one of another type, gives null here and is ignored.
    const auto* monitors = dynamic_cast<const MonitorsModel*>(model);
    if (monitors == nullptr) {
        return;
    }
    const bool refresh = code == MonitorsModel::kSelectionChanged || code == MonitorsModel::kMonitorDataChanged;
    const bool rebuild = code == MonitorsModel::kMonitorsAdded || code == MonitorsModel::kMonitorRemoved;
    if (!refresh && !rebuild) {
        return;
    }
    // isVisible() is also false while a parent is hidden, so a page on an unselected tab defers
    // its work too.
    if (!isVisible()) {
        pendingModel_ = monitors;
        pendingRebuild_ = pendingRebuild_ || rebuild;
        // A refresh sets the flag, and a rebuild drops an older refresh, because it reads the
        // monitors anew and leaves no current row. Example: refresh then rebuild replays the
        // rebuild alone; rebuild then refresh replays both.
        pendingRefresh_ = refresh || (pendingRefresh_ && !rebuild);
        return;
    }
    if (rebuild) {
        rebuildRows(*monitors);
    } else {
        refreshRows(*monitors);
    }
}

void MonitorsView::refreshRows(const MonitorsModel& monitors)
{
    QListWidget* list = ui_->lwMonitorList;
    // setCurrentRow() would otherwise emit currentRowChanged and send the model's own selection
    // back through onCurrentRowChanged. The selection model keeps its signals, so the highlight
    // still moves.
    const QSignalBlocker blocker(list);
    // A monitor appended before its rebuild arrives has no row yet: only the rows there are refreshed.
    const int rows = std::min(list->count(), monitors.getMonitorCount());
    for (int i = 0; i < rows; ++i) {
        // Row i shows monitor i. An item without a row widget yields null and is skipped.
        if (auto* row = qobject_cast<MonitorRowView*>(list->itemWidget(list->item(i)))) {
            row->showMonitor(monitors.getMonitor(i));
        }
    }
    list->setCurrentRow(monitors.getSelectedIndex());
}

void MonitorsView::rebuildRows(const MonitorsModel& monitors)
{
    QListWidget* list = ui_->lwMonitorList;
    // Without this, clear() could report the loss of the current row as a selection change.
    const QSignalBlocker blocker(list);
    list->clear();
    for (int i = 0; i < monitors.getMonitorCount(); ++i) {
        auto* item = new QListWidgetItem();
        auto* row = new MonitorRowView(interaction_, monitors.getMonitor(i));
        // The item does not measure its widget, so it has to be told the row's size or the list
        // would lay it out at its default height.
        item->setSizeHint(row->size());
        // The item must be in the list before setItemWidget(), which attaches the widget through
        // the item's index. From then on the list owns both, and the next clear() removes them.
        list->addItem(item);
        list->setItemWidget(item, row);
    }
}

void MonitorsView::showEvent(QShowEvent* event)
{
    QCustomWidget::showEvent(event);
    const MonitorsModel* monitors = pendingModel_;
    // The pending state is taken and reset before use, so showing the page again without new
    // changes does nothing.
    pendingModel_ = nullptr;
    const bool rebuild = std::exchange(pendingRebuild_, false);
    const bool refresh = std::exchange(pendingRefresh_, false);
    if (monitors == nullptr) {
        return;
    }
    const std::vector<GenericView*>& views = monitors->registeredViews();
    // Skips the work if the view was removed from the model while hidden. The check reads the
    // model's own list, so the model has to be alive when the page shows. The cast gives the
    // address of the GenericView base, the pointer type held in that list.
    if (std::find(views.begin(), views.end(), static_cast<GenericView*>(this)) == views.end()) {
        return;
    }
    // Rebuild goes first: it empties the list, which would lose the current row that the refresh
    // sets.
    if (rebuild) {
        rebuildRows(*monitors);
    }
    if (refresh) {
        refreshRows(*monitors);
    }
}

void MonitorsView::setDeviceSettingsVisible(bool visible)
{
    ui_->btDeviceSettings->setVisible(visible);
}

void MonitorsView::hideDeviceSettings()
{
    ui_->btDeviceSettings->hide();
}

// Other keys are neither ignored nor passed to the base class, so they end here instead of
// travelling on to the parent widget.
void MonitorsView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && onDeleteKey) {
        onDeleteKey();
    }
}

void MonitorsView::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed; the texts are then looked up
    // again in place.
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QCustomWidget::changeEvent(event);
}

// Connected by name in setupUi(). currentRow is -1 when the list has no current row, and it is
// passed on unchanged.
void MonitorsView::on_lwMonitorList_currentRowChanged(int currentRow)
{
    if (onCurrentRowChanged) {
        onCurrentRowChanged(currentRow);
    }
}

void MonitorsView::on_btDeviceSettings_clicked()
{
}
