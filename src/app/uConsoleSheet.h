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

#include "core/uTerminal.h"

class TShape;

// The console sheet: channel 0's text in a dark text box framed by a shape.
class TConsoleSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 201;

    explicit TConsoleSheet(QWidget *parent);

    QScrollArea *ScrollBox1 = nullptr;
    TShape *Shape1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
};

// The console view's controller: splits channel-0 texts into lines for the console sheet.
//
// Threads: Add (through ConsoleAdd) runs on whichever thread decodes, usually a receive thread.
// It only queues its text operations under queueMutex_; the GUI thread carries them out in
// arrival order in Drain, which a queued call starts (or Add itself on the GUI thread). Active
// is atomic because Decode reads it on a receive thread. Everything else is GUI thread only.
// The sheet and the status frame are owned by the main window and outlive this object.
class TCons : public QObject, public TConsoleSink
{
    Q_OBJECT
public:
    TCons(TConsoleSheet *sheet, TShape *statusFrame);

    bool Active() const { return active_.load(std::memory_order_acquire); }
    void SetActive(bool on) { active_.store(on, std::memory_order_release); }

    bool ConsoleActive() const override { return Active(); }
    void ConsoleAdd(std::string_view text) override { Add(text); }

    // Any thread: text is the type letter followed by the value text ("SEins\n", "F12,3").
    void Add(std::string_view text);

    // GUI thread.
    void AppendToLastLine(std::string_view text);
    void NewLine();
    void Clear();
    void UpdateStatus(bool connected);
    // Carries out the text operations queued so far, in order.
    void Drain();

private:
    struct TOp
    {
        bool newLine = false;
        std::string text;
    };

    TConsoleSheet *sheet_;
    TShape *statusFrame_;
    std::atomic<bool> active_{false};
    std::mutex queueMutex_;
    std::vector<TOp> queue_;
    bool drainPosted_ = false;
};
