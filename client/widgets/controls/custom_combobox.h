// A combo box that selects by record: currentUid reads and writes the current row through the model's "Uid"
// column (found by header name), currentData2 through the user-role data.
#pragma once

#include <QComboBox>
#include <QVariant>

class QCustomCombobox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString currentUid READ currentUid WRITE setCurrentUid)
    Q_PROPERTY(QVariant currentData2 READ currentData2 WRITE setCurrentData2)

public:
    explicit QCustomCombobox(QWidget* parent = nullptr);

    // The current row's "Uid" cell as text; empty without a model, a current row or a "Uid" column.
    QString currentUid() const;
    // Makes current the first row whose "Uid" cell shows the text; with no such row the current row stays.
    void setCurrentUid(const QString& uid);
    QVariant currentData2() const;
    // Selects the item whose user-role data equals the value exactly; a value no item has clears the
    // current row.
    void setCurrentData2(const QVariant& value);
};
