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
    // A new order of the rows invalidates the per-row totals.
    connect(&proxyModel, &QAbstractItemModel::layoutChanged, this, [this] { refresh(); });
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
    const bool progress = column == QLatin1String("progress");
    if (!progress && column != QLatin1String("status")) {
        return;
    }
    const auto row = static_cast<size_t>(index.row());
    if (row >= totals.status.size()) {
        rebuildTotals();
    } else if (progress) {
        const int value = std::clamp(index.data(Qt::DisplayRole).toInt(), 0, 100);
        totals.progressSum += value - totals.progress[row];
        totals.progress[row] = value;
    } else {
        const int value = index.data(Qt::DisplayRole).toInt();
        totals.finished += (value == kClipFinished ? 1 : 0) - (totals.status[row] == kClipFinished ? 1 : 0);
        totals.pending += (value == kClipPending ? 1 : 0) - (totals.status[row] == kClipPending ? 1 : 0);
        totals.status[row] = value;
    }
    if (progress) {
        updateProgress();
    } else {
        updateStatusText();
    }
}

void TotalClipProgressView::rebuildTotals()
{
    // The view shows every clip of the controller: its rows are the clips.
    const int rows = proxyModel.rowCount();
    const int statusColumn = columnIndex(&proxyModel, QStringLiteral("status"));
    const int progressColumn = columnIndex(&proxyModel, QStringLiteral("progress"));
    totals = ClipTotals();
    totals.status.reserve(static_cast<size_t>(rows));
    totals.progress.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const int status = statusColumn < 0 ? 0 : proxyModel.index(row, statusColumn).data(Qt::DisplayRole).toInt();
        const int progress =
            progressColumn < 0
                ? 0
                : std::clamp(proxyModel.index(row, progressColumn).data(Qt::DisplayRole).toInt(), 0, 100);
        totals.status.push_back(status);
        totals.progress.push_back(progress);
        totals.finished += status == kClipFinished ? 1 : 0;
        totals.pending += status == kClipPending ? 1 : 0;
        totals.progressSum += progress;
    }
}

void TotalClipProgressView::refresh()
{
    rebuildTotals();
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
    const auto clips = static_cast<int>(totals.status.size());
    const bool finished = totals.finished == clips;
    const bool pending = totals.pending == clips;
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
    if (totals.progress.empty()) {
        return;
    }
    ui->pbClipProgress->setValue(static_cast<int>(totals.progressSum / static_cast<long long>(totals.progress.size())));
}
