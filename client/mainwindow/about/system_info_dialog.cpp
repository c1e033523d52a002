/*
 * Shows the machine's network identity and selected hardware in two tables side by side. The
 * dialog asks a SystemInfoReader for the device and adapter lists; MachineInfoReader passes on
 * those of the real sources, and another reader can be given to the constructor. Construction
 * builds only the empty form, prepare sets up the window and fills it, and every refresh reads
 * both lists again, rewrites the rows and sets the column widths. The lists are used through plain
 * pointers during the fill and are not deleted here.
 */
#include "client/mainwindow/about/system_info_dialog.h"

#include "client/mainwindow/forms/form_parts.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/controls/custom_table_widget.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/model/system/system_device_info.h"
#include "common/model/system/system_info_sources.h"
#include "common/network/utils/network_adapter_list.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMetaObject>
#include <QSizeGrip>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

template <typename Box>
Box* tightBox(QWidget* parent, const char* name)
{
    return formBox<Box>(parent, name, 0, QMargins(0, 0, 0, 0));
}

QCustomLabel* tableHeading(QWidget* parent, const char* name)
{
    auto* label = new QCustomLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setEnabled(true);
    label->setAlignment(Qt::AlignCenter);
    setWindowTextInAllGroups(label, QColor(96, 96, 96));
    return label;
}

// Both tables share these settings: read-only, one whole row selected at a time, no grid. The
// horizontal scroll bar is off, so columns wider than the table could not be scrolled into view;
// adjustColumnWidths keeps their sum below its width.
QCustomTableWidget* infoTable(QWidget* parent, const char* name)
{
    auto* table = new QCustomTableWidget(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setColumnCount(2);
    table->setHorizontalHeaderItem(0, new QTableWidgetItem());
    table->setHorizontalHeaderItem(1, new QTableWidgetItem());
    table->setFocusPolicy(Qt::ClickFocus);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false);
    table->setProperty("showDropIndicator", QVariant(false));
    table->setDragDropOverwriteMode(false);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setCornerButtonEnabled(false);
    table->horizontalHeader()->setVisible(true);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    return table;
}

// Pairs the device class to look for with the label shown for it. The label is kept in English and
// translated when a row is written, so the constant table does not depend on the language at
// start-up.
struct HardwareClass {
    const char* setupClass;
    const char* shownName;
};

// Compared exactly: "display" is not "Display".
constexpr std::array<HardwareClass, 5> kHardwareClasses = {{
    {"Processor", QT_TRANSLATE_NOOP("foSystemInfoDialog", "CPU")},
    {"Display", QT_TRANSLATE_NOOP("foSystemInfoDialog", "Display driver")},
    {"Printer", QT_TRANSLATE_NOOP("foSystemInfoDialog", "Printer")},
    {"SCSIAdapter", QT_TRANSLATE_NOOP("foSystemInfoDialog", "Raid controller")},
    {"DiskDrive", QT_TRANSLATE_NOOP("foSystemInfoDialog", "Disk")},
}};

// The context has to equal the one in the marked labels above, or the lookup misses them. Without
// a translation the English text itself comes back.
QString systemInfoText(const char* text)
{
    return QCoreApplication::translate("foSystemInfoDialog", text);
}

// The row must already exist, so callers set the row count first. The table owns the items and
// deletes the one a new item replaces, which lets a refresh write over old rows.
void setInfoRow(QTableWidget* table, int row, const QString& name, const std::string& value)
{
    table->setItem(row, 0, new QTableWidgetItem(name));
    table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(value)));
}

}  // namespace

// Takes over the sources, which must not be null, as both calls below go straight to them. Nothing
// is cached at this level.
MachineInfoReader::MachineInfoReader(std::unique_ptr<SystemInfoSources> sources) : sources(std::move(sources))
{
}

MachineInfoReader::~MachineInfoReader() = default;

TSystemDeviceInfoList* MachineInfoReader::devices()
{
    return sources->devices();
}

vms_common::network::TNetworkAdapterList* MachineInfoReader::adapters()
{
    return sources->adapters();
}

