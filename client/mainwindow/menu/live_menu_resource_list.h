// The live menu's popup list of resources (layouts, multi-layouts, camera sequences, cameras): a gradient
// strip, the generic list view, and a splitter handle at its right edge that resizes the whole popup.
// Every leave event is reported as hasLeftEvent; the live menu decides whether the pointer really left.
//
// UI thread only.
#pragma once

#include <QWidget>

#include <memory>

class ClientListView;
class QFrame;
class QHBoxLayout;
class QSplitter;

class Ui_LiveMenuResourceList {
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frGradient = nullptr;
    QSplitter* splitter = nullptr;
    ClientListView* ResourceList = nullptr;
    QFrame* frame_2 = nullptr;

    void setupUi(QWidget* form);
};

class LiveMenuResourceList : public QWidget {
    Q_OBJECT

public:
    explicit LiveMenuResourceList(QWidget* parent = nullptr);
    ~LiveMenuResourceList() override;

    ClientListView* resourceList() const;
    Ui_LiveMenuResourceList* form() const { return ui.get(); }

    // The popup's width for a handle dragged to the cursor: up to the cursor, but never past the screen's
    // right edge.
    static int draggedWidth(int cursorX, int listX, int screenWidth);

signals:
    void hasLeftEvent();

public slots:
    void handleSplitterMoved(int posSplitter, int index);

protected:
    void leaveEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui_LiveMenuResourceList> ui;
    int initialWidth = 0;
};
