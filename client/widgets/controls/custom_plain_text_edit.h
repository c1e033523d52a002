// A plain text edit that reports clicks (a release at the press position) and a key's release after its
// press (keyPress).
#pragma once

#include <QPlainTextEdit>
#include <QPoint>

class QCustomPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit QCustomPlainTextEdit(QWidget* parent = nullptr);

signals:
    void clicked(Qt::MouseButton button, int x, int y);
    void keyPress(int key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    QPoint pressPos;
    bool mousePressed = false;
    int lastKey = 0;
    bool keyPressed = false;
};
