#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

// What the console's log files hold.
inline QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of the files, oldest file first, without their date and time; each line must begin
// with them, and each file must end with a whole line.
inline QStringList logLinesWithoutStamps(const QStringList &paths)
{
    static const QRegularExpression stamp(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )"));
    QStringList lines;
    for (const QString &path : paths) {
        const QString text = QString::fromUtf8(fileText(path));
        if (text.isEmpty())
            continue;
        EXPECT_TRUE(text.endsWith(QLatin1Char('\n'))) << path.toStdString();
        for (const QString &line : text.chopped(1).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = stamp.match(line);
            EXPECT_TRUE(m.hasMatch()) << line.toStdString();
            lines << line.mid(m.capturedLength());
        }
    }
    return lines;
}
