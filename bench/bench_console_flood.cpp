// A device floods channel 0 with text lines while the console (or the terminal) view is shown
// and active: the whole program's objects on a shown main window, a real UDP port on 127.0.0.1
// with its receive thread, and a sender thread that plays the device.
//
// Reported: the longest stall of the GUI thread (the largest gap between two beats of a 5 ms
// timer, less the 5 ms), how many gaps exceeded 50 ms and when the longest came, the longest
// single event the GUI thread handled (its own work; a stall much longer than that was spent
// waiting for a processor or the X server), the resident memory before, at its peak during the
// flood and after it, and how long the view took to show the last line. The window is shown and
// settled before the flood starts.
//
// Both platforms are measured in turn, each in a process of its own: offscreen, and xcb when a
// display is there (DISPLAY set), since painting to a real X server costs what offscreen does
// not. QT_QPA_PLATFORM set by the caller measures only that platform.
//
// With "log" the console also writes its log file (in a temporary folder, rotating at its usual
// size); reported then: how many lines the log holds, against those the console received.
//
// Usage: bench_console_flood [lines_per_second [seconds [console|terminal [log]]]]
//        (default 20000 60 console). Run in a Release build. Only 127.0.0.1 is addressed.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/console_sheet.h"
#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "app/tab_bar.h"
#include "app/terminal_sheet.h"
#include "instruments/pictures.h"
#include "ports/port.h"
#include "ports/udp_port.h"

namespace {

using Clock = std::chrono::steady_clock;

// Resident memory in MB, from /proc.
double residentMb(const char *field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() /
                   1024.0;
    return 0.0;
}

// Runs this program again once per platform and waits for it; the exit status of the last
// failure, or 0.
int measureEachPlatform(char **argv)
{
    std::vector<const char *> platforms{"offscreen"};
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms.push_back("xcb");
    int status = 0;
    for (const char *platform : platforms) {
        std::printf("--- platform %s\n", platform);
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", platform, 1);
            execv("/proc/self/exe", argv);
            _exit(127);
        }
        int wstatus = 0;
        if (pid < 0 || waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus) ||
            WEXITSTATUS(wstatus) != 0)
            status = 1;
    }
    return status;
}

// Times every event the GUI thread handles (only the outermost of nested ones), so that a stall
// can be told apart: the program's own work, or waiting for a processor or the X server.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0 || !m_timing)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const int type = int(event->type());
        const char *name = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        --m_depth;
        if (ms > m_longestMs) {
            m_longestMs = ms;
            m_longestType = type;
            m_longestReceiver = name;
        }
        return result;
    }

    bool m_timing = false;
    double m_longestMs = 0.0;
    int m_longestType = 0;
    const char *m_longestReceiver = "";

