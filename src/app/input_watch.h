#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Calls back once the user's input anywhere in the program has come to rest: a key or mouse
// button released, a wheel turned, something dropped, followed by a short quiet time. Whatever
// changes a project comes from such input (or from the project commands themselves), so this
// is when the window title's changed marker is brought up to date, without comparing the
// project at every key of a word being typed.
//
// Watches the whole application while it exists. GUI thread only.
class InputWatch : public QObject
{
public:
    static constexpr int QuietMs = 300;

    explicit InputWatch(std::function<void()> afterInput);
    ~InputWatch() override;
    InputWatch(const InputWatch &) = delete;
    InputWatch &operator=(const InputWatch &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    std::function<void()> m_afterInput;
    QTimer m_quiet;
};
