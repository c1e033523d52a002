#include "client/monitors/setup/find_remote_tovan_view.h"

#include "client/mainwindow/forms/form_parts.h"
#include "client/monitors/monitors_model.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/dialogs/drag_event_filter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMetaObject>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

using vms_common::kova_core::TDeviceDescription;
using vms_common::kova_core::TDeviceDescriptionList;

namespace {

QString findTr(const char* text)
{
    return QCoreApplication::translate("FindRemoteTovanView", text);
}

QCustomPushButton* findButton(QWidget* parent, const char* name)
{
    auto* button = new QCustomPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(75, 25);
    return button;
}

QTableWidgetItem* findCell(const std::string& text)
{
    return new QTableWidgetItem(QString::fromStdString(text));
}

}  // namespace

QString foundStationMacText(const std::string& mac)
{
    return QString::fromStdString(mac).replace(QLatin1Char('-'), QLatin1Char(':')).toUpper();
}

QString foundStationKindText(int32_t kind)
{
    switch (kind) {
    case TDeviceDescription::kindCamera:
        return findTr("Camera");
    case TDeviceDescription::kindIntercom:
        return findTr("Intercom server");
    case TDeviceDescription::kindIoDevice:
        return findTr("I/O Device");
    case TDeviceDescription::kindDecoder:
        return findTr("Decoder");
    default:
        return QString();
    }
}

