#include "client/monitors/setup/monitor_add_view.h"

#include "client/mainwindow/forms/form_parts.h"
#include "client/views/inputs/ip_address_edit.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/fields/field_rules.h"
#include "common/base/text/text_conversions.h"
#include "common/model/addresses/address_checks.h"
#include "common/system/logger/logger_exception.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <thread>
#include <utility>

namespace {

QCustomLabel* monitorAddFieldLabel(QWidget* parent, const char* name)
{
    auto* label = new QCustomLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(50);
    setWindowTextInAllGroups(label, QColor(0x80, 0x80, 0x80));
    return label;
}

QCustomPushButton* monitorAddButton(QWidget* parent, const char* name)
{
    auto* button = new QCustomPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(80, 25);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

void Ui_MonitorAddView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("MonitorAddView"));
    }
    form->resize(400, 218);
    form->setStyleSheet(QString());

    verticalLayout_4 = formBox<QVBoxLayout>(form, "verticalLayout_4", 0, QMargins(0, 0, 0, 0));
    laTitleBar = new QCustomLabel(form);
    laTitleBar->setObjectName(QStringLiteral("laTitleBar"));
    laTitleBar->setFixedHeight(30);
    laTitleBar->setAlignment(Qt::AlignCenter);
    verticalLayout_4->addWidget(laTitleBar);

    frameBorder = styledPanel(form, "frameBorder");
    verticalLayout_3 = formBox<QVBoxLayout>(frameBorder, "verticalLayout_3", 0, QMargins(0, 0, 0, 0));
    frame = styledPanel(frameBorder, "frame");
    verticalLayout = formBox<QVBoxLayout>(frame, "verticalLayout", 6, QMargins(0, 9, 0, 0));
    paControls = styledPanel(frame, "paControls");
    formLayout = new QFormLayout(paControls);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setHorizontalSpacing(20);
    const QMargins style = formLayout->contentsMargins();
    formLayout->setContentsMargins(style.left(), 0, style.right(), style.bottom());

    laName = monitorAddFieldLabel(paControls, "laName");
    formLayout->setWidget(0, QFormLayout::LabelRole, laName);
    edName = new QCustomLineEdit(paControls);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setFixedHeight(25);
    formLayout->setWidget(0, QFormLayout::FieldRole, edName);

    laType = monitorAddFieldLabel(paControls, "laType");
    formLayout->setWidget(1, QFormLayout::LabelRole, laType);
    cbType = new QComboBox(paControls);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setFixedHeight(25);
    cbType->setFocusPolicy(Qt::StrongFocus);
    cbType->setStyleSheet(QString());
    cbType->setEditable(false);
    formLayout->setWidget(1, QFormLayout::FieldRole, cbType);

    laAddress = monitorAddFieldLabel(paControls, "laAddress");
    formLayout->setWidget(2, QFormLayout::LabelRole, laAddress);
    edAddress = new IpAddressEdit(paControls);
    edAddress->setObjectName(QStringLiteral("edAddress"));
    edAddress->setFixedHeight(25);
    edAddress->setInputMask(QStringLiteral("000.000.000.000"));
    edAddress->setText(QStringLiteral("..."));
    edAddress->setPlaceholderText(QString());
    formLayout->setWidget(2, QFormLayout::FieldRole, edAddress);
    verticalLayout->addWidget(paControls);

    message = new QLabel(frame);
    message->setObjectName(QStringLiteral("message"));
    message->setStyleSheet(QString());
    message->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(message);
    verticalSpacer = new QSpacerItem(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacer);
    verticalLayout_3->addWidget(frame);

    line = new QFrame(frameBorder);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout_3->addWidget(line);

    paBottomPanel = styledPanel(frameBorder, "paBottomPanel");
    horizontalLayout = formBox<QHBoxLayout>(paBottomPanel, "horizontalLayout", -1, QMargins(-1, -1, -1, -1));
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    btOk = monitorAddButton(paBottomPanel, "btOk");
    horizontalLayout->addWidget(btOk);
    btCancel = monitorAddButton(paBottomPanel, "btCancel");
    horizontalLayout->addWidget(btCancel);
    verticalLayout_3->addWidget(paBottomPanel);
    verticalLayout_4->addWidget(frameBorder);

    QWidget::setTabOrder(cbType, edAddress);
    QWidget::setTabOrder(edAddress, btOk);
    QWidget::setTabOrder(btOk, btCancel);

    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_MonitorAddView::retranslateUi(QWidget* form)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("MonitorAddView", text); };
    form->setWindowTitle(tr("Add Monitor"));
    form->setToolTip(QString());
    laTitleBar->setText(tr("Edit Monitor"));
    laName->setText(tr("Name"));
    laType->setText(tr("Type"));
    laAddress->setText(tr("Address"));
    btOk->setText(tr("OK"));
    btCancel->setText(tr("Cancel"));
    for (QWidget* widget :
         {static_cast<QWidget*>(laName), static_cast<QWidget*>(edName), static_cast<QWidget*>(laType),
          static_cast<QWidget*>(cbType), static_cast<QWidget*>(laAddress), static_cast<QWidget*>(edAddress)}) {
        widget->setToolTip(QString());
    }
}

