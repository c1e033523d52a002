#include "client/monitors/videowall/video_wall_view.h"

#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_spin_box.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/helpers/place_log.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSizeGrip>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The monitor bar's height: the live dialog opens below it unless the bars are hidden.
constexpr int kVideoWallBarOffset = 42;

QFrame* videoWallPanel(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

QCustomSpinBox* videoWallSpinBox(QWidget* parent, const char* name)
{
    auto* box = new QCustomSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedHeight(25);
    box->setMinimum(1);
    box->setMaximum(32);
    box->setSingleStep(1);
    box->setValue(2);
    box->setSpecialValueText(QString());
    return box;
}

}  // namespace

void Ui_VideoWallView::setupUi(QDialog* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("VideoWallView"));
    }
    form->resize(500, 458);
    verticalLayout_3 = new QVBoxLayout(form);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(2);
    verticalLayout_3->setContentsMargins(2, 2, 2, 2);
    laTitleBar = new QCustomLabel(form);
    laTitleBar->setObjectName(QStringLiteral("laTitleBar"));
    laTitleBar->setFixedHeight(30);
    laTitleBar->setAlignment(Qt::AlignCenter);
    verticalLayout_3->addWidget(laTitleBar);

    frameBorder = videoWallPanel(form, "frameBorder");
    verticalLayout_2 = new QVBoxLayout(frameBorder);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    paControls = videoWallPanel(frameBorder, "paControls");
    paControls->setFixedHeight(40);
    horizontalLayout = new QHBoxLayout(paControls);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    laRows = new QCustomLabel(paControls);
    laRows->setObjectName(QStringLiteral("laRows"));
    horizontalLayout->addWidget(laRows);
    seRow = videoWallSpinBox(paControls, "seRow");
    horizontalLayout->addWidget(seRow);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    laColumns = new QCustomLabel(paControls);
    laColumns->setObjectName(QStringLiteral("laColumns"));
    horizontalLayout->addWidget(laColumns);
    seColumn = videoWallSpinBox(paControls, "seColumn");
    horizontalLayout->addWidget(seColumn);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addWidget(paControls);

    paVideowallParent = videoWallPanel(frameBorder, "paVideowallParent");
    verticalLayout = new QVBoxLayout(paVideowallParent);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    paVideoWall = new QFrame(paVideowallParent);
    paVideoWall->setObjectName(QStringLiteral("paVideoWall"));
    paVideoWall->setFrameShape(QFrame::Box);
    paVideoWall->setFrameShadow(QFrame::Raised);
    paVideoWall->setMidLineWidth(1);
    gridLayout = new QGridLayout(paVideoWall);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    twVideowall = new QTableWidget(paVideoWall);
    twVideowall->setObjectName(QStringLiteral("twVideowall"));
    twVideowall->setContextMenuPolicy(Qt::CustomContextMenu);
    twVideowall->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    twVideowall->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    twVideowall->setAutoScroll(false);
    twVideowall->setAutoScrollMargin(0);
    twVideowall->setEditTriggers(QAbstractItemView::NoEditTriggers);
    twVideowall->setSelectionMode(QAbstractItemView::SingleSelection);
    twVideowall->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    twVideowall->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    twVideowall->setRowCount(0);
    twVideowall->setColumnCount(0);
    for (QHeaderView* header : {twVideowall->horizontalHeader(), twVideowall->verticalHeader()}) {
        header->setVisible(false);
        header->setMinimumSectionSize(1);
        header->setHighlightSections(false);
        header->setStretchLastSection(true);
    }
    twVideowall->horizontalHeader()->setDefaultSectionSize(100);
    gridLayout->addWidget(twVideowall, 0, 0, 1, 1);
    verticalLayout->addWidget(paVideoWall);
    laExplain = new QCustomLabel(paVideowallParent);
    laExplain->setObjectName(QStringLiteral("laExplain"));
    laExplain->setMinimumHeight(30);
    laExplain->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(laExplain);
    line = new QFrame(paVideowallParent);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);
    verticalLayout_2->addWidget(paVideowallParent);

    paButtons = videoWallPanel(frameBorder, "paButtons");
    paButtons->setMaximumHeight(39);
    horizontalLayout_5 = new QHBoxLayout(paButtons);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    horizontalLayout_6->setSpacing(6);
    horizontalLayout_6->setContentsMargins(9, -1, -1, 9);
    horizontalLayout_6->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btOk = new QPushButton(paButtons);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setFixedSize(75, 25);
    horizontalLayout_6->addWidget(btOk);
    btCancel = new QPushButton(paButtons);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setFixedSize(75, 25);
    horizontalLayout_6->addWidget(btCancel);
    horizontalLayout_5->addLayout(horizontalLayout_6);
    paResize = videoWallPanel(paButtons, "paResize");
    paResize->setFixedWidth(16);
    paResize->setStyleSheet(QString());
    horizontalLayout_5->addWidget(paResize);
    verticalLayout_2->addWidget(paButtons);
    verticalLayout_3->addWidget(frameBorder);

    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_VideoWallView::retranslateUi(QDialog* form)
{
    form->setWindowTitle(QCoreApplication::translate("VideoWallView", "Videowall menu"));
    laTitleBar->setText(QCoreApplication::translate("VideoWallView", "Edit videowall"));
    laRows->setText(QCoreApplication::translate("VideoWallView", "Rows"));
    laColumns->setText(QCoreApplication::translate("VideoWallView", "Columns"));
    laExplain->setText(QCoreApplication::translate("VideoWallView", "Right click in a cell to select a monitor"));
    btOk->setText(QCoreApplication::translate("VideoWallView", "OK"));
    btCancel->setText(QCoreApplication::translate("VideoWallView", "Cancel"));
}

