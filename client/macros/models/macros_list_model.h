// The Qt item model behind the list of macros on the server macros and viewer macros setup pages: one row
// per macro, a whole macro handed to the list delegate in a QVariant (column 0) and its name as text
// (column 1), and lookups by row, id, name and uid for the page controllers. Every lookup scans from the
// first row and the first match wins.
//
//   MacrosAbstractListModel list;
//   list.rowChanged = [&](MacroModel& macro) { page.macroRowChanged(macro); };
//   list.setMacros(macros);                       // callers clear() first
//   int row = list.rowOfUid(QString::fromStdString(macro.uidText()));
//
// UI thread only.
#pragma once

#include "client/macros/models/macro_models.h"

#include <QAbstractListModel>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class MacrosAbstractListModel : public QAbstractListModel {
    Q_OBJECT

public:
    MacrosAbstractListModel();
    ~MacrosAbstractListModel() override;

    // Any column of a row in range under the root; the internal pointer is the row's macro. Rows have no
    // children: a valid parent gives an invalid index and no rows.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display and edit roles of a row in range: column 0 a copy of the macro, column 1 its name.
    QVariant data(const QModelIndex& index, int role) const override;
    // Edit role of a row in range only: the value as a macro is stored by uid (updateMacro), rowChanged is
    // called and dataChanged emitted for the index. False, calling nothing, for another role, an index out
    // of range, or a macro whose uid no row has.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Nothing for an empty vector; otherwise announces the insertion of rows 0 .. n-1 and takes a copy (the
    // rows it had are replaced: callers clear first).
    void setMacros(const std::vector<MacroModel>& list);
    void clear();
    void addMacro(const MacroModel& macro);
    // The row of the macro's uid takes the macro (copy assignment: the row keeps its views); dataChanged
    // for its column 0. Nothing when no row has the uid.
    void updateMacro(const MacroModel& macro);
    // The removed row, or -1 when no row has the uid.
    int removeMacro(const boost::uuids::uuid& uid);

    int rowOfUuid(const boost::uuids::uuid& uid) const;
    // By the base64 text of the uid.
    int rowOfUid(const QString& uid) const;
    // Exact name, case included.
    int rowOfName(const std::string& name) const;
    // Base64 uid text of the first row of exactly that name; empty when none.
    QString uidOfName(const std::string& name) const;

    // Each assigns the first match to out and returns true; otherwise logs at debug level and returns false,
    // leaving out as it was.
    bool getMacro(int row, MacroModel& out) const;
    bool getMacroById(int id, MacroModel& out) const;
    bool getMacroByName(const std::string& name, MacroModel& out) const;
    bool getMacroByUid(const QString& uid, MacroModel& out) const;

    std::vector<MacroModel> macros;
    // Called after setData stored a row; optional.
    std::function<void(MacroModel&)> rowChanged;

private:
    bool findMacro(const std::string& description, const std::function<bool(const MacroModel&)>& matches,
                   MacroModel& out) const;
    bool rowInRange(int row) const { return row >= 0 && size_t(row) < macros.size(); }
};
