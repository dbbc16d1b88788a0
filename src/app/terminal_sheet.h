#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QWidget>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/terminal_echo.h"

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
// character, and the list of the last 51 frames with their forwarded mark.
//
// Threads: addChar and addCommand run on the receive thread of the port that feeds the
// terminal. addChar writes the ring under ringMutex_, which Flush (GUI thread) also takes for
// the few steps of copying it out. addCommand only queues the row under commandMutex_; the GUI
// thread applies the queued rows in arrival order in drainCommands, started by a queued call
// and by Flush. Active is atomic; everything else is GUI thread only. The sheet and the status
// frame are owned by the main window and outlive this object.
class TerminalView : public QObject, public TerminalEcho
{
    Q_OBJECT
public:
    static constexpr int RingLines = 100;
    static constexpr int LineLength = 80;
    static constexpr int MaxRows = 51;

    TerminalView(TerminalSheet *sheet, RectangleShape *statusFrame);

    bool active() const { return m_active.load(std::memory_order_acquire); }
    void setActive(bool on) { m_active.store(on, std::memory_order_release); }

    // Receive thread: one character (control characters already turned into blanks).
    void addChar(char c) override;
    // Receive thread: the frame in apostrophes, as the receive thread passes it, and whether
    // Decode forwarded it.
    void addCommand(std::string_view text, bool forwarded) override;

    // GUI thread.
    void flush();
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
    void applyCommand(const std::string &text, bool forwarded);

    TerminalSheet *m_sheet;
    RectangleShape *m_statusFrame;
    std::atomic<bool> m_active{false};

    mutable std::mutex m_ringMutex;
    std::array<std::array<char, LineLength>, RingLines> m_lines{};
    std::array<int, RingLines> m_lengths{};
    int m_currentLine = 0;
    int m_currentColumn = 0;
    bool m_dirty = false;

    int m_commandCount = 0;
    std::mutex m_commandMutex;
    std::vector<std::pair<std::string, bool>> m_pending;
    bool m_drainPosted = false;
};