// The grip sits in the frame's corner but resizes the whole top-level window, which a frameless
// window has no border for. The frame must not have a layout yet, as Qt refuses a second one. The
// frame owns the returned layout.
QVBoxLayout* installWindowSizeGrip(QWidget* window, QFrame* frame)
{
    auto* box = new QVBoxLayout();
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(new QSizeGrip(window), 0, Qt::AlignBottom | Qt::AlignRight);
    frame->setLayout(box);
    return box;
}

// Headings and tables are two separate rows, each split into a left and a right half, so that each
// heading stands above its table. The grip's frame at the end of the button row stays empty until
// installSizeGrip.
void Ui_foSystemInfoDialog::setupUi(QDialog* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("foSystemInfoDialog"));
    }
    form->resize(750, 505);
    verticalLayout_7 = tightBox<QVBoxLayout>(form, "verticalLayout_7");
    laTitleBar = new QCustomLabel(form);
    laTitleBar->setObjectName(QStringLiteral("laTitleBar"));
    laTitleBar->setMinimumHeight(30);
    laTitleBar->setAlignment(Qt::AlignCenter);
    verticalLayout_7->addWidget(laTitleBar);
    frameBorder = styledPanel(form, "frameBorder");
    verticalLayout_7->addWidget(frameBorder);
    verticalLayout_6 = tightBox<QVBoxLayout>(frameBorder, "verticalLayout_6");

    frTableInformation = styledPanel(frameBorder, "frTableInformation");
    verticalLayout_6->addWidget(frTableInformation);
    verticalLayout_5 = new QVBoxLayout(frTableInformation);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(0);
    fTableHeaders = styledPanel(frTableInformation, "fTableHeaders");
    verticalLayout_5->addWidget(fTableHeaders);
    horizontalLayout = tightBox<QHBoxLayout>(fTableHeaders, "horizontalLayout");
    frSystemInformation = styledPanel(fTableHeaders, "frSystemInformation");
    horizontalLayout->addWidget(frSystemInformation);
    verticalLayout = new QVBoxLayout(frSystemInformation);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    laSystemInformation = tableHeading(frSystemInformation, "laSystemInformation");
    verticalLayout->addWidget(laSystemInformation);
    frHardwareInformation = styledPanel(fTableHeaders, "frHardwareInformation");
    horizontalLayout->addWidget(frHardwareInformation);
    verticalLayout_2 = new QVBoxLayout(frHardwareInformation);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    laHardwareInformation = tableHeading(frHardwareInformation, "laHardwareInformation");
    verticalLayout_2->addWidget(laHardwareInformation);

    frInformation = styledPanel(frTableInformation, "frInformation");
    verticalLayout_5->addWidget(frInformation);
    horizontalLayout_2 = tightBox<QHBoxLayout>(frInformation, "horizontalLayout_2");
    frSystemInfo = styledPanel(frInformation, "frSystemInfo");
    horizontalLayout_2->addWidget(frSystemInfo);
    verticalLayout_3 = tightBox<QVBoxLayout>(frSystemInfo, "verticalLayout_3");
    tableSystemInfo = infoTable(frSystemInfo, "tableSystemInfo");
    verticalLayout_3->addWidget(tableSystemInfo);
    frHardwareInfo = styledPanel(frInformation, "frHardwareInfo");
    horizontalLayout_2->addWidget(frHardwareInfo);
    verticalLayout_4 = tightBox<QVBoxLayout>(frHardwareInfo, "verticalLayout_4");
    tableHardwareInfo = infoTable(frHardwareInfo, "tableHardwareInfo");
    tableHardwareInfo->setDragEnabled(false);
    verticalLayout_4->addWidget(tableHardwareInfo);
    // Raised above their siblings, as the form stacks them.
    fTableHeaders->raise();
    frInformation->raise();

    line = new QFrame(frameBorder);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout_6->addWidget(line);

    paButtonsCenter = styledPanel(frameBorder, "paButtonsCenter");
    verticalLayout_6->addWidget(paButtonsCenter);
    horizontalLayout_3 = tightBox<QHBoxLayout>(paButtonsCenter, "horizontalLayout_3");
    // This spacer and the one after the button both expand, which keeps Close near the middle at
    // any width.
    horizontalSpacer = new QSpacerItem(436, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer);
    btClose = new QCustomPushButton(paButtonsCenter);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setFixedSize(75, 25);
    horizontalLayout_3->addWidget(btClose);
    horizontalSpacer_2 = new QSpacerItem(435, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer_2);
    paResize = styledPanel(paButtonsCenter, "paResize");
    paResize->setFixedSize(20, 40);
    horizontalLayout_3->addWidget(paResize);

    // The two calls form one chain, system table, hardware table, Close, so the second starts
    // where the first ended.
    QWidget::setTabOrder(tableSystemInfo, tableHardwareInfo);
    QWidget::setTabOrder(tableHardwareInfo, btClose);
    form->setWindowTitle(QStringLiteral("Local System Information"));
    retranslateUi(form);
    // Links "btClose" to on_btClose_clicked by name, so it has to follow the creation of the
    // button.
    QMetaObject::connectSlotsByName(form);
}

