#include "client/admin/system_tab_live_control_view.h"

#include "client/admin/admin_callbacks.h"
#include "client/views/setup/setup_record_models.h"

#include "ui_system_tab_live_control_view.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QIntValidator>
#include <QLabel>
#include <QPalette>

namespace {

struct LiveControlKeyboardType {
    const char* text;
    int code;
};

// The offered types in list order; the texts are product names, not translated.
constexpr LiveControlKeyboardType kLiveControlKeyboardTypes[] = {
    {"Jortek-Key1001", 8},   {"Jortek-Key1002", 9}, {"Jortek-Key1003", 10},  {"Ryx", 3}, {"DCZ", 5},
    {"StandardJoyStick", 6}, {"Pelco", 7},          {"Hanwha SPC-7000", 11},
};

void setLiveControlTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
    }
    widget->setPalette(palette);
}

// The box layout under root that holds the widget directly, or null.
QBoxLayout* liveControlBoxOf(QLayout* root, QWidget* widget)
{
    if (root == nullptr) {
        return nullptr;
    }
    if (auto* box = qobject_cast<QBoxLayout*>(root); box && box->indexOf(widget) >= 0) {
        return box;
    }
    for (int i = 0; i < root->count(); ++i) {
        if (QBoxLayout* found = liveControlBoxOf(root->itemAt(i)->layout(), widget)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

SystemTabLiveControlView::SystemTabLiveControlView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::SystemTabLiveControlView>())
{
    form_->setupUi(this);
    for (QWidget* label :
         {static_cast<QWidget*>(form_->laKeyboardActive), static_cast<QWidget*>(form_->laKeyboardStatus),
          static_cast<QWidget*>(form_->laKeyboardType), static_cast<QWidget*>(form_->laKeyboardPort)}) {
        setLiveControlTextColour(label, QColor(0x80, 0x80, 0x80));
    }
    setLiveControlTextColour(form_->laKeyboardConnected, Qt::red);
    // Under the field, as wide as it, right of the row's title.
    auto* reasonRow = new QWidget(this);
    auto* reasonLayout = new QHBoxLayout(reasonRow);
    reasonLayout->setContentsMargins(0, 0, 0, 0);
    reasonLayout->setSpacing(form_->frPort->layout() ? form_->frPort->layout()->spacing() : 0);
    reasonLayout->addSpacing(form_->laKeyboardPort->minimumWidth());
    portReason_ = new QLabel(reasonRow);
    portReason_->setObjectName(QStringLiteral("laKeyboardPortReason"));
    portReason_->setProperty("type", QStringLiteral("error"));
    portReason_->setWordWrap(true);
    portReason_->setFixedWidth(form_->edKeyboardPort->minimumWidth());
    portReason_->hide();
    reasonLayout->addWidget(portReason_);
    reasonLayout->addStretch();
    QWidget* holder = form_->frPort->parentWidget();
    if (QBoxLayout* box = liveControlBoxOf(holder ? holder->layout() : nullptr, form_->frPort)) {
        box->insertWidget(box->indexOf(form_->frPort) + 1, reasonRow);
    }
}

SystemTabLiveControlView::~SystemTabLiveControlView() = default;

bool SystemTabLiveControlView::hidesCustomButtons(int type)
{
    switch (type) {
    case 3:
    case 5:
    case 7:
    case 9:
    case 10:
    case 11:
        return true;
    default:
        return false;
    }
}

void SystemTabLiveControlView::fillKeyboardTypes()
{
    form_->edKeyboardPort->setValidator(new QIntValidator(1, 16, form_->edKeyboardPort));
    for (const LiveControlKeyboardType& type : kLiveControlKeyboardTypes) {
        form_->cbKeyboardType->addItem(QString::fromLatin1(type.text), type.code);
    }
    form_->cxKeyboardActive->setChecked(false);
    form_->edKeyboardPort->setText(QStringLiteral("1"));
    form_->cbKeyboardType->setCurrentIndex(0);
    showConnected(false);
}

int SystemTabLiveControlView::keyboardType() const
{
    return form_->cbKeyboardType->currentData().toInt();
}

bool SystemTabLiveControlView::isKeyboardActive() const
{
    return form_->cxKeyboardActive->isChecked();
}

int SystemTabLiveControlView::keyboardPort() const
{
    bool ok = false;
    const int port = form_->edKeyboardPort->text().toInt(&ok, 10);
    return ok ? port : 0;
}

bool SystemTabLiveControlView::useCustomButtons() const
{
    return form_->cbCustomButtons->isChecked();
}

void SystemTabLiveControlView::update(const GenericModel* model)
{
    const auto* keyboard = dynamic_cast<const SystemTabLiveControlModel*>(model);
    if (keyboard == nullptr) {
        return;
    }
    callbacksAllowed_ = false;
    form_->cxKeyboardActive->setChecked(keyboard->keyboardActive);
    // A refresh that leaves the port as it was (the keyboard's state came) keeps a refused port the user is
    // typing, with its reason; a port of its own, or settings read anew, replace it. A field that shows the port already is not
    // written again: that would drop what the user has selected in it to type over.
    if (keyboard->replacesTyped || portReason_->isHidden() || keyboard->keyboardPort != shownPort_) {
        const QString port = QString::number(keyboard->keyboardPort);
        if (form_->edKeyboardPort->text() != port) {
            form_->edKeyboardPort->setText(port);
        }
        if (!portReason_->isHidden()) {
            portReason_->hide();
            runAdminCallback("portRefusal", onPortRefusalChanged, QString());
        }
    }
    shownPort_ = keyboard->keyboardPort;
    form_->cbCustomButtons->setChecked(keyboard->customButtons);
    const int index = form_->cbKeyboardType->findData(keyboard->keyboardType);
    if (index >= 0) {
        form_->cbKeyboardType->setCurrentIndex(index);
    }
    form_->frCustomButtons->setVisible(!hidesCustomButtons(keyboard->keyboardType));
    active_ = keyboard->keyboardActive;
    type_ = keyboard->keyboardType;
    port_ = keyboard->keyboardPort;
    showConnected(keyboard->keyboardConnected);
    callbacksAllowed_ = true;
}

void SystemTabLiveControlView::showConnected(bool connected)
{
    connected_ = connected;
    form_->laKeyboardConnected->setStyleSheet(connected ? QStringLiteral("QLabel { color: green }")
                                                        : QStringLiteral("QLabel { color: red }"));
    form_->laKeyboardConnected->setText(connectionText());
}

QString SystemTabLiveControlView::connectionText() const
{
    if (connected_) {
        return tr("Connected");
    }
    // A serial port opens whether or not a keyboard is attached: what is missing is the keyboard.
    const bool serial = type_ == 3 || type_ == 5 || type_ == 7 || type_ == 9;
    if (active_ && serial && port_ > 0) {
        return tr("No keyboard answers on COM%1").arg(port_);
    }
    return tr("Disconnected");
}

void SystemTabLiveControlView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        form_->laKeyboardConnected->setText(connectionText());
    }
    QWidget::changeEvent(event);
}

