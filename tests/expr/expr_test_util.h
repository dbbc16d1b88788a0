#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>

#include "expr/ULexer.h"

// Turns the diagnostic trace on for one test and collects its texts, so a test can check which
// error ended a run. Only one capture may be alive at a time.
class TraceCapture
{
public:
    TraceCapture()
    {
        active_ = this;
        QLoggingCategory::setFilterRules(QStringLiteral("pultaro.trace.debug=true"));
        previous_ = qInstallMessageHandler(&TraceCapture::handle);
    }
    ~TraceCapture()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        active_ = nullptr;
    }
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;

    bool Has(const std::string &text) const { return texts.contains(QString::fromStdString(text)); }
    // The texts joined with "|", for a readable failure message.
    std::string All() const { return texts.join(QLatin1Char('|')).toStdString(); }

    QStringList texts;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (active_)
            active_->texts.append(message);
    }

    static inline TraceCapture *active_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// A compact text of a token list: "#5 + 1", functions with their argument count as "min[2]".
template <typename List> std::string Describe(const List &tokens)
{
    std::string text;
    for (const auto &token : tokens) {
        if (!text.empty())
            text += ' ';
        text += TokenText(*token);
        if (token->TokenKind == tkFunction)
            text +=
                '[' + std::to_string(static_cast<const TFunctionToken &>(*token).ArgCount) + ']';
    }
    return text;
}