void Ui_FindRemoteTovanView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("FindRemoteTovanView"));
    }
    form->resize(911, 627);
    form->setStyleSheet(QString());
    verticalLayout_2 = formBox<QVBoxLayout>(form, "verticalLayout_2", 0, QMargins(0, 0, 0, 0));
    laTitleBar = new QCustomLabel(form);
    laTitleBar->setObjectName(QStringLiteral("laTitleBar"));
    laTitleBar->setFixedHeight(30);
    laTitleBar->setAlignment(Qt::AlignCenter);
    verticalLayout_2->addWidget(laTitleBar);

    frameBorder = styledPanel(form, "frameBorder");
    verticalLayout_3 = formBox<QVBoxLayout>(frameBorder, "verticalLayout_3", -1, QMargins(0, 0, 0, 0));
    frame = styledPanel(frameBorder, "frame");
    verticalLayout = formBox<QVBoxLayout>(frame, "verticalLayout", -1, QMargins(-1, -1, -1, 0));
    cxSelectAll = new QCheckBox(frame);
    cxSelectAll->setObjectName(QStringLiteral("cxSelectAll"));
    verticalLayout->addWidget(cxSelectAll);
    lvDeviceList = new QTableWidget(frame);
    lvDeviceList->setObjectName(QStringLiteral("lvDeviceList"));
    lvDeviceList->setColumnCount(3);
    for (int column = 0; column < 3; ++column) {
        lvDeviceList->setHorizontalHeaderItem(column, new QTableWidgetItem());
    }
    lvDeviceList->setFocusPolicy(Qt::ClickFocus);
    lvDeviceList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lvDeviceList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvDeviceList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDeviceList->setAlternatingRowColors(true);
    lvDeviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDeviceList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDeviceList->setSortingEnabled(true);
    lvDeviceList->horizontalHeader()->setCascadingSectionResizes(true);
    lvDeviceList->horizontalHeader()->setHighlightSections(false);
    lvDeviceList->horizontalHeader()->setStretchLastSection(true);
    lvDeviceList->verticalHeader()->setVisible(false);
    lvDeviceList->verticalHeader()->setHighlightSections(false);
    lvDeviceList->setStyleSheet(
        QStringLiteral("QTableWidget::item { border: 1px solid transparent; }\nQTableWidget::item:selected { "
                       "background: #404040; color: #c2cd23; border-top: 1px solid #c2cd23; border-bottom: 1px "
                       "solid #c2cd23; border-left: none; border-right: none; }"));
    verticalLayout->addWidget(lvDeviceList);
    frame_2 = styledPanel(frame, "frame_2");
    frame_2->setFixedHeight(30);
    horizontalLayout_4 = formBox<QHBoxLayout>(frame_2, "horizontalLayout_4", -1, QMargins(-1, -1, -1, -1));
    laDeviceCount = new QCustomLabel(frame_2);
    laDeviceCount->setObjectName(QStringLiteral("laDeviceCount"));
    laDeviceCount->setStyleSheet(QStringLiteral("color: rgb(194, 205, 35);"));
    QPalette palette = laDeviceCount->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            palette.setColor(group, role, QColor(0xC2, 0xCD, 0x23));
        }
    }
    laDeviceCount->setPalette(palette);
    laDeviceCount->setText(QStringLiteral("0"));
    horizontalLayout_4->addWidget(laDeviceCount);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(horizontalSpacer);
    verticalLayout->addWidget(frame_2);
    verticalLayout_3->addWidget(frame);

    line = new QFrame(frameBorder);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout_3->addWidget(line);

    paButtons = styledPanel(frameBorder, "paButtons");
    paButtons->setMaximumHeight(39);
    paButtons->setSizeIncrement(0, 39);
    horizontalLayout_3 = formBox<QHBoxLayout>(paButtons, "horizontalLayout_3", 0, QMargins(0, 0, 0, 0));
    horizontalLayout_2 = formBox<QHBoxLayout>(nullptr, "horizontalLayout_2", 6, QMargins(9, -1, -1, 9));
    btFind = findButton(paButtons, "btFind");
    horizontalLayout_2->addWidget(btFind);
    paSearching = styledPanel(paButtons, "paSearching");
    horizontalLayout = formBox<QHBoxLayout>(paSearching, "horizontalLayout", 0, QMargins(0, 0, 0, 0));
    horizontalSpacer_2 = new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_2);
    laSearching = new QCustomLabel(paSearching);
    laSearching->setObjectName(QStringLiteral("laSearching"));
    setWindowTextInAllGroups(laSearching, QColor(0xC0, 0xC0, 0xC0));
    horizontalLayout->addWidget(laSearching);
    horizontalLayout_2->addWidget(paSearching, 1);
    btOk = findButton(paButtons, "btOk");
    horizontalLayout_2->addWidget(btOk);
    btCancel = findButton(paButtons, "btCancel");
    horizontalLayout_2->addWidget(btCancel);
    horizontalLayout_3->addLayout(horizontalLayout_2);
    paResize = styledPanel(paButtons, "paResize");
    paResize->setFixedWidth(16);
    paResize->setStyleSheet(QString());
    horizontalLayout_3->addWidget(paResize);
    verticalLayout_3->addWidget(paButtons);
    verticalLayout_2->addWidget(frameBorder);

    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_FindRemoteTovanView::retranslateUi(QWidget* form)
{
    form->setWindowTitle(findTr("Find Vexor Clients"));
    laTitleBar->setText(findTr("Find Vexor Clients"));
    cxSelectAll->setText(findTr("Select All"));
    const char* headers[] = {"Ip-address", "Type", "Monitor"};
    for (int column = 0; column < 3 && column < lvDeviceList->columnCount(); ++column) {
        if (QTableWidgetItem* header = lvDeviceList->horizontalHeaderItem(column)) {
            header->setText(findTr(headers[column]));
        }
    }
    btFind->setText(findTr("Find"));
    laSearching->setText(findTr("Searching..."));
    btOk->setText(findTr("Add"));
    btCancel->setText(findTr("Cancel"));
    for (QWidget* widget : {form, static_cast<QWidget*>(lvDeviceList), static_cast<QWidget*>(laDeviceCount),
                            static_cast<QWidget*>(laSearching)}) {
        widget->setToolTip(QString());
    }
}

FindRemoteTovanView::FindRemoteTovanView(QWidget* parent)
    : QCustomDialog(parent), ui_(std::make_unique<Ui_FindRemoteTovanView>())
{
    ui_->setupUi(this);
    connect(ui_->btCancel, &QPushButton::clicked, this, &FindRemoteTovanView::cancel);
    connect(ui_->btOk, &QPushButton::clicked, this, &FindRemoteTovanView::save);
    new DragEventFilter(ui_->laTitleBar, this);
}

