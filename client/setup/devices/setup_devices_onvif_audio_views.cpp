#include "client/setup/devices/setup_devices_onvif_audio_views.h"

#include "client/widgets/inputs/titled_line_edit.h"
#include "ui_onvif_audio_add_view.h"
#include "ui_onvif_audio_edit_view.h"
#include "ui_setup_devices_onvif_audio_list_view.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include <array>

namespace {

constexpr int kOnvifHostFlags = IPValidator::IPv4 | IPValidator::RejectLoopback;

// The five fields in form order.
template <typename Form>
std::array<LineEdit*, 5> onvifFields(const Form& form)
{
    return {form.name, form.host, form.port, form.username, form.password};
}

template <typename Form>
void onvifMap(QDataWidgetMapper& mapper, const Form& form, const std::function<int(const QString&)>& columnOf)
{
    for (LineEdit* field : onvifFields(form)) {
        const int column = columnOf(field->objectName());
        // A column the model lacks leaves the field unmapped.
        if (column >= 0) {
            mapper.addMapping(field, column, "inputValue");
        }
    }
}

template <typename Form>
void onvifTabOrder(QWidget* owner, const Form& form)
{
    const auto fields = onvifFields(form);
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        owner->setTabOrder(fields[i], fields[i + 1]);
    }
}

}  // namespace

// ---- List

SetupDevicesOnvifAudioListView::SetupDevicesOnvifAudioListView(QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Ui::SetupDevicesOnvifAudioListView>())
{
    form_->setupUi(this);
    connect(this, &SetupDevicesOnvifAudioListView::textchanged, this, [this](const QString& text) {
        if (search_) {
            search_(text);
        }
    });
}

SetupDevicesOnvifAudioListView::~SetupDevicesOnvifAudioListView()
{
    form_->listView->setItemDelegate(nullptr);
}

QAbstractItemView* SetupDevicesOnvifAudioListView::listView() const
{
    return form_->listView;
}

void SetupDevicesOnvifAudioListView::initDelegate()
{
    form_->listView->setItemDelegate(&delegate_);
    delegate_.nameColumn = QStringLiteral("name");
    delegate_.detailColumns = QStringList{QStringLiteral("host")};
    delegate_.separator = QStringLiteral("-");
    delegate_.frameHighlighted = true;
    delegate_.statusIcon = QStringLiteral(":LiveMenu/images/LiveMenu/Speaker.svg");
}

void SetupDevicesOnvifAudioListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void SetupDevicesOnvifAudioListView::on_search_textChanged(const QString& text)
{
    emit textchanged(text);
}

// ---- Add form

OnvifAudioAddView::OnvifAudioAddView(QWidget* parent)
    : AddView(parent), form_(std::make_unique<Ui::OnvifAudioAddView>()), hostValidator_(kOnvifHostFlags),
      portValidator_(0, 65535)
{
    form_->setupUi(this);
    form_->password->setEchoMode(QLineEdit::Password);
    for (LineEdit* field : onvifFields(*form_)) {
        connect(field, &LineEdit::inputValueChanged, this, [this](bool) { emit isValid(isInputValid()); });
    }
}

OnvifAudioAddView::~OnvifAudioAddView() = default;

QString OnvifAudioAddView::title() const
{
    return QCoreApplication::translate("OnvifAudioAddView", "Add Onvif Audio Device");
}

void OnvifAudioAddView::clearInputs()
{
    for (LineEdit* field : onvifFields(*form_)) {
        field->clear();
    }
}

void OnvifAudioAddView::setupMapping()
{
    onvifMap(mapper, *form_, [this](const QString& header) { return columnOf(header); });
}

void OnvifAudioAddView::setupTabOrder()
{
    onvifTabOrder(this, *form_);
}

void OnvifAudioAddView::setupInputs()
{
    form_->host->setValidator(&hostValidator_);
    form_->port->setValidator(&portValidator_);
}

bool OnvifAudioAddView::isInputValid() const
{
    for (const LineEdit* field : onvifFields(*form_)) {
        if (!field->isValid()) {
            return false;
        }
    }
    return true;
}

void OnvifAudioAddView::focusFirstInput()
{
    form_->name->focusInput();
}

void OnvifAudioAddView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    AddView::changeEvent(event);
}

// ---- Edit form

OnvifAudioEditView::OnvifAudioEditView(QWidget* parent)
    : EditView(parent), form_(std::make_unique<Ui::OnvifAudioEditView>()), hostValidator_(kOnvifHostFlags),
      portValidator_(0, 65535)
{
    form_->setupUi(this);
    form_->password->setEchoMode(QLineEdit::Password);
    for (LineEdit* field : onvifFields(*form_)) {
        field->input()->installEventFilter(this);
    }
}

OnvifAudioEditView::~OnvifAudioEditView() = default;

bool OnvifAudioEditView::eventFilter(QObject* watched, QEvent* event)
{
    const bool leaving =
        event->type() == QEvent::FocusOut ||
        (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
    if (leaving) {
        for (LineEdit* field : onvifFields(*form_)) {
            if (field->input() == watched && !field->input()->hasAcceptableInput() && !field->isValid()) {
                commitField(false);
                break;
            }
        }
    }
    return EditView::eventFilter(watched, event);
}

void OnvifAudioEditView::clearInputs()
{
    for (LineEdit* field : onvifFields(*form_)) {
        field->clear();
    }
}

void OnvifAudioEditView::setupMapping()
{
    onvifMap(mapper, *form_, [this](const QString& header) { return columnOf(header); });
}

void OnvifAudioEditView::setupTabOrder()
{
    onvifTabOrder(this, *form_);
}

void OnvifAudioEditView::setupInputs()
{
    form_->host->setValidator(&hostValidator_);
    form_->port->setValidator(&portValidator_);
}

void OnvifAudioEditView::focusFirstInput()
{
    form_->name->focusInput();
}

void OnvifAudioEditView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    EditView::changeEvent(event);
}

// A finished edit with a changed text: a valid one is stored, an invalid one shows the stored values again.
void OnvifAudioEditView::on_name_editingFinished(bool valid)
{
    commitField(valid);
}

void OnvifAudioEditView::on_host_editingFinished(bool valid)
{
    commitField(valid);
}

void OnvifAudioEditView::on_port_editingFinished(bool valid)
{
    commitField(valid);
}

void OnvifAudioEditView::on_username_editingFinished(bool valid)
{
    commitField(valid);
}

void OnvifAudioEditView::on_password_editingFinished(bool valid)
{
    commitField(valid);
}
