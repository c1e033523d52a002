#include "client/monitors/setup/monitor_drop_down.h"

#include "client/mainwindow/forms/form_parts.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/monitor_drops.h"
#include "client/monitors/setup/monitor_interaction.h"
#include "client/viewer/layouts/layout.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/controls/custom_label.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QCustomLabel* dropDownMonitorLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QCustomLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setMouseTracking(true);
    label->setAcceptDrops(true);
    return label;
}

QCustomLabel* dropDownNumberLabel(QWidget* parent, const QRect& geometry)
{
    QCustomLabel* label = dropDownMonitorLabel(parent, "laMonitorNr", geometry);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setText(QStringLiteral("1"));
    return label;
}

}  // namespace

void Ui_MonitorDropDownItem::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("MonitorDropDownItem"));
    }
    form->setFixedSize(200, 50);
    form->setMouseTracking(true);
    form->setAcceptDrops(true);
    form->setStyleSheet(QStringLiteral("border:none;"));
    horizontalLayout = formBox<QHBoxLayout>(form, "horizontalLayout", 0, QMargins(0, 0, 0, 0));
    frame = styledPanel(form, "frame");
    frame->setMaximumWidth(59);
    laMonitorNr = dropDownNumberLabel(frame, QRect(16, 17, 18, 13));
    laMonitorNr->setMinimumSize(0, 0);
    ipMonitorImage = dropDownMonitorLabel(frame, "ipMonitorImage", QRect(14, 16, 22, 18));
    horizontalLayout->addWidget(frame);
    frame_2 = styledPanel(form, "frame_2");
    verticalLayout = formBox<QVBoxLayout>(frame_2, "verticalLayout", 0, QMargins(0, 9, 0, 8));
    laName = new QLabel(frame_2);
    laName->setObjectName(QStringLiteral("laName"));
    laName->setFixedWidth(141);
    verticalLayout->addWidget(laName);
    laLayout = new QLabel(frame_2);
    laLayout->setObjectName(QStringLiteral("laLayout"));
    laLayout->setFixedWidth(141);
    verticalLayout->addWidget(laLayout);
    horizontalLayout->addWidget(frame_2);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_MonitorDropDownItem::retranslateUi(QWidget* form)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("MonitorDropDownItem", text); };
    form->setWindowTitle(QString());
    form->setToolTip(QString());
    setStyleProperty(ipMonitorImage, "state", QStringLiteral("idle"));
    laName->setText(tr("-"));
    laLayout->setText(tr("-"));
}

MonitorDropDownItem::MonitorDropDownItem(IMonitorInteraction* interaction, TKovaMonitor* monitor, QWidget* parent)
    : QCustomWidget(parent), interaction_(interaction), ui_(std::make_unique<Ui_MonitorDropDownItem>())
{
    ui_->setupUi(this);
    showMonitor(monitor);
}

MonitorDropDownItem::~MonitorDropDownItem() = default;

QString MonitorDropDownItem::toolTipFor(TKovaMonitor* monitor)
{
    const QString name = QString::fromStdString(monitor->name());
    const QString address = QString::fromStdString(monitor->address());
    switch (monitor->kind()) {
    case ILayoutMonitorView::kLocalScreen:
        if (monitor->layout() != nullptr) {
            return QStringLiteral("Local: %1, Layout: %2")
                .arg(name, QString::fromStdString(monitor->layout()->sectionName));
        }
        return QStringLiteral("Local: %1").arg(name);
    case ILayoutMonitorView::kDecoder:
        return QStringLiteral("Decoder: %1").arg(address);
    case ILayoutMonitorView::kRemoteClient:
        return QStringLiteral("%1 on Remote Vexor Client at %2").arg(name, address);
    default:
        return QStringLiteral("Unknown");
    }
}

void MonitorDropDownItem::showMonitor(TKovaMonitor* monitor)
{
    if (monitor == nullptr) {
        return;
    }
    tag_ = monitor->tag();
    ui_->laMonitorNr->setText(QString::number(monitor->number()));
    setToolTip(toolTipFor(monitor));
    const auto elided = [this](QLabel* label, const QString& text) {
        label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideMiddle, label->width() - textMargin));
    };
    elided(ui_->laName, QString::fromStdString(monitor->name()));
    if (monitor->layout() != nullptr) {
        elided(ui_->laLayout, QString::fromStdString(monitor->layout()->sectionName));
    } else {
        ui_->laLayout->setText(QStringLiteral("-"));
    }
    showMonitorSelectorLook(this, ui_->laMonitorNr, ui_->ipMonitorImage, monitor);
}

void MonitorDropDownItem::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || interaction_ == nullptr) {
        return;
    }
    interaction_->selectMonitor(tag_);
    emit mouseDown(event->button(), static_cast<int>(std::lround(event->localPos().x())),
                   static_cast<int>(std::lround(event->localPos().y())));
}

