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

#include "core/uTermEcho.h"

class TShape;

// The terminal sheet: the received characters on the left, the list of cut frames on the right.
class TTerminalSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ListWidth = 350;
    static constexpr int ListHeight = 252;
    static constexpr int HeaderHeight = 30;
    static constexpr int Margin = 16;
    static constexpr int MemoGap = 10;

    explicit TTerminalSheet(QWidget *parent);

    QScrollArea *ScrollBox1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    TShape *Shape1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QTableWidget *CommandList = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void Arrange();
};

// The terminal view's controller: a ring of 100 lines of 80 characters fed character by
// character, and the list of the last 51 frames with their forwarded mark.
//
// Threads: AddChar and AddCommand run on the receive thread of the port that feeds the
// terminal. AddChar writes the ring under ringMutex_, which Flush (GUI thread) also takes for
// the few steps of copying it out. AddCommand only queues the row under commandMutex_; the GUI
// thread applies the queued rows in arrival order in DrainCommands, started by a queued call
// and by Flush. Active is atomic; everything else is GUI thread only. The sheet and the status
// frame are owned by the main window and outlive this object.
class TTerm : public QObject, public TTermEcho
{
    Q_OBJECT
public:
    static constexpr int RingLines = 100;
    static constexpr int LineLength = 80;
    static constexpr int MaxRows = 51;

    TTerm(TTerminalSheet *sheet, TShape *statusFrame);

    bool Active() const { return active_.load(std::memory_order_acquire); }
    void SetActive(bool on) { active_.store(on, std::memory_order_release); }

    // Receive thread: one character (control characters already turned into blanks).
    void AddChar(char c) override;
    // Receive thread: the frame in apostrophes, as the receive thread passes it, and whether
    // Decode forwarded it.
    void AddCommand(std::string_view text, bool forwarded) override;

    // GUI thread.
    void Flush();
    void Clear();
    void ClearCommands();
    void UpdateStatus(bool connected);
    void DrainCommands();

    // The ring as it stands (any thread).
    std::string Line(int index) const;
    int CurLine() const;
    int CurCol() const;
    int CommandCount() const { return commandCount_; }

private:
    void ApplyCommand(const std::string &text, bool forwarded);

    TTerminalSheet *sheet_;
    TShape *statusFrame_;
    std::atomic<bool> active_{false};

    mutable std::mutex ringMutex_;
    std::array<std::array<char, LineLength>, RingLines> lines_{};
    std::array<int, RingLines> lengths_{};
    int curLine_ = 0;
    int curCol_ = 0;
    bool dirty_ = false;

    int commandCount_ = 0;
    std::mutex commandMutex_;
    std::vector<std::pair<std::string, bool>> pending_;
    bool drainPosted_ = false;
};
