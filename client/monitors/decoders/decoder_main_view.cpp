#include "client/monitors/decoders/decoder_main_view.h"

#include "client/monitors/decoders/decoder_models.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kDecoderRowDataRole = 256;

QPushButton* decoderLayoutButton(QWidget* parent, const char* name, const char* style, const char* icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    button->setMinimumSize(75, 50);
    button->setMaximumSize(16777215, 50);
    button->setStyleSheet(QString::fromLatin1(style));
    button->setCheckable(false);
    // The grid it makes, drawn with the style images.
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(24, 24));
    return button;
}

}  // namespace

// ---- DecoderComboBox

void DecoderComboBox::update(const GenericModel* model)
{
    const auto* decoders = dynamic_cast<const DecoderModel*>(model);
    if (decoders == nullptr) {
        return;
    }
    clear();
    for (const Decoder& decoder : decoders->items) {
        addItem(QString::fromStdString(decoder.name));
    }
}

// ---- DecoderViewPort

DecoderViewPort::DecoderViewPort(QWidget* parent) : QLabel(parent)
{
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setStyleSheet(QStringLiteral("background-color: #202020;"));
    setVisible(true);
}

void DecoderViewPort::refreshText()
{
    setText(QString::fromStdString(!name.empty() ? name : connectionUri));
}

bool DecoderViewPort::takeDropText(const QString& text)
{
    decoder::Device device;
    // Only the four-part form changes the record; anything else leaves its stream address empty.
    device.fromText(text.toStdString());
    if (device.streamUri.empty()) {
        return false;
    }
    dropped = device;
    return true;
}

void DecoderViewPort::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain"))) {
        event->acceptProposedAction();
    }
}

void DecoderViewPort::dropEvent(QDropEvent* event)
{
    if (!takeDropText(QString::fromUtf8(event->mimeData()->data(QStringLiteral("text/plain"))))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (onDropped) {
        onDropped(this);
    }
}

// ---- LayoutView

LayoutView::LayoutView(QWidget* parent) : QLabel(parent), grid_(new QGridLayout(this))
{
    grid_->setSpacing(3);
    grid_->setContentsMargins(0, 0, 0, 0);
}

void LayoutView::update(const GenericModel* model)
{
    const auto* layout = dynamic_cast<const decoder::LayoutModel*>(model);
    if (layout == nullptr) {
        return;
    }
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int n = layout->dimension;
    if (n <= 0) {
        return;
    }
    for (size_t i = 0; i < layout->items.size(); ++i) {
        const decoder::ViewPort& source = layout->items[i];
        auto* port = new DecoderViewPort(this);
        port->index = source.index;
        port->name = source.name;
        port->connectionUri = source.connectionUri;
        port->onDropped = [this](DecoderViewPort* dropped) { onViewPortDropped(dropped); };
        port->refreshText();
        const int at = static_cast<int>(i);
        grid_->addWidget(port, at / n, at % n, 1, 1);
    }
}

void LayoutView::onViewPortDropped(DecoderViewPort* port)
{
    if (port != nullptr && onDrop_) {
        // The text form is read back with name and address exchanged: the display name is in address.
        onDrop_(port->index, port->dropped.address, port->dropped.streamUri);
    }
}

// ---- DeviceListWidget

DeviceListWidget::DeviceListWidget(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void DeviceListWidget::update(const GenericModel* model)
{
    const auto* devices = dynamic_cast<const decoder::DeviceModel*>(model);
    if (devices == nullptr) {
        return;
    }
    setRowCount(static_cast<int>(devices->items.size()));
    for (size_t i = 0; i < devices->items.size(); ++i) {
        const decoder::Device& device = devices->items[i];
        auto* item = new QTableWidgetItem(QString::fromStdString(device.name));
        item->setData(kDecoderRowDataRole, QString::fromStdString(device.toText()));
        setItem(static_cast<int>(i), 0, item);
    }
}

QMimeData* DeviceListWidget::dragData(const QTableWidgetItem* item)
{
    if (item == nullptr) {
        return nullptr;
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), item->data(kDecoderRowDataRole).toString().toUtf8());
    return data;
}

void DeviceListWidget::mousePressEvent(QMouseEvent* event)
{
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        pressPosition_ = event->pos();
    }
}

