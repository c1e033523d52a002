/*
 * Builds the macro list page and its rows, and carries the "Active" state between the row widgets
 * and the model. The model sits behind a filter proxy, and the delegate creates a row's widget the
 * first time that row is painted. A click travels from the row through the delegate's select
 * callback to setCurrentUid, which moves the current row and then calls currentChanged. A ticked
 * box travels through the delegate's commitData signal to the view, which calls setModelData.
 * Later paints leave an existing row widget as it is, so a changed macro has to go through
 * updateMacro, which writes the model first and then refreshes the widget.
 */
#include "client/macros/pages/macros_list_view.h"

#include "client/macros/models/macros_list_model.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/lists/row_widget_list_accessible.h"
#include "common/base/text/text_conversions.h"
#include "common/system/messages/message_poster.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// The message carries no uid, both its arguments are 0; it says that the current macro is to be
// edited.
constexpr int kEditCurrentMacroMessage = 90;

QFrame* frameNamed(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// A palette keeps a separate colour for each group, so the three are set in turn; the text then
// keeps its colour when the widget is disabled or its window is inactive. With allTextRoles false,
// Text and ButtonText stay as the style gave them.
void paintText(QWidget* widget, const QColor& colour, bool allTextRoles)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
        if (allTextRoles) {
            palette.setColor(group, QPalette::Text, colour);
            palette.setColor(group, QPalette::ButtonText, colour);
        }
    }
    widget->setPalette(palette);
}

QCustomLabel* rowLabel(QWidget* parent, const char* name)
{
    auto* label = new QCustomLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    paintText(label, QColor(0xa3, 0xa0, 0x9d), false);
    return label;
}

// A small frame holding a caption and its value, with a spacer after the value.
QFrame* captionRow(QWidget* parent, const char* frameName, int maxHeight, QCustomLabel*& caption,
                   const char* captionName, QWidget* value)
{
    QFrame* frame = frameNamed(parent, frameName);
    frame->setMaximumHeight(maxHeight);
    auto* layout = new QHBoxLayout(frame);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    caption = rowLabel(frame, captionName);
    // The same minimum as the "Active" caption in setupUi, so that the values below one another
    // start at the same place while no caption is wider than 75.
    caption->setMinimumWidth(75);
    layout->addWidget(caption);
    // The value label comes in without a parent (rowLabel(nullptr, ...)); from here on the frame
    // owns it and deletes it.
    value->setParent(frame);
    layout->addWidget(value);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return frame;
}

// The text is looked up at the moment of the call, so a label keeps its old language until it is
// set again; retranslateUi does that for the captions.
QString rowText(const char* text)
{
    return QCoreApplication::translate("MacroView", text);
}

}  // namespace

// ---- Ui_MacroView

