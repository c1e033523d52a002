/*
 * Builds the widget trees of three forms: a filter bar over a list over a button row, a labelled
 * combo box over a button row, and a bar with two buttons at its right end. Each setupUi creates
 * the children below the given form, keeps pointers to them in the Ui object, sets the texts
 * through its retranslateUi and finally lets Qt connect slots by object name. It is meant to run
 * once per form, because a widget takes only one layout. Qt's parent links own the widgets, so the
 * stored pointers dangle once the form is destroyed.
 */
#include "client/views/generic/generic_view_forms.h"

#include "client/views/generic/combo_boxes.h"
#include "client/widgets/views/resource_list_view.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The look of a StyledPanel comes from the current style, and so does the width of its border,
// which narrows the layout inside even when that layout has margins of 0.
QFrame* formsRaisedPanel(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// Equal minimum and maximum sizes pin the button, so a layout neither stretches nor squeezes it
// and a longer translated text does not widen it.
QPushButton* formsFixedButton(QWidget* parent, const char* name, int width, int height)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(QSize(width, height));
    button->setMaximumSize(QSize(width, height));
    return button;
}

// Off and On are the unchecked and checked states of a button. Without disabledOn there is no
// image for a button both disabled and checked, and QIcon falls back to one of the others.
QIcon formsButtonIcon(const char* normal, const char* disabled, bool disabledOn)
{
    QIcon icon;
    icon.addFile(QString::fromLatin1(normal), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QString::fromLatin1(disabled), QSize(), QIcon::Disabled, QIcon::Off);
    if (disabledOn) {
        icon.addFile(QString::fromLatin1(disabled), QSize(), QIcon::Disabled, QIcon::On);
    }
    return icon;
}

}  // namespace

