#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

// A file system of a few kilobytes that the test fills up, so that writing fails for lack of
// space as on a full disk: a tmpfs, mounted in a mount namespace of the test program's own, so
// that nobody else sees it and it goes with the program even when a test crashes. The calling
// thread (the test's main thread) moves into that namespace; other threads do not see it.
// Needs the right to mount (root); error() says why it could not be made.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(int kilobytes)
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        if (!ownMountNamespace(m_error))
            return;
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                    MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            m_error = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }

    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }

    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isValid() const { return m_mounted; }
    const QString &error() const { return m_error; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Writes a ballast file until not one more byte fits.
    bool fill() const
    {
        QFile ballast(m_dir.filePath(QStringLiteral("ballast")));
        if (!ballast.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(1024, 'x');
        while (ballast.write(block) == block.size()) {
        }
        while (ballast.write("x", 1) == 1) {
        }
        return ballast.error() == QFileDevice::ResourceError;
    }

private:
    // Once per program: mounts made afterwards stay in the program's own namespace.
    static bool ownMountNamespace(QString &error)
    {
        static const QString failure = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return QStringLiteral("unshare: ") + QString::fromLocal8Bit(std::strerror(errno));
            // Without this a mount would still be passed on to the system's namespace.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return QStringLiteral("private mounts: ") +
                       QString::fromLocal8Bit(std::strerror(errno));
            return QString();
        }();
        error = failure;
        return failure.isEmpty();
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};