void Ui_MacroView::setupUi(QWidget* row)
{
    if (row->objectName().isEmpty()) {
        row->setObjectName(QStringLiteral("MacroView"));
    }
    row->resize(967, 120);
    row->setMinimumHeight(110);
    auto* horizontalLayout_5 = new QHBoxLayout(row);
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);

    paSummaryBackground = frameNamed(row, "paSummaryBackground");
    paSummaryBackground->setFixedWidth(200);
    auto* verticalLayout = new QVBoxLayout(paSummaryBackground);
    verticalLayout->setSpacing(0);
    // The left and right margins stay those of the style; just the top and bottom become 9.
    const QMargins defaults = verticalLayout->contentsMargins();
    verticalLayout->setContentsMargins(defaults.left(), 9, defaults.right(), 9);
    laName = rowLabel(paSummaryBackground, "laName");
    laName->setMinimumHeight(22);
    QFont bold = laName->font();
    bold.setWeight(QFont::Bold);
    laName->setFont(bold);
    verticalLayout->addWidget(laName);
    laIdValue = rowLabel(nullptr, "laIdValue");
    frId = captionRow(paSummaryBackground, "frId", 18, laId, "laId", laIdValue);
    verticalLayout->addWidget(frId);
    laTimeoutValue = rowLabel(nullptr, "laTimeoutValue");
    frTimeout = captionRow(paSummaryBackground, "frTimeout", 18, laTimeout, "laTimeout", laTimeoutValue);
    verticalLayout->addWidget(frTimeout);
    laProfileValue = rowLabel(nullptr, "laProfileValue");
    frProfile = captionRow(paSummaryBackground, "frProfile", 18, laProfile, "laProfile", laProfileValue);
    verticalLayout->addWidget(frProfile);

    frActive = frameNamed(paSummaryBackground, "frActive");
    frActive->setMaximumHeight(22);
    auto* activeLayout = new QHBoxLayout(frActive);
    activeLayout->setSpacing(0);
    activeLayout->setContentsMargins(0, 0, 0, 0);
    laActive = rowLabel(frActive, "laActive");
    laActive->setMinimumWidth(75);
    activeLayout->addWidget(laActive);
    cxMacroActive = new QCheckBox(frActive);
    cxMacroActive->setObjectName(QStringLiteral("cxMacroActive"));
    cxMacroActive->setMinimumWidth(22);
    // The box starts ticked, so the first setMacro with an inactive macro really changes it; see
    // the signal blocker there.
    cxMacroActive->setChecked(true);
    activeLayout->addWidget(cxMacroActive);
    laInvalidMacro = new QCustomLabel(frActive);
    laInvalidMacro->setObjectName(QStringLiteral("laInvalidMacro"));
    paintText(laInvalidMacro, QColor(255, 0, 0), true);
    laInvalidMacro->setStyleSheet(QStringLiteral("color:red;"));
    activeLayout->addWidget(laInvalidMacro);
    activeLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(frActive);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_5->addWidget(paSummaryBackground);

    paDescriptionBackground = frameNamed(row, "paDescriptionBackground");
    auto* horizontalLayout = new QHBoxLayout(paDescriptionBackground);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // Makes one framed text column and hands its frame and label back through the two references,
    // which are the form's own members. The stretching spacer in grid row 1 keeps a short text at
    // the top of the row.
    const auto description = [&](const char* frameName, const char* labelName, QFrame*& frame, QCustomLabel*& text) {
        frame = frameNamed(paDescriptionBackground, frameName);
        auto* grid = new QGridLayout(frame);
        text = rowLabel(frame, labelName);
        text->setMinimumHeight(22);
        text->setWordWrap(true);
        grid->addWidget(text, 0, 0);
        grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
        horizontalLayout->addWidget(frame);
    };
    description("frSignalDescription", "laSignalDescription", frSignalDescription, laSignalDescription);
    description("frActionDescription", "laActionDescription", frActionDescription, laActionDescription);
    horizontalLayout_5->addWidget(paDescriptionBackground);

    row->setWindowTitle(QStringLiteral("Form"));
    // Placeholders until setMacro fills the row; retranslateUi leaves these three alone because
    // they hold values, not captions.
    laName->setText(QStringLiteral("MacroName"));
    laIdValue->setText(QStringLiteral("0"));
    laTimeoutValue->setText(QStringLiteral("0"));
    retranslateUi(row);
}

void Ui_MacroView::retranslateUi(QWidget* /*row*/)
{
    laId->setText(rowText("Id"));
    laTimeout->setText(rowText("Timeout"));
    laProfile->setText(rowText("Profile"));
    laActive->setText(rowText("Active"));
    // The box has no text of its own: the label beside it names it.
    cxMacroActive->setAccessibleName(rowText("Active"));
    laInvalidMacro->setText(rowText("Invalid macro"));
    for (QCustomLabel* label : {laName, laId, laIdValue, laTimeout, laTimeoutValue, laProfile, laActive, laInvalidMacro,
                                laSignalDescription, laActionDescription}) {
        label->setToolTip(QString());
    }
}

// ---- MacroView

MacroView::MacroView(const QString& uidText) : ui(std::make_unique<Ui_MacroView>()), uid(uidText)
{
    ui->setupUi(this);
    // What the row shows before its first setMacro. These texts are not in retranslateUi, which
    // would otherwise overwrite a macro's own texts when the language changes.
    ui->laProfileValue->setText(rowText("Profile"));
    ui->laSignalDescription->setText(rowText("No Signals selected"));
    ui->laActionDescription->setText(rowText("No Actions selected"));
    // Toggled, not clicked: a screen reader's toggle action ticks the box without a click. The page's own
    // settings of the box are quiet (setMacro).
    connect(ui->cxMacroActive, &QCheckBox::toggled, this, &MacroView::macroCheckboxClicked);
    connect(this, &QCustomWidget::clicked, this, &MacroView::rowClicked);
    connect(this, &QCustomWidget::doubleClicked, this, &MacroView::rowDoubleClicked);
}

