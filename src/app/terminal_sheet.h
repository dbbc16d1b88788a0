#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/terminal_echo.h"
#include "core/time_stamp_text.h"

class RectangleShape;

// The terminal sheet: the received characters on the left, the list of cut frames on the right.
class TerminalSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ListWidth = 350;
    static constexpr int ListHeight = 252;
    static constexpr int HeaderHeight = 30;
    static constexpr int Margin = 16;
    static constexpr int MemoGap = 10;

    explicit TerminalSheet(QWidget *parent);

    QScrollArea *m_scrollArea = nullptr;
    QPlainTextEdit *m_rawView = nullptr;
    RectangleShape *m_commandHeader = nullptr;
    QLabel *m_filteredLabel = nullptr;
    QLabel *m_processedLabel = nullptr;
    QTableWidget *m_commandList = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void arrange();
};

// The terminal view's controller: a ring of 100 lines of 80 characters fed character by
// character, and the list of the last 51 frames with their forwarded mark. The texts the port
// sends join the list as rows of their own, marked with "→" and without a number, so that a
// request and its answer stand one below the other. Every row keeps the time it arrived (taken
// on the receive thread); with showTime the rows show it.
//
// Threads: addChar and addCommand run on the receive thread of the port that feeds the
// terminal. addChar writes the ring under ringMutex_, which Flush (GUI thread) also takes for
// the few steps of copying it out. addCommand only queues the row under commandMutex_; the GUI
// thread applies the queued rows in arrival order in drainCommands, started by a queued call
// and by Flush. Active is atomic; everything else is GUI thread only. The sheet and the status
// frame are owned by the main window and outlive this object.
//
// Under a flood the view is brought up to date in passes no closer than MinPassIntervalMs
// (flushWhenDue and the passes that receive threads start), and a pass applies at most the
// MaxRows newest rows, so that the GUI thread never lays out and paints more than the eye can
// follow.
class TerminalView : public QObject, public TerminalEcho
{
    Q_OBJECT
public:
    static constexpr int RingLines = 100;
    static constexpr int LineLength = 80;
    static constexpr int MaxRows = 51;
    static constexpr int MinPassIntervalMs = 40;

    TerminalView(TerminalSheet *sheet, RectangleShape *statusFrame);

    bool active() const { return m_active.load(std::memory_order_acquire); }
    void setActive(bool on) { m_active.store(on, std::memory_order_release); }

    // Receive thread: one character (control characters already turned into blanks).
    void addChar(char c) override;
    // Receive thread: the frame in apostrophes, as the receive thread passes it, and whether
    // Decode forwarded it.
    void addCommand(std::string_view text, bool forwarded) override;
    // Receive thread: a text the port wrote to its line.
    void addSent(std::string_view text) override;

    // GUI thread: every row, also those listed already, shows its time ("hh:mm:ss.mmm").
    bool showTime() const { return m_showTime; }
    void setShowTime(bool on);

    // GUI thread. flush shows what arrived at once; flushWhenDue (the connection's timer) only
    // once the interval since the last pass is over.
    void flush();
    void flushWhenDue();
    void clear();
    void clearCommands();
    void updateStatus(bool connected);
    void drainCommands();

    // The ring as it stands (any thread).
    std::string line(int index) const;
    int currentLine() const;
    int currentColumn() const;
    int commandCount() const { return m_commandCount; }

private:
    // Queued call from a receive thread: the rows now, or once the interval is over.
    void drainWhenDue();
    bool passDue() const;

    struct Row
    {
        std::string text;
        int64_t time = 0;
        bool forwarded = false;
        bool sent = false;
    };
    void queueRow(Row row);
    // Fills the given row with the next numbered frame, or with a sent text.
    void applyRow(int row, const Row &entry);
    // The text of column 0 from what the row keeps.
    QString rowText(const QTableWidgetItem &item) const;

    TerminalSheet *m_sheet;
    RectangleShape *m_statusFrame;
    std::atomic<bool> m_active{false};
    bool m_showTime = false;
    mutable TimeStampText m_stamps;

    mutable std::mutex m_ringMutex;
    std::array<std::array<char, LineLength>, RingLines> m_lines{};
    std::array<int, RingLines> m_lengths{};
    int m_currentLine = 0;
    int m_currentColumn = 0;
    bool m_dirty = false;

    int m_commandCount = 0;
    std::mutex m_commandMutex;
    std::vector<Row> m_pending;
    bool m_drainPosted = false;
    QElapsedTimer m_sinceLastFlush;
    QElapsedTimer m_sinceLastDrain;
    QTimer m_drainTimer;
};
