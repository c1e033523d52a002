/*
 * Ties a combo box to the record selection, which the master view keeps as a uid. An activated
 * entry goes from row to uid to setCurrentUid; a changed uid comes back through currentUidChanged
 * and moves the combo box with its signals blocked. While a completer is on, typed text filters
 * the same proxy that feeds the combo box, so the filter is emptied before the popup opens and
 * when editing finishes. typedText_ carries the text across these filter changes.
 */
#include "client/views/generic/client_combobox_view.h"

#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/combo_boxes.h"
#include "client/views/views_resources.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/system/logger/logger_exception.h"
#include "ui_client_combobox_view.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>

ClientComboboxView::ClientComboboxView(QWidget* parent)
    : ClientMasterView(parent), ui(std::make_unique<Ui_ClientComboboxView>())
{
    // The form's button icons are in this library's resources.
    views::ensureResources();
    ui->setupUi(this);
    // With a filter left over from typing, the opened list would offer only the entries that match
    // the last text.
    connect(ui->combobox, &ComboBox::beforeShowPopup, this, &ClientComboboxView::clearFilterReg);
}

ClientComboboxView::~ClientComboboxView() = default;

void ClientComboboxView::setModel(QAbstractItemModel* model)
{
    setSourceModel(qobject_cast<AbstractBaseModel*>(model));
    ui->combobox->setModel(&proxyModel);
    // The column is looked up by its header text in the proxy, so the source has to be set before.
    ui->combobox->setModelColumn(columnIndex(&proxyModel, nameColumn));
}

void ClientComboboxView::setEditMode(bool editable, bool autoCompletion, const QString& placeholder,
                                     QCompleter::CompletionMode completionMode)
{
    ComboBox* combobox = ui->combobox;
    combobox->setEditable(editable);
    if (editable) {
        // A combo box has a line edit only while it is editable, so setEditable has to come first.
        QLineEdit* lineEdit = combobox->lineEdit();
        lineEdit->setPlaceholderText(placeholder);
        // textEdited reports only what the user types. Text set by code, as in
        // comboboxEditingFinished, therefore does not start the filter again.
        connect(lineEdit, &QLineEdit::textEdited, this, &ClientComboboxView::comboboxTextEdited);
        connect(lineEdit, &QLineEdit::editingFinished, this, &ClientComboboxView::comboboxEditingFinished);
        connect(lineEdit, &QLineEdit::returnPressed, this, &ClientComboboxView::comboboxEditingFinished);
    }
    if (!autoCompletion) {
        // Qt refuses (and warns about) any completer call on a combo box without a line edit.
        if (combobox->lineEdit() != nullptr) {
            combobox->setCompleter(nullptr);
        }
        return;
    }
    // Qt gives a combo box a default completer when it becomes editable. One has to be made here
    // when an earlier call removed it and the combo box stayed editable.
    if (combobox->isEditable() && combobox->completer() == nullptr) {
        auto* completer = new QCompleter(combobox->model(), combobox);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        combobox->setCompleter(completer);
    }
    if (QCompleter* completer = combobox->completer()) {
        completer->setCompletionMode(completionMode);
        // The completer would otherwise match and list column 0, which need not be the column the
        // combo box shows.
        completer->setCompletionColumn(combobox->modelColumn());
        if (QAbstractItemView* popup = completer->popup()) {
            popup->setObjectName(QStringLiteral("ClientComboboxCompleter"));
        }
    }
}

void ClientComboboxView::setLabelText(const QString& text)
{
    ui->laName->setText(text);
}

void ClientComboboxView::setLabelVisible(bool visible)
{
    ui->laName->setVisible(visible);
}

void ClientComboboxView::setListDelegate(QAbstractItemDelegate* delegate)
{
    ui->combobox->setItemDelegate(delegate);
    QCompleter* completer = ui->combobox->completer();
    // The completer's popup is a view of its own and does not take over the combo box's delegate.
    // Inline completion shows no popup, so only the two popup modes are handled.
    if (completer != nullptr && (completer->completionMode() == QCompleter::PopupCompletion ||
                                 completer->completionMode() == QCompleter::UnfilteredPopupCompletion)) {
        if (QAbstractItemView* popup = completer->popup()) {
            popup->setItemDelegate(delegate);
        }
    }
}