MacroView::~MacroView() = default;

void MacroView::setMacro(const MacroModel& macro)
{
    if (macro.id < 0) {
        return;
    }
    ui->laIdValue->setText(QString::number(macro.id));
    ui->laName->setText(QString::fromStdString(macro.name));
    ui->laTimeoutValue->setText(QString::number(macro.timeout));
    // The profile as the server names it: a server's profile 1 is its default profile, whose name may be
    // another than "Default Profile" (showing "Default Profile" then would name a profile it does not hold).
    const bool defaultName =
        kova::sameText(macro.profileName, "Default Profile") || (macro.profileId == 1 && macro.profileName.empty());
    // With profileId 1, an empty name shows the translated "Default Profile", while the name "Day"
    // shows "Day". With profileId 3 and an empty name the label stays empty, because the id alone
    // counts as the default just for 1.
    ui->laProfileValue->setText(defaultName ? QCoreApplication::translate("Settings", "Default Profile")
                                            : QString::fromStdString(macro.profileName));
    {
        // Without the blocker a changed tick would emit toggled, and the delegate would commit the
        // row to the model while it is merely being displayed, even from within paint. The inner
        // scope ends the blocking right after the box is set.
        const QSignalBlocker quiet(ui->cxMacroActive);
        ui->cxMacroActive->setChecked(macro.active);
    }
    ui->laInvalidMacro->setVisible(!macro.valid);
    ui->laSignalDescription->setText(macro.signalsText.empty() ? rowText("No signals selected")
                                                               : QString::fromStdString(macro.signalsText));
    ui->laActionDescription->setText(macro.actionsText.empty() ? rowText("No actions selected")
                                                               : QString::fromStdString(macro.actionsText));
    // Hides the whole profile line, caption and value, for viewer macros; the label has still been
    // filled above.
    ui->frProfile->setVisible(macro.type != MacroTypeViewer);
}

bool MacroView::isActiveChecked() const
{
    return ui->cxMacroActive->isChecked();
}

void MacroView::setReadOnly(bool value)
{
    // Just the box is disabled. The click callbacks stay in place, so a read-only row can still be
    // made current.
    ui->cxMacroActive->setEnabled(!value);
}

void MacroView::changeEvent(QEvent* event)
{
    if (event != nullptr && event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QCustomListWidgetItem::changeEvent(event);
}

void MacroView::macroCheckboxClicked(bool /*checked*/)
{
    // The new state is not passed on: the delegate reads it from the box through isActiveChecked
    // when the view commits the row.
    emit macroActiveCheckboxClicked();
}

void MacroView::rowClicked(Qt::MouseButton /*button*/, int /*x*/, int /*y*/)
{
    // The row names itself by uid and not by row number, because filtering can move it to another
    // place in the list while the widget lives on.
    if (clickCallback) {
        clickCallback(uid);
    }
}

void MacroView::rowDoubleClicked(Qt::MouseButton /*button*/, int /*x*/, int /*y*/)
{
    // No uid goes along: this callback does not choose the row, that is rowClicked's part.
    if (doubleClickCallback) {
        doubleClickCallback();
    }
}

// ---- MacrosListDelegate

void MacrosListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The item's background (selection, alternate rows) as the style draws it; its text, the macro's name,
    // is the row widget's to show.
    QStyleOptionViewItem item(option);
    // Fills the copy from the index, including the text, so the text has to be cleared after this
    // call and not before it.
    initStyleOption(&item, index);
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    // The option holds its widget as const, but setIndexWidget below changes the view. Without a
    // view there is nowhere to put a row widget, and the background is all that is drawn.
    auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
    if (!index.isValid() || view == nullptr) {
        return;
    }
    // The row already has its widget. Stopping here keeps repaints from replacing it, and with it
    // the focus and state of its box; it also means that painting never refreshes the macro shown.
    if (qobject_cast<MacroView*>(view->indexWidget(index)) != nullptr) {
        return;
    }
    const QVariant value = index.data(Qt::DisplayRole);
    if (!value.canConvert<MacroModel>()) {
        return;
    }
    const auto macro = value.value<MacroModel>();
    auto* row = new MacroView(QString::fromStdString(macro.uidText()));
    connect(row, &MacroView::macroActiveCheckboxClicked, this, &MacrosListDelegate::macroActiveChanged);
    // The row gets copies of the callbacks as they are now, so select and edit must be set before
    // the list is first painted; a later change reaches new rows only.
    row->clickCallback = select;
    row->doubleClickCallback = edit;
    row->setReadOnly(readOnly);
    row->setMacro(macro);
    // The view takes ownership here and deletes the widget when its row goes away. The widget was
    // made without a parent for that reason.
    view->setIndexWidget(index, row);
}