// Covers the fixed texts. The labels inside the tables are translated as rows are written, so they
// take on a new language at the next refresh.
void Ui_foSystemInfoDialog::retranslateUi(QDialog* form)
{
    form->setToolTip(QString());
    laTitleBar->setText(systemInfoText("Local System Information"));
    laSystemInformation->setToolTip(QString());
    laSystemInformation->setText(systemInfoText("System information"));
    laHardwareInformation->setToolTip(QString());
    laHardwareInformation->setText(systemInfoText("Hardware information"));
    btClose->setText(systemInfoText("Close"));
}

TfoSystemInfoDialog::TfoSystemInfoDialog(QWidget* parent)
    : TfoSystemInfoDialog(std::make_unique<MachineInfoReader>(std::make_unique<SystemInfoSources>()), parent)
{
}

// The reader must not be null; it is first used in refresh, not here. The event filters are
// installed after setupUi because the tables do not exist before it.
TfoSystemInfoDialog::TfoSystemInfoDialog(std::unique_ptr<SystemInfoReader> source, QWidget* parent)
    : QCustomDialog(parent), ui(std::make_unique<Ui_foSystemInfoDialog>()), source(std::move(source))
{
    ui->setupUi(this);
    new DragEventFilter(ui->laTitleBar, this);
    // The dialog's resize comes before its layout has given the tables their new widths; the tables' own
    // resizes come after.
    ui->tableSystemInfo->installEventFilter(this);
    ui->tableHardwareInfo->installEventFilter(this);
}

TfoSystemInfoDialog::~TfoSystemInfoDialog() = default;

// The minimum is wider than the size given in setupUi, so the dialog grows from 750 x 505 to 900 x
// 505. Changing the flags would hide a visible dialog, so this belongs before it is shown.
void TfoSystemInfoDialog::prepare()
{
    setWindowFlags(Qt::FramelessWindowHint);
    setMinimumSize(900, 500);
    installSizeGrip();
    refresh();
}

void TfoSystemInfoDialog::installSizeGrip()
{
    // Makes a repeated call harmless: the frame takes one layout only, and a second grip would be
    // left without a place.
    if (gripLayout == nullptr) {
        gripLayout = installWindowSizeGrip(this, ui->paResize);
    }
}

// The two fills do not depend on each other. The about page calls this before each opening, so the
// tables show the machine as it is then.
void TfoSystemInfoDialog::refresh()
{
    fillHardware();
    fillSystem();
    adjustColumnWidths();
}

