#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>

#include "core/formula_lexer.h"

// Turns the diagnostic trace on for one test and collects its texts, so a test can check which
// error ended a run. Only one capture may be alive at a time.
class TraceCapture
{
public:
    TraceCapture()
    {
        active_ = this;
        QLoggingCategory::setFilterRules(QStringLiteral("pultaro.trace.debug=true"));
        m_previous = qInstallMessageHandler(&TraceCapture::handle);
    }
    ~TraceCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        active_ = nullptr;
    }
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;

    bool has(const std::string &text) const
    {
        return m_texts.contains(QString::fromStdString(text));
    }
    // The texts joined with "|", for a readable failure message.
    std::string all() const { return m_texts.join(QLatin1Char('|')).toStdString(); }

    QStringList m_texts;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (active_)
            active_->m_texts.append(message);
    }

    static inline TraceCapture *active_ = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// A compact text of a token list: "#5 + 1", functions with their argument count as "min[2]".
template <typename List> std::string describe(const List &tokens)
{
    std::string text;
    for (const auto &token : tokens) {
        if (!text.empty())
            text += ' ';
        text += tokenText(*token);
        if (token->m_tokenKind == TokenFunction)
            text +=
                '[' + std::to_string(static_cast<const FunctionToken &>(*token).m_argCount) + ']';
    }
    return text;
}