VideoWallView::VideoWallView(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui_VideoWallView>())
{
    ui_->setupUi(this);
    logPlaceWhenPainted(ui_->twVideowall->viewport(), "Video wall grid");
    logPlaceWhenPainted(ui_->btOk, "Video wall OK");
    dragFilter_ = new DragEventFilter(ui_->laTitleBar, this);
    dragFilter_->enabled = false;
    // Enter presses no button: nothing is a default button.
    ui_->btOk->setAutoDefault(false);
    ui_->btCancel->setAutoDefault(false);
}

VideoWallView::~VideoWallView() = default;

void VideoWallView::buildFrame()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMinimumSize(500, 400);
    auto* layout = new QVBoxLayout(ui_->paResize);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new QSizeGrip(ui_->paResize), 0, Qt::AlignRight | Qt::AlignBottom);
}

void VideoWallView::setEditMode(bool setup)
{
    editMode_ = setup;
    ui_->laTitleBar->setVisible(setup);
    ui_->paControls->setVisible(setup);
    ui_->btCancel->setVisible(setup);
    dragFilter_->enabled = setup;
    ui_->laTitleBar->move(ui_->laTitleBar->x(), 0);
    const QSize live = liveSize_;
    if (setup) {
        resize(live.width(),
               live.height() + ui_->laTitleBar->height() + ui_->paControls->height() + ui_->paButtons->height());
        ui_->laExplain->setText(
            QCoreApplication::translate("VideoWallView", "Right click in a cell to select a monitor."));
        setFrameBorderStyle(QString());
    } else {
        resize(live);
        ui_->laExplain->setText(QStringLiteral("%1\n%2").arg(
            QCoreApplication::translate("VideoWallView", "Double click a cell to remote control a monitor."),
            QCoreApplication::translate("VideoWallView", "Right click in a cell to select a layout.")));
        setFrameBorderStyle(QStringLiteral("#frameBorder{background: #292929;}"));
    }
}

void VideoWallView::setFrameBorderStyle(const QString& style)
{
    // A style sheet set polishes the frame and every cell in it again: a hidden dialog (each login sets the
    // live look) takes it when it shows, and one set again unchanged is not set.
    frameStyle_ = style;
    if (isVisible()) {
        applyFrameBorderStyle();
    }
}

void VideoWallView::applyFrameBorderStyle()
{
    if (ui_->frameBorder->styleSheet() != frameStyle_) {
        ui_->frameBorder->setStyleSheet(frameStyle_);
    }
}

void VideoWallView::setGridSize(int rows, int columns)
{
    {
        const QSignalBlocker rowBlocker(ui_->seRow);
        const QSignalBlocker columnBlocker(ui_->seColumn);
        ui_->seRow->setValue(rows);
        ui_->seColumn->setValue(columns);
    }
    resize(liveSize_);
}

void VideoWallView::setWallMode(bool wallMode)
{
    wallMode_ = wallMode;
    move(position_ + QPoint(0, wallMode_ ? 0 : kVideoWallBarOffset));
}