QSize MacrosListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    constexpr int kRowHeight = 120;
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // The row widget cannot be measured here, since it may not exist before the first paint. The
    // fixed 120 is the height MacroView's form is given: a base height of 20 becomes 120, one of
    // 150 stays 150.
    return QSize(base.width(), std::max(base.height(), kRowHeight));
}

void MacrosListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* row = qobject_cast<MacroView*>(editor);
    if (row == nullptr || model == nullptr) {
        return;
    }
    // The model handed in is the one the view shows, here the filter proxy, and the index belongs
    // to it; both must be used together.
    const QVariant value = model->data(index, Qt::DisplayRole);
    if (!value.canConvert<MacroModel>()) {
        return;
    }
    // Starts from the macro as the model holds it now and replaces just the active flag, so
    // changes made to its other fields since the widget was filled are not lost.
    auto macro = value.value<MacroModel>();
    macro.active = row->isActiveChecked();
    model->setData(index, QVariant::fromValue(macro), Qt::EditRole);
}

void MacrosListDelegate::macroActiveChanged()
{
    // Tested again here because a row takes over the flag only when paint creates it; rows made
    // earlier are held back by this test.
    if (readOnly) {
        return;
    }
    // sender() is the row whose box was toggled. Called directly and not through a signal, the
    // slot finds no row and does nothing.
    auto* row = qobject_cast<MacroView*>(sender());
    if (row != nullptr) {
        // The view listens to this signal since setItemDelegate. It finds the index that belongs
        // to the row widget and calls setModelData with it.
        emit commitData(row);
    }
}

// ---- Ui_MacrosListView

