// The list of macros on the server and viewer macro pages: a search field above a list whose rows are
// MacroView widgets (name, id, timeout, profile, an "Active" box, the signal and action texts), drawn by
// MacrosListDelegate over a MacrosAbstractListModel through a filter proxy. Macros are named to the page
// by their uid text: standard base64 of the 16 uid bytes (24 characters); "-" is no macro.
//
//   MacrosListView list;
//   list.setModel(&listModel);
//   list.currentChanged = [&] { currentUid = list.currentUid(); };
//   list.setCurrentUid(QString::fromStdString(macro.uidText()));
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"
#include "client/widgets/lists/custom_list_widget.h"

#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <string>

class ClientSortFilterProxyModel;
class MacroModel;
class MacrosAbstractListModel;
class QCheckBox;
class QEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QCustomLabel;

// The form of one macro row.
class Ui_MacroView {
public:
    void setupUi(QWidget* row);
    void retranslateUi(QWidget* row);

    QFrame* paSummaryBackground = nullptr;
    QCustomLabel* laName = nullptr;
    QFrame* frId = nullptr;
    QCustomLabel* laId = nullptr;
    QCustomLabel* laIdValue = nullptr;
    QFrame* frTimeout = nullptr;
    QCustomLabel* laTimeout = nullptr;
    QCustomLabel* laTimeoutValue = nullptr;
    QFrame* frProfile = nullptr;
    QCustomLabel* laProfile = nullptr;
    QCustomLabel* laProfileValue = nullptr;
    QFrame* frActive = nullptr;
    QCustomLabel* laActive = nullptr;
    QCheckBox* cxMacroActive = nullptr;
    QCustomLabel* laInvalidMacro = nullptr;
    QFrame* paDescriptionBackground = nullptr;
    QFrame* frSignalDescription = nullptr;
    QCustomLabel* laSignalDescription = nullptr;
    QFrame* frActionDescription = nullptr;
    QCustomLabel* laActionDescription = nullptr;
};

// One row of the list. It keeps no copy of the macro, only the uid text it was made for.
class MacroView : public QCustomListWidgetItem {
    Q_OBJECT

public:
    explicit MacroView(const QString& uidText);
    ~MacroView() override;
    MacroView(const MacroView&) = delete;
    MacroView& operator=(const MacroView&) = delete;

    // A macro with a negative id changes nothing.
    void setMacro(const MacroModel& macro);
    bool isActiveChecked() const;
    void setReadOnly(bool value) override;
    const QString& uidText() const { return uid; }
    Ui_MacroView& form() const { return *ui; }

    std::function<void(const QString&)> clickCallback;
    std::function<void()> doubleClickCallback;

signals:
    void macroActiveCheckboxClicked();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void macroCheckboxClicked(bool checked);
    void rowClicked(Qt::MouseButton button, int x, int y);
    void rowDoubleClicked(Qt::MouseButton button, int x, int y);

private:
    std::unique_ptr<Ui_MacroView> ui;
    const QString uid;
};

// Gives every row of the list one persistent MacroView and writes its "Active" box back into the model.
class MacrosListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    MacrosListDelegate() = default;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // A row is as high as its row widget wants to be.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    bool readOnly = false;
    std::function<void(const QString&)> select;
    std::function<void()> edit;

public slots:
    void macroActiveChanged();
};

class Ui_MacrosListView {
public:
    void setupUi(QWidget* view);
    void retranslateUi(QWidget* view);

    QLabel* searchIcon = nullptr;
    QLineEdit* leSearch = nullptr;
    QFrame* paDeviceRowHeading = nullptr;
    QFrame* frame = nullptr;
    QCustomLabel* laMacro = nullptr;
    QFrame* frame_2 = nullptr;
    QCustomLabel* laDescription = nullptr;
    QListView* lwMacros = nullptr;
};

class MacrosListView : public QCustomWidget {
    Q_OBJECT

public:
    explicit MacrosListView(QWidget* parent = nullptr);
    ~MacrosListView() override;
    MacrosListView(const MacrosListView&) = delete;
    MacrosListView& operator=(const MacrosListView&) = delete;

    // Not owned; null detaches the list.
    void setModel(MacrosAbstractListModel* model);
    void setCurrentUid(const QString& uid);
    QString currentUid() const;
    void updateMacro(const MacroModel& macro);
    std::string searchText() const { return search; }
    void setReadOnly(bool value) override;
    Ui_MacrosListView& form() const { return *ui; }
    MacrosListDelegate& rowDelegate() const { return *delegate; }

    std::function<void()> returnPressed;
    std::function<void()> deletePressed;
    std::function<void()> currentChanged;

public slots:
    void on_leSearch_textChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    MacrosAbstractListModel* listModel() const;

    std::unique_ptr<Ui_MacrosListView> ui;
    std::unique_ptr<MacrosListDelegate> delegate;
    std::unique_ptr<ClientSortFilterProxyModel> proxy;
    std::string search;
    bool readOnly_ = false;
};
