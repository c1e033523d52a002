// The base of the client's forms and panels. Every Qt event handler emits a public signal first and then runs
// the normal QWidget handling, so a controller reacts to a click, a key or a resize without subclassing.
//
// Mouse: a press emits mouseDown, a release mouseUp and, when it comes at the rounded position of the press,
// clicked (through the virtual click). Keys: a press emits keyDown, a release keyUp and, when it releases
// the key last pressed, keyPress. With acceptMouseEvents (the default) press, release and double click stop
// here; without it they travel on to the parent. A wheel receiver that sets the "handled" flag keeps the
// event from travelling on (an enclosing scroll area then does not scroll).
//
// Positions are widget-local with each coordinate rounded to the nearest integer. UI thread only.
#pragma once

#include <QPoint>
#include <QWidget>

class QCustomWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool acceptMouseEvents READ acceptMouseEvents WRITE setAcceptMouseEvents DESIGNABLE true STORED true)

public:
    explicit QCustomWidget(QWidget* parent = nullptr);
    ~QCustomWidget() override;

    bool acceptMouseEvents() const { return acceptMouseEvents_; }
    void setAcceptMouseEvents(bool accept) { acceptMouseEvents_ = accept; }

    // Stores the flag; list rows and lists override it to disable their editors.
    virtual void setReadOnly(bool value);
    virtual void activate();
    virtual void deactivate();
    // A release at the position of its press; emits clicked.
    virtual void click(QMouseEvent* event);

    // While set, the hint asks the layout for a 16:9 width after each height change.
    bool aspect16to9 = false;

    QSize sizeHint() const override;
    // Installed as a filter (on itself or elsewhere): an activation change calls activate or deactivate.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void dragEnter(QDragEnterEvent* event);
    void dragLeave(QDragLeaveEvent* event);
    void dragMove(QDragMoveEvent* event);
    void drop(QDropEvent* event);
    void clicked(Qt::MouseButton button, int x, int y);
    void doubleClicked(Qt::MouseButton button, int x, int y);
    void activated();
    void deactivated();
    void shown(QShowEvent* event);
    void hidden(QHideEvent* event);
    void closed(QCloseEvent* event);
    void resized(QResizeEvent* event);
    void childrenChanged(QChildEvent* event);
    void keyPress(int key);
    void keyDown(int key);
    void keyUp(int key);
    void mouseDown(Qt::MouseButton button, int x, int y);
    void mouseUp(Qt::MouseButton button, int x, int y);
    void mouseMove(Qt::MouseButton button, int x, int y);
    // delta: the step along its axis; handled: set it to keep the event from the parent.
    void mouseWheel(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled);

protected:
    void childEvent(QChildEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Lets the style draw the widget's background, so style-sheet backgrounds and borders show.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    bool readOnly = false;
    QPoint pressPos;  // rounded position of the last press
    int lastKey = 0;
    bool mousePressed = false;  // a press was seen and its release has not come yet
    bool keyPressed = false;  // a key press was seen and its release has not come yet
    bool widthChanged = false;  // the last resize changed the width (kept while aspect16to9 is set)
    bool heightChanged = false;  // the last resize changed the height (kept while aspect16to9 is set)

private:
    bool acceptMouseEvents_ = true;
};
