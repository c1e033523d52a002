// The form of the "Macro Rules" dialog: name, profile, active flag, the condition strip with its timeout,
// and the two areas that receive the signal list and the action list, above OK, Cancel and the size-grip
// corner. The owner's slots are connected by object name, so the names below are part of the interface.
// Built in code rather than by uic so that the widget classes (QCustomLabel, QCustomLineEdit, ...) and
// their final settings stay in one readable place.
#pragma once

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QSplitter;
class QVBoxLayout;
class QWidget;
class QCustomLabel;
class QCustomLineEdit;
class QCustomPushButton;

class Ui_MacroDetailView {
public:
    // The widgets become children of the dialog; if it has no object name it gets "MacroDetailView".
    void setupUi(QWidget* dialog);
    // Texts and tool tips in the context "MacroDetailView".
    void retranslateUi(QWidget* dialog);

    QVBoxLayout* verticalLayout_2 = nullptr;
    QCustomLabel* laTitleBar = nullptr;
    QFrame* frameBorder = nullptr;
    QFrame* paMacroName = nullptr;
    QCustomLabel* laName = nullptr;
    QCustomLineEdit* edName = nullptr;
    QCustomLabel* laNameExists = nullptr;
    QFrame* paProfiles = nullptr;
    QCustomLabel* laProfile = nullptr;
    QComboBox* cbProfileList = nullptr;
    QFrame* paActive = nullptr;
    QCustomLabel* laActive = nullptr;
    QCheckBox* cxMacroActive = nullptr;
    QFrame* paRules = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* wSignal = nullptr;
    QFrame* frSignalDescr = nullptr;
    QLabel* laIf = nullptr;
    QComboBox* cbConditional = nullptr;
    QLabel* laSignals = nullptr;
    QLabel* laWithin = nullptr;
    QCustomLineEdit* edTimeout = nullptr;
    QLabel* laSeconds = nullptr;
    QFrame* paSignals = nullptr;
    QWidget* signalContainer = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QWidget* wAction = nullptr;
    QFrame* frActionDescr = nullptr;
    QLabel* laPerformActions = nullptr;
    QFrame* paActions = nullptr;
    QWidget* actionContainer = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QFrame* line = nullptr;
    QFrame* paButtonsBottom = nullptr;
    QCustomPushButton* btOk = nullptr;
    QCustomPushButton* btCancel = nullptr;
    QFrame* paResize = nullptr;
};