FindRemoteTovanView::~FindRemoteTovanView()
{
    if (model_ != nullptr) {
        model_->removeView(this);
    }
}

void FindRemoteTovanView::init()
{
    setWindowFlags(Qt::FramelessWindowHint);
    setMinimumSize(500, 400);
    ui_->btOk->setEnabled(true);
    auto* corner = new QVBoxLayout(ui_->paResize);
    corner->setContentsMargins(0, 0, 0, 0);
    corner->setSpacing(0);
    corner->addWidget(new QSizeGrip(ui_->paResize), 0, Qt::AlignRight | Qt::AlignBottom);
}

void FindRemoteTovanView::setModel(MonitorsModel* model)
{
    if (model_ != nullptr) {
        model_->removeView(this);
    }
    model_ = model;
    if (model_ != nullptr) {
        model_->addView(this);
    }
}

void FindRemoteTovanView::update(const GenericModel* /*model*/)
{
}

void FindRemoteTovanView::prepare(bool decoders)
{
    clear();
    setMode(decoders);
    setSearching(true);
}

bool FindRemoteTovanView::runFresh()
{
    clear();
    setSearching(true);
    return exec() == 1;
}

void FindRemoteTovanView::setMode(bool decoders)
{
    decoders_ = decoders;
    applyModeTexts();
    if (isVisible()) {
        spreadColumns();
    }
}

void FindRemoteTovanView::applyModeTexts()
{
    ui_->laTitleBar->setText(decoders_ ? findTr("Find Vexor Decoders") : findTr("Find Vexor Clients"));
    QStringList headers;
    if (decoders_) {
        headers << findTr("Ip Address") << findTr("Mac Address") << findTr("Device Type") << findTr("Type")
                << findTr("Product") << findTr("Server");
    } else {
        headers << findTr("Ip Address") << findTr("Type") << findTr("Monitor");
    }
    ui_->lvDeviceList->setColumnCount(headers.size());
    ui_->lvDeviceList->setHorizontalHeaderLabels(headers);
    ui_->lvDeviceList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void FindRemoteTovanView::spreadColumns()
{
    QTableWidget* table = ui_->lvDeviceList;
    const int columns = table->columnCount();
    if (columns <= 0) {
        return;
    }
    for (int column = 0; column < columns; ++column) {
        table->setColumnWidth(column, table->width() / columns);
    }
}

void FindRemoteTovanView::setSearching(bool searching)
{
    ui_->btOk->setEnabled(false);
    ui_->btFind->setEnabled(!searching);
    ui_->cxSelectAll->setEnabled(!searching);
    ui_->paSearching->setVisible(searching);
    ui_->laDeviceCount->setVisible(!searching);
    if (!searching) {
        const int rows = ui_->lvDeviceList->rowCount();
        ui_->laDeviceCount->setText(rows == 1 ? findTr("1 Result")
                                              : QStringLiteral("%1 %2").arg(rows).arg(findTr("Results")));
    }
}

void FindRemoteTovanView::showResults(const TDeviceDescriptionList& found)
{
    clear();
    QTableWidget* table = ui_->lvDeviceList;
    // Rows are filled unsorted: a sorting table moves a row while its cells are still being set.
    table->setSortingEnabled(false);
    {
        const QSignalBlocker blocker(table);
        for (TDeviceDescription* station : found) {
            if (station == nullptr) {
                continue;
            }
            if (decoders_) {
                addDecoderRow(station);
            } else {
                addClientRow(station);
            }
        }
    }
    table->setSortingEnabled(true);
    setSearching(false);
}

int FindRemoteTovanView::appendRow(TDeviceDescription* station)
{
    QTableWidget* table = ui_->lvDeviceList;
    const int row = table->rowCount();
    table->insertRow(row);
    QTableWidgetItem* first = findCell(station->getIpAddress());
    first->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(station)));
    first->setCheckState(Qt::Unchecked);
    table->setItem(row, 0, first);
    return row;
}

