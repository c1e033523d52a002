// The master view shown as a combo box with a label above add, remove and copy buttons (the map panels'
// image and target lists). The user picks a record by activating an entry; in edit mode the combo box
// takes typed text, filters its entries by it (as a case-insensitive pattern) while a completer is on, and
// reports the text when editing finishes.
//
//   ClientComboboxView images;
//   images.setConfigCtrl(configCtrlOfKind(10));
//   images.setEditMode(true, true, tr("Map name"), QCompleter::PopupCompletion);
//   connect(&images, &ClientComboboxView::editingFinished, ...);
//
// An editable combo box never changes the enabled state of its buttons; the owner manages them.
// UI thread only.
#pragma once

#include "client/views/generic/client_master_view.h"

#include <QCompleter>

#include <memory>

class Ui_ClientComboboxView;

class ClientComboboxView : public ClientMasterView {
    Q_OBJECT

public:
    explicit ClientComboboxView(QWidget* parent = nullptr);
    ~ClientComboboxView() override;

    // A model that is not an AbstractBaseModel counts as none. The combo box shows the proxy's column
    // headed nameColumn.
    void setModel(QAbstractItemModel* model) override;

    // Editable or not; when editable, the placeholder and the editing connections (added again by every
    // such call). Auto-completion puts a completer of the given mode on the combo box, whose popup is
    // named "ClientComboboxCompleter"; without it the combo box has no completer.
    void setEditMode(bool editable, bool autoCompletion, const QString& placeholder,
                     QCompleter::CompletionMode completionMode);
    void setLabelText(const QString& text);
    void setLabelVisible(bool visible);

    void setListDelegate(QAbstractItemDelegate* delegate) override;
    bool hasCurrentItem() const override;
    QWidget* addButton() const override;
    QWidget* copyButton() const override;
    QWidget* removeButton() const override;
    QWidget* buttonFrame() const override;
    void setItemsEnabled(bool enabled) override;

    // The text last typed into the combo box or shown by it.
    QString typedText() const { return typedText_; }
    // The line edit's cursor position at the last edit.
    int cursorPosition() const { return cursorPosition_; }

signals:
    void editingFinished(const QString& text);
    void currentTextChanged(const QString& text);

private slots:
    void on_add_clicked() override;
    void on_remove_clicked() override;
    void on_copy_clicked() override;
    void comboboxEditingFinished();
    void comboboxTextEdited(const QString& text);
    void on_combobox_activated(const QString& text);
    // Empties the entry filter; runs before every popup.
    void clearFilterReg();

protected:
    void updateActions() override;
    void currentUidChanged(const QString& previous, const QString& current) override;

private:
    std::unique_ptr<Ui_ClientComboboxView> ui;
    QString typedText_;
    int cursorPosition_ = 0;
};
