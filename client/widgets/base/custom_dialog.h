// The base of the client's dialogs. Like QCustomWidget it emits a signal for each event before Qt's normal
// handling runs, and it centres itself on the active window's screen every time it is shown (also after the
// user moved it). It never marks an event accepted; Escape and Enter keep their dialog meaning.
// UI thread only.
#pragma once

#include <QDialog>
#include <QPoint>

class QCustomDialog : public QDialog {
    Q_OBJECT

public:
    explicit QCustomDialog(QWidget* parent = nullptr);
    ~QCustomDialog() override;

    // Installed as a filter: an activation change emits activated or deactivated.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void clicked(Qt::MouseButton button, int x, int y);
    void doubleClicked(Qt::MouseButton button, int x, int y);
    void activated();
    void deactivated();
    void shown(QShowEvent* event);
    void hidden(QHideEvent* event);
    void closed(QCloseEvent* event);
    void resized(QResizeEvent* event);
    void keyPress(int key);
    void keyDown(int key);
    void keyUp(int key);
    void mouseDown(Qt::MouseButton button, int x, int y);
    void mouseUp(Qt::MouseButton button, int x, int y);
    void mouseMove(Qt::MouseButton button, int x, int y);
    void mouseWheel(QWheelEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    QPoint pressPos;
    bool mousePressed = false;
    int lastKey = 0;
    bool keyPressed = false;
};