// Grid rows 0, 1 and 2 hold the filter bar, the list and the button row. With the vertical spacing
// and the margins at 0 they touch each other and the form's edges.
void Ui_ClientListView::setupUi(QWidget* form)
{
    // A name the caller has already given is kept, so style rules and lookups that use it still
    // match.
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("ClientListView"));
    }
    form->resize(315, 623);
    form->setStyleSheet(QString());

    gridLayout = new QGridLayout(form);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setVerticalSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    frListFilter = formsRaisedPanel(form, "frListFilter");
    horizontalLayout_2 = new QHBoxLayout(frListFilter);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    searchIcon = new QLabel(frListFilter);
    searchIcon->setObjectName(QStringLiteral("searchIcon"));
    searchIcon->setMinimumSize(QSize(25, 25));
    searchIcon->setMaximumSize(QSize(25, 25));
    horizontalLayout_2->addWidget(searchIcon);

    search = new QLineEdit(frListFilter);
    search->setObjectName(QStringLiteral("search"));
    search->setMinimumSize(QSize(0, 25));
    search->setMaximumSize(QSize(16777215, 25));
    // Only the point size is set on this font; family, weight and the rest still come from the
    // font the field inherits.
    QFont searchFont;
    searchFont.setPointSize(10);
    search->setFont(searchFont);
    search->setClearButtonEnabled(true);
    // This is the second item of the bar, index 1 in the setStretch call below. An item inserted
    // before it would receive the stretch instead. In a form 315 wide the fixed items take 25 + 6
    // + 25 + 25 = 81, which leaves 234 for the field, less the frame's border.
    horizontalLayout_2->addWidget(search);

    frSpacer = formsRaisedPanel(frListFilter, "frSpacer");
    frSpacer->setMinimumSize(QSize(6, 0));
    frSpacer->setMaximumSize(QSize(6, 16777215));
    horizontalLayout_3 = new QHBoxLayout(frSpacer);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    emptyLabel = new QLabel(frSpacer);
    emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    horizontalLayout_3->addWidget(emptyLabel);
    horizontalLayout_2->addWidget(frSpacer);

    pbFilter = formsFixedButton(frListFilter, "pbFilter", 25, 25);
    pbFilter->setCursor(QCursor(Qt::PointingHandCursor));
    pbFilter->setMouseTracking(true);
    pbFilter->setIcon(QIcon(QStringLiteral(":/images/Location.png")));
    pbFilter->setIconSize(QSize(25, 25));
    horizontalLayout_2->addWidget(pbFilter);

    pbSort = formsFixedButton(frListFilter, "pbSort", 25, 25);
    pbSort->setCursor(QCursor(Qt::PointingHandCursor));
    pbSort->setIcon(QIcon(QStringLiteral(":/images/Sort.png")));
    pbSort->setIconSize(QSize(25, 25));
    horizontalLayout_2->addWidget(pbSort);

    horizontalSpacer_2 = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer_2);
    // The search field is the only item that takes the bar's spare width.
    horizontalLayout_2->setStretch(1, 1);
    gridLayout->addWidget(frListFilter, 0, 0, 1, 1);

    clientList = new ryx::view::ListView(form);
    clientList->setObjectName(QStringLiteral("clientList"));
    // With tracking on, the view gets mouse moves while no button is held, which QAbstractItemView
    // needs to emit entered() on plain hovering.
    clientList->setMouseTracking(true);
    // No click or key opens an item editor; code can still call edit().
    clientList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    clientList->setAlternatingRowColors(false);
    clientList->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridLayout->addWidget(clientList, 1, 0, 1, 1);

    frButtons = formsRaisedPanel(form, "frButtons");
    horizontalLayout = new QHBoxLayout(frButtons);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // The three buttons get a size and an object name here, but no text, icon or tooltip.
    btAdd = formsFixedButton(frButtons, "btAdd", 30, 25);
    horizontalLayout->addWidget(btAdd);
    btDelete = formsFixedButton(frButtons, "btDelete", 30, 25);
    horizontalLayout->addWidget(btDelete);
    btCopy = formsFixedButton(frButtons, "btCopy", 30, 25);
    horizontalLayout->addWidget(btCopy);
    // Placed after the buttons, the spacer takes the spare width and keeps them at the row's
    // start.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    gridLayout->addWidget(frButtons, 2, 0, 1, 1);

    retranslateUi(form);
    // Connects slots of the form named on_, the object name, an underscore and the signal, for
    // example on_search_textChanged. Children are found by object name, so this has to follow
    // their creation, and renaming one breaks such a connection.
    QMetaObject::connectSlotsByName(form);
}

// Sets only texts, so it can run again after a language change. The context and the source text
// together are the translation key: if either changes, the lookup misses and the source text is
// shown.
void Ui_ClientListView::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("ClientListView", "Form"));
    search->setPlaceholderText(QCoreApplication::translate("ClientListView", "Search..."));
    pbFilter->setToolTip(QCoreApplication::translate("ClientListView", "Location"));
}