bool ClientComboboxView::hasCurrentItem() const
{
    return ui->combobox->currentIndex() != -1;
}

QWidget* ClientComboboxView::addButton() const
{
    return ui->add;
}

QWidget* ClientComboboxView::copyButton() const
{
    return ui->copy;
}

QWidget* ClientComboboxView::removeButton() const
{
    return ui->remove;
}

QWidget* ClientComboboxView::buttonFrame() const
{
    return ui->frButtons;
}

void ClientComboboxView::setItemsEnabled(bool enabled)
{
    ui->combobox->setEnabled(enabled);
}

// setupUi connects the button to this slot by the pattern on_<object name>_clicked, so renaming
// the button in the form cuts the connection without a compile error. The same holds for remove
// and copy.
void ClientComboboxView::on_add_clicked()
{
    ClientMasterView::on_add_clicked();
}

void ClientComboboxView::on_remove_clicked()
{
    ClientMasterView::on_remove_clicked();
}

void ClientComboboxView::on_copy_clicked()
{
    ClientMasterView::on_copy_clicked();
}

void ClientComboboxView::updateActions()
{
    // The owner of an editable combo box manages its buttons.
    if (!ui->combobox->isEditable()) {
        ClientMasterView::updateActions();
    }
}

void ClientComboboxView::currentUidChanged(const QString& previous, const QString& current)
{
    // Without a current record the row is -1, which leaves the combo box with no entry selected.
    const QModelIndex index = currentIndex();
    const int row = index.isValid() ? index.row() : -1;
    if (row != ui->combobox->currentIndex()) {
        // The selection has already changed, so the combo box only follows it; the blocker keeps
        // its own listeners from seeing this as a further change.
        const QSignalBlocker blocker(ui->combobox);
        ui->combobox->setCurrentIndex(row);
    }
    typedText_ = ui->combobox->currentText();
    ClientMasterView::currentUidChanged(previous, current);
}

void ClientComboboxView::on_combobox_activated(const QString& /*text*/)
{
    vms_common::logger::guardedCall("ClientComboboxView::on_combobox_activated", [this] {
        // The combo box shows the proxy, so its index is a proxy row and needs no mapping.
        const int row = ui->combobox->currentIndex();
        const QString uid = columnData(proxyModel.index(row, 0), QStringLiteral("Uid")).toString();
        // A record with an empty uid is passed on as "-", so setCurrentUid gets no empty string
        // from here.
        setCurrentUid(uid.isEmpty() ? QStringLiteral("-") : uid);
        emit currentIndexChanged();
    });
}

void ClientComboboxView::comboboxTextEdited(const QString& text)
{
    // Cursor and text are noted before the filter is set, because filtering away the current entry
    // can make the combo box change its line edit.
    if (QLineEdit* lineEdit = ui->combobox->lineEdit()) {
        cursorPosition_ = lineEdit->cursorPosition();
    }
    typedText_ = text;
    if (ui->combobox->completer() != nullptr) {
        // The text is used as a pattern, not literally: "map.1" also keeps an entry "map21".
        proxyModel.setFilterRegularExpression(QRegularExpression(text, QRegularExpression::CaseInsensitiveOption));
    }
    emit currentTextChanged(text);
}

void ClientComboboxView::comboboxEditingFinished()
{
    // The order matters: emptying the filter brings rows back and may disturb the line edit, so
    // the typed text is restored afterwards and reported last. In an editable combo box
    // setCurrentText changes the text only, not the current index.
    clearFilterReg();
    ui->combobox->setCurrentText(typedText_);
    emit editingFinished(typedText_);
}

void ClientComboboxView::clearFilterReg()
{
    // Same condition as in comboboxTextEdited, which filters only while there is a completer. An
    // empty pattern matches every row.
    if (ui->combobox->completer() != nullptr) {
        proxyModel.setFilterRegularExpression(QRegularExpression(QString(), QRegularExpression::CaseInsensitiveOption));
    }
}
