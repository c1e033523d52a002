/*
 * Builds a page with a filtered list of servers, an edit form, an add form and a device form. The
 * list shows the service's model through a proxy, and the edit and add forms bind their inputs to
 * model columns found by name. A finished edit field writes its one cell into the model and then
 * emits isValid, while adding and deleting are each followed by a reload and a new choice of row.
 * Read-only is kept in the page and passed on to the edit and device forms; the add and delete
 * handlers check it themselves, so a disabled button is not the sole guard.
 */
#include "client/edge/admin/edge_servers_view.h"

#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/inputs/titled_line_edit.h"
#include "client/widgets/inputs/titled_spin_box.h"
#include "client/widgets/validators/ip_validator.h"
#include "client/widgets/views/resource_delegate.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>

#include "ui_edge_servers_add_view.h"
#include "ui_edge_servers_edit_view.h"
#include "ui_edge_servers_view.h"

namespace edge_recording {

namespace {

// IPv4 only, and no loopback address: an edge server is another machine.
constexpr int kEdgeServersHostFlags = IPValidator::IPv4 | IPValidator::RejectLoopback;
// Used both as the validator's upper bound and in the refusal text, so the two cannot drift apart.
constexpr int kEdgeServersMaxPort = 65535;
// The record keeps the bandwidth as a 32-bit count of bytes: 2147483 kilobytes is the most it holds.
constexpr int kEdgeServersMaxBandwidthKb = std::numeric_limits<int>::max() / 1000;

// Shared by the edit and the add form, so both refuse the same input for the same reason. Each
// call allocates a new pair of validators, which is why both setupInputs() methods let it run once
// per form.
void edgeServersGuardAddress(LineEdit* host, LineEdit* port)
{
    // The host field is the validator's parent, so the raw pointer captured by the reason callback
    // stays good for as long as the field can ask for a reason.
    auto* address = new IPValidator(kEdgeServersHostFlags, host);
    host->setValidator(address);
    // The field says why an address is refused, a loopback address above all, not only that it is.
    host->setInvalidReason([address](const QString& text) { return address->reason(text); });
    // Both bounds are inclusive: 0 and 65535 pass, 65536 does not. QIntValidator rates an empty
    // text as intermediate, not as acceptable.
    port->setValidator(new QIntValidator(0, kEdgeServersMaxPort, port));
    port->setInvalidReason([](const QString&) {
        return QCoreApplication::translate("EdgeServersView", "Port must be a whole number from 0 to %1")
            .arg(kEdgeServersMaxPort);
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// EdgeServersEditView

EdgeServersEditView::EdgeServersEditView(QWidget* parent)
    : EditView(parent), ui(std::make_unique<Ui_EdgeServersEditView>())
{
    ui->setupUi(this);
}

EdgeServersEditView::~EdgeServersEditView() = default;

void EdgeServersEditView::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    for (QWidget* field : std::initializer_list<QWidget*>{ui->host, ui->port, ui->RetentionTime, ui->MaxEdgeBandwidth,
                                                          ui->EdgeRequestTimeout}) {
        field->setEnabled(!readOnly_);
    }
}

void EdgeServersEditView::clearInputs()
{
    ui->host->clear();
    ui->port->clear();
    ui->RetentionTime->clear();
    ui->MaxEdgeBandwidth->clear();
    ui->EdgeRequestTimeout->clear();
}

// Clearing first lets this run again without leaving old mappings behind. The mapper reads and
// writes the property "inputValue" instead of the widget's default one. Columns are looked up by
// name, so their order in the model does not matter, but the names differ from the widgets':
// EdgeRequestTimeout, for one, is bound to "threshold".
void EdgeServersEditView::setupMapping()
{
    mapper.clearMapping();
    mapper.addMapping(ui->host, columnOf(QStringLiteral("host")), "inputValue");
    mapper.addMapping(ui->port, columnOf(QStringLiteral("port")), "inputValue");
    mapper.addMapping(ui->RetentionTime, columnOf(QStringLiteral("retention")), "inputValue");
    mapper.addMapping(ui->MaxEdgeBandwidth, columnOf(QStringLiteral("bandwidth")), "inputValue");
    mapper.addMapping(ui->EdgeRequestTimeout, columnOf(QStringLiteral("threshold")), "inputValue");
}

void EdgeServersEditView::setupTabOrder()
{
    setTabOrder(ui->host, ui->port);
    setTabOrder(ui->RetentionTime, ui->MaxEdgeBandwidth);
    setTabOrder(ui->MaxEdgeBandwidth, ui->EdgeRequestTimeout);
}

// Runs its body once per form, because a second pass would install another set of validators on
// the address fields.
void EdgeServersEditView::setupInputs()
{
    if (inputsReady_) {
        return;
    }
    inputsReady_ = true;
    edgeServersGuardAddress(ui->host, ui->port);
    ui->RetentionTime->setRange(0, std::numeric_limits<int>::max());
    // The limit counts 1000 bytes to a kilobyte: 2147483 KB is 2147483000 bytes and fits below
    // 2147483647, while 2147484 KB would not.
    ui->MaxEdgeBandwidth->setRange(0, kEdgeServersMaxBandwidthKb);
    ui->EdgeRequestTimeout->setRange(0, std::numeric_limits<int>::max());
}

void EdgeServersEditView::focusFirstInput()
{
    ui->host->focusInput();
}

// The mapper supplies the row (its current index) and the column (the field's section). The cell
// is written directly with setData() because submitting the mapper would write the other mapped
// fields too.
void EdgeServersEditView::finishField(QWidget* field, bool valid)
{
    QAbstractItemModel* model = mapper.model();
    const int column = mapper.mappedSection(field);
    // Besides invalid input, this covers a mapper without a model, a field without a mapping and
    // no current row; the last two show as -1. revert() refills the mapped fields from the model,
    // so the refused text disappears.
    if (!valid || model == nullptr || column < 0 || mapper.currentIndex() < 0) {
        mapper.revert();
        return;
    }
    model->setData(model->index(mapper.currentIndex(), column), field->property("inputValue"), Qt::EditRole);
    // Emitted after the cell is written, so a listener that reads the row finds the new value in
    // it.
    emit isValid(true);
}

// This slot and the four below are connected by name in setupUi(), from the object name and the
// signal name. Renaming a widget or its slot breaks the link without a compile error.
void EdgeServersEditView::on_host_editingFinished(bool valid)
{
    finishField(ui->host, valid);
}

void EdgeServersEditView::on_port_editingFinished(bool valid)
{
    finishField(ui->port, valid);
}

void EdgeServersEditView::on_RetentionTime_editingFinished(bool valid)
{
    finishField(ui->RetentionTime, valid);
}

void EdgeServersEditView::on_MaxEdgeBandwidth_editingFinished(bool valid)
{
    finishField(ui->MaxEdgeBandwidth, valid);
}

void EdgeServersEditView::on_EdgeRequestTimeout_editingFinished(bool valid)
{
    finishField(ui->EdgeRequestTimeout, valid);
}

void EdgeServersEditView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    EditView::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// EdgeServersAddView

EdgeServersAddView::EdgeServersAddView(QWidget* parent) : AddView(parent), ui(std::make_unique<Ui_EdgeServersAddView>())
{
    ui->setupUi(this);
    // Set before the connections below exist, so presetting the port does not emit isValid yet.
    ui->port->setInputValue(QStringLiteral("443"));
    ui->password->setEchoMode(QLineEdit::Password);
    for (LineEdit* field : {ui->host, ui->port, ui->username, ui->password}) {
        // A change in one field checks all four again, so the signal tells whether the whole form
        // can be accepted, not whether this field is good.
        connect(field, &LineEdit::inputValueChanged, this, [this] { emit isValid(isInputValid()); });
    }
}

EdgeServersAddView::~EdgeServersAddView() = default;

void EdgeServersAddView::clearInputs()
{
    for (LineEdit* field : {ui->host, ui->port, ui->username, ui->password}) {
        field->clear();
    }
}

void EdgeServersAddView::setupMapping()
{
    mapper.clearMapping();
    mapper.addMapping(ui->host, columnOf(QStringLiteral("host")), "inputValue");
    mapper.addMapping(ui->port, columnOf(QStringLiteral("port")), "inputValue");
    mapper.addMapping(ui->username, columnOf(QStringLiteral("username")), "inputValue");
    mapper.addMapping(ui->password, columnOf(QStringLiteral("password")), "inputValue");
}

void EdgeServersAddView::setupTabOrder()
{
    setTabOrder(ui->host, ui->port);
    setTabOrder(ui->port, ui->username);
    setTabOrder(ui->username, ui->password);
}

void EdgeServersAddView::setupInputs()
{
    if (!inputsReady_) {
        inputsReady_ = true;
        edgeServersGuardAddress(ui->host, ui->port);
    }
}

bool EdgeServersAddView::isInputValid() const
{
    return ui->host->isValid() && ui->port->isValid() && ui->username->isValid() && ui->password->isValid();
}

void EdgeServersAddView::focusFirstInput()
{
    ui->host->focusInput();
}

void EdgeServersAddView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    AddView::changeEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// EdgeServersView

EdgeServersView::EdgeServersView(QWidget* parent)
    : ResourceView("edgeservers", parent), ui(std::make_unique<Ui_EdgeServersView>()),
      delegate_(std::make_unique<ryx::view::ResourceDelegate>()), edit_(std::make_unique<EdgeServersEditView>()),
      add_(std::make_unique<EdgeServersAddView>()), devices_(std::make_unique<EdgeDevicesEditView>())
{
    ui->setupUi(this);
    recordName = tr("edge server");
    ui->twEdgeServers->setCurrentIndex(0);
    // Adding the forms to the tabs' layouts gives them a Qt parent, although the unique_ptr
    // members still own them. The destructor takes them out again for that reason.
    ui->verticalLayout_3->addWidget(edit_.get());
    ui->verticalLayout_2->addWidget(devices_.get());
    addEditView(devices_.get());
    addEditView(edit_.get());
    setAddView(add_.get());
    setListView(ui->lvEdgeServers);
    delegate_->nameColumn = QStringLiteral("name");
    delegate_->detailColumns = QStringList{QStringLiteral("host")};
    delegate_->statusIcon = QStringLiteral(":/images/ServerIcon.png");
    ui->lvEdgeServers->setItemDelegate(delegate_.get());
    installClearIcon();
    nameButtons();
    outcome_ = new QLabel(ui->frEdgeServerList);
    outcome_->setObjectName(QStringLiteral("edgeServersOutcome"));
    outcome_->setWordWrap(true);
    // With QLabel's automatic format, a message that looks like markup would be rendered as rich
    // text; this shows it literally.
    outcome_->setTextFormat(Qt::PlainText);
    outcome_->setProperty("type", QStringLiteral("error"));
    outcome_->hide();
    // Inserting at the index of the button frame pushes the frame down, so the line lands between
    // the list and its buttons.
    ui->verticalLayout_4->insertWidget(ui->verticalLayout_4->indexOf(ui->frListButtons), outcome_);
}

void EdgeServersView::nameButtons()
{
    // The two buttons show a picture only: their names are what a screen reader says of them.
    ui->btAddEdgeServer->setAccessibleName(tr("Add Edge Server"));
    ui->btDeleteEdgeServer->setAccessibleName(tr("Delete Edge Server"));
}

// An empty text hides the label, so the line takes no room while there is nothing to tell.
void EdgeServersView::showOutcome(const QString& text)
{
    outcome_->setText(text);
    outcome_->setVisible(!text.isEmpty());
}

EdgeServersView::~EdgeServersView()
{
    // The forms live in the tabs' layouts: out of them before they go.
    ui->lvEdgeServers->setItemDelegate(nullptr);
    devices_->setParent(nullptr);
    edit_->setParent(nullptr);
}

void EdgeServersView::installClearIcon()
{
    // This is the name Qt gives internally to the clear action of a line edit, and the action
    // exists while the clear button is enabled. Without it the search field simply keeps its look.
    auto* clear = ui->Search->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    if (clear == nullptr) {
        return;
    }
    QIcon icon;
    const QPixmap picture = QPixmap(QStringLiteral(":/images/clear_search.png")).scaled(32, 32);
    // The same picture is set for each mode because QIcon would otherwise derive a greyed one for
    // the disabled state.
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        icon.addPixmap(picture, mode, QIcon::On);
    }
    clear->setIcon(icon);
}

void EdgeServersView::setReadOnly(bool value)
{
    readOnly = value;
    edit_->setReadOnly(value);
    devices_->setReadOnly(value);
    ui->btAddEdgeServer->setEnabled(!value);
    ui->btDeleteEdgeServer->setEnabled(!value && proxy.rowCount() > 0);
}

void EdgeServersView::beforeInit()
{
    QAbstractItemModel* model = service.model();
    proxy.setSourceModel(model);
    // The view has no selection model until it gets its first model, which is why selectRow() and
    // keyPressEvent() check for null.
    ui->lvEdgeServers->setModel(&proxy);
    // The column numbers come from the model, so the filters can be set up only when there is one.
    if (model != nullptr) {
        proxy.setBoolFilter(::columnIndex(model, std::string("host")), false);
        proxy.setBoolFilter(::columnIndex(model, std::string("name")), false);
    }
    proxy.invalidateFilter();
}

void EdgeServersView::afterInit()
{
    devices_->init();
}

void EdgeServersView::afterDisconnect()
{
    devices_->deinit();
}

void EdgeServersView::afterLoad()
{
    // Selecting comes after the load because the proxy's rows have to be there first.
    selectFirstIfNone();
    ui->btDeleteEdgeServer->setEnabled(proxy.rowCount() > 0 && !readOnly);
}

void EdgeServersView::on_Search_textChanged(const QString& text)
{
    // The text is a pattern, not a literal: a dot stands for any character, so "10.0" also finds
    // "1000".
    proxy.setFilterRegularExpression(QRegularExpression(text, QRegularExpression::CaseInsensitiveOption));
    proxy.invalidateFilter();
}

void EdgeServersView::selectRow(int row)
{
    QItemSelectionModel* selection = ui->lvEdgeServers->selectionModel();
    if (selection == nullptr) {
        return;
    }
    // Keeps the page's rowIndex in step with the list's selection. The row is a proxy row, and
    // callers pass one below rowCount().
    rowIndex = proxy.index(row, ui->lvEdgeServers->modelColumn());
    selection->setCurrentIndex(rowIndex, QItemSelectionModel::SelectCurrent);
}

void EdgeServersView::on_btAddEdgeServer_clicked()
{
    if (readOnly) {
        return;
    }
    // Success is judged by the number of visible rows before and after. With 3 rows and one more
    // after the reload, row 3 is selected; a cancelled or refused server, or one the search hides,
    // leaves the count and the selection alone.
    const int before = proxy.rowCount();
    add();
    load();
    const int after = proxy.rowCount();
    if (after <= before) {
        return;
    }
    selectRow(after - 1);
    ui->btDeleteEdgeServer->setEnabled(after > 0 && !readOnly);
}

void EdgeServersView::on_btDeleteEdgeServer_clicked()
{
    if (readOnly || !currentIndex().isValid()) {
        return;
    }
    // Remembered before the removal, because the reload may invalidate the current index.
    const int row = currentIndex().row();
    remove();
    load();
    const int count = proxy.rowCount();
    if (count == 0) {
        return;
    }
    // The selection stays at the same position, so it moves to the next server. Of 5 rows,
    // deleting row 1 selects the new row 1; deleting row 4 leaves 4 rows, and the last one, row 3,
    // is selected.
    selectRow(row >= count ? count - 1 : row);
}

void EdgeServersView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && ui->lvEdgeServers->selectionModel() != nullptr &&
        ui->lvEdgeServers->selectionModel()->hasSelection()) {
        // Goes through the button's slot, so the Delete key meets the same read-only and index
        // checks as a click.
        on_btDeleteEdgeServer_clicked();
    }
    // No key goes on to the page's parents.
    event->accept();
}

void EdgeServersView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // recordName holds an already translated text, so it has to be fetched again in the new
        // language, as do the accessible names.
        recordName = tr("edge server");
        nameButtons();
    }
    QWidget::changeEvent(event);
}

}  // namespace edge_recording
