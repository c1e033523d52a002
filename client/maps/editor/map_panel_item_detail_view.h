// MapPanelItemDetailView: the side panel that edits the map item selected in the map item editor: name and
// text, the font of a polygon's label, the icon type of a device icon, the macro of a polygon, the five state
// colours, the opacity, the angle, the device of an icon and the target map of a target. Each field is bound
// to its member of the current map item row (kind 11) and written into the model as it is edited; the frames
// shown follow the item's kind ("SubType" 1 icon, 2 target, 3 polygon, 4 text).
//
//   MapPanelItemDetailView details;
//   details.targetListFrame()->layout()->addWidget(&targetList);
//   details.polygonMacroRequested = [&](const std::string& name, const QString& uid) { return pick(name, uid); };
//   details.setFontDialog(&fontDialog);
//   details.init();
//   details.filterByParent = true;
//   details.setConfigCtrl(configCtrlOfKind(11));
//
// The font dialog is the layout editor's, which lives above this library: the owner hands it in through
// MapItemFontDialog. UI thread only.
#pragma once

#include "client/views/generic/client_detail_view.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QEvent;
class QFrame;
class Ui_MapPanelItemDetailView;

// What the detail view needs of the font dialog: family, size and colour chosen modally, and the CSS text of
// the chosen font for the sample label.
class MapItemFontDialog {
public:
    virtual ~MapItemFontDialog() = default;
    // A frameless window that offers family, size and colour only.
    virtual void setFramelessWindow() = 0;
    virtual void setStyleOptionsVisible(bool visible) = 0;
    virtual void setColor(const QColor& color) = 0;
    virtual void setFont(const QFont& font) = 0;
    virtual QColor color() const = 0;
    virtual QFont font() const = 0;
    virtual QString fontCss() const = 0;
    // Runs the dialog modally; true when it was accepted.
    virtual bool execAccepted() = 0;
};

class MapPanelItemDetailView : public ClientDetailView {
    Q_OBJECT

public:
    explicit MapPanelItemDetailView(QWidget* parent = nullptr);
    ~MapPanelItemDetailView() override;

    QFrame* targetListFrame() const;
    // Not owned; it outlives the view or is replaced first. Without one the font button changes nothing.
    void setFontDialog(MapItemFontDialog* dialog) { fontDialog = dialog; }
    // Prepares the font dialog and fills the icon types. Once, before the view is bound.
    void init() override;

    // Name of the map panel: the first part of the polygons' macro names ("<panelName>.<item name>").
    QString panelName;
    // Set by the owner; returns the macro uid to store (also when empty).
    std::function<QString(const std::string& macroName, const QString& macroUid)> polygonMacroRequested;

public slots:
    void on_pbPolygonMacro_clicked();
    void on_btFont_clicked();

protected:
    void changeEvent(QEvent* event) override;
    void setupMapping() override;
    void currentItemChanged(const QModelIndex& index) override;
    void currentUidChanged(const QString& previous, const QString& current) override;

private:
    void fillIconTypes();
    void updateSampleFont();

    std::unique_ptr<Ui_MapPanelItemDetailView> ui;
    MapItemFontDialog* fontDialog = nullptr;  // Not owned.
};