void MonitorDropDownItem::dragEnterEvent(QDragEnterEvent* event)
{
    enterMonitorDrag(event);
}

void MonitorDropDownItem::dragMoveEvent(QDragMoveEvent* event)
{
    emit dragMoved();
    event->accept();
}

void MonitorDropDownItem::dropEvent(QDropEvent* event)
{
    const bool accepted = handleMonitorDrop(event->mimeData()->text(), QString::fromStdString(tag_), onLayoutDropped,
                                            onMultiLayoutDropped);
    emit drop(event);
    event->setAccepted(accepted);
}

MonitorDropDownListWidget::MonitorDropDownListWidget(QWidget* parent) : QListWidget(parent)
{
    setAcceptDrops(true);
    setDragEnabled(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoScroll(true);
    connect(&scrollTimer_, &QTimer::timeout, this, &MonitorDropDownListWidget::scroll);
}

// The timer goes first, then the callbacks, then the list.
MonitorDropDownListWidget::~MonitorDropDownListWidget()
{
    scrollTimer_.stop();
}

void MonitorDropDownListWidget::update(const GenericModel* /*model*/)
{
}

void MonitorDropDownListWidget::update(const GenericModel* model, int code)
{
    if (held_.hold(model, code)) {
        return;
    }
    const auto* monitors = dynamic_cast<const MonitorsModel*>(model);
    if (monitors == nullptr) {
        return;
    }
    const int margin = monitors->usableMonitorCount() < 11 ? 5 : 13;
    int height = 0;
    if (code == MonitorsModel::kSelectionChanged || code == MonitorsModel::kMonitorDataChanged) {
        // A monitor appended before its rebuild arrives has no row yet.
        const int rows = std::min(count(), monitors->getMonitorCount());
        for (int i = 0; i < rows; ++i) {
            TKovaMonitor* monitor = monitors->getMonitor(i);
            const bool shown = isMonitorShownInSelectors(monitor);
            item(i)->setHidden(!shown);
            if (auto* row = qobject_cast<MonitorDropDownItem*>(itemWidget(item(i)))) {
                row->textMargin = margin;
                row->showMonitor(monitor);
                height += shown ? row->height() : 0;
            }
        }
        fitHeight(height);
        setCurrentRow(monitors->getSelectedIndex());
    } else if (code == MonitorsModel::kMonitorsAdded || code == MonitorsModel::kMonitorRemoved) {
        clear();
        for (int i = 0; i < monitors->getMonitorCount(); ++i) {
            TKovaMonitor* monitor = monitors->getMonitor(i);
            auto* row = new MonitorDropDownItem(interaction, monitor);
            if (row->textMargin != margin) {
                row->textMargin = margin;
                row->showMonitor(monitor);
            }
            row->onLayoutDropped = [this](const QString& tag, const QString& layout) {
                forwardLayoutDrop(tag, layout);
            };
            row->onMultiLayoutDropped = [this](const QString& multiLayout) { forwardMultiLayoutDrop(multiLayout); };
            connect(row, &MonitorDropDownItem::dragMoved, this, &MonitorDropDownListWidget::dragMoved);
            connect(row, &QCustomWidget::dragLeave, this, &MonitorDropDownListWidget::dragLeaved);
            connect(row, &QCustomWidget::mouseDown, this, &MonitorDropDownListWidget::mouseDown);
            connect(row, &QCustomWidget::drop, this, &MonitorDropDownListWidget::drop);
            auto* entry = new QListWidgetItem();
            entry->setSizeHint(row->size());
            addItem(entry);
            setItemWidget(entry, row);
            const bool shown = isMonitorShownInSelectors(monitor);
            entry->setHidden(!shown);
            height += shown ? row->height() : 0;
        }
        fitHeight(height);
    }
}

void MonitorDropDownListWidget::fitHeight(int height)
{
    QWidget* popup = parentWidget();
    if (popup == nullptr) {
        return;
    }
    popup->setFixedWidth(200);
    popup->setFixedHeight(height < 500 ? height + 2 : 502);
}

void MonitorDropDownListWidget::forwardLayoutDrop(const QString& tag, const QString& layout)
{
    if (onLayoutDropped) {
        onLayoutDropped(tag, layout);
    }
}

void MonitorDropDownListWidget::forwardMultiLayoutDrop(const QString& multiLayout)
{
    if (onMultiLayoutDropped) {
        onMultiLayoutDropped(multiLayout);
    }
}

void MonitorDropDownListWidget::startScrollTimer()
{
    if (!scrollTimer_.isActive() && hasAutoScroll()) {
        scrollTimer_.start(100);
    }
}

void MonitorDropDownListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    event->accept();
}

void MonitorDropDownListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    startScrollTimer();
    QListWidget::dragMoveEvent(event);
}

void MonitorDropDownListWidget::dragMoved()
{
    startScrollTimer();
}

void MonitorDropDownListWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    scrollTimer_.stop();
    emit dragLeaved(event);
    event->accept();
}