private:
    int m_depth = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return measureEachPlatform(argv);
    TimedApplication app(argc, argv);
    pultaroInitResources();
    const double rate = argc > 1 ? std::atof(argv[1]) : 20000.0;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;
    const bool terminal = argc > 3 && std::string(argv[3]) == "terminal";
    const bool withLog = argc > 4 && std::string(argv[4]) == "log";
    QTemporaryDir logFolder;

    MainWindow form;
    std::unique_ptr<AppObjects> objects = createApplicationObjects(form);
    form.m_about = nullptr;
    form.resize(1280, 800);
    form.show();

    // One UDP port on 127.0.0.1 instead of the default serial port.
    Port::removeAll();
    auto *port = new UdpPort();
    port->setLocalIp("127.0.0.1");
    port->setLocalPort("0");
    port->setClientIp("127.0.0.1");
    port->setClientPort("9"); // never sent to
    if (terminal) {
        form.m_tabBar->setActive(3);
        form.m_terminalActiveBox->setChecked(true);
    } else {
        form.m_tabBar->setActive(2);
        form.m_consoleActiveBox->setChecked(true);
        if (withLog) {
            form.m_consoleLogFileEdit->setText(logFolder.filePath(QStringLiteral("flut.log")));
            emit form.m_consoleLogFileEdit->editingFinished();
            form.m_consoleLogBox->setChecked(true);
        }
    }
    // Quitting closes the window, which asks about a changed project.
    objects->m_fileHandling->markUnchanged();
    form.onConnectClicked();
    if (!port->m_connected) {
        std::fprintf(stderr, "UDP port did not open\n");
        return 1;
    }

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port->boundPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // The first show of the window (mapping, the window manager's frame, the first full paint)
    // is not part of the flood: let it settle before the device starts.
    {
        QElapsedTimer settleShow;
        settleShow.start();
        while (!form.windowHandle()->isExposed() && settleShow.elapsed() < 5000)
            app.processEvents(QEventLoop::AllEvents, 20);
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 500)
            app.processEvents(QEventLoop::AllEvents, 20);
    }

    const long long total = static_cast<long long>(rate * seconds);
    std::atomic<bool> finished{false};
    std::atomic<long long> sent{0};
    std::thread sender([&] {
        const auto start = Clock::now();
        std::string datagram;
        for (long long i = 0; i < total; ++i) {
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(double(i) / rate));
            if (due > Clock::now())
                std::this_thread::sleep_until(due);
            datagram = "#0SZeile " + std::to_string(i + 1) + " vom Gerät, " +
                       std::to_string(i * 7 % 1000) + " mV\\n;";
            sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to),
                   sizeof to);
            sent.store(i + 1, std::memory_order_relaxed);
        }
        finished.store(true);
    });

    // The heartbeat of the GUI thread.
    const double rssBefore = residentMb();
    double rssPeak = rssBefore;
    double worstGap = 0.0;
    double worstGapAt = 0.0;
    int longGaps = 0;
    QElapsedTimer sinceFloodStart;
    sinceFloodStart.start();
    QElapsedTimer beat;
    beat.start();
    QTimer heart;
    heart.setTimerType(Qt::PreciseTimer);
    heart.setInterval(5);
    QObject::connect(&heart, &QTimer::timeout, [&] {
        const double gap = double(beat.nsecsElapsed()) / 1e6;
        beat.restart();
        if (gap > worstGap) {
            worstGap = gap;
            worstGapAt = double(sinceFloodStart.elapsed()) / 1000.0;
        }
        if (gap > 55.0)
            ++longGaps;
    });
    heart.start();
    app.m_timing = true;
    QTimer memory;
    memory.setInterval(250);
    QObject::connect(&memory, &QTimer::timeout, [&] { rssPeak = std::max(rssPeak, residentMb()); });
    memory.start();

    // Until the sender is done and the view shows the last line, or shows nothing new for two
    // seconds (datagrams the system dropped under load never arrive).
    const std::string lastLine = "Zeile " + std::to_string(total) + " ";
    QElapsedTimer sinceEnd;
    QElapsedTimer sinceChange;
    QString lastShown;
    double catchUpMs = -1.0;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!finished.load())
            return;
        if (!sinceEnd.isValid()) {
            sinceEnd.start();
            sinceChange.start();
        }
        QString shown;
        if (!terminal) {
            shown = form.m_consoleSheet->m_textView->toPlainText();
        } else if (QTableWidget *list = form.m_terminalSheet->m_commandList; list->rowCount() > 0) {
            if (QTableWidgetItem *item = list->item(list->rowCount() - 1, 0))
                shown = item->text();
        }
        if (shown.contains(QString::fromStdString(lastLine))) {
            // Quitting takes a moment; the first sight is what counts.
            if (catchUpMs < 0)
                catchUpMs = double(sinceEnd.nsecsElapsed()) / 1e6;
            app.quit();
            return;
        }
        if (shown != lastShown) {
            lastShown = shown;
            sinceChange.restart();
        } else if (sinceChange.elapsed() > 2000) {
            app.quit();
        }
    });
    watch.start();
    app.exec();
    app.m_timing = false;
    sender.join();
    close(fd);

    // Memory once the flood is over and the view has settled.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000)
        app.processEvents(QEventLoop::AllEvents, 50);
    const double rssAfter = residentMb();
    rssPeak = std::max(rssPeak, residentMb("VmHWM:"));

    std::printf("view %s, %.0f lines/s for %.0f s (%lld lines)\n",
                terminal ? "terminal" : "console", rate, seconds, sent.load());
    std::printf("longest GUI stall   %8.1f ms (gaps over 50 ms: %d), %.1f s into the flood\n",
                worstGap - 5.0, longGaps, worstGapAt);
    std::printf("longest single event %7.1f ms (event type %d to %s)\n", app.m_longestMs,
                app.m_longestType, app.m_longestReceiver);
    std::printf("RSS before          %8.1f MB\n", rssBefore);
    std::printf("RSS peak            %8.1f MB\n", rssPeak);
    std::printf("RSS after           %8.1f MB\n", rssAfter);
    if (catchUpMs >= 0)
        std::printf("last line shown     %8.1f ms after the last was sent\n", catchUpMs);
    else
        std::printf("last line shown     never (lost on the way: the system dropped datagrams)\n");
    std::fflush(stdout);

    form.onDisconnectClicked();
    if (withLog && !terminal) {
        form.m_consoleLogBox->setChecked(false);
        long long logged = 0;
        qint64 bytes = 0;
        const QFileInfoList files =
            QDir(logFolder.path()).entryInfoList(QStringList{QStringLiteral("flut.log*")});
        for (const QFileInfo &info : files) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = file.readAll();
            logged += text.count('\n');
            bytes += text.size();
        }
        std::printf(
            "log                 %lld lines in %lld files, %.1f MB (received %llu "
            "frames)\n",
            logged, static_cast<long long>(files.size()), double(bytes) / 1e6,
            static_cast<unsigned long long>(PortCounters::get(port->m_counters.framesDecoded)));
        std::fflush(stdout);
    }
    objects.reset();
    return 0;
}