void VideoWallView::update(const GenericModel* model, int code)
{
    const auto* wall = dynamic_cast<const VideoWallModel*>(model);
    if (wall == nullptr) {
        return;
    }
    QTableWidget* table = ui_->twVideowall;
    table->setRowCount(wall->rowCount());
    table->setColumnCount(wall->columnCount());
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (table->item(r, c) == nullptr) {
                auto* item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                table->setItem(r, c, item);
            }
        }
    }
    if (code != 3) {
        return;
    }
    for (int r = 0; r < wall->rowCount(); ++r) {
        const std::vector<VideoWallCell>& row = wall->rows[static_cast<size_t>(r)];
        for (size_t c = 0; c < row.size(); ++c) {
            QTableWidgetItem* item = table->item(r, static_cast<int>(c));
            item->setData(Qt::UserRole, QString::fromStdString(row[c].id));
            item->setText(QString::fromStdString(row[c].caption));
        }
    }
}

std::vector<std::pair<QVariant, QString>> VideoWallView::cellMenuEntries(const QPoint& tablePosition) const
{
    std::vector<std::pair<QVariant, QString>> entries;
    if (editMode_) {
        entries.emplace_back(QVariant(-1), QCoreApplication::translate("VideoWallView", "No monitor"));
        for (const auto& [id, caption] : remoteMonitors_) {
            entries.emplace_back(QVariant(QString::fromStdString(id)), QString::fromStdString(caption));
        }
        return entries;
    }
    const QTableWidgetItem* item = ui_->twVideowall->itemAt(tablePosition);
    // A cell just emptied holds the integer -1: it has no monitor to show a layout on.
    const QVariant data = item != nullptr ? item->data(Qt::UserRole) : QVariant();
    if (data.userType() == QMetaType::Int && data.toInt() == -1) {
        return entries;
    }
    for (const auto& [id, name] : layouts_) {
        entries.emplace_back(QVariant(QString::fromStdString(id)), QString::fromStdString(name));
    }
    return entries;
}

void VideoWallView::on_twVideowall_customContextMenuRequested(const QPoint& position)
{
    QMenu menu;
    menu.setObjectName(QStringLiteral("VideoWallMonitorMenu"));
    if (editMode_) {
        connect(&menu, &QMenu::triggered, this, &VideoWallView::onRemoteMonitorTriggered);
    } else {
        connect(&menu, &QMenu::triggered, this, &VideoWallView::onLayoutTriggered);
    }
    for (const auto& [data, text] : cellMenuEntries(position)) {
        menu.addAction(text)->setData(data);
    }
    menu.exec(ui_->twVideowall->viewport()->mapToGlobal(position));
}

void VideoWallView::on_twVideowall_cellDoubleClicked(int row, int column)
{
    if (!editMode_ && onCellDoubleClicked) {
        onCellDoubleClicked(row, column);
    }
}

void VideoWallView::on_twVideowall_pressed(const QModelIndex& index)
{
    ui_->twVideowall->setCurrentIndex(index);
}

void VideoWallView::onRemoteMonitorTriggered(QAction* action)
{
    QTableWidgetItem* item = ui_->twVideowall->currentItem();
    if (item == nullptr || action == nullptr) {
        return;
    }
    item->setData(Qt::UserRole, -1);
    item->setText(QCoreApplication::translate("VideoWallView", "None"));
    if (onRemoteMonitorSelected) {
        onRemoteMonitorSelected(item->row(), item->column(), action->data().toString().toStdString());
    }
}

void VideoWallView::onLayoutTriggered(QAction* action)
{
    QTableWidgetItem* item = ui_->twVideowall->currentItem();
    if (item == nullptr || action == nullptr) {
        return;
    }
    if (onLayoutSelected) {
        onLayoutSelected(item->row(), item->column(), action->text().toStdString());
    }
}

void VideoWallView::on_seColumn_valueChanged(int value)
{
    if (onColumnsChanged) {
        onColumnsChanged(value);
    }
}

void VideoWallView::on_seRow_valueChanged(int value)
{
    if (onRowsChanged) {
        onRowsChanged(value);
    }
}

void VideoWallView::on_btOk_clicked()
{
    accept();
}

void VideoWallView::on_btCancel_clicked()
{
    reject();
}

void VideoWallView::keyPressEvent(QKeyEvent*)
{
    // Escape and Enter do nothing: the dialog closes through its buttons only.
}

void VideoWallView::resizeEvent(QResizeEvent* event)
{
    liveSize_ = size();
    QDialog::resizeEvent(event);
}

void VideoWallView::showEvent(QShowEvent* event)
{
    applyFrameBorderStyle();
    if (editMode_) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = geometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    } else {
        move(position_ + QPoint(0, wallMode_ ? 0 : kVideoWallBarOffset));
    }
    QDialog::showEvent(event);
}

void VideoWallView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QDialog::changeEvent(event);
}