void Ui_ClientComboboxView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("ClientComboboxView"));
    }
    form->resize(684, 68);
    form->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    // The selector limits the rule to the widget with this object name; a bare declaration would
    // also reach the child widgets. A form that was named differently before setupUi does not
    // match it.
    form->setStyleSheet(QStringLiteral("#ClientComboboxView {background-color:transparent;}"));

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    frCombobox = new QFrame(form);
    frCombobox->setObjectName(QStringLiteral("frCombobox"));
    frCombobox->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding));
    frCombobox->setMinimumSize(QSize(0, 25));
    frCombobox->setMaximumSize(QSize(16777215, 40));
    frCombobox->setStyleSheet(QString());
    frCombobox->setLineWidth(0);
    horizontalLayout = new QHBoxLayout(frCombobox);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(5);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    laName = new QLabel(frCombobox);
    laName->setObjectName(QStringLiteral("laName"));
    laName->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum));
    // For label texts of up to 90 pixels the combo box starts at the same place: 90 plus the
    // spacing of 5 puts it at x 95 in a left-to-right layout.
    laName->setMinimumSize(QSize(90, 0));
    laName->setMaximumSize(QSize(16777215, 40));
    horizontalLayout->addWidget(laName);

    combobox = new ComboBox(frCombobox);
    combobox->setObjectName(QStringLiteral("combobox"));
    combobox->setEnabled(true);
    combobox->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
    combobox->setMaximumSize(QSize(16777215, 40));
    // Being editable gives the box a line edit and with it Qt's default completer, the one
    // ComboBox::keyPressEvent looks for.
    combobox->setEditable(true);
    horizontalLayout->addWidget(combobox);
    verticalLayout->addWidget(frCombobox);

    frButtons = formsRaisedPanel(form, "frButtons");
    frButtons->setMinimumSize(QSize(0, 25));
    frButtons->setMaximumSize(QSize(16777215, 25));
    horizontalLayout_15 = new QHBoxLayout(frButtons);
    horizontalLayout_15->setObjectName(QStringLiteral("horizontalLayout_15"));
    horizontalLayout_15->setSpacing(6);
    horizontalLayout_15->setContentsMargins(0, 0, 0, 0);
    // Added before the buttons, unlike in the list form, so here they sit at the row's end.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_15->addItem(horizontalSpacer);

    add = formsFixedButton(frButtons, "add", 25, 25);
    add->setIcon(
        formsButtonIcon(":/Buttons/images/add_buttonIcon.png", ":/Buttons/images/add_buttonIconDisabled.png", true));
    horizontalLayout_15->addWidget(add);
    remove = formsFixedButton(frButtons, "remove", 25, 25);
    // This button and copy start disabled and stay so until code outside this class enables them;
    // add is usable at once.
    remove->setEnabled(false);
    remove->setIcon(formsButtonIcon(":/Buttons/images/remove_buttonIcon.png",
                                    ":/Buttons/images/remove_buttonIconDisabled.png", false));
    horizontalLayout_15->addWidget(remove);
    copy = formsFixedButton(frButtons, "copy", 25, 25);
    copy->setEnabled(false);
    copy->setIcon(
        formsButtonIcon(":/Buttons/images/copy_buttonIcon.png", ":/Buttons/images/copy_buttonIconDisabled.png", true));
    horizontalLayout_15->addWidget(copy);
    verticalLayout->addWidget(frButtons);

    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_ClientComboboxView::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("ClientComboboxView", "Form"));
    // A later call puts this text back over a label set in the meantime, so an owner with its own
    // label must set it again afterwards. The same holds for the tooltips below, which speak of
    // maps.
    laName->setText(QCoreApplication::translate("ClientComboboxView", "label"));
    combobox->setToolTip(QString());
    add->setToolTip(QCoreApplication::translate("ClientComboboxView", "Add new map(s)"));
    remove->setToolTip(QCoreApplication::translate("ClientComboboxView", "Delete map"));
    copy->setToolTip(QCoreApplication::translate("ClientComboboxView", "Copy map"));
}

void Ui_ClientSaveRevertBar::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("ClientSaveRevertBar"));
    }
    form->resize(400, 23);
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // The right margin keeps the last button off the edge: in a left-to-right bar 400 wide, save
    // starts at 400 - 9 - 50 = 341, with revert to its left.
    horizontalLayout->setContentsMargins(0, 0, 9, 0);
    horizontalSpacer = new QSpacerItem(235, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    revert = formsFixedButton(form, "revert", 50, 25);
    horizontalLayout->addWidget(revert);
    save = formsFixedButton(form, "save", 50, 25);
    horizontalLayout->addWidget(save);

    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

// The buttons stay 50 wide whatever the language, so translations of these two texts have to fit
// that width.
void Ui_ClientSaveRevertBar::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("ClientSaveRevertBar", "Form"));
    revert->setText(QCoreApplication::translate("ClientSaveRevertBar", "Revert"));
    save->setText(QCoreApplication::translate("ClientSaveRevertBar", "Save"));
}