void Ui_MacrosListView::setupUi(QWidget* view)
{
    if (view->objectName().isEmpty()) {
        view->setObjectName(QStringLiteral("MacrosListView"));
    }
    view->resize(1680, 950);
    view->setWindowTitle(QStringLiteral("Macros Admin"));
    auto* verticalLayout = new QVBoxLayout(view);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto* horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(9, 5, 9, 5);
    searchIcon = new QLabel(view);
    searchIcon->setObjectName(QStringLiteral("searchIcon"));
    searchIcon->setFixedSize(25, 25);
    horizontalLayout_5->addWidget(searchIcon);
    leSearch = new QLineEdit(view);
    leSearch->setObjectName(QStringLiteral("leSearch"));
    leSearch->setMinimumHeight(25);
    leSearch->setMaximumSize(190, 25);
    horizontalLayout_5->addWidget(leSearch);
    horizontalLayout_5->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_5);

    paDeviceRowHeading = frameNamed(view, "paDeviceRowHeading");
    auto* horizontalLayout_3 = new QHBoxLayout(paDeviceRowHeading);
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    frame = frameNamed(paDeviceRowHeading, "frame");
    frame->setMinimumSize(200, 43);
    auto* horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(9, 0, 9, 0);
    laMacro = new QCustomLabel(frame);
    laMacro->setObjectName(QStringLiteral("laMacro"));
    paintText(laMacro, QColor(0x60, 0x60, 0x60), false);
    horizontalLayout->addWidget(laMacro);
    horizontalLayout_3->addWidget(frame);
    frame_2 = frameNamed(paDeviceRowHeading, "frame_2");
    frame_2->setMinimumSize(100, 43);
    frame_2->setStyleSheet(QStringLiteral("Qframe{background-color: #2d2d2d; border: 1px outset #242424; color: "
                                          "#ccc; padding-top:5px; padding-bottom:5px;}"));
    auto* horizontalLayout_2 = new QHBoxLayout(frame_2);
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(9, 0, 0, 0);
    laDescription = new QCustomLabel(frame_2);
    laDescription->setObjectName(QStringLiteral("laDescription"));
    paintText(laDescription, QColor(0x60, 0x60, 0x60), false);
    horizontalLayout_2->addWidget(laDescription);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_3->addWidget(frame_2);
    verticalLayout->addWidget(paDeviceRowHeading);

    lwMacros = new QListView(view);
    lwMacros->setObjectName(QStringLiteral("lwMacros"));
    lwMacros->setMouseTracking(true);
    // The view opens no editors of its own; the row widgets stand in for them, and the "Active"
    // box is committed through the delegate.
    lwMacros->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lwMacros->setProperty("showDropIndicator", QVariant(true));
    lwMacros->setAlternatingRowColors(true);
    // Each row's "Active" box is reached by a screen reader inside the row's list item.
    sayRowWidgets(lwMacros);
    verticalLayout->addWidget(lwMacros);

    retranslateUi(view);
    // Connects the textChanged signal of the child named "leSearch" to on_leSearch_textChanged
    // purely by name. It must run after the field has been created and named, and renaming the
    // field or the slot on one side breaks the search without a compile error.
    QMetaObject::connectSlotsByName(view);
}

void Ui_MacrosListView::retranslateUi(QWidget* view)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("MacrosListView", text); };
    view->setToolTip(QString());
    searchIcon->setText(QString());
    leSearch->setInputMask(QString());
    leSearch->setPlaceholderText(tr("Search..."));
    laMacro->setToolTip(QString());
    laMacro->setText(tr("Macro"));
    laDescription->setToolTip(QString());
    laDescription->setText(tr("Description"));
}

// ---- MacrosListView

MacrosListView::MacrosListView(QWidget* parent)
    : QCustomWidget(parent), ui(std::make_unique<Ui_MacrosListView>()),
      delegate(std::make_unique<MacrosListDelegate>()), proxy(std::make_unique<ClientSortFilterProxyModel>())
{
    ui->setupUi(this);
    delegate->edit = [this] {
        // Read at the time of the double click, so rows created before setReadOnly obey it as
        // well.
        if (!readOnly_) {
            postMessage(kEditCurrentMacroMessage, 0, 0);
        }
    };
    delegate->select = [this](const QString& uid) { setCurrentUid(uid); };
    // The view does not take ownership of a delegate; the unique_ptr keeps it, which is why the
    // destructor has to detach it.
    ui->lwMacros->setItemDelegate(delegate.get());
}

// The members are destroyed before the QWidget base deletes its child widgets, so lwMacros
// outlives the delegate and the proxy for a moment.
MacrosListView::~MacrosListView()
{
    // The list view must let go of the delegate and the proxy before they die.
    ui->lwMacros->setItemDelegate(nullptr);
    ui->lwMacros->setModel(nullptr);
}

void MacrosListView::setModel(MacrosAbstractListModel* model)
{
    proxy->setSourceModel(model);
    // For a null model the list loses the proxy too, instead of showing an empty one.
    ui->lwMacros->setModel(model != nullptr ? proxy.get() : nullptr);
}

MacrosAbstractListModel* MacrosListView::listModel() const
{
    // Null when no model is set; the callers treat that as an empty list and return early.
    return qobject_cast<MacrosAbstractListModel*>(proxy->sourceModel());
}

