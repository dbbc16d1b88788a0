#pragma once

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "port_test_support.h"

// Starts a program with fork and exec (not QProcess, whose child shares the address space in a
// way the race detector cannot follow); returns its process id, or -1.
inline pid_t spawnProgram(const QString &program, const QStringList &arguments,
                          const QString &output = {})
{
    std::vector<std::string> args{program.toStdString()};
    for (const QString &a : arguments)
        args.push_back(a.toStdString());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = output.toStdString();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!log.empty()) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Waits up to the deadline for the process to end; true if it ended with exit code 0.
inline bool waitForProgram(pid_t pid, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A free TCP port of 127.0.0.1 at the time of asking.
inline quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Certificates made with openssl for one test: a CA with a broker certificate for 127.0.0.1, a
// second broker certificate of the same CA for another name, and a CA that signed neither.
// Elliptic-curve keys, as they are made at once.
class TestCertificates
{
public:
    bool make()
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty() || !m_dir.isValid())
            return false;
        const auto run = [&](const QStringList &arguments) {
            return waitForProgram(spawnProgram(openssl, arguments, path("openssl.log")),
                                  std::chrono::seconds(60));
        };
        const QStringList key = {
            QStringLiteral("-newkey"),  QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"),   QStringLiteral("-days"),
            QStringLiteral("2")};
        const auto makeCa = [&](const QString &name) {
            return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key +
                       QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=Test-CA ") + name,
                                   QStringLiteral("-keyout"), path(name + ".key"),
                                   QStringLiteral("-out"), path(name + ".crt")});
        };
        const auto makeServer = [&](const QString &name, const QString &altName) {
            return run(
                QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-CA"),
                            ca(), QStringLiteral("-CAkey"), path("ca.key")} +
                key +
                QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                            QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + altName,
                            QStringLiteral("-keyout"), path(name + ".key"), QStringLiteral("-out"),
                            path(name + ".crt")});
        };
        const bool made =
            makeCa(QStringLiteral("ca")) && makeCa(QStringLiteral("fremd")) &&
            makeServer(QStringLiteral("broker"), QStringLiteral("IP:127.0.0.1")) &&
            makeServer(QStringLiteral("anderer"), QStringLiteral("DNS:anderer.example"));
        // The broker reads the keys after dropping its rights.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther);
        for (const char *name : {"broker.key", "anderer.key"})
            QFile::setPermissions(path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadOther);
        return made;
    }

    QString ca() const { return path("ca.crt"); }
    QString foreignCa() const { return path("fremd.crt"); }
    // The certificate and key for 127.0.0.1, and those for another name.
    QString certificate(bool forThisHost) const
    {
        return path(forThisHost ? "broker.crt" : "anderer.crt");
    }
    QString key(bool forThisHost) const { return path(forThisHost ? "broker.key" : "anderer.key"); }
    QString log() const
    {
        QFile f(path("openssl.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// A mosquitto broker of the test on a free port of 127.0.0.1, from a generated configuration;
// with a password file when asked. Stopped (and restartable on the same ports) by the test.
//
// With TLS, port() speaks TLS with a certificate for 127.0.0.1, otherNamePort() with one for
// another name, and plainPort() plain MQTT.
class Broker
{
public:
    static QString program()
    {
        return QStandardPaths::findExecutable(
            QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    }

    // Picks a free port, writes the configuration and starts the broker. With a user, only
    // that user with that password may log in.
    bool start(const std::string &user = {}, const std::string &password = {})
    {
        if (m_port == 0)
            m_port = freePort();
        if (m_port == 0)
            return false;
        QString config = QStringLiteral("persistence false\nlistener %1 127.0.0.1\n").arg(m_port);
        if (m_certificates) {
            const auto tls = [&](bool forThisHost) {
                return QStringLiteral("certfile %1\nkeyfile %2\n")
                    .arg(m_certificates->certificate(forThisHost),
                         m_certificates->key(forThisHost));
            };
            config += tls(true);
            config += QStringLiteral("listener %1 127.0.0.1\n").arg(m_otherNamePort) + tls(false);
            config += QStringLiteral("listener %1 127.0.0.1\n").arg(m_plainPort);
        }
        if (user.empty()) {
            config += QStringLiteral("allow_anonymous true\n");
        } else {
            const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
            const bool made = waitForProgram(
                spawnProgram(QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd")),
                             {QStringLiteral("-c"), QStringLiteral("-b"), passwords,
                              QString::fromStdString(user), QString::fromStdString(password)}));
            if (!made)
                return false;
            // Started as root, the broker reads the file as its own user after dropping rights.
            QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther);
            QFile::setPermissions(passwords, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadOther);
            config += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords);
        }
        QFile file(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(config.toUtf8());
        file.close();
        m_pid = spawnProgram(program(), {QStringLiteral("-c"), file.fileName()}, logPath());
        if (m_pid <= 0)
            return false;
        // Ready once it accepts a connection.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            QTcpSocket probe;
            probe.setProxy(QNetworkProxy::NoProxy);
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(200))
                return true;
            if (waitpid(m_pid, nullptr, WNOHANG) != 0) {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitForProgram(m_pid, std::chrono::seconds(5));
        m_pid = -1;
    }

    ~Broker() { stop(); }

    // The next start serves TLS with these certificates, which must outlive the broker.
    bool useTls(const TestCertificates &certificates)
    {
        m_certificates = &certificates;
        if (m_port == 0)
            m_port = freePort();
        m_otherNamePort = freePort();
        m_plainPort = freePort();
        const std::vector<quint16> ports{m_port, m_otherNamePort, m_plainPort};
        return std::find(ports.begin(), ports.end(), 0) == ports.end() &&
               m_port != m_otherNamePort && m_port != m_plainPort && m_otherNamePort != m_plainPort;
    }

    quint16 port() const { return m_port; }
    quint16 otherNamePort() const { return m_otherNamePort; }
    quint16 plainPort() const { return m_plainPort; }
    QString log() const
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("mosquitto.log")); }

    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    quint16 m_port = 0;
    const TestCertificates *m_certificates = nullptr;
    quint16 m_otherNamePort = 0;
    quint16 m_plainPort = 0;
};

// A second MQTT client that plays the devices and the other panels: single-threaded, driven by
// pump(), which the waits call.
class TestClient
{
public:
    struct Message
    {
        std::string topic;
        std::string payload;
        int qos = 0;
        bool retain = false;
    };

    explicit TestClient(quint16 port)
    {
        mosquitto_lib_init();
        m_client = mosquitto_new(nullptr, true, this);
        mosquitto_message_callback_set(
            m_client, [](mosquitto *, void *self, const mosquitto_message *m) {
                static_cast<TestClient *>(self)->m_messages.push_back(Message{
                    m->topic,
                    std::string(static_cast<const char *>(m->payload), std::size_t(m->payloadlen)),
                    m->qos, m->retain});
            });
        m_ok = mosquitto_connect(m_client, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS;
        pump();
    }
    ~TestClient()
    {
        mosquitto_disconnect(m_client);
        mosquitto_destroy(m_client);
    }
    TestClient(const TestClient &) = delete;
    TestClient &operator=(const TestClient &) = delete;

    bool ok() const { return m_ok; }

    // Subscribes and waits for the broker's acknowledgement.
    bool subscribe(const std::string &topic, int qos = 0)
    {
        bool acknowledged = false;
        m_acknowledged = &acknowledged;
        mosquitto_subscribe_callback_set(
            m_client, [](mosquitto *, void *self, int, int, const int *) {
                *static_cast<TestClient *>(self)->m_acknowledged = true;
            });
        if (mosquitto_subscribe(m_client, nullptr, topic.c_str(), qos) != MOSQ_ERR_SUCCESS)
            return false;
        const bool done = waitFor([&] {
            pump();
            return acknowledged;
        });
        m_acknowledged = nullptr;
        return done;
    }

    void publish(const std::string &topic, const std::string &payload)
    {
        mosquitto_publish(m_client, nullptr, topic.c_str(), int(payload.size()), payload.data(), 0,
                          false);
        pump();
    }

    void pump() { mosquitto_loop(m_client, 0, 1); }

    // Waits until n messages arrived (the event loop keeps running); returns all so far.
    std::vector<Message>
    waitForMessages(std::size_t n, std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        waitFor(
            [&] {
                pump();
                return m_messages.size() >= n;
            },
            deadline);
        return m_messages;
    }
    std::vector<std::string> payloads() const
    {
        std::vector<std::string> p;
        for (const Message &m : m_messages)
            p.push_back(m.payload);
        return p;
    }

private:
    mosquitto *m_client = nullptr;
    bool m_ok = false;
    bool *m_acknowledged = nullptr;
    std::vector<Message> m_messages;
};