MonitorAddView::MonitorAddView(QWidget* parent) : QCustomDialog(parent), ui_(std::make_unique<Ui_MonitorAddView>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    ui_->message->hide();
    ui_->btOk->setEnabled(false);
    for (const char* kind : {"Decoder", "Remote Vexor Client", "Pelmar Decoder"}) {
        ui_->cbType->addItem(QIcon(), QCoreApplication::translate("MonitorAddView", kind));
    }
    new DragEventFilter(ui_->laTitleBar, this);
    // Escape asks before a typed name or address is dropped.
    DiscardQuestion::watch(*this);
}

MonitorAddView::~MonitorAddView() = default;

void MonitorAddView::prepareAdd()
{
    setTitle(QCoreApplication::translate("MonitorAddView", "Add Monitor"));
    ui_->cbType->setCurrentIndex(0);
    ui_->message->hide();
    ui_->btOk->setEnabled(false);
}

void MonitorAddView::prepareEdit()
{
    setTitle(QCoreApplication::translate("MonitorAddView", "Edit Monitor"));
    const int index = ui_->cbType->currentIndex();
    setTypeAndAddressVisible(index >= 0 && index <= 2);
    ui_->message->hide();
    ui_->btOk->setEnabled(false);
}

bool MonitorAddView::execAdd()
{
    prepareAdd();
    return exec() == 1;
}

bool MonitorAddView::execEdit()
{
    prepareEdit();
    return exec() == 1;
}

void MonitorAddView::setTypeAndAddressVisible(bool visible)
{
    ui_->laType->setVisible(visible);
    ui_->cbType->setVisible(visible);
    if (visible) {
        ui_->laAddress->show();
        ui_->edAddress->show();
        resize(400, 210);
    } else {
        ui_->cbType->setCurrentIndex(-1);
        ui_->laAddress->hide();
        ui_->edAddress->hide();
        resize(400, 150);
    }
}

int32_t MonitorAddView::monitorKind() const
{
    const int index = ui_->cbType->currentIndex();
    return index >= 0 && index <= 2 ? index + 1 : 0;
}

void MonitorAddView::setMonitorKind(int32_t kind)
{
    ui_->cbType->setCurrentIndex(kind >= 1 && kind <= 3 ? kind - 1 : -1);
}

std::string MonitorAddView::name() const
{
    return ui_->edName->text().trimmed().toUtf8().toStdString();
}