void FindRemoteTovanView::addClientRow(TDeviceDescription* station)
{
    const int row = appendRow(station);
    QTableWidget* table = ui_->lvDeviceList;
    table->setItem(row, 1, findCell(station->getType()));
    table->setItem(row, 2, findCell(station->getName()));
    if (model_ != nullptr && model_->findMonitorByAddressAndName(station->getIpAddress(), station->getName())) {
        QTableWidgetItem* first = table->item(row, 0);
        first->setFlags(first->flags() & ~Qt::ItemIsEnabled);
    }
}

void FindRemoteTovanView::addDecoderRow(TDeviceDescription* station)
{
    const int row = appendRow(station);
    QTableWidget* table = ui_->lvDeviceList;
    table->setItem(row, 1, new QTableWidgetItem(foundStationMacText(station->getMacAddress())));
    table->setItem(row, 2, new QTableWidgetItem(foundStationKindText(station->kind)));
    table->setItem(row, 3, findCell(station->getDeviceBrand()));
    table->setItem(row, 4, findCell(station->getType()));
    table->setItem(row, 5, findCell(station->getChildAddresses()));
    if (model_ != nullptr && model_->findMonitorByAddress(station->getIpAddress()) != nullptr) {
        QTableWidgetItem* first = table->item(row, 0);
        first->setFlags(first->flags() & ~Qt::ItemIsEnabled);
    }
}

TDeviceDescriptionList& FindRemoteTovanView::checkedStations()
{
    checked_.Clear();
    QTableWidget* table = ui_->lvDeviceList;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* first = table->item(row, 0);
        // A disabled row is a station that already is a monitor: never handed back.
        if (first == nullptr || first->checkState() != Qt::Checked || !(first->flags() & Qt::ItemIsEnabled)) {
            continue;
        }
        checked_.Add(static_cast<TDeviceDescription*>(first->data(Qt::UserRole).value<void*>()));
    }
    return checked_;
}

void FindRemoteTovanView::clear()
{
    ui_->cxSelectAll->setChecked(false);
    ui_->lvDeviceList->clearSelection();
    ui_->lvDeviceList->setRowCount(0);
    ui_->lvDeviceList->clearContents();
}

void FindRemoteTovanView::save()
{
    if (decoders_) {
        if (onSaveDecoders) {
            onSaveDecoders();
        }
    } else if (onSaveClients) {
        TDeviceDescriptionList& checked = checkedStations();
        if (checked.Count() > 0) {
            onSaveClients(checked);
        }
    }
    done(1);
}

void FindRemoteTovanView::cancel()
{
    done(0);
}

void FindRemoteTovanView::on_btFind_clicked()
{
    clear();
    setSearching(true);
    if (decoders_) {
        if (onSearchDecoders) {
            onSearchDecoders();
        }
    } else if (onSearchClients) {
        onSearchClients();
    }
}

void FindRemoteTovanView::on_cxSelectAll_clicked(bool checked)
{
    QTableWidget* table = ui_->lvDeviceList;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* first = table->item(row, 0);
        // Stations that already are monitors stay unchecked.
        if (first != nullptr && (first->flags() & Qt::ItemIsEnabled)) {
            first->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void FindRemoteTovanView::on_lvDeviceList_itemChanged(QTableWidgetItem* /*item*/)
{
    QTableWidget* table = ui_->lvDeviceList;
    bool any = false;
    for (int row = 0; row < table->rowCount() && !any; ++row) {
        const QTableWidgetItem* first = table->item(row, 0);
        any = first != nullptr && first->checkState() == Qt::Checked;
    }
    ui_->btOk->setEnabled(any);
}

void FindRemoteTovanView::resizeEvent(QResizeEvent* event)
{
    QCustomDialog::resizeEvent(event);
    spreadColumns();
}

void FindRemoteTovanView::showEvent(QShowEvent* event)
{
    QCustomDialog::showEvent(event);
    spreadColumns();
}

void FindRemoteTovanView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
        applyModeTexts();
    }
    QCustomDialog::changeEvent(event);
}
