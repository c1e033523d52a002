// MapPanelDetailView: the detail side of the map editor, three stacked frames that the map panel controller
// fills: the map image selector, the map image detail and the map item detail. Either the two image frames
// or the item frame show: the item frame while a map item is selected on the map.
//
//   MapPanelDetailView side;
//   side.imageListFrame()->layout()->addWidget(&imageList);
//   editor.selectedChanged = [&side](bool item) { side.showItemDetail(item); };
//
// MapPanelItemTargetList: the selector, in the map item detail, of the map image a target leads to: the
// panel's map images less the one being edited.
//
// UI thread only.
#pragma once

#include "client/views/generic/client_combobox_view.h"

#include <QString>
#include <QWidget>

#include <memory>

class QEvent;
class QFrame;
class Ui_MapPanelDetailView;

class MapPanelDetailView : public QWidget {
    Q_OBJECT

public:
    // Shows the image frames.
    explicit MapPanelDetailView(QWidget* parent = nullptr);
    ~MapPanelDetailView() override;

    QFrame* imageListFrame() const;
    QFrame* imageDetailFrame() const;
    QFrame* itemDetailFrame() const;
    // The item frame when item, else the two image frames.
    void showItemDetail(bool item);

private:
    std::unique_ptr<Ui_MapPanelDetailView> ui;
};

class MapPanelItemTargetList : public ClientComboboxView {
    Q_OBJECT

public:
    explicit MapPanelItemTargetList(QWidget* parent = nullptr);
    ~MapPanelItemTargetList() override;

    // Hides every map image whose "Uid" contains the text (ignoring case), in place of the text given
    // before; an empty text, or a model without "Uid", changes nothing.
    void excludeUid(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
};