void DeviceListWidget::mouseMoveEvent(QMouseEvent* event)
{
    QTableWidget::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    if ((event->pos() - pressPosition_).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    QMimeData* data = dragData(currentItem());
    if (data == nullptr) {
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

// ---- The form

void Ui_DecoderMainView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("DecoderMainView"));
    }
    form->resize(1111, 772);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    form->setStyleSheet(QString());
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(11, 11, 11, 11);

    layoutView = new LayoutView(form);
    layoutView->setObjectName(QStringLiteral("layoutView"));
    layoutView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layoutView->setMinimumSize(250, 250);
    layoutView->setStyleSheet(QStringLiteral("border: 1px solid #242424;"));
    layoutView->setAlignment(Qt::AlignCenter);
    horizontalLayout->addWidget(layoutView);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    frame_2 = new QFrame(form);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    frame_2->setMaximumSize(16777215, 16777215);
    frame_2->setFrameShape(QFrame::StyledPanel);
    frame_2->setFrameShadow(QFrame::Raised);
    verticalLayout_3 = new QVBoxLayout(frame_2);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(6);
    const QMargins margins = verticalLayout_3->contentsMargins();
    verticalLayout_3->setContentsMargins(margins.left(), 0, margins.right(), 0);

    label = new QLabel(frame_2);
    label->setObjectName(QStringLiteral("label"));
    verticalLayout_3->addWidget(label);
    decoders = new DecoderComboBox(frame_2);
    decoders->setObjectName(QStringLiteral("decoders"));
    decoders->setMinimumHeight(25);
    verticalLayout_3->addWidget(decoders);
    status = new QLabel(frame_2);
    status->setObjectName(QStringLiteral("status"));
    status->setWordWrap(true);
    status->setStyleSheet(QStringLiteral("#status { color: #C2CD23; }"));
    status->hide();
    verticalLayout_3->addWidget(status);

    frame = new QFrame(frame_2);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setStyleSheet(
        QStringLiteral("QFrame{ \nborder: 1px solid #111; \nborder-bottom:1px solid #484848;\nborder-radius:5px;}"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    horizontalLayout_3 = new QHBoxLayout(frame);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    layoutType1x1 = decoderLayoutButton(frame, "layoutType1x1", "border-right:1px solid #444;",
                                        ":/decoder/images/decoder/fullscreen_grey.png");
    horizontalLayout_3->addWidget(layoutType1x1);
    layoutType2x2 = decoderLayoutButton(frame, "layoutType2x2", "border-right:1px solid #444;",
                                        ":/decoder/images/decoder/2x2_grey.png");
    horizontalLayout_3->addWidget(layoutType2x2);
    layoutType3x3 = decoderLayoutButton(frame, "layoutType3x3", "", ":/decoder/images/decoder/3x3_grey.png");
    horizontalLayout_3->addWidget(layoutType3x3);
    verticalLayout_3->addWidget(frame);

    devices = new DeviceListWidget(frame_2);
    devices->setObjectName(QStringLiteral("devices"));
    devices->setColumnCount(1);
    devices->setHorizontalHeaderItem(0, new QTableWidgetItem());
    devices->setRowCount(17);
    devices->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    devices->setDragEnabled(true);
    devices->setAlternatingRowColors(true);
    devices->setSelectionMode(QAbstractItemView::SingleSelection);
    devices->setShowGrid(false);
    devices->setCornerButtonEnabled(false);
    devices->horizontalHeader()->setStretchLastSection(true);
    devices->verticalHeader()->setVisible(false);
    devices->verticalHeader()->setHighlightSections(false);
    devices->verticalHeader()->setProperty("showSortIndicator", QVariant(true));
    verticalLayout_3->addWidget(devices);

    verticalLayout->addWidget(frame_2);
    horizontalLayout->addLayout(verticalLayout);

    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_DecoderMainView::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("DecoderMainView", "Pelmar Decoders"));
    layoutView->setText(QString());
    label->setText(QCoreApplication::translate("DecoderMainView", "Decoders"));
    layoutType1x1->setText(QString());
    layoutType2x2->setText(QString());
    layoutType3x3->setText(QString());
    devices->horizontalHeaderItem(0)->setText(QCoreApplication::translate("DecoderMainView", "Devices"));
}

// ---- DecoderMainView

DecoderMainView::DecoderMainView(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui_DecoderMainView>())
{
    ui_->setupUi(this);
}

DecoderMainView::~DecoderMainView() = default;

void DecoderMainView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
}

void DecoderMainView::setStatusText(const QString& text)
{
    ui_->status->setText(text);
    ui_->status->setVisible(!text.isEmpty());
}

QString DecoderMainView::statusText() const
{
    return ui_->status->text();
}

void DecoderMainView::setBusy(bool busy)
{
    for (QPushButton* button : {ui_->layoutType1x1, ui_->layoutType2x2, ui_->layoutType3x3}) {
        button->setEnabled(!busy);
    }
}

void DecoderMainView::layoutType(int dimension)
{
    if (onLayoutType_) {
        onLayoutType_(dimension);
    }
}

void DecoderMainView::on_layoutType1x1_clicked()
{
    layoutType(1);
}

void DecoderMainView::on_layoutType2x2_clicked()
{
    layoutType(2);
}

void DecoderMainView::on_layoutType3x3_clicked()
{
    layoutType(3);
}

void DecoderMainView::on_decoders_activated(int index)
{
    if (onDecoder_) {
        onDecoder_(ui_->decoders->itemText(index).toStdString());
    }
}
