#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The about window. Created hidden once at start-up and shown, not modally, from the tool row;
// closing only hides it, so showing it again brings back the same window.
class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    // Makes the window visible and brings it to the front.
    void showAbout();

    QLabel *m_versionLabel = nullptr;
    QPlainTextEdit *m_licenceText = nullptr;
    QPushButton *m_closeButton = nullptr;

public slots:
    void onCloseClicked();

protected:
    void resizeEvent(QResizeEvent *e) override;
};
