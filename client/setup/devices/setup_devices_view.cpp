/*
 * Runs the frame of a tabbed device page: tab buttons, a search box and a sort box report the
 * operator's actions through callbacks, and two panels are handed out for others to fill. A tab
 * click goes through selectTab to onTabSelected; the search bar and the sort items follow when a
 * SetupDevicesModel reaches update(). setupUi connects the on_ slots by widget name, so a slot and
 * its widget in the form must be renamed together.
 */
#include "client/setup/devices/setup_devices_view.h"

#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "ui_setup_devices_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QVariant>

#include <utility>

// The setup library is static: its resources are registered by the view that uses them.
static void registerDevicesPageResources()
{
    Q_INIT_RESOURCE(setup_devices);
}

TSetupDevicesView_::TSetupDevicesView_(QWidget* parent, vms_common::kova_core::OptionsInterface* options)
    : QCustomWidget(parent), form_(std::make_unique<Ui_SetupDevicesView_>()), options_(options)
{
    // Comes before setupUi, so that resource paths used by the form already resolve while the
    // widgets are built.
    registerDevicesPageResources();
    form_->setupUi(this);
    setObjectName(QStringLiteral("foDevices"));
}

TSetupDevicesView_::~TSetupDevicesView_() = default;

void TSetupDevicesView_::init()
{
    fillSort(SortItems::initial);
    vms_common::kova_core::OptionsInterface& options =
        options_ != nullptr ? *options_ : vms_common::kova_core_client::ClientEnvironment::instance().options;
    if (!options.getBool(vms_common::kova_core_client::ClientOption::EnableCommendSpeaker)) {
        form_->pbOnvifAudio->hide();
    }
}

std::string TSetupDevicesView_::getSearchText() const
{
    return form_->edSearchBox->text().toStdString();
}

// The key is the item's user data, not its row: with the initial items "Id" is row 1 but gives key
// 3. An empty box has current index -1 and gives 0, the same key as "Name".
int TSetupDevicesView_::getSortKey() const
{
    return form_->cbSort->currentIndex() < 0 ? 0 : form_->cbSort->currentData(Qt::UserRole).toInt();
}

QWidget* TSetupDevicesView_::getListPanel() const
{
    return form_->paList;
}

QWidget* TSetupDevicesView_::getDetailPanel() const
{
    return form_->paDetail;
}

// setChecked raises no clicked signal, so showing the model's tab does not come back through
// selectTab. Other model types are ignored.
void TSetupDevicesView_::update(const GenericModel* model)
{
    const auto* devices = dynamic_cast<const SetupDevicesModel*>(model);
    if (devices == nullptr) {
        return;
    }
    const int tab = devices->kind;
    form_->pbCameras->setChecked(tab == SetupDevicesModel::Cameras);
    form_->pbDevicesIO->setChecked(tab == SetupDevicesModel::IoDevices);
    form_->pbIntercom->setChecked(tab == SetupDevicesModel::Intercoms);
    form_->pbOnvifAudio->setChecked(tab == SetupDevicesModel::OnvifAudioDevices);
    // Emptied before the switch, so that a kind without a case leaves no sort items of the former
    // tab behind; getSortKey() then gives 0.
    form_->cbSort->clear();
    switch (tab) {
    case SetupDevicesModel::Cameras:
    case SetupDevicesModel::OnvifAudioDevices:
        // Those lists bring their own search and sort.
        form_->paSearch->hide();
        fillSort(SortItems::camerasAndOnvif);
        break;
    case SetupDevicesModel::IoDevices:
    case SetupDevicesModel::Intercoms:
        form_->paSearch->show();
        fillSort(SortItems::ioAndIntercoms);
        break;
    default:
        break;
    }
}

void TSetupDevicesView_::setReadOnly(bool value)
{
    QCustomWidget::setReadOnly(value);
}

void TSetupDevicesView_::setCallbacks(Callbacks callbacks)
{
    onCheckChanges = std::move(callbacks.askSave);
    // Wrapped only when set: a lambda around an empty std::function would itself count as set,
    // pass the test in selectTab and throw when called.
    if (callbacks.tabClicked) {
        onTabSelected = [tabClicked = std::move(callbacks.tabClicked)](SetupDevicesModel::Kind tab) {
            tabClicked(tab);
        };
    } else {
        onTabSelected = nullptr;
    }
    onDeleteKey = std::move(callbacks.deleteKey);
    onSearchTextChanged = std::move(callbacks.searchChanged);
    onSortChanged = std::move(callbacks.sortChosen);
}

void TSetupDevicesView_::keyPressEvent(QKeyEvent* event)
{
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (deleteKey && onDeleteKey && !readOnly) {
        onDeleteKey();
    }
    // Every key that reaches the page ends here, so it never travels on to the setup window.
    event->accept();
}

void TSetupDevicesView_::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        fillSort(SortItems::initial);
    }
}

void TSetupDevicesView_::on_pbCameras_clicked()
{
    selectTab(SetupDevicesModel::Cameras);
}

void TSetupDevicesView_::on_pbDevicesIO_clicked()
{
    selectTab(SetupDevicesModel::IoDevices);
}

void TSetupDevicesView_::on_pbIntercom_clicked()
{
    selectTab(SetupDevicesModel::Intercoms);
}

void TSetupDevicesView_::on_pbOnvifAudio_clicked()
{
    selectTab(SetupDevicesModel::OnvifAudioDevices);
}

void TSetupDevicesView_::on_edSearchBox_textChanged(const QString& /*text*/)
{
    if (onSearchTextChanged) {
        onSearchTextChanged();
    }
}

void TSetupDevicesView_::on_edSearchBox_pressed(QMouseEvent* /*event*/)
{
    if (onCheckChanges) {
        onCheckChanges();
    }
}

// activated is emitted for the operator's choice only, so the refills by fillSort do not raise
// onSortChanged.
void TSetupDevicesView_::on_cbSort_activated(const QString& /*text*/)
{
    if (onSortChanged) {
        onSortChanged();
    }
}

// Refilling the emptied box makes its first item current, so the sort falls back to "Name". Labels
// differ by list while the keys stay fixed: key 2 is "Brand", "Driver" or "Type".
void TSetupDevicesView_::fillSort(SortItems items)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("TSetupDevicesView_", text); };
    QComboBox& box = *form_->cbSort;
    box.clear();
    box.addItem(tr("Name"), 0);
    switch (items) {
    case SortItems::initial:
        box.addItem(tr("Id"), 3);
        box.addItem(tr("IP address"), 1);
        box.addItem(tr("Brand"), 2);
        break;
    case SortItems::camerasAndOnvif:
        box.addItem(tr("Id"), 3);
        box.addItem(tr("IP address"), 1);
        box.addItem(tr("Driver"), 2);
        break;
    case SortItems::ioAndIntercoms:
        box.addItem(tr("IP address"), 1);
        box.addItem(tr("Type"), 2);
        break;
    }
}

// Clearing a box that is already empty emits no textChanged, so then only the tab is reported.
void TSetupDevicesView_::selectTab(SetupDevicesModel::Kind tab)
{
    // The search is cleared first: the controller hears of the empty text before the tab changes.
    form_->edSearchBox->clear();
    if (onTabSelected) {
        onTabSelected(tab);
    }
}
