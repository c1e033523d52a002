#include "client/mainwindow/clips/total_clip_progress_view.h"

#include "client/views/generic/config_ctrl.h"
#include "client/widgets/controls/custom_frame.h"
#include "client/widgets/helpers/ui_helpers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kClipFinished = 2;
constexpr int kClipPending = 0;

}  // namespace

void Ui_TotalClipProgressView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("TotalClipProgressView"));
    }
    form->setWindowModality(Qt::ApplicationModal);
    form->resize(150, 37);
    form->setMinimumSize(150, 36);
    form->setMaximumSize(150, 37);
    verticalLayout_2 = new QVBoxLayout(form);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    frProgressView = new QCustomFrame(form);
    frProgressView->setObjectName(QStringLiteral("frProgressView"));
    frProgressView->setStyleSheet(QStringLiteral("#frProgressView {background-color: #202020;}"));
    frProgressView->setFrameShape(QFrame::StyledPanel);
    frProgressView->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(frProgressView);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    const QMargins styleMargins = verticalLayout->contentsMargins();
    verticalLayout->setContentsMargins(styleMargins.left(), 2, styleMargins.right(), 2);
    laClipStatusValue = new QLabel(frProgressView);
    laClipStatusValue->setObjectName(QStringLiteral("laClipStatusValue"));
    verticalLayout->addWidget(laClipStatusValue);
    pbClipProgress = new QProgressBar(frProgressView);
    pbClipProgress->setObjectName(QStringLiteral("pbClipProgress"));
    pbClipProgress->setMaximumSize(16777215, 12);
    pbClipProgress->setRange(0, 100);
    pbClipProgress->setValue(24);
    pbClipProgress->setTextVisible(false);
    verticalLayout->addWidget(pbClipProgress);
    verticalLayout_2->addWidget(frProgressView);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_TotalClipProgressView::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QStringLiteral("totalClipProgressView"));
    form->setToolTip(QString());
    laClipStatusValue->setText(QCoreApplication::translate("TotalClipProgressView", "Clip export: Progress"));
}

TotalClipProgressView::TotalClipProgressView(QWidget* parent)
    : ClientDetailView(parent), ui(std::make_unique<Ui_TotalClipProgressView>())
{
    ui->setupUi(this);
    // The event-clip controller registers itself later in some runs; until then the box shows nothing.
    if (IConfigCtrl* clips = configCtrlOfKind(kClipConfigType)) {
        setConfigCtrl(clips);
    }
    setUpPopup();
    connect(ui->frProgressView, &QCustomFrame::pressed, this, &TotalClipProgressView::totalClipProgressViewClicked);
}

TotalClipProgressView::~TotalClipProgressView() = default;

void TotalClipProgressView::setUpPopup()
{
    popup.setParent(this, Qt::Window | Qt::FramelessWindowHint);
    popup.setListDragEnabled(false);
    popup.buttonFrame()->hide();
    popup.searchFrame()->hide();
    popup.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    popup.setSelectionMode(QAbstractItemView::NoSelection);
    popup.resetFilter();
    if (configCtrl != nullptr) {
        popup.setConfigCtrl(configCtrl);
    }
    popup.setListDelegate(&delegate);
    popup.resize(ExportEventClipDelegate::itemSize().width(), kPopupRowHeight * proxyModel.rowCount());
    popup.hide();
}

QPoint TotalClipProgressView::popupPosition() const
{
    return ui->frProgressView->mapToGlobal(QPoint(-5, ui->frProgressView->height() + 3));
}

void TotalClipProgressView::totalClipProgressViewClicked()
{
    setPopupVisible(!popup.isVisible());
    placePopup();
}

void TotalClipProgressView::placePopup()
{
    popup.move(popupPosition());
}

void TotalClipProgressView::setPopupVisible(bool visible)
{
    popup.setVisible(visible);
    popupShown_ = visible;
}

void TotalClipProgressView::handleModelReset()
{
    ClientDetailView::handleModelReset();
    refresh();
}

void TotalClipProgressView::handleRowsInserted(const QModelIndex& parent, int start, int end)
{
    ClientDetailView::handleRowsInserted(parent, start, end);
    refresh();
}

void TotalClipProgressView::handleRowsRemoved(const QModelIndex& parent, int start, int end)
{
    ClientDetailView::handleRowsRemoved(parent, start, end);
    refresh();
}

void TotalClipProgressView::cellChanged(const QModelIndex& index)
{
    const QString column = index.model()->headerData(index.column(), Qt::Horizontal, Qt::EditRole).toString();
    if (column == QLatin1String("progress")) {
        updateProgress();
    } else if (column == QLatin1String("status")) {
        updateStatusText();
    }
}

void TotalClipProgressView::refresh()
{
    const int rows = proxyModel.rowCount();
    popup.resize(ExportEventClipDelegate::itemSize().width(), std::min(kPopupRowHeight * rows, kPopupMaxHeight));
    emit showClipView(rows > 0);
    if (rows > 0) {
        popup.setVisible(popupShown_);
        updateProgress();
        updateStatusText();
    } else {
        popup.hide();
        popupShown_ = false;
    }
}

void TotalClipProgressView::updateStatusText()
{
    // The view shows every clip of the controller: its rows are the clips.
    bool finished = true;
    bool pending = true;
    const int column = columnIndex(&proxyModel, QStringLiteral("status"));
    const int rows = proxyModel.rowCount();
    for (int row = 0; row < rows; ++row) {
        const int status = column < 0 ? 0 : proxyModel.index(row, column).data(Qt::DisplayRole).toInt();
        finished = finished && status == kClipFinished;
        pending = pending && status == kClipPending;
    }
    QString state;
    if (finished && !pending) {
        state = tr("finished");
    } else if (pending && !finished) {
        state = tr("pending");
    } else {
        state = tr("in progress");
    }
    ui->laClipStatusValue->setText(tr("Clip export:") + QLatin1Char(' ') + state);
}

void TotalClipProgressView::updateProgress()
{
    const int rows = proxyModel.rowCount();
    const int column = columnIndex(&proxyModel, QStringLiteral("progress"));
    if (rows == 0 || column < 0) {
        return;
    }
    long long sum = 0;
    for (int row = 0; row < rows; ++row) {
        sum += std::clamp(proxyModel.index(row, column).data(Qt::DisplayRole).toInt(), 0, 100);
    }
    ui->pbClipProgress->setValue(static_cast<int>(sum / rows));
}