void MonitorDropDownListWidget::scroll()
{
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    if (!QRect(QPoint(0, 0), viewport()->size()).contains(cursor)) {
        scrollTimer_.stop();
        return;
    }
    const int step = monitorDropDownScrollStep(cursor.y(), viewport()->height());
    if (step != 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
    }
}

MonitorDropDownView::MonitorDropDownView(QWidget* parent) : QCustomWidget(parent)
{
    setObjectName(QStringLiteral("MonitorDropDownView"));
    resize(400, 300);
    // A popup window: the list of monitors to choose from.
    setWindowTitle(QCoreApplication::translate("MonitorDropDownView", "Monitors"));
    verticalLayout_ = formBox<QVBoxLayout>(this, "verticalLayout", 0, QMargins(0, 0, 0, 0));
    lwMonitors_ = new MonitorDropDownListWidget(this);
    lwMonitors_->setObjectName(QStringLiteral("lwMonitors"));
    lwMonitors_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalLayout_->addWidget(lwMonitors_);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAcceptDrops(true);
    connect(lwMonitors_, &MonitorDropDownListWidget::dragLeaved, this, &MonitorDropDownView::dragleaved);
    connect(lwMonitors_, &MonitorDropDownListWidget::mouseDown, this, &MonitorDropDownView::mouseDown);
    connect(lwMonitors_, &MonitorDropDownListWidget::drop, this, &MonitorDropDownView::drop);
}

MonitorDropDownView::~MonitorDropDownView() = default;

void MonitorDropDownView::dragleaved(QDragLeaveEvent* /*event*/)
{
    QRect inside(QPoint(0, 0), size());
    QScrollBar* bar = lwMonitors_->verticalScrollBar();
    if (bar->isVisible()) {
        inside.setRight(inside.right() - bar->width());
    }
    if (!inside.contains(mapFromGlobal(QCursor::pos()))) {
        hide();
    }
}

void MonitorDropDownView::mouseDown(Qt::MouseButton /*button*/, int /*x*/, int /*y*/)
{
    hide();
}

void MonitorDropDownView::drop(QDropEvent* /*event*/)
{
    hide();
}

void MonitorDropDownView::closeEvent(QCloseEvent* event)
{
    // The press on the drop-down button that closed the popup must not open it again.
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    const auto named = [](const QWidget* widget) {
        return widget != nullptr && widget->objectName() == QLatin1String("pbMonitorDropdown");
    };
    if (under != nullptr && (named(under) || named(under->parentWidget()))) {
        reopenAllowed = false;
    }
    QCustomWidget::closeEvent(event);
}

MonitorDropDownButton::MonitorDropDownButton(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("MonitorDropDownButton"));
    }
    resize(61, 38);
    setMinimumSize(0, 0);
    setMaximumSize(16777215, 16777215);
    setWindowTitle(QStringLiteral("Form"));
    ipMonitorImage_ = dropDownMonitorLabel(this, "ipMonitorImage", QRect(9, 7, 22, 18));
    setStyleProperty(ipMonitorImage_, "state", QStringLiteral("idle"));
    laMonitorNr_ = dropDownNumberLabel(this, QRect(11, 8, 18, 13));
    laArrowIcon_ = new QLabel(this);
    laArrowIcon_->setObjectName(QStringLiteral("laArrowIcon"));
    laArrowIcon_->setGeometry(36, 6, 21, 21);
    // The arrow picture comes from the application's style sheet.
    setAcceptDrops(true);
}

MonitorDropDownButton::~MonitorDropDownButton() = default;

void MonitorDropDownButton::setMonitorNumber(int number)
{
    laMonitorNr_->setText(QString::number(number));
}

void MonitorDropDownButton::setRemoteState(bool remote)
{
    setStyleProperty(ipMonitorImage_, "state", remote ? QStringLiteral("remote") : QStringLiteral("idle"));
}

void MonitorDropDownButton::showPopup()
{
    // The rows held while it was closed give the popup its height before it shows.
    popup_.list()->heldUpdates().release();
    popup_.move(mapToGlobal(QPoint(-7, height() + 6)));
    popup_.show();
}

void MonitorDropDownButton::setDropForwarders(LayoutDropped layoutDropped, MultiLayoutDropped multiLayoutDropped)
{
    popup_.list()->onLayoutDropped = std::move(layoutDropped);
    popup_.list()->onMultiLayoutDropped = std::move(multiLayoutDropped);
}

void MonitorDropDownButton::mousePressEvent(QMouseEvent* /*event*/)
{
    if (popup_.reopenAllowed) {
        showPopup();
    } else {
        popup_.reopenAllowed = true;
    }
}

void MonitorDropDownButton::dragEnterEvent(QDragEnterEvent* event)
{
    if (isDroppableText(event->mimeData()->text())) {
        showPopup();
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void MonitorDropDownButton::dropEvent(QDropEvent* /*event*/)
{
    popup_.hide();
}
