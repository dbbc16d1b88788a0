#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The about window. Created hidden once at start-up and shown, not modally, from the tool row;
// closing only hides it, so showing it again brings back the same window.
class TFormAbout : public QWidget
{
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);

    // Makes the window visible and brings it to the front.
    void ShowAbout();

    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr;

public slots:
    void Button1Click();

protected:
    void resizeEvent(QResizeEvent *e) override;
};
