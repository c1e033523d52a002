// The forms of the generic views: "ClientListView" (search bar, list, add/delete/copy bar),
// "ClientComboboxView" (label, combo box, add/remove/copy bar) and "ClientSaveRevertBar" (Revert, Save).
// Each builds its widget tree on the given widget, sets its texts (retranslateUi, again on a language
// change) and connects the widget's slots by object name, as a Designer form does:
//
//   ui.setupUi(this);   // "btAdd" reaches on_btAdd_clicked, "search" on_search_textChanged...
//
// The widgets are children of the form widget, which owns them. UI thread only.
#pragma once

class ComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

namespace ryx::view {
class ListView;
}

class Ui_ClientListView {
public:
    QGridLayout* gridLayout = nullptr;
    QFrame* frListFilter = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* searchIcon = nullptr;
    QLineEdit* search = nullptr;
    QFrame* frSpacer = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* emptyLabel = nullptr;
    QPushButton* pbFilter = nullptr;
    QPushButton* pbSort = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    ryx::view::ListView* clientList = nullptr;
    QFrame* frButtons = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btCopy = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class Ui_ClientComboboxView {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frCombobox = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* laName = nullptr;
    ComboBox* combobox = nullptr;
    QFrame* frButtons = nullptr;
    QHBoxLayout* horizontalLayout_15 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* copy = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class Ui_ClientSaveRevertBar {
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* revert = nullptr;
    QPushButton* save = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

namespace Ui {
class ClientListView : public Ui_ClientListView {};
class ClientComboboxView : public Ui_ClientComboboxView {};
class ClientSaveRevertBar : public Ui_ClientSaveRevertBar {};
}  // namespace Ui
