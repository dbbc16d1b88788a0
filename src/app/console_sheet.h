#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "app/console_log.h"
#include "core/protocol_core.h"
#include "core/time_stamp_text.h"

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
// It only queues its text under m_queueMutex; the GUI thread carries the queue out in arrival
// order in drain, which a queued call starts (or Add itself on the GUI thread). Active is atomic
// because Decode reads it on a receive thread. Everything else is GUI thread only. The sheet and
// the status frame are owned by the main window and outlive this object.
//
// The box shows at most MaxLines lines, so the queue never keeps more: when a device sends
// faster than the GUI thread shows, the oldest queued lines are dropped and the next pass
// replaces the box with the newest lines under one line that counts every line since the last
// clear that is no longer in the box: dropped from the queue, pushed out by the replacement, or
// scrolled out at the top before. A pass thus does a
// bounded amount of work, and passes started by receive threads follow each other no closer
// than MinPassIntervalMs, so a flood never holds the GUI thread for long.
//
// Time stamps and the log: a line's time is taken on the thread that feeds the console when its
// first text (or its end, for an empty line) arrives. With showTime the line begins with that
// time in the box; with the log running every ended line goes to the log, also those a flood
// keeps out of the box. Both are decided under m_queueMutex, so no line is stamped twice.
class ConsoleView : public QObject, public ConsoleSink
{
    Q_OBJECT
public:
    static constexpr int MinPassIntervalMs = 40;

    ConsoleView(ConsoleSheet *sheet, RectangleShape *statusFrame,
                ConsoleLog::Limits logLimits = {});

    bool active() const { return m_active.load(std::memory_order_acquire); }
    void setActive(bool on) { m_active.store(on, std::memory_order_release); }
    // Lines that begin from now on start with their arrival time ("hh:mm:ss.mmm ").
    bool showTime() const { return m_showTime.load(std::memory_order_acquire); }
    void setShowTime(bool on) { m_showTime.store(on, std::memory_order_release); }
    // The log file; start and stop it on the GUI thread.
    ConsoleLog &log() { return m_log; }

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

    // The line that stands for lines dropped from the queue ("… 18.345 Zeilen übersprungen").
    static QString skippedNote(long long lines);

private:
    // What the receive threads queued since the last pass: text that continues the box's last
    // line, then lines that each begin on a new line. With replace set, the box's lines are
    // all pushed out and the pass shows the note and the queued lines instead.
    struct Queue
    {
        std::string continuation;
        std::deque<std::string> lines;
        bool replace = false;
        long long skipped = 0;
    };

    // Queued call from a receive thread: a pass now, or once the interval since the last is over.
    void passWhenDue();
    // Under m_queueMutex: the line begun so far goes to the log as one line.
    void endLogLine(int64_t now);

    ConsoleSheet *m_sheet;
    RectangleShape *m_statusFrame;
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_showTime{false};
    ConsoleLog m_log;
    std::mutex m_queueMutex;
    Queue m_queue;
    // Guarded by m_queueMutex: whether the box's last line has begun (and so has its time),
    // that time, and the line's text for the log.
    bool m_lineBegun = false;
    int64_t m_lineTime = 0;
    std::string m_logLine;
    TimeStampText m_stamps;
    bool m_drainPosted = false;
    // GUI thread: lines that left the box at its top since the last clear (a note not counted),
    // and whether the box's first line is a note.
    long long m_linesGone = 0;
    bool m_noteOnTop = false;
    QTimer m_passTimer;
    QElapsedTimer m_sinceLastPass;
};