void MonitorAddView::setName(const std::string& name)
{
    ui_->edName->setText(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

std::string MonitorAddView::address() const
{
    return ui_->edAddress->text().toUtf8().toStdString();
}

void MonitorAddView::setAddress(const std::string& address)
{
    ui_->edAddress->setText(QString::fromUtf8(address.data(), static_cast<int>(address.size())));
}

void MonitorAddView::setTitle(const QString& text)
{
    ui_->laTitleBar->setText(text);
    setWindowTitle(text);
}

void MonitorAddView::on_btOk_clicked()
{
    done(1);
}

void MonitorAddView::on_btCancel_clicked()
{
    done(0);
}

void MonitorAddView::on_edName_textChanged(const QString& text)
{
    const QString what = QCoreApplication::translate("MonitorAddView", "Monitor name");
    QString reason = fieldNameRule(what)(text);
    // The name check stands only for a local monitor's edit, where the address row is hidden.
    if (reason.isEmpty() && ui_->edAddress->isHidden() && nameCheck) {
        bool ok = true;
        std::string checkError;
        nameCheck(text.trimmed().toUtf8().toStdString(), ok, checkError);
        if (!ok) {
            reason = checkError.empty() ? fieldTakenReason(what, text.trimmed()) : QString::fromStdString(checkError);
        }
    }
    if (reason.isEmpty()) {
        clearError(kNameError);
        ui_->edName->setStyleSheet(QString());
    } else {
        setError(kNameError, reason.toUtf8().toStdString());
        ui_->edName->setTextColor(QColor(Qt::red));
    }
    updateState();
}

void MonitorAddView::on_edAddress_textChanged(const QString& text)
{
    const std::string typed = text.toUtf8().toStdString();
    const bool complete = ui_->edAddress->isComplete();
    ++resolveGeneration_;
    resolving_ = false;
    // Only a complete address is judged. Digits and dots are a number form, judged at once (a part above
    // 255 is no address, not a name to look up); any other text is a host name, which may wait on the
    // network and is resolved off the UI thread.
    const bool numberForm = typed.find_first_not_of("0123456789.") == std::string::npos;
    if (complete && !numberForm) {
        addressPristine_ = false;
        resolveInBackground(typed);
        updateState();
        return;
    }
    const bool usable = complete && vms_common::kova_core::ipAddressCode(typed) == 0;
    applyAddress(typed, usable ? typed : std::string(), complete);
}

void MonitorAddView::applyAddress(const std::string& typed, const std::string& resolved, bool complete)
{
    bool ok = !resolved.empty() && vms_common::kova_core::ipAddressCode(resolved) == 0;
    if (addressCheck && ok) {
        std::string unused;
        addressCheck(typed, ok, unused);
    }
    bool accepted = addressPristine_;
    if (complete) {
        addressPristine_ = false;
        accepted = ok;
    }
    if (accepted) {
        clearError(kAddressError);
        ui_->edAddress->setStyleSheet(QString());
    } else {
        setError(kAddressError, "Invalid Address");
        ui_->edAddress->setTextColor(QColor(Qt::red));
    }
    updateState();
}

void MonitorAddView::resolveInBackground(const std::string& typed)
{
    resolving_ = true;
    Resolver resolve = resolver ? resolver : Resolver(&vms_common::kova_core::resolveIpv4Address);
    auto* answer = new MonitorAddressAnswer(this, resolveGeneration_, typed);
    answer->start(std::move(resolve));
}

void MonitorAddView::applyResolved(uint64_t generation, const std::string& typed, const std::string& resolved)
{
    if (generation != resolveGeneration_) {
        return;
    }
    resolving_ = false;
    applyAddress(typed, resolved, true);
    emit addressResolved();
}

void MonitorAddView::on_cbType_activated(int /*index*/)
{
    updateState();
}

void MonitorAddView::setError(int key, const std::string& text)
{
    errors_.emplace(key, text);
}

void MonitorAddView::clearError(int key)
{
    errors_.erase(key);
}

std::string MonitorAddView::firstErrorText() const
{
    for (int key : {3, 2, 1, 0}) {
        const auto found = errors_.find(key);
        if (found != errors_.end()) {
            return found->second;
        }
    }
    return std::string();
}

bool MonitorAddView::isValid() const
{
    if (!errors_.empty() || resolving_) {
        return false;
    }
    if (ui_->edName->text().isEmpty()) {
        return false;
    }
    if (ui_->edAddress->isVisible()) {
        return !ui_->edAddress->isEmpty() && ui_->edAddress->isComplete();
    }
    return true;
}

void MonitorAddView::updateState()
{
    const bool valid = isValid();
    if (valid) {
        ui_->message->setText(QString());
    } else {
        const std::string error = firstErrorText();
        ui_->message->setText(QCoreApplication::translate("MonitorAddView", error.c_str()));
    }
    ui_->message->setVisible(!valid);
    ui_->btOk->setEnabled(valid);
}

MonitorAddressAnswer::MonitorAddressAnswer(MonitorAddView* view, uint64_t generation, std::string typed)
    : view_(view), generation_(generation), typed_(std::move(typed))
{
}

void MonitorAddressAnswer::start(std::function<std::string(const std::string& host)> resolve)
{
    thread_ = std::thread([this, resolve = std::move(resolve)] {
        vms_common::logger::guardedCall("MonitorAddView::resolveInBackground", [&] {
            std::string resolved = resolve(typed_);
            std::lock_guard<std::mutex> lock(mutex_);
            resolved_ = std::move(resolved);
        });
        // Always queued, also after an exception: deliver frees the answer.
        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
    });
}

void MonitorAddressAnswer::deliver()
{
    if (thread_.joinable()) {
        thread_.join();
    }
    std::string resolved;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        resolved = resolved_;
    }
    if (view_) {
        view_->applyResolved(generation_, typed_, resolved);
    }
    deleteLater();
}
