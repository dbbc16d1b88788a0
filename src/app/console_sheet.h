#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol_core.h"

class RectangleShape;

// The console sheet: channel 0's text in a dark text box framed by a shape.
class ConsoleSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 201;

    explicit ConsoleSheet(QWidget *parent);

    QScrollArea *m_scrollArea = nullptr;
    RectangleShape *m_header = nullptr;
    QPlainTextEdit *m_textView = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};

// The console view's controller: splits channel-0 texts into lines for the console sheet.
//
// Threads: Add (through consoleAdd) runs on whichever thread decodes, usually a receive thread.
// It only queues its text operations under queueMutex_; the GUI thread carries them out in
// arrival order in Drain, which a queued call starts (or Add itself on the GUI thread). Active
// is atomic because Decode reads it on a receive thread. Everything else is GUI thread only.
// The sheet and the status frame are owned by the main window and outlive this object.
class ConsoleView : public QObject, public ConsoleSink
{
    Q_OBJECT
public:
    ConsoleView(ConsoleSheet *sheet, RectangleShape *statusFrame);

    bool active() const { return m_active.load(std::memory_order_acquire); }
    void setActive(bool on) { m_active.store(on, std::memory_order_release); }

    bool consoleActive() const override { return active(); }
    void consoleAdd(std::string_view text) override { add(text); }

    // Any thread: text is the type letter followed by the value text ("SEins\n", "F12,3").
    void add(std::string_view text);

    // GUI thread.
    void appendToLastLine(std::string_view text);
    void newLine();
    void clear();
    void updateStatus(bool connected);
    // A line of the program's own (why a connection failed), shown active or not.
    void addNotice(const QString &text);
    // Carries out the text operations queued so far, in order.
    void drain();

private:
    struct Operation
    {
        bool newLine = false;
        std::string text;
    };

    ConsoleSheet *m_sheet;
    RectangleShape *m_statusFrame;
    std::atomic<bool> m_active{false};
    std::mutex m_queueMutex;
    std::vector<Operation> m_queue;
    bool m_drainPosted = false;
};