void TfoSystemInfoDialog::fillHardware()
{
    // The rows in the order of the devices; a processor's logical processors (one device each) are one row
    // with their count, as the model is one part of the machine.
    struct Row {
        // Points into the constant table, which outlives the rows, so comparing addresses is
        // enough to compare kinds.
        const HardwareClass* kind;
        std::string name;
        int count;
    };
    std::vector<Row> rows;
    for (TSystemDeviceInfo* device : *source->devices()) {
        const auto kind = std::find_if(kHardwareClasses.begin(), kHardwareClasses.end(),
                                       [&](const HardwareClass& k) { return device->ClassName == k.setupClass; });
        // Devices of a class outside the table are left out.
        if (kind == kHardwareClasses.end()) {
            continue;
        }
        const bool processor = std::string(kind->setupClass) == "Processor";
        // Only processors are merged, and only under the same name. Eight processor devices with
        // one name become one row with count 8, while two disks of the same model stay two rows,
        // because the test is false for other kinds and the search then finds nothing.
        const auto same = std::find_if(rows.begin(), rows.end(), [&](const Row& row) {
            return processor && row.kind == &*kind && row.name == device->FriendlyName;
        });
        if (same != rows.end()) {
            ++same->count;
        } else {
            rows.push_back({&*kind, device->FriendlyName, 1});
        }
    }
    QTableWidget* table = ui->tableHardwareInfo;
    int row = 0;
    for (const Row& found : rows) {
        // Overwritten from the top: a refresh that finds nothing leaves the previous rows.
        table->setRowCount(row + 1);
        const QString name = QString::fromStdString(found.name);
        table->setItem(row, 0, new QTableWidgetItem(systemInfoText(found.kind->shownName)));
        // The count is added only above one, so a single processor, like other hardware, shows its
        // bare name.
        table->setItem(row, 1,
                       new QTableWidgetItem(found.count > 1 ? QCoreApplication::translate("foSystemInfoDialog",
                                                                                          "%1 (%2 logical processors)")
                                                                  .arg(name)
                                                                  .arg(found.count)
                                                            : name));
        ++row;
    }
}

void TfoSystemInfoDialog::fillSystem()
{
    QTableWidget* table = ui->tableSystemInfo;
    vms_common::network::TNetworkAdapterList* adapters = source->adapters();
    // Two rows for the machine and three for each adapter, set before writing because items need
    // existing rows. Two adapters give 3 * 2 + 2 = 8 rows: 0 and 1 for the machine, 2 to 4 and 5
    // to 7 for the adapters. Without adapters the first two remain.
    table->setRowCount(3 * static_cast<int>(adapters->size()) + 2);
    setInfoRow(table, 0, systemInfoText("Computer Name"), adapters->hostName);
    setInfoRow(table, 1, systemInfoText("Domain"), adapters->domainName);
    int row = 2;
    for (vms_common::network::TNetworkAdapterInfo* adapter : *adapters) {
        setInfoRow(table, row++, systemInfoText("Adapter Name"), adapter->description);
        // Only the first address is shown. The count is checked before it is read, and an adapter
        // without one gets "-".
        setInfoRow(table, row++, systemInfoText("Ip Address"),
                   adapter->addresses.count() == 0 ? std::string("-") : adapter->addresses.lines[0]);
        setInfoRow(table, row++, systemInfoText("DHCP Server Address"), adapter->dhcpServer);
    }
}

// Shifts room from the label column to the value column. A table 440 pixels wide has a share of
// 220: its label column gets 140, and its value column 298 in the system table or 288 in the
// hardware table, so the sums of 438 and 428 stay inside the width.
void TfoSystemInfoDialog::adjustColumnWidths()
{
    const auto adjust = [](QTableWidget* table, int extra) {
        const int share = table->width() / table->columnCount();
        table->setColumnWidth(0, share - 80);
        table->setColumnWidth(1, share + extra);
    };
    adjust(ui->tableSystemInfo, 78);
    adjust(ui->tableHardwareInfo, 68);
}

void TfoSystemInfoDialog::resizeEvent(QResizeEvent* /*event*/)
{
    // The tables have their new sizes only once the layout ran; it runs before this event is delivered.
    adjustColumnWidths();
}

// A resize event arrives when the table already has its new size, so the width read here is
// current. Setting columns does not resize the table itself, so this does not call itself again.
// The event then goes on to the base class, whose answer decides whether the table receives it.
bool TfoSystemInfoDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && (watched == ui->tableSystemInfo || watched == ui->tableHardwareInfo)) {
        adjustColumnWidths();
    }
    return QCustomDialog::eventFilter(watched, event);
}

void TfoSystemInfoDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}

void TfoSystemInfoDialog::on_btClose_clicked()
{
    // Hiding also ends a running exec, so control returns to the caller while the dialog and its
    // rows are kept for the next opening.
    hide();
}