void SystemTabLiveControlView::on_cbKeyboardType_currentIndexChanged(int)
{
    if (callbacksAllowed_) {
        runAdminCallback(__func__, onTypeChanged);
    }
    // The same rule as an update from the model, so the row does not flip back at the next update.
    form_->frCustomButtons->setVisible(!hidesCustomButtons(keyboardType()));
}

void SystemTabLiveControlView::on_cxKeyboardActive_clicked()
{
    if (callbacksAllowed_) {
        runAdminCallback(__func__, onActiveChanged);
    }
}

void SystemTabLiveControlView::on_edKeyboardPort_textEdited(const QString&)
{
    // A port the keyboard cannot have stays on the field with its reason; the one taken before is kept.
    const bool acceptable = form_->edKeyboardPort->hasAcceptableInput();
    portReason_->setText(acceptable ? QString()
                                    : QCoreApplication::translate("SystemTabLiveControlView",
                                                                  "Port must be a whole number from 1 to 16"));
    portReason_->setVisible(!acceptable);
    runAdminCallback(__func__, onPortRefusalChanged, portReason_->text());
    if (acceptable && callbacksAllowed_) {
        runAdminCallback(__func__, onPortChanged);
    }
}

void SystemTabLiveControlView::on_cbCustomButtons_clicked()
{
    if (callbacksAllowed_) {
        runAdminCallback(__func__, onCustomButtonsChanged);
    }
}