void MacrosListView::setCurrentUid(const QString& uid)
{
    MacrosAbstractListModel* model = listModel();
    // "-" leaves the current row as it is; it does not clear the selection.
    if (model == nullptr || uid == QStringLiteral("-")) {
        return;
    }
    const QByteArray bytes = QByteArray::fromBase64(uid.toUtf8());
    // fromBase64 skips characters it does not know instead of failing, so the length is the check.
    // A proper uid text has 22 digits and "==": 22 * 6 = 132 bits, which gives 16 whole bytes. Any
    // other length would make the copy below read past the end or drop bytes.
    if (bytes.size() != 16) {
        return;
    }
    boost::uuids::uuid value{};
    std::memcpy(value.data, bytes.constData(), 16);
    const int row = model->rowOfUuid(value);
    if (row < 0) {
        return;
    }
    // The model's row number is not the list's while a filter is on. A macro that is filtered out
    // has no place in the proxy, so the current row stays and currentChanged is not called.
    const QModelIndex shown = proxy->mapFromSource(model->index(row, 0));
    if (!shown.isValid()) {
        return;
    }
    ui->lwMacros->setCurrentIndex(shown);
    // Called after the list has moved, so a callback asking currentUid gets the new macro. It also
    // runs when the row was current already; a callback that calls setCurrentUid with a shown
    // macro would therefore recurse without end.
    if (currentChanged) {
        currentChanged();
    }
}

QString MacrosListView::currentUid() const
{
    MacrosAbstractListModel* model = listModel();
    if (model == nullptr) {
        return QStringLiteral("-");
    }
    // With no current row the mapped index is invalid too, and the answer is "-".
    const QModelIndex source = proxy->mapToSource(ui->lwMacros->currentIndex());
    MacroModel macro;
    if (!source.isValid() || !model->getMacro(source.row(), macro)) {
        return QStringLiteral("-");
    }
    return QString::fromStdString(macro.uidText());
}

void MacrosListView::updateMacro(const MacroModel& macro)
{
    MacrosAbstractListModel* model = listModel();
    if (model == nullptr) {
        return;
    }
    // Looked up in the model and not in the proxy, so a macro hidden by the search is updated as
    // well.
    const int row = model->rowOfUuid(macro.uid);
    if (row < 0) {
        return;
    }
    const QModelIndex source = model->index(row, 0);
    model->setData(source, QVariant::fromValue(macro), Qt::EditRole);
    // Mapped after the write, since the new data may change the row's place in the proxy or filter
    // it out. Without a widget, for a hidden or not yet painted row, nothing more is needed: paint
    // will create it from the model.
    if (auto* widget = qobject_cast<MacroView*>(ui->lwMacros->indexWidget(proxy->mapFromSource(source)))) {
        widget->setMacro(macro);
    }
}

void MacrosListView::setReadOnly(bool value)
{
    // This flag stops the keys and the edit message, the delegate's stops the "Active" boxes; both
    // must change together.
    readOnly_ = value;
    delegate->readOnly = value;
    QCustomWidget::setReadOnly(value);
}

void MacrosListView::on_leSearch_textChanged(const QString& text)
{
    if (text.isEmpty()) {
        proxy->clearFilters();
        search.clear();
    } else {
        proxy->setTextFilter(1, text, false);
        // Kept as UTF-8 beside the filter, so that searchText answers without asking the field.
        search = text.toStdString();
    }
    proxy->invalidateFilter();
    // When the field itself sent the signal the texts are equal and nothing happens. When the slot
    // is called from code, the field is brought into line, with its signals blocked so that the
    // filter is not applied a second time.
    if (ui->leSearch->text() != text) {
        const QSignalBlocker blocker(ui->leSearch);
        ui->leSearch->setText(text);
    }
}

void MacrosListView::keyPressEvent(QKeyEvent* event)
{
    // rowCount is that of the proxy: with five macros and a search that matches none, the keys do
    // nothing. The base is not called here or below, so an unused key stays accepted and does not
    // go on to the parent widget.
    if (event == nullptr || readOnly_ || proxy->rowCount() == 0) {
        return;
    }
    if (event->key() == Qt::Key_Return && returnPressed) {
        returnPressed();
    } else if (event->key() == Qt::Key_Delete && deletePressed) {
        deletePressed();
    }
}

void MacrosListView::changeEvent(QEvent* event)
{
    // Renews just the heading and the search placeholder. Qt passes the event on to the child
    // widgets, where each MacroView renews its own captions.
    if (event != nullptr && event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QCustomWidget::changeEvent(event);
}
